// CRC-32 and the map checksum built on it.
#include <array>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

// The table's way, byte by byte and eight at a time.
uint32_t SlicedCrc32(uint32_t crc, const uint8_t* data, size_t size) {
  for (; size >= 8; size -= 8, data += 8) {
    const uint32_t low = crc ^ (data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24);
    crc = kCrc[7][low & 0xFFu] ^ kCrc[6][(low >> 8) & 0xFFu] ^ kCrc[5][(low >> 16) & 0xFFu] ^ kCrc[4][low >> 24] ^
          kCrc[3][data[4]] ^ kCrc[2][data[5]] ^ kCrc[1][data[6]] ^ kCrc[0][data[7]];
  }
  for (size_t i = 0; i < size; ++i) crc = kCrc[0][(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define CRC_BY_FOLDING 1

// Folding with carry-less multiplies (Gopal et al., "Fast CRC computation
// for generic polynomials using PCLMULQDQ", Intel 2009): four 128-bit lanes
// are carried 512 bits on per step, then folded into one and reduced. The
// constants are powers of x modulo the reflected polynomial, as the paper
// gives them for CRC-32.
alignas(16) const uint64_t kFold4[2] = {0x154442bd4u, 0x1c6e41596u};   // x^(512+32), x^(512-32)
alignas(16) const uint64_t kFold1[2] = {0x1751997d0u, 0x0ccaa009eu};   // x^(128+32), x^(128-32)
alignas(16) const uint64_t kFold64[2] = {0x163cd6124u, 0};             // x^64
alignas(16) const uint64_t kBarrett[2] = {0x1db710641u, 0x1f7011641u};  // P(x), floor(x^64 / P(x))

__attribute__((target("pclmul,sse4.1"))) __m128i FoldLane(__m128i lane, __m128i by, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, by, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, by, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// size >= 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldedCrc32(uint32_t crc, const uint8_t* data, size_t size) {
  const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  __m128i lane[4] = {load(data), load(data + 16), load(data + 32), load(data + 48)};
  lane[0] = _mm_xor_si128(lane[0], _mm_cvtsi32_si128(static_cast<int>(crc)));
  data += 64;
  size -= 64;
  const __m128i by4 = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
  for (; size >= 64; data += 64, size -= 64)
    for (int k = 0; k < 4; ++k) lane[k] = FoldLane(lane[k], by4, load(data + 16 * k));
  const __m128i by1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
  __m128i x = lane[0];
  for (int k = 1; k < 4; ++k) x = FoldLane(x, by1, lane[k]);
  for (; size >= 16; data += 16, size -= 16) x = FoldLane(x, by1, load(data));
  // 128 bits to 64, then to 32 by Barrett's reduction.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, by1, 0x10));
  const __m128i by64 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), by64, 0x00), _mm_srli_si128(x, 4));
  const __m128i barrett = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
#ifdef CRC_BY_FOLDING
  // The map checksum reads every lump of every map: several times the table's speed.
  if (size >= 64 && CanFold()) {
    const size_t folded = size & ~static_cast<size_t>(15);
    crc = FoldedCrc32(crc, data, folded);
    data += folded;
    size -= folded;
  }
#endif
  return SlicedCrc32(crc, data, size);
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
