// A scripted editing session in the simulated server, told as the
// administrator experiences it.
#ifndef TESSARY_TOOLS_SESSION_SESSION_H
#define TESSARY_TOOLS_SESSION_SESSION_H

#include <iosfwd>
#include <string>
#include <vector>

namespace session {

struct Options {
  std::string plugin;    // the built plugin library
  std::string map;       // the map file to edit
  std::string script;    // the script's text
  std::string outDir;    // where the saved maps are copied
};

struct Result {
  bool ok = false;
  std::string error;
  std::vector<std::string> savedMaps;   // copies in outDir
};

// Runs the script and writes the story to out.
Result Run(const Options& options, std::ostream& out);

}  // namespace session

#endif
