// Hand-built worlds of horizontal layers: layer 0 lies above z = 0, layer i
// between z = -10*(i-1) and z = -10*i, the last one reaches down forever.
// Small enough to reason about each leaf the trace meets.
#pragma once

#include <vector>

#include "bsptools/bsp.h"

namespace bsptest {

inline bsp::Geometry LayeredWorld(const std::vector<int>& contents) {
  bsp::Geometry g{};
  g.leafs.push_back(bsp::Leaf{bsp::kContentsSolid, -1, {}, {}, 0, 0, {}});  // the shared solid leaf
  for (int c : contents) g.leafs.push_back(bsp::Leaf{c, -1, {}, {}, 0, 0, {}});
  const int planes = static_cast<int>(contents.size()) - 1;
  for (int i = 0; i < planes; ++i) {
    g.planes.push_back(bsp::Plane{{0.0f, 0.0f, 1.0f}, -10.0f * static_cast<float>(i), 2});
    bsp::Node n{};
    n.planenum = i;
    n.children[0] = static_cast<int16_t>(-1 - (i + 1));                            // leaf of layer i
    n.children[1] = static_cast<int16_t>(i + 1 < planes ? i + 1 : -1 - (i + 2));  // next node, or the last layer
    g.nodes.push_back(n);
  }
  bsp::Model world{};
  world.headnode[0] = 0;
  g.models.push_back(world);
  return g;
}

}  // namespace bsptest
