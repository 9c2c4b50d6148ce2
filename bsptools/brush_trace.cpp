// A hull traced through the world and the solid brush entities at once, as
// the engine clips a player's move against everything in its way.
#include <cmath>
#include <cstdint>
#include <utility>

#include "bsptools/bsp.h"
#include "bsptools/brush_grid.h"
#include "bsptools/hull_tree.h"

namespace bsp {

namespace {


bool Turned(const SolidBrush& b) {
  return !b.box && (b.angles[0] != 0.0f || b.angles[1] != 0.0f || b.angles[2] != 0.0f);
}

// The farthest a turned brush's model reaches from its origin along any axis.
float TurnedReach(const Model& m) {
  float reach = 0.0f;
  for (int axis = 0; axis < 3; ++axis) reach = std::fmax(reach, std::fmax(std::fabs(m.mins[axis]), std::fabs(m.maxs[axis])));
  return reach;
}

// The bounds the game links a brush with (ReGameDLL SetObjectCollisionBox):
// its model's mins/maxs at its origin, or for a turned one a cube as far
// out as the farthest of them; a unit wider every way. A brush the map
// lacks is left to its trace, which reads it as solid: it reaches everywhere.
void LinkedBounds(const Geometry& g, const SolidBrush& b, float bounds[6]) {
  if (b.model < 0 || static_cast<size_t>(b.model) >= g.models.size()) {
    for (int axis = 0; axis < 3; ++axis) {
      bounds[axis] = -HUGE_VALF;
      bounds[3 + axis] = HUGE_VALF;
    }
    return;
  }
  const Model& m = g.models[static_cast<size_t>(b.model)];
  const bool turned = Turned(b);
  const float reach = turned ? TurnedReach(m) : 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    bounds[axis] = (turned ? b.origin[axis] - reach : b.origin[axis] + m.mins[axis]) - 1.0f;
    bounds[3 + axis] = (turned ? b.origin[axis] + reach : b.origin[axis] + m.maxs[axis]) + 1.0f;
  }
}

// The hull's box along the line, a unit wider, as the engine sweeps it
// before it traces an entity.
void SweptBox(int hull, const Vec3& start, const Vec3& end, float box[6]) {
  const float* half = HullHalf(hull);
  for (int axis = 0; axis < 3; ++axis) {
    box[axis] = (start[axis] < end[axis] ? start[axis] : end[axis]) - half[axis] - 1.0f;
    box[3 + axis] = (start[axis] < end[axis] ? end[axis] : start[axis]) + half[axis] + 1.0f;
  }
}

bool Overlap(const float a[6], const float b[6]) {
  return a[0] <= b[3] && a[3] >= b[0] && a[1] <= b[4] && a[4] >= b[1] && a[2] <= b[5] && a[5] >= b[2];
}

// Brush i's trace when its bounds meet the box, kept when it is nearer;
// false once the line is all in solid.
template <typename BoundsOf>
bool Meet(const Geometry& g, int hull, const Vec3& start, const Vec3& end, const SolidBrush* brushes, size_t i,
          const float box[6], BoundsOf& boundsOf, TraceHit* best) {
  if (!Overlap(box, boundsOf(i))) return true;
  const TraceHit hit = TraceBrush(g, brushes[i], hull, start, end);
  const bool startSolid = best->startSolid || hit.startSolid;
  if (hit.fraction < best->fraction || hit.allSolid) *best = hit;
  best->startSolid = startSolid;
  return !best->allSolid;
}

// The world, then each brush whose bounds the swept box meets, in order;
// `boundsOf` gives brush i's. `near` (n of them, ascending) are the only
// brushes that can meet it, or null for all.
template <typename BoundsOf>
TraceHit TraceAmong(const Geometry& g, int hull, const Vec3& start, const Vec3& end, const SolidBrush* brushes,
                    size_t count, BoundsOf boundsOf, const float box[6], const uint32_t* near, size_t n) {
  TraceHit best = TraceHull(g, hull, start, end);
  if (best.allSolid) return best;
  if (near == nullptr) {
    for (size_t i = 0; i < count; ++i)
      if (!Meet(g, hull, start, end, brushes, i, box, boundsOf, &best)) break;
  } else {
    for (size_t k = 0; k < n; ++k)
      if (!Meet(g, hull, start, end, brushes, near[k], box, boundsOf, &best)) break;
  }
  return best;
}

}  // namespace

TraceHit TraceBrush(const Geometry& g, const SolidBrush& b, int hull, const Vec3& start, const Vec3& end) {
  if (!b.box) return TraceTurnedModelHull(g, b.model, hull, b.origin, b.angles, start, end);
  // A box brush the map lacks reads as solid, as a missing model does.
  if (b.model < 0 || static_cast<size_t>(b.model) >= g.models.size())
    return TraceModelHull(g, b.model, hull, b.origin, start, end);
  const Model& m = g.models[static_cast<size_t>(b.model)];
  return TraceBoxHull(m.mins, m.maxs, hull, b.origin, start, end);
}

TraceHit TraceHullAmong(const Geometry& g, int hull, const Vec3& start, const Vec3& end, const SolidBrush* brushes,
                        size_t count) {
  float bounds[6], box[6];
  SweptBox(hull, start, end, box);
  auto boundsOf = [&](size_t i) {
    LinkedBounds(g, brushes[i], bounds);
    return bounds;
  };
  return TraceAmong(g, hull, start, end, brushes, count, boundsOf, box, nullptr, 0);
}

BrushSet::BrushSet(const Geometry& g, std::vector<SolidBrush> brushes) : brushes_(std::move(brushes)) {
  bounds_.resize(6 * brushes_.size());
  for (size_t i = 0; i < brushes_.size(); ++i) LinkedBounds(g, brushes_[i], &bounds_[6 * i]);
  grid_.Build(bounds_);
}

TraceHit BrushSet::TraceHull(const Geometry& g, int hull, const Vec3& start, const Vec3& end) const {
  float box[6];
  SweptBox(hull, start, end, box);
  uint32_t near[512];
  const size_t n = grid_.Near(box, near, sizeof near / sizeof near[0]);
  auto boundsOf = [this](size_t i) { return &bounds_[6 * i]; };
  return TraceAmong(g, hull, start, end, brushes_.data(), brushes_.size(), boundsOf, box,
                    n == SIZE_MAX ? nullptr : near, n);
}

}  // namespace bsp
