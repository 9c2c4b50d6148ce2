// What makes the picture readable on its own: the legend, a scale bar and
// a compass rose.
#pragma once

#include <string>
#include <vector>

#include "plot_scene.h"
#include "plot_view.h"

namespace mapinspect {

// The legend's rows from (x, y) down, with the number of each kind drawn;
// returns the markup and sets *bottom to the y below its last row.
std::string Legend(const Scene& scene, double x, double y, double* bottom);

// A bar of a round number of map units, about `targetWidth` pixels long.
std::string ScaleBar(const View& view, double x, double y, double targetWidth);

// North (+y) up, centred at (x, y).
std::string CompassRose(double x, double y, double radius);

}  // namespace mapinspect
