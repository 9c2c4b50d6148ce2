// How a walk reads one hull of the world: split planes whose negative
// children end in contents. The point hull names leafs there; the clip hulls
// store the contents value itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bsptools/bsp.h"

namespace bsp {

// The half extents of the box each hull stands for (the engine's
// player_mins / player_maxs, centred): the clip hulls are grown by it.
constexpr float kHullHalf[kHullCount][3] = {{0, 0, 0}, {16, 16, 36}, {32, 32, 32}, {16, 16, 18}};

// A hull's half extents; a hull outside 0..3 is the point hull, as HullTree reads it.
inline const float* HullHalf(int hull) { return kHullHalf[hull > kPointHull && hull < kHullCount ? hull : kPointHull]; }

class HullTree {
 public:
  // A hull outside 0..3 reads as the point hull; a model the map lacks reads as solid.
  HullTree(const Geometry& g, int model, int hull);
  HullTree(const Geometry& g, int hull) : HullTree(g, 0, hull) {}   // the world's

  int Head() const { return head_; }
  size_t Size() const { return clip_ ? g_.clipnodes.size() : g_.nodes.size(); }  // of the array it reads
  // The plane and children of node `num`; false when either is out of range.
  // Inline: every step of every trace asks.
  bool Split(int num, const Plane** plane, int children[2]) const {
    return clip_ ? SplitOf(g_.clipnodes, num, plane, children) : SplitOf(g_.nodes, num, plane, children);
  }
  // What a negative child (or head) stands for; a missing leaf reads as solid.
  int Contents(int child) const {
    if (clip_) return child;
    const int64_t leaf = -1 - static_cast<int64_t>(child);
    if (leaf < 0 || static_cast<uint64_t>(leaf) >= g_.leafs.size()) return kContentsSolid;
    return g_.leafs[static_cast<size_t>(leaf)].contents;
  }

 private:
  template <typename N>
  bool SplitOf(const std::vector<N>& nodes, int num, const Plane** plane, int children[2]) const {
    if (num < 0 || static_cast<size_t>(num) >= nodes.size()) return false;
    const N& node = nodes[static_cast<size_t>(num)];
    if (node.planenum < 0 || static_cast<size_t>(node.planenum) >= g_.planes.size()) return false;
    *plane = &g_.planes[static_cast<size_t>(node.planenum)];
    children[0] = node.children[0];
    children[1] = node.children[1];
    return true;
  }

  const Geometry& g_;
  bool clip_;
  int head_;
};

}  // namespace bsp
