// Index checks of decoded geometry: every reference a later walk follows must
// land inside its array, each model's node tree must be a tree, and its clip
// hulls must end.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "bsptools/geometry_validate.h"
#include "bsptools/reason.h"

namespace bsp {

namespace {

bool InRange(int64_t index, size_t count) { return index >= 0 && static_cast<uint64_t>(index) < count; }

bool RangeFits(int64_t first, int64_t count, size_t size) {
  return first >= 0 && count >= 0 && static_cast<uint64_t>(first + count) <= size;
}

bool CheckNodes(const Geometry& g, std::string* error) {
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    const Node& n = g.nodes[i];
    if (!InRange(n.planenum, g.planes.size()))
      return Fail(error, "node %zu uses plane %d of %zu", i, n.planenum, g.planes.size());
    for (int side = 0; side < 2; ++side) {
      const int child = n.children[side];
      if (child >= 0 && !InRange(child, g.nodes.size()))
        return Fail(error, "node %zu child %d points at node %d of %zu", i, side, child, g.nodes.size());
      if (child < 0 && !InRange(-1 - child, g.leafs.size()))
        return Fail(error, "node %zu child %d points at leaf %d of %zu", i, side, -1 - child, g.leafs.size());
    }
    if (!RangeFits(n.firstface, n.numfaces, g.faces.size()))
      return Fail(error, "node %zu faces %u+%u run past the %zu faces", i, n.firstface, n.numfaces, g.faces.size());
  }
  return true;
}

bool CheckClipnodes(const Geometry& g, std::string* error) {
  for (size_t i = 0; i < g.clipnodes.size(); ++i) {
    const ClipNode& n = g.clipnodes[i];
    if (!InRange(n.planenum, g.planes.size()))
      return Fail(error, "clipnode %zu uses plane %d of %zu", i, n.planenum, g.planes.size());
    for (int side = 0; side < 2; ++side) {
      const int child = n.children[side];  // < 0: a contents value
      if (child >= 0 && !InRange(child, g.clipnodes.size()))
        return Fail(error, "clipnode %zu child %d points at clipnode %d of %zu", i, side, child, g.clipnodes.size());
    }
  }
  return true;
}

bool CheckFaces(const Geometry& g, std::string* error) {
  for (size_t i = 0; i < g.faces.size(); ++i) {
    const Face& f = g.faces[i];
    if (!InRange(f.planenum, g.planes.size()))
      return Fail(error, "face %zu uses plane %u of %zu", i, f.planenum, g.planes.size());
    if (!RangeFits(f.firstedge, f.numedges, g.surfedges.size()))
      return Fail(error, "face %zu edges %d+%u run past the %zu surfedges", i, f.firstedge, f.numedges,
                  g.surfedges.size());
  }
  return true;
}

bool CheckEdges(const Geometry& g, std::string* error) {
  for (size_t i = 0; i < g.surfedges.size(); ++i) {
    const int64_t edge = g.surfedges[i];  // widened: -INT32_MIN does not fit an int32
    if (!InRange(edge < 0 ? -edge : edge, g.edges.size()))
      return Fail(error, "surfedge %zu points at edge %lld of %zu", i, static_cast<long long>(edge), g.edges.size());
  }
  for (size_t i = 0; i < g.edges.size(); ++i) {
    for (uint16_t v : g.edges[i].v)
      if (!InRange(v, g.vertexes.size()))
        return Fail(error, "edge %zu points at vertex %u of %zu", i, v, g.vertexes.size());
  }
  return true;
}

bool CheckModels(const Geometry& g, std::string* error) {
  if (g.models.empty()) return Fail(error, "no models (the world is missing)");
  for (size_t i = 0; i < g.models.size(); ++i) {
    const Model& m = g.models[i];
    if (!InRange(m.headnode[0], g.nodes.size()))
      return Fail(error, "model %zu head node %d of %zu", i, m.headnode[0], g.nodes.size());
    // < 0: the whole hull is that contents. A map without any clipnodes has
    // no clip hulls to point into (hand-built files); their traces read solid.
    for (int hull = 1; hull < kHullCount && !g.clipnodes.empty(); ++hull)
      if (m.headnode[hull] >= 0 && !InRange(m.headnode[hull], g.clipnodes.size()))
        return Fail(error, "model %zu hull %d head clipnode %d of %zu", i, hull, m.headnode[hull], g.clipnodes.size());
    if (!RangeFits(m.firstface, m.numfaces, g.faces.size()))
      return Fail(error, "model %zu faces %d+%d run past the %zu faces", i, m.firstface, m.numfaces, g.faces.size());
  }
  return true;
}

// Depth-first walk from the model's head node. `seenBy` holds, per node, the
// last model that reached it; reaching a node twice from one head means a
// cycle (or shared branch), which would make the recursive walks loop.
bool CheckTree(const Geometry& g, int model, std::vector<int>* seenBy, std::string* error) {
  std::vector<std::pair<int, int>> pending;  // node, depth
  pending.emplace_back(g.models[model].headnode[0], 1);
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if ((*seenBy)[node] == model)
      return Fail(error, "model %d node tree reaches node %d twice (a cycle or a shared branch)", model, node);
    (*seenBy)[node] = model;
    if (depth > kMaxNodeDepth) return Fail(error, "model %d node tree is deeper than %d", model, kMaxNodeDepth);
    for (int child : g.nodes[node].children)
      if (child >= 0) pending.emplace_back(child, depth + 1);
  }
  return true;
}

