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

// The one-line error every command ends with on failure.
int ReportFailure(const std::string& message);

}  // namespace mapinspect
