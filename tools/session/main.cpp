// tessary-session: rehearse an edit headless. Runs a script of key presses
// and positions against the built plugin in the simulated server, prints what
// the administrator sees, and keeps the saved maps.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/session/session.h"

namespace {

std::string ReadText(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = bool(in);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int Usage() {
  std::cerr << "usage: tessary-session [--plugin FILE.so] [--map FILE.bsp] [--script FILE] [--out DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  session::Options options;
  options.plugin = TESSARY_PLUGIN_PATH;
  options.map = TESSARY_DEFAULT_MAP;
  options.outDir = "session-out";
  std::string scriptPath = TESSARY_DEFAULT_SCRIPT;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "--plugin") options.plugin = argv[++i];
    else if (arg == "--map") options.map = argv[++i];
    else if (arg == "--script") scriptPath = argv[++i];
    else if (arg == "--out") options.outDir = argv[++i];
    else return Usage();
  }
  bool ok = false;
  options.script = ReadText(scriptPath, &ok);
  if (!ok) {
    std::cerr << "tessary-session: cannot read the script " << scriptPath << "\n";
    return 1;
  }
  std::ifstream probe(options.map, std::ios::binary);
  if (!probe) {
    std::cerr << "tessary-session: cannot read the map " << options.map << "\n";
    return 1;
  }
  session::Result result = session::Run(options, std::cout);
  if (!result.ok) {
    std::cerr << "tessary-session: " << result.error << "\n";
    return 1;
  }
  return 0;
}
