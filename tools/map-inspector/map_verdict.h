// Whether players who have one map can join a server running another: the
// lumps compared byte for byte and the checksum verdict, for `diff` and
// `fill`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bsptools/bsp.h"

namespace mapinspect {

// A map's bytes as read, with its directory and checksum.
struct MapBytes {
  std::string path;
  const uint8_t* data = nullptr;
  bsp::Header header{};
  uint32_t checksum = 0;
};

// Offset of the first byte where lump index differs, or -1 when it is equal.
int64_t FirstLumpDifference(const MapBytes& a, const MapBytes& b, int index);

// The names of the lumps, the entities aside, that differ.
std::vector<std::string> DifferingLumps(const MapBytes& a, const MapBytes& b);

// "verdict: players who have A can join a server running B (same checksum
// ...)", or why they cannot; without a newline.
std::string VerdictLine(const MapBytes& a, const MapBytes& b, const std::vector<std::string>& differing);

// "same 4c48e977", or "differs: 4c48e977, saved 0c1d2e3f".
std::string ChecksumText(const MapBytes& a, const MapBytes& b);

}  // namespace mapinspect
