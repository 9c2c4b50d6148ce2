/*
 * Resolves string_t fields as signed offsets from the string base, with zero handled apart so it
 * never yields the base itself.
 */
#include "simulator/entity.h"

namespace sim {

uintptr_t Entity::StringAddress(size_t offset) const {
  int32_t value = StringValue(offset);
  return value == 0 ? 0 : reinterpret_cast<uintptr_t>(base_ + value);
}

std::string Entity::GetString(size_t offset) const {
  int32_t value = StringValue(offset);
  return value == 0 ? std::string() : std::string(base_ + value);
}

}  // namespace sim
