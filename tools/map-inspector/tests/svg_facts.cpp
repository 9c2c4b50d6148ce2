/*
 * Runs svg_check.py on a picture and sorts its output lines by their first word into an SvgFacts,
 * which Count then looks up.
 */
#include "svg_facts.h"

#include "tool_run.h"

namespace maptest {

SvgFacts CheckSvg(const std::string& path) {
  const ToolRun run = RunPython("svg_check.py", {path});
  SvgFacts facts;
  // The script must both succeed and print exactly one root line, naming svg.
  facts.wellFormed = run.status == 0 && LineStarting(run.out, "root ") == "root svg";
  for (const std::string& line : Lines(run.out)) {
    if (line.rfind("class ", 0) == 0) {
      // The count follows the last space: "class spawn-ct 2" has it at 14, so the name is the 8
      // characters from 6.
      const size_t space = line.rfind(' ');
      facts.classes[line.substr(6, space - 6)] = std::stoi(line.substr(space + 1));
    } else if (line.rfind("facing ", 0) == 0) {
      facts.facing.push_back(line.substr(7));
    } else if (line.rfind("zone-stroke ", 0) == 0) {
      facts.zoneStrokes.push_back(line.substr(12));
    } else if (line.rfind("legend-row ", 0) == 0) {
      facts.legendRows.push_back(line.substr(11));
    } else if (line.rfind("world-subpaths ", 0) == 0) {
      facts.worldSubpaths = std::stoi(line.substr(15));
    }
  }
  return facts;
}

// Uses find because operator[] would insert and cannot be called on a const map.
int Count(const SvgFacts& facts, const std::string& cls) {
  const auto it = facts.classes.find(cls);
  return it == facts.classes.end() ? 0 : it->second;
}

}  // namespace maptest
