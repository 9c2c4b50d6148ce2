// The per-hull reading of nodes and contents behind the trace walks.
#include "bsptools/hull_tree.h"

#include <climits>

namespace bsp {

namespace {

// Stands in for a missing model's head node; every lookup of it reads as solid.
constexpr int kNoNode = INT_MAX;

}  // namespace

HullTree::HullTree(const Geometry& g, int model, int hull)
    : g_(g), clip_(hull > kPointHull && hull < kHullCount), head_(kNoNode) {
  if (model >= 0 && static_cast<size_t>(model) < g.models.size())
    head_ = g.models[static_cast<size_t>(model)].headnode[clip_ ? hull : kPointHull];
}

}  // namespace bsp