bool CheckTrees(const Geometry& g, std::string* error) {
  std::vector<int> seenBy(g.nodes.size(), -1);
  for (size_t i = 0; i < g.models.size(); ++i)
    if (!CheckTree(g, static_cast<int>(i), &seenBy, error)) return false;
  return true;
}

// Clip hulls may share branches (some compilers merge equal subtrees), so
// they are checked for loops and depth only: one depth-first walk over all of
// them, finishing each clipnode once with the height of the tree below it.
class ClipHullCheck {
 public:
  explicit ClipHullCheck(const Geometry& g) : g_(g), state_(g.clipnodes.size(), kUnseen), height_(g.clipnodes.size()) {}

  bool Run(std::string* error) {
    for (size_t m = 0; m < g_.models.size(); ++m)
      for (int hull = 1; hull < kHullCount; ++hull)
        if (!From(g_.models[m].headnode[hull], m, hull, error)) return false;
    return true;
  }

 private:
  enum State : uint8_t { kUnseen, kOnPath, kDone };

  bool From(int head, size_t model, int hull, std::string* error) {
    if (head < 0 || static_cast<size_t>(head) >= state_.size() || state_[head] == kDone) return true;
    std::vector<std::pair<int, int>> path{{head, 0}};  // clipnode, side of the next child to enter
    state_[head] = kOnPath;
    while (!path.empty()) {
      const int node = path.back().first;
      const int side = path.back().second++;
      if (side == 2) {
        if (!Finish(node))
          return Fail(error, "model %zu hull %d clip tree is deeper than %d", model, hull, kMaxNodeDepth);
        path.pop_back();
        continue;
      }
      const int child = g_.clipnodes[node].children[side];
      if (child < 0 || state_[child] == kDone) continue;
      if (state_[child] == kOnPath)
        return Fail(error, "model %zu hull %d clip tree loops back to clipnode %d", model, hull, child);
      state_[child] = kOnPath;
      path.emplace_back(child, 0);
    }
    return true;
  }

  // Marks a clipnode whose children are done; false when it is too tall.
  bool Finish(int node) {
    int below = 0;
    for (int child : g_.clipnodes[node].children)
      if (child >= 0) below = std::max(below, height_[child]);
    height_[node] = below + 1;
    state_[node] = kDone;
    return height_[node] <= kMaxNodeDepth;
  }

  const Geometry& g_;
  std::vector<State> state_;
  std::vector<int> height_;
};

}  // namespace

bool ValidateGeometry(const Geometry& g, std::string* error) {
  return CheckNodes(g, error) && CheckClipnodes(g, error) && CheckFaces(g, error) && CheckEdges(g, error) &&
         CheckModels(g, error) && CheckTrees(g, error) && ClipHullCheck(g).Run(error);
}

}  // namespace bsp
