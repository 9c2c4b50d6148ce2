// What the server owner looks for among a map's entities: spawn points by
// team, armoury items and the special zones the plugin outlines.
#pragma once

#include <string>
#include <vector>

#include "bsptools/bsp.h"

namespace mapinspect {

enum class Kind { SpawnT, SpawnCT, SpawnVIP, Item, Zone, Other };

// The marker class of a kind in pictures and its short label in reports.
const char* KindClass(Kind kind);   // "spawn-t", "spawn-ct", "spawn-vip", "item", "zone", "other"
const char* KindLabel(Kind kind);   // "T", "CT", "VIP", "item", "zone", "entity"

struct Box { bsp::Vec3 mins; bsp::Vec3 maxs; };

struct PlacedEntity {
  Kind kind = Kind::Other;
  std::string classname;
  bool hasOrigin = false;
  bsp::Vec3 origin{};
  float yaw = 0.0f;        // degrees, counter-clockwise from +x
  int zoneType = 0;        // row 1..5 of the zone type table for a zone
  bool hasBounds = false;  // a brush entity whose model the map holds
  Box bounds{};            // world-space bounds of that model
};

// Reads the zone classes and colours from the plugin's settings defaults;
// call once before Classify.
void LoadZoneTypes();

PlacedEntity Classify(const bsp::EntityBlock& block, const bsp::Geometry& geometry);

}  // namespace mapinspect
