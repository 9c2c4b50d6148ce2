// Engine records are plain bytes laid out by abi_layout.h; these read and
// write one field at an offset without pretending the bytes are a C++ type.
#ifndef TESSARY_SIMULATOR_RAW_H
#define TESSARY_SIMULATOR_RAW_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simulator/records.h"

namespace sim {

template <typename T>
T Load(const void* base, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof value);
  return value;
}

template <typename T>
void Store(void* base, size_t offset, const T& value) {
  std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof value);
}

inline Vec3 LoadVec(const void* base, size_t offset) { return Load<Vec3>(base, offset); }
inline void StoreVec(void* base, size_t offset, const Vec3& v) { Store(base, offset, v); }

inline void* LoadPtr(const void* base, size_t offset) { return Load<void*>(base, offset); }
inline void StorePtr(void* base, size_t offset, const void* p) { Store(base, offset, p); }

// A slot of a function table built as an array of pointers.
template <typename Fn>
Fn SlotAs(void* const* table, int slot) {
  return reinterpret_cast<Fn>(table[slot]);
}

}  // namespace sim

#endif
