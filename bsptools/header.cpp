// The lump directory at the start of the file.
#include "bsptools/bsp.h"
#include "bsptools/byte_reader.h"
#include "bsptools/reason.h"

namespace bsp {

namespace {

// Indexed by lump number, in step with the sizes below: entry 5 is "nodes" here and 24 bytes
// there.
const char* const kLumpNames[kLumpCount] = {
    "entities", "planes", "textures", "vertexes", "visibility", "nodes", "texinfo", "faces",
    "lighting", "clipnodes", "leafs", "marksurfaces", "edges", "surfedges", "models"};

const int kLumpElementSizes[kLumpCount] = {1, 20, 1, 12, 1, 24, 40, 20, 1, 8, 28, 2, 4, 4, 64};

bool InRange(int index) { return index >= 0 && index < kLumpCount; }

}  // namespace

const char* LumpName(int index) { return InRange(index) ? kLumpNames[index] : "?"; }

// Returns 0 for an unknown index, so check the index before dividing by the result.
int LumpElementSize(int index) { return InRange(index) ? kLumpElementSizes[index] : 0; }

// The size test comes first because the directory reads below are unconditional. *out is written
// only once all entries have passed.
bool ReadHeader(const uint8_t* data, size_t size, Header* out, std::string* error) {
  if (data == nullptr || size < static_cast<size_t>(kHeaderSize))
    return Fail(error, "file is %zu bytes, shorter than the %d-byte header", data ? size : 0, kHeaderSize);
  Header h;
  h.version = LoadI32(data);
  if (h.version != kVersion) return Fail(error, "version %d, expected %d", h.version, kVersion);
  for (int i = 0; i < kLumpCount; ++i) {
    LumpEntry& lump = h.lumps[i];
    // Entries are 8 bytes each after the 4-byte version: entry 1 has its offset at byte 12 and its
    // length at byte 16.
    lump.offset = LoadI32(data + 4 + 8 * i);
    lump.length = LoadI32(data + 8 + 8 * i);
    if (lump.offset < 0)
      return Fail(error, "lump %d (%s) has a negative offset (%d)", i, LumpName(i), lump.offset);
    // Both sign tests must precede the sum, where a negative value cast to unsigned would become
    // huge.
    if (lump.length < 0)
      return Fail(error, "lump %d (%s) has a negative length (%d)", i, LumpName(i), lump.length);
    // 64-bit sum: two int32 values near the limit must not wrap.
    uint64_t end = static_cast<uint64_t>(lump.offset) + static_cast<uint64_t>(lump.length);
    // A lump may end exactly at the end of the file.
    if (end > size)
      return Fail(error, "lump %d (%s) runs past the end of the file (offset %d + length %d > %zu bytes)", i,
                  LumpName(i), lump.offset, lump.length, size);
  }
  *out = h;
  return true;
}

}  // namespace bsp
