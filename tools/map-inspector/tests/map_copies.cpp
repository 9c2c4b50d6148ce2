/*
 * Patches in-memory copies of a map file, finding each lump through the eight-byte directory
 * entries that follow the file's first four bytes.
 */
#include "map_copies.h"

#include <cstring>
#include <utility>

namespace maptest {

int32_t DirectoryField(const Bytes& map, int lump, int field) {
  int32_t value = 0;
  // The length of lump 2, for example, is at byte 4 + 16 + 4 = 24.
  std::memcpy(&value, map.data() + 4 + 8 * lump + 4 * field, 4);
  return value;
}

void SetDirectoryEntry(Bytes* map, int lump, int32_t offset, int32_t length) {
  std::memcpy(map->data() + 4 + 8 * lump, &offset, 4);
  std::memcpy(map->data() + 8 + 8 * lump, &length, 4);
}

Bytes WithLumpByteChanged(Bytes map, int lump, int32_t at) {
  map[static_cast<size_t>(DirectoryField(map, lump, 0) + at)] ^= 0x5A;
  return map;
}

Bytes WithLumpGrownTo(Bytes map, int lump, int32_t length) {
  // Taken before the resize, so the lump starts where the old file ended.
  const int32_t offset = static_cast<int32_t>(map.size());
  map.resize(map.size() + static_cast<size_t>(length), 0);
  SetDirectoryEntry(&map, lump, offset, length);
  return map;
}

Bytes WithEntityText(Bytes map, const std::string& text) {
  map = WithLumpGrownTo(std::move(map), 0, static_cast<int32_t>(text.size() + 1));
  // Stops one byte short of the end: the zero left there by the resize is the text's NUL.
  std::memcpy(map.data() + map.size() - text.size() - 1, text.data(), text.size());
  return map;
}

}  // namespace maptest
