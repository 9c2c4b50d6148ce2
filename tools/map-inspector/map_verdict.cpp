/*
 * Compares two maps lump by lump and words whether their checksums agree. DifferingLumps asks
 * FirstLumpDifference about each lump, and its list is what VerdictLine names when the checksums
 * differ. The lumps are read where the headers place them, so both directories must already be
 * known to lie within their data.
 */
#include "map_verdict.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
  const int32_t common = la < lb ? la : lb;
  // Lumps are mostly equal: memcmp answers that at memory speed, and only
  // a lump that differs is looked through for where.
  if (common > 0 && std::memcmp(pa, pb, static_cast<size_t>(common)) != 0)
    return std::mismatch(pa, pa + common, pb).first - pa;
  // Here the common part is equal. Lengths of 10 and 12 give 10, the first byte that only the
  // longer lump has.
  return la == lb ? -1 : common;
}

std::vector<std::string> DifferingLumps(const MapBytes& a, const MapBytes& b) {
  std::vector<std::string> differing;
  for (int i = bsp::kEntities + 1; i < bsp::kLumpCount; ++i)
    if (FirstLumpDifference(a, b, i) >= 0) differing.push_back(bsp::LumpName(i));
  return differing;
}

std::string ChecksumText(const MapBytes& a, const MapBytes& b) {
  char text[64];
  if (a.checksum == b.checksum)
    std::snprintf(text, sizeof text, "same %08x", a.checksum);
  else
    std::snprintf(text, sizeof text, "differs: %08x, saved %08x", a.checksum, b.checksum);
  return text;
}

// The checksums alone decide the verdict; `differing` only explains a refusal, so it must come
// from the same two maps.
std::string VerdictLine(const MapBytes& a, const MapBytes& b, const std::vector<std::string>& differing) {
  char checksums[64];
  std::snprintf(checksums, sizeof checksums, "%08x", a.checksum);
  if (a.checksum == b.checksum)
    return "verdict: players who have " + a.path + " can join a server running " + b.path + " (same checksum " +
           checksums + ")";
  std::snprintf(checksums, sizeof checksums, "%08x, saved %08x", a.checksum, b.checksum);
  // One name reads "lump A differs", two read "lumps A, B differ".
  const bool one = differing.size() == 1;
  return "verdict: players who have " + a.path + " cannot join a server running " + b.path + " (checksum " +
         checksums + "): lump" + (one ? "" : "s") + " " + JoinNames(differing) + " differ" + (one ? "s" : "");
}

}  // namespace mapinspect
