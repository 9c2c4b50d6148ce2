// CRC-32 and the map checksum built on it.
#include <array>

#include "bsptools/bsp.h"

namespace bsp {

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
  return crc;
}

bool MapChecksum(const uint8_t* data, size_t size, uint32_t* out, std::string* error) {
  Header h;
  if (!ReadHeader(data, size, &h, error)) return false;
  uint32_t crc = 0xFFFFFFFFu;
  for (int i = kEntities + 1; i < kLumpCount; ++i)
    crc = Crc32(crc, data + h.lumps[i].offset, static_cast<size_t>(h.lumps[i].length));
  *out = crc ^ 0xFFFFFFFFu;
  return true;
}

}  // namespace bsp
