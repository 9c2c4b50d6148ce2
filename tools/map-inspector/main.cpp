// tessary-map: tells a server owner what a map holds, what an edit changed
// and whether the saved map can go on a live server.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "engine_bridge.h"
#include "editing/spawnrules.h"
#include "entity_kinds.h"

namespace {

const char kUsage[] =
    "usage: tessary-map info MAP | diff ORIGINAL SAVED | plot MAP [MAP2] -o FILE.svg | check MAP... | "
    "fill MAP [--ct N] [--t N] -o OUT\n";

// Usage errors print the first line alone.
const char kHelp[] =
    "  info   what a map holds and whether the plugin can take it\n"
    "  diff   what an edit changed and whether players of the original can join\n"
    "  plot   a top-down SVG picture of a map, or of an edit\n"
    "  check  whether each team's spawn points can all be used at one round start\n"
    "         and none is stuck; many maps give one line each and a summary\n"
    "  fill   new spawn points for each team named until N of its players spawn at\n"
    "         one round start, written to OUT with the original's checksum\n"
    "exit status: 0 done, 1 a map or file could not be used, 2 a usage error;\n"
    "check: 0 no trouble, 1 trouble found, 2 a map could not be read or a usage error;\n"
    "fill: 0 every team named reaches N, 1 one has no room (nothing written),\n"
    "      2 a map that cannot be read, a file that cannot be written or a usage error\n";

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

// A team's players: a whole number the rules can count.
bool ReadPlayers(const std::string& text, int* players) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *players = std::stoi(text);
  return *players <= SPAWN_RULES_MAX_SPOTS;
}

// fill's arguments: one map, "--ct N" and "--t N" (at least one) and "-o
// OUT", in any order.
int Fill(const std::vector<std::string>& args) {
  mapinspect::FillOrder order;
  bool hasOutput = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--ct" || a == "--t") {
      if (i + 1 >= args.size()) return UsageError();
      const std::string& value = args[++i];
      if (a == "-o") {
        if (hasOutput || value.empty()) return UsageError();
        order.output = value;
        hasOutput = true;
      } else {
        int& players = a == "--ct" ? order.ct : order.t;
        if (players >= 0 || !ReadPlayers(value, &players)) return UsageError();
      }
    } else if (order.map.empty() && !a.empty() && a[0] != '-') {
      order.map = a;
    } else {
      return UsageError();
    }
  }
  if (order.map.empty() || !hasOutput || (order.ct < 0 && order.t < 0)) return UsageError();
  return mapinspect::RunFill(order);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return UsageError();
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "-h" || command == "--help") {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  mapinspect::InstallEngineBridge();
  mapinspect::LoadZoneTypes();
  if (command == "info" && args.size() == 1) return mapinspect::RunInfo(args[0]);
  if (command == "diff" && args.size() == 2) return mapinspect::RunDiff(args[0], args[1]);
  if (command == "plot") return Plot(args);
  if (command == "check" && !args.empty()) return mapinspect::RunCheck(args);
  if (command == "fill") return Fill(args);
  return UsageError();
}
