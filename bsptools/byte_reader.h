// Little-endian field decoding from an unaligned byte buffer. Bytes are
// assembled explicitly and copied into the field type, so neither host byte
// order nor alignment matters.
#pragma once

#include <cstdint>
#include <cstring>

namespace bsp {

inline uint16_t LoadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int16_t LoadI16(const uint8_t* p) {
  uint16_t bits = LoadU16(p);
  int16_t value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline int32_t LoadI32(const uint8_t* p) {
  uint32_t bits = LoadU32(p);
  int32_t value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline float LoadF32(const uint8_t* p) {
  uint32_t bits = LoadU32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Walks one element field by field.
struct ByteCursor {
  const uint8_t* p;
  uint8_t U8() { return *p++; }
  uint16_t U16() { uint16_t v = LoadU16(p); p += 2; return v; }
  int16_t I16() { int16_t v = LoadI16(p); p += 2; return v; }
  int32_t I32() { int32_t v = LoadI32(p); p += 4; return v; }
  float F32() { float v = LoadF32(p); p += 4; return v; }
};

}  // namespace bsp
