#include <cstdio>

#include "commands.h"

namespace mapinspect {

int ReportFailure(const std::string& message) {
  // Reasons may quote file content; keep the report on one line.
  std::string line = message;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "tessary-map: %s\n", line.c_str());
  return 1;
}

}  // namespace mapinspect
