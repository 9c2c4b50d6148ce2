/*
 * Formats with a fixed number of decimals, then trims what carries no information.
 */
#include "number_text.h"

#include <cstdio>

namespace mapinspect {

std::string Number(double value, int decimals) {
  char text[400];  // room for any double in fixed notation
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  // Without this test, "100" at zero decimals would be trimmed to "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // -0.04 at one decimal gives "-0.0", trimmed to "-0".
  if (s == "-0") s = "0";
  return s;
}

std::string VectorText(const bsp::Vec3& v) {
  return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]);
}

}  // namespace mapinspect
