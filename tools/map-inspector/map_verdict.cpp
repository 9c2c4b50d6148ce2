/*
 * Compares two maps lump by lump and words the result as a verdict on who can join. The checksums
 * alone decide that verdict; the list from DifferingLumps serves to explain a mismatch. Both maps'
 * bytes are borrowed through MapBytes, whose directory offsets must lie within them.
 */
#include "map_verdict.h"

#include <algorithm>
#include <cstdio>

namespace mapinspect {

namespace {

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
  return text;
}

}  // namespace

int64_t FirstLumpDifference(const MapBytes& a, const MapBytes& b, int index) {
  const int32_t la = a.header.lumps[index].length, lb = b.header.lumps[index].length;
  const uint8_t* pa = a.data + a.header.lumps[index].offset;
  const uint8_t* pb = b.data + b.header.lumps[index].offset;
  // The comparison stops at the shorter length, so neither lump is read past its end.
  const int32_t common = la < lb ? la : lb;
  const uint8_t* at = std::mismatch(pa, pa + common, pb).first;
  if (at != pa + common) return at - pa;
  // When one lump is a prefix of the other, the difference starts where the shorter ends: lengths
  // 100 and 120 give 100.
  return la == lb ? -1 : common;
}

std::vector<std::string> DifferingLumps(const MapBytes& a, const MapBytes& b) {
  std::vector<std::string> differing;
  for (int i = bsp::kEntities + 1; i < bsp::kLumpCount; ++i)
    if (FirstLumpDifference(a, b, i) >= 0) differing.push_back(bsp::LumpName(i));
  return differing;
}

std::string VerdictLine(const MapBytes& a, const MapBytes& b, const std::vector<std::string>& differing) {
  char checksums[64];
  std::snprintf(checksums, sizeof checksums, "%08x", a.checksum);
  if (a.checksum == b.checksum)
    return "verdict: players who have " + a.path + " can join a server running " + b.path + " (same checksum " +
           checksums + ")";
  // Reuses the buffer for both sums, which take 24 characters and a NUL.
  std::snprintf(checksums, sizeof checksums, "%08x, saved %08x", a.checksum, b.checksum);
  // One name gives "lump X differs", two give "lumps X, Y differ".
  const bool one = differing.size() == 1;
  return "verdict: players who have " + a.path + " cannot join a server running " + b.path + " (checksum " +
         checksums + "): lump" + (one ? "" : "s") + " " + JoinNames(differing) + " differ" + (one ? "s" : "");
}

}  // namespace mapinspect
