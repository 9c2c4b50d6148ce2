// "x y z" vectors as written in entity values.
#include <charconv>

#include "bsptools/bsp.h"

namespace bsp {

Vec3 ParseVec3(std::string_view text) {
  Vec3 v{0.0f, 0.0f, 0.0f};
  const char* p = text.data();
  const char* const end = text.data() + text.size();
  for (float& x : v) {
    while (p < end && static_cast<unsigned char>(*p) <= ' ') ++p;
    if (p < end && *p == '+') ++p;  // from_chars takes no leading '+'
    float value = 0.0f;
    const std::from_chars_result r = std::from_chars(p, end, value);
    if (r.ec != std::errc()) break;
    x = value;
    p = r.ptr;
  }
  return v;
}

}  // namespace bsp
