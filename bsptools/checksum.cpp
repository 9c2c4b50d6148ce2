// CRC-32 and the map checksum built on it.
#include <array>

#include "bsptools/bsp.h"

namespace bsp {

namespace {

// Slicing by eight: table k gives the CRC of a byte followed by k zero
// bytes, so eight bytes take one step; a whole map in a few milliseconds.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
  return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
  for (; size >= 8; size -= 8, data += 8) {
    const uint32_t low = crc ^ (data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24);
    crc = kCrc[7][low & 0xFFu] ^ kCrc[6][(low >> 8) & 0xFFu] ^ kCrc[5][(low >> 16) & 0xFFu] ^ kCrc[4][low >> 24] ^
          kCrc[3][data[4]] ^ kCrc[2][data[5]] ^ kCrc[1][data[6]] ^ kCrc[0][data[7]];
  }
  for (size_t i = 0; i < size; ++i) crc = kCrc[0][(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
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
