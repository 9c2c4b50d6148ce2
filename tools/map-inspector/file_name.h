// The last part of a path, as pictures, reports and a batch's results name a map.
#pragma once

#include <string>

namespace mapinspect {

// The path itself when it has no slash.
inline std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace mapinspect
