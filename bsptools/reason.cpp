/*
 * Builds a printf-style message of any length by measuring it first and then writing it.
 */
#include "bsptools/reason.h"

#include <cstdarg>
#include <cstdio>

namespace bsp {

bool Fail(std::string* error, const char* format, ...) {
  if (error == nullptr) return false;
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    error->assign(format);
  } else {
    error->assign(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(&(*error)[0], error->size(), format, again);
    error->resize(static_cast<size_t>(length));
  }
  va_end(again);
  return false;
}

}  // namespace bsp
