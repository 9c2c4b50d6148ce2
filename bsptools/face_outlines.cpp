// Face outlines: each face's surfedges walked into a vertex polygon.
#include "bsptools/bsp.h"

namespace bsp {

namespace {

// The vertex an edge walk starts from: a negative surfedge walks its edge backwards.
bool SurfedgeStart(const Geometry& g, int32_t surfedge, Vec3* out) {
  // Widened before negating, since the lowest int32_t has no positive 32-bit counterpart. Surfedge
  // -5 is edge 5 started from v[1].
  const int64_t edge = surfedge < 0 ? -static_cast<int64_t>(surfedge) : surfedge;
  if (static_cast<uint64_t>(edge) >= g.edges.size()) return false;
  const uint16_t vertex = g.edges[static_cast<size_t>(edge)].v[surfedge < 0 ? 1 : 0];
  if (vertex >= g.vertexes.size()) return false;
  *out = g.vertexes[vertex];
  return true;
}

bool FaceOutline(const Geometry& g, const Face& face, std::vector<Vec3>* out) {
  if (face.firstedge < 0) return false;
  const uint64_t first = static_cast<uint64_t>(face.firstedge);
  // The 64-bit sum cannot wrap, so this one test covers each index read below.
  if (first + face.numedges > g.surfedges.size()) return false;
  // On failure the polygon is left partly filled, so callers use it only after true.
  out->resize(face.numedges);
  for (size_t i = 0; i < face.numedges; ++i)
    if (!SurfedgeStart(g, g.surfedges[first + i], &(*out)[i])) return false;
  return true;
}

}  // namespace

std::vector<std::vector<Vec3>> FaceOutlines(const Geometry& g, int model) {
  std::vector<std::vector<Vec3>> outlines;
  if (model < 0 || static_cast<size_t>(model) >= g.models.size()) return outlines;
  const Model& m = g.models[static_cast<size_t>(model)];
  if (m.firstface < 0 || m.numfaces < 0) return outlines;
  const uint64_t end = static_cast<uint64_t>(m.firstface) + static_cast<uint64_t>(m.numfaces);
  std::vector<Vec3> outline;
  // A range running past the face list is cut short: firstface 10 and numfaces 5 among 12 faces
  // give faces 10 and 11. The buffer is reused, as push_back stores a copy.
  for (uint64_t i = static_cast<uint64_t>(m.firstface); i < end && i < g.faces.size(); ++i)
    if (FaceOutline(g, g.faces[static_cast<size_t>(i)], &outline)) outlines.push_back(outline);
  return outlines;
}

}  // namespace bsp
