// Index checks of decoded geometry: every reference a later walk follows must
// land inside its array, and each model's node tree must be a tree.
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

}  // namespace

bool ValidateGeometry(const Geometry& g, std::string* error) {
  return CheckNodes(g, error) && CheckFaces(g, error) && CheckEdges(g, error) && CheckModels(g, error) &&
         CheckTrees(g, error);
}

}  // namespace bsp
