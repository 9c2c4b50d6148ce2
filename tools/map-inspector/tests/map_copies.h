// Damaged or altered copies of a map file, made byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace maptest {

using Bytes = std::vector<uint8_t>;

int32_t DirectoryField(const Bytes& map, int lump, int field);   // field 0 offset, 1 length
void SetDirectoryEntry(Bytes* map, int lump, int32_t offset, int32_t length);

// The map with one byte of lump changed, `at` bytes into it.
Bytes WithLumpByteChanged(Bytes map, int lump, int32_t at);

// The map with lump moved to a region of `length` bytes appended at its end.
Bytes WithLumpGrownTo(Bytes map, int lump, int32_t length);

// The map with its entity lump replaced by text and its NUL, appended at its end.
Bytes WithEntityText(Bytes map, const std::string& text);

}  // namespace maptest
