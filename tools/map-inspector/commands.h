// The subcommands. Each returns the process's exit status: 0 done, 1 a map
// or file could not be used (one line on stderr says why).
#pragma once

#include <string>
#include <vector>

namespace mapinspect {

int RunInfo(const std::string& path);
int RunDiff(const std::string& originalPath, const std::string& savedPath);
// maps holds one map, or an original and a saved map.
int RunPlot(const std::vector<std::string>& maps, const std::string& outputPath);

// The one-line error every command ends with on failure.
int ReportFailure(const std::string& message);

}  // namespace mapinspect
