// Index checks run on freshly decoded geometry, so later walks over a loaded
// map never leave its arrays.
#pragma once

#include <string>

#include "bsptools/bsp.h"

namespace bsp {

bool ValidateGeometry(const Geometry& g, std::string* error);

}  // namespace bsp
