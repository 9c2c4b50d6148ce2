/*
 * Turns a parsed entity block into a PlacedEntity: the classname picks the kind and zone row, the
 * keys give origin and yaw, and the brush model gives world bounds. Zone classes come from the
 * shared g_ZoneTypes table, which LoadZoneTypes rebuilds and Classify only reads. Values that are
 * not finite are dropped, so they do not reach the result's origin or yaw.
 */
#include "entity_kinds.h"

#include <cmath>
#include <cstdlib>

#include "shell/settings.h"

namespace mapinspect {

const char* KindClass(Kind kind) {
  switch (kind) {
    case Kind::SpawnT: return "spawn-t";
    case Kind::SpawnCT: return "spawn-ct";
    case Kind::SpawnVIP: return "spawn-vip";
    case Kind::Item: return "item";
    case Kind::Zone: return "zone";
    // Listed without a default, so a compiler can warn when a new kind is missing here.
    case Kind::Other: break;
  }
  return "other";
}

const char* KindLabel(Kind kind) {
  switch (kind) {
    case Kind::SpawnT: return "T";
    case Kind::SpawnCT: return "CT";
    case Kind::SpawnVIP: return "VIP";
    case Kind::Item: return "item";
    case Kind::Zone: return "zone";
    case Kind::Other: break;
  }
  return "entity";
}

void LoadZoneTypes() { RebuildTypeTables(); }

namespace {

// Rows count from 1, which leaves 0 to mean no zone. Unused rows are skipped, or an empty
// classname would match one.
int ZoneTypeRow(const std::string& classname) {
  for (int row = 1; row <= ZONE_TYPES; ++row)
    if (g_ZoneTypes[row].classname[0] != '\0' && classname == g_ZoneTypes[row].classname) return row;
  return 0;
}

// Fixed classes win over the table: a row naming armoury_entity still gives Item, though Classify
// sets zoneType to that row.
Kind KindOfClass(const std::string& classname) {
  if (classname == "info_player_deathmatch") return Kind::SpawnT;
  if (classname == "info_player_start") return Kind::SpawnCT;
  if (classname == "info_vip_start") return Kind::SpawnVIP;
  if (classname == "armoury_entity") return Kind::Item;
  if (ZoneTypeRow(classname) != 0) return Kind::Zone;
  return Kind::Other;
}

// "angles" is pitch yaw roll; older entities give the yaw alone as "angle".
float YawOf(const bsp::EntityBlock& block) {
  // Element 1 is the yaw: "0 90 0" gives 90, even when "angle" is present too.
  if (block.Has("angles")) return bsp::ParseVec3(block.Get("angles"))[1];
  if (block.Has("angle")) return std::strtof(block.Get("angle").c_str(), nullptr);
  return 0.0f;
}

}  // namespace

PlacedEntity Classify(const bsp::EntityBlock& block, const bsp::Geometry& geometry) {
  PlacedEntity e;
  e.classname = block.Get("classname");
  e.kind = KindOfClass(e.classname);
  e.zoneType = ZoneTypeRow(e.classname);
  if (block.Has("origin")) {
    const bsp::Vec3 origin = bsp::ParseVec3(block.Get("origin"));
    // "nan" and "inf" parse as numbers; no entity stands there.
    e.hasOrigin = std::isfinite(origin[0]) && std::isfinite(origin[1]) && std::isfinite(origin[2]);
    if (e.hasOrigin) e.origin = origin;
  }
  e.yaw = YawOf(block);
  if (!std::isfinite(e.yaw)) e.yaw = 0.0f;
  const int model = bsp::BrushModelIndex(block.Get("model"));
  // Model 0 is the world itself, never an entity's own brush.
  if (model > 0 && static_cast<size_t>(model) < geometry.models.size()) {
    const bsp::Model& m = geometry.models[static_cast<size_t>(model)];
    e.hasBounds = true;
    // A brush entity stands at its origin; its model is relative to it.
    for (int axis = 0; axis < 3; ++axis) {
      // With an origin of 100 and a model minimum of -16, the box starts at 84. Without a usable
      // origin the zeros leave the model's own bounds.
      e.bounds.mins[axis] = m.mins[axis] + e.origin[axis];
      e.bounds.maxs[axis] = m.maxs[axis] + e.origin[axis];
    }
  }
  return e;
}

}  // namespace mapinspect
