// What a top-down picture shows: the world's face outlines and the entities
// worth marking, each flagged when a second map added or removed it.
#pragma once

#include <string>
#include <vector>

#include "entity_kinds.h"
#include "loaded_map.h"

namespace mapinspect {

enum class Change { None, Added, Removed };

struct SceneEntity {
  PlacedEntity entity;
  Change change = Change::None;
  bool stuck = false;     // a spawn point the game's rules find stuck or
  bool crowded = false;   // crowded in the map it stands in (see spawn_check.h)
};

struct Scene {
  std::string title;
  bool comparing = false;
  std::vector<std::vector<bsp::Vec3>> outlines;   // model 0's faces
  std::vector<SceneEntity> entities;              // markable ones, and every added or removed block
};

// The picture of one map, or of `base` with what `edited` added and removed.
// What stayed is judged as it stands in `edited`, what went as in `base`.
Scene BuildScene(const LoadedMap& base, const LoadedMap* edited);

}  // namespace mapinspect
