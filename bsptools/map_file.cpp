// Reading a map from disk.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bsptools/bsp.h"
#include "bsptools/reason.h"

namespace bsp {

// *bytes is left alone if the file cannot be opened, but holds whatever was read before a later
// read error.
bool ReadMapFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return Fail(error, "cannot open %s: %s", path.c_str(), std::strerror(errno));
  bytes->clear();
  uint8_t chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
  // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must be
  // asked before fclose.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return Fail(error, "cannot read %s", path.c_str());
  return true;
}

bool LoadGeometryFile(const std::string& path, Geometry* out, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadMapFile(path, &bytes, error)) return false;
  // Kept apart from *error, which the final message overwrites while reading this text.
  std::string reason;
  if (!LoadGeometry(bytes.data(), bytes.size(), out, error ? &reason : nullptr))
    return Fail(error, "%s: %s", path.c_str(), reason.c_str());
  return true;
}

}  // namespace bsp
