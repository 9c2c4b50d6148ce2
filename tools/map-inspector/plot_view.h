// The top-down projection: map x to the right, map +y (north) up, fitted
// into a rectangle of the picture.
#pragma once

#include "plot_scene.h"

namespace mapinspect {

struct Rect { double x, y, width, height; };

struct View {
  double minX = 0, maxY = 0;   // map coordinates at the drawing's top-left corner
  double scale = 1;            // pixels per map unit
  double left = 0, top = 0;    // picture position of that corner
  double X(double mapX) const { return left + (mapX - minX) * scale; }
  double Y(double mapY) const { return top + (maxY - mapY) * scale; }
};

// Fits the world's outlines and the scene's entities into area, keeping
// the map's proportions and centring it.
View FitView(const Scene& scene, const Rect& area);

}  // namespace mapinspect
