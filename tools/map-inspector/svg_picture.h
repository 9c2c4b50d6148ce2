// The whole top-down picture of a scene as a standalone SVG document.
#pragma once

#include <string>

#include "plot_scene.h"

namespace mapinspect {

std::string RenderSvg(const Scene& scene);

}  // namespace mapinspect
