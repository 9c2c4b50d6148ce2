// tessary-map: tells a server owner what a map holds, what an edit changed
// and whether the saved map can go on a live server.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "engine_bridge.h"
#include "entity_kinds.h"

namespace {

const char kUsage[] =
    "usage: tessary-map info MAP | diff ORIGINAL SAVED | plot MAP [MAP2] -o FILE.svg\n";

int UsageError() {
  std::fputs(kUsage, stderr);
  return 2;
}

// plot's arguments: one or two maps and "-o FILE" anywhere among them.
int Plot(const std::vector<std::string>& args) {
  std::vector<std::string> maps;
  std::string output;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 >= args.size() || !output.empty()) return UsageError();
      output = args[++i];
    } else {
      maps.push_back(args[i]);
    }
  }
  if (output.empty() || maps.empty() || maps.size() > 2) return UsageError();
  return mapinspect::RunPlot(maps, output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return UsageError();
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "-h" || command == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  mapinspect::InstallEngineBridge();
  mapinspect::LoadZoneTypes();
  if (command == "info" && args.size() == 1) return mapinspect::RunInfo(args[0]);
  if (command == "diff" && args.size() == 2) return mapinspect::RunDiff(args[0], args[1]);
  if (command == "plot") return Plot(args);
  return UsageError();
}
