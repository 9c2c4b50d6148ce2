// The subcommands. Each returns the process's exit status: 0 done, 1 a map
// or file could not be used (one line on stderr says why); `check` keeps 1
// for trouble found and gives 2 for a map it cannot read.
#pragma once

#include <string>
#include <vector>

namespace mapinspect {

int RunInfo(const std::string& path);
int RunDiff(const std::string& originalPath, const std::string& savedPath);
// maps holds one map, or an original and a saved map.
int RunPlot(const std::vector<std::string>& maps, const std::string& outputPath);
// One map in detail, or one line for each of many and a summary.
int RunCheck(const std::vector<std::string>& paths);

// fill: the map, the players each team must spawn at one round start (-1
// for a team left as it is) and the new map's path. 0 when every team asked
// reaches its players, 1 when one cannot (nothing is written), 2 for a map
// that cannot be read or a file that cannot be written.
struct FillOrder {
  std::string map;
  int ct = -1, t = -1;
  std::string output;
};
int RunFill(const FillOrder& order);

// The one-line error every command ends with on failure.
int ReportFailure(const std::string& message);

}  // namespace mapinspect
