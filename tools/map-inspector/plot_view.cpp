/*
 * Chooses the scale and position at which a scene fits a drawing area. SceneExtent collects the
 * bounds of outlines and entities, and FitView adds a margin, picks one scale for both axes and
 * centres the result.
 */
#include "plot_view.h"

#include <algorithm>
#include <cmath>

namespace mapinspect {

namespace {

// Beyond this an entity is off any playable map; following it would shrink
// the world to a dot.
constexpr double kFarthestCoordinate = 65536.0;
// Stops a scene with a single point or a straight line from giving a zero width or height.
constexpr double kSmallestExtent = 64.0;

struct Extent {
  // The bounds start inside out, so the first accepted point sets all four, and Empty can tell
  // that none came.
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  void Add(double x, double y) {
    // NaN and infinity are dropped here, before they can reach the scale.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (std::fabs(x) > kFarthestCoordinate || std::fabs(y) > kFarthestCoordinate) return;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  bool Empty() const { return minX > maxX; }
};

Extent SceneExtent(const Scene& scene) {
  Extent e;
  for (const auto& outline : scene.outlines)
    for (const bsp::Vec3& p : outline) e.Add(p[0], p[1]);
  for (const SceneEntity& s : scene.entities) {
    if (s.entity.hasOrigin) e.Add(s.entity.origin[0], s.entity.origin[1]);
    if (s.entity.hasBounds) {
      e.Add(s.entity.bounds.mins[0], s.entity.bounds.mins[1]);
      e.Add(s.entity.bounds.maxs[0], s.entity.bounds.maxs[1]);
    }
  }
  // With nothing usable to show, a square around the origin keeps infinities out of FitView.
  if (e.Empty()) {
    e.Add(-kSmallestExtent, -kSmallestExtent);
    e.Add(kSmallestExtent, kSmallestExtent);
  }
  return e;
}

}  // namespace

View FitView(const Scene& scene, const Rect& area) {
  const Extent e = SceneExtent(scene);
  const double width = std::max(e.maxX - e.minX, kSmallestExtent);
  const double height = std::max(e.maxY - e.minY, kSmallestExtent);
  // An extent of 1000 by 500 gets 40 units on every side, making 1080 by 580.
  const double margin = 0.04 * std::max(width, height);
  View v;
  // The smaller ratio lets both axes fit without distortion.
  v.scale = std::min(area.width / (width + 2 * margin), area.height / (height + 2 * margin));
  const double centreX = (e.minX + e.maxX) / 2, centreY = (e.minY + e.maxY) / 2;
  // Half the area in map units lies on each side of the centre: at scale 0.5, an area 800 wide
  // spans 1600 units, so minX is 800 below centreX.
  v.minX = centreX - area.width / 2 / v.scale;
  v.maxY = centreY + area.height / 2 / v.scale;
  v.left = area.x;
  v.top = area.y;
  return v;
}

}  // namespace mapinspect
