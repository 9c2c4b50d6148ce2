// One-line failure reasons for the bool-returning readers.
#pragma once

#include <string>

namespace bsp {

// Formats the reason into *error (when not null) and returns false, so a
// check reads `return Fail(error, "...", ...);`.
#if defined(_WIN32)
// Formatted by mingw's C99 printf (__USE_MINGW_ANSI_STDIO), not msvcrt's.
bool Fail(std::string* error, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
#else
bool Fail(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif

}  // namespace bsp
