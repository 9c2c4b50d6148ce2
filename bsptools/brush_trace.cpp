// A hull traced through the world and the solid brush entities at once, as
// the engine clips a player's move against everything in its way.
#include "bsptools/bsp.h"

namespace bsp {

namespace {

// The box each hull stands for; the clip hulls are grown by it.
constexpr float kHullHalf[kHullCount][3] = {{0, 0, 0}, {16, 16, 36}, {32, 32, 32}, {16, 16, 18}};

// As the engine does before it traces an entity: the hull's box along the
// line, a unit wider, against the entity's bounds, a unit wider too.
bool MayTouch(const Model& m, const Vec3& origin, const float half[3], const Vec3& start, const Vec3& end) {
  for (int axis = 0; axis < 3; ++axis) {
    const float low = (start[axis] < end[axis] ? start[axis] : end[axis]) - half[axis] - 1.0f;
    const float high = (start[axis] < end[axis] ? end[axis] : start[axis]) + half[axis] + 1.0f;
    if (low > origin[axis] + m.maxs[axis] + 1.0f || high < origin[axis] + m.mins[axis] - 1.0f) return false;
  }
  return true;
}

}  // namespace

TraceHit TraceHullAmong(const Geometry& g, int hull, const Vec3& start, const Vec3& end, const SolidBrush* brushes,
                        size_t count) {
  TraceHit best = TraceHull(g, hull, start, end);
  const float* half = kHullHalf[hull > kPointHull && hull < kHullCount ? hull : kPointHull];
  for (size_t i = 0; i < count && !best.allSolid; ++i) {
    const SolidBrush& b = brushes[i];
    // A brush the map lacks is left to its trace, which reads it as solid.
    if (b.model >= 0 && static_cast<size_t>(b.model) < g.models.size() &&
        !MayTouch(g.models[static_cast<size_t>(b.model)], b.origin, half, start, end))
      continue;
    const TraceHit hit = TraceModelHull(g, b.model, hull, b.origin, start, end);
    const bool startSolid = best.startSolid || hit.startSolid;
    if (hit.fraction < best.fraction || hit.allSolid) best = hit;
    best.startSolid = startSolid;
  }
  return best;
}

}  // namespace bsp
