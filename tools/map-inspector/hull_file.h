// The few lumps of a map file that the spawn check needs, read straight from
// the file: a folder of maps is checked at about the cost of listing it.
#pragma once

#include <string>
#include <vector>

#include "bsptools/bsp.h"

namespace mapinspect {

// Reads the header, the entity text, planes, clipnodes and models of path
// into `out`, reusing the room its arrays have; its other arrays are left
// alone (empty, for a fresh one), so only the clip hulls can be traced.
// Refuses (false, a one-line reason naming the path) what no map is, a lump
// of broken elements, a map without the world, and clip-hull references
// that leave their arrays (of the clipnodes and of the world's heads);
// `out` then holds no usable map.
bool ReadHullFile(const std::string& path, bsp::Geometry* out, std::string* error);

// Refuses (false, the damaged-map line naming the path) a solid brush whose
// model's clip-hull heads leave the clipnodes of g, read by ReadHullFile: a
// trace would read it as solid everywhere. Other models are never traced.
bool CheckBrushHulls(const std::string& path, const bsp::Geometry& g, const std::vector<bsp::SolidBrush>& brushes,
                     std::string* error);

}  // namespace mapinspect
