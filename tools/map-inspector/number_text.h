// Short decimal forms of map coordinates for reports and pictures.
#pragma once

#include <string>

#include "bsptools/bsp.h"

namespace mapinspect {

// At most `decimals` decimals, trailing zeros and a bare "-0" dropped.
std::string Number(double value, int decimals = 1);
// "x y z"
std::string VectorText(const bsp::Vec3& v);

}  // namespace mapinspect
