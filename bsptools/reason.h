// One-line failure reasons for the bool-returning readers.
#pragma once

#include <string>

namespace bsp {

// Formats the reason into *error (when not null) and returns false, so a
// check reads `return Fail(error, "...", ...);`.
bool Fail(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace bsp
