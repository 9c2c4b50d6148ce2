// How a walk reads one hull of the world: split planes whose negative
// children end in contents. The point hull names leafs there; the clip hulls
// store the contents value itself.
#pragma once

#include <cstddef>

#include "bsptools/bsp.h"

namespace bsp {

// The half extents of the box each hull stands for (the engine's
// player_mins / player_maxs, centred): the clip hulls are grown by it.
constexpr float kHullHalf[kHullCount][3] = {{0, 0, 0}, {16, 16, 36}, {32, 32, 32}, {16, 16, 18}};

class HullTree {
 public:
  // A hull outside 0..3 reads as the point hull; a model the map lacks reads as solid.
  HullTree(const Geometry& g, int model, int hull);
  HullTree(const Geometry& g, int hull) : HullTree(g, 0, hull) {}   // the world's

  int Head() const { return head_; }
  size_t Size() const { return clip_ ? g_.clipnodes.size() : g_.nodes.size(); }  // of the array it reads
  // The plane and children of node `num`; false when either is out of range.
  bool Split(int num, const Plane** plane, int children[2]) const;
  // What a negative child (or head) stands for; a missing leaf reads as solid.
  int Contents(int child) const;

 private:
  const Geometry& g_;
  bool clip_;
  int head_;
};

}  // namespace bsp
