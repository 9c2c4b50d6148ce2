// The marks drawn for entities: one shape per kind, the zones' boxes and
// the rings that flag what an edit added or removed.
#pragma once

#include <string>

#include "plot_scene.h"
#include "plot_view.h"

namespace mapinspect {

// Colours of the kinds and of the change rings, shared with the legend.
const char* KindColour(Kind kind);
extern const char kAddedColour[];
extern const char kRemovedColour[];
extern const char kStuckColour[];
extern const char kCrowdedColour[];

// The bare shape of a kind at (x, y) with its facing line for a spawn
// point, with no class attribute (the legend uses it too).
std::string KindShape(Kind kind, double x, double y, double yawDegrees);

// The bare marks laid over a stuck and over a crowded spawn point at (x, y)
// (the legend uses them too).
std::string StuckShape(double x, double y);
std::string CrowdedShape(double x, double y);

// A zone's box in its configured colour.
std::string ZoneBox(const PlacedEntity& zone, const View& view, const std::string& cls);

// One entity's marker group, classed by its kind, followed by a group classed
// "stuck" or "crowded" for each such fault, all wrapped in a group classed
// "added" or "removed" when the edit changed it. An entity with no position
// is left out of the drawing and `*unplaced` is set instead.
std::string EntityMarker(const SceneEntity& entity, const View& view, bool* unplaced);

}  // namespace mapinspect
