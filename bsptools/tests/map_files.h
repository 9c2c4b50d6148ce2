// Where the test maps live and how the tests read them.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bsptools/bsp.h"

namespace bsptest {

inline std::string BundledMap(const std::string& name) { return std::string(TESSARY_BUNDLED_MAPS) + "/" + name; }
inline std::string SharedMap(const std::string& name) { return std::string(TESSARY_SHARED_MAPS) + "/" + name; }

inline bool SharedMapsPresent() {
  struct stat info;
  return stat(TESSARY_SHARED_MAPS, &info) == 0 && S_ISDIR(info.st_mode);
}

// The bundled box room's bytes; empty (and a failed assertion) if unreadable.
inline std::vector<uint8_t> BoxBytes() {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!bsp::ReadMapFile(BundledMap("tessary_box.bsp"), &bytes, &error)) ADD_FAILURE() << error;
  return bytes;
}

}  // namespace bsptest
