// The per-hull reading of nodes and contents behind the trace walks.
#include "bsptools/hull_tree.h"

#include <climits>
#include <vector>

namespace bsp {

namespace {

// Stands in for a missing model's head node; every lookup of it reads as solid.
constexpr int kNoNode = INT_MAX;

template <typename N>
bool SplitOf(const std::vector<N>& nodes, const std::vector<Plane>& planes, int num, const Plane** plane,
             int children[2]) {
  if (num < 0 || static_cast<size_t>(num) >= nodes.size()) return false;
  const N& node = nodes[static_cast<size_t>(num)];
  if (node.planenum < 0 || static_cast<size_t>(node.planenum) >= planes.size()) return false;
  *plane = &planes[static_cast<size_t>(node.planenum)];
  children[0] = node.children[0];
  children[1] = node.children[1];
  return true;
}

}  // namespace

HullTree::HullTree(const Geometry& g, int model, int hull)
    : g_(g), clip_(hull > kPointHull && hull < kHullCount), head_(kNoNode) {
  if (model >= 0 && static_cast<size_t>(model) < g.models.size())
    head_ = g.models[static_cast<size_t>(model)].headnode[clip_ ? hull : kPointHull];
}

bool HullTree::Split(int num, const Plane** plane, int children[2]) const {
  return clip_ ? SplitOf(g_.clipnodes, g_.planes, num, plane, children)
               : SplitOf(g_.nodes, g_.planes, num, plane, children);
}

int HullTree::Contents(int child) const {
  if (clip_) return child;
  const int64_t leaf = -1 - static_cast<int64_t>(child);
  if (leaf < 0 || static_cast<uint64_t>(leaf) >= g_.leafs.size()) return kContentsSolid;
  return g_.leafs[static_cast<size_t>(leaf)].contents;
}

}  // namespace bsp
