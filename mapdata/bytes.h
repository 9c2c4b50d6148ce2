// Little-endian 32-bit fields of the map file header.
#ifndef TESSARY_MAPDATA_BYTES_H
#define TESSARY_MAPDATA_BYTES_H

#include <stdint.h>

// Each byte is widened to unsigned before its shift, keeping the sign bit out of signed
// arithmetic; p needs no alignment.
static inline int32_t ReadInt32(const uint8_t *p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// The inverse of ReadInt32: -2 is stored as FE FF FF FF.
static inline void WriteInt32(uint8_t *p, int32_t value) {
  uint32_t v = (uint32_t)value;
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

#endif
