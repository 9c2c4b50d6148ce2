// How each team's spawn points serve at a round start, worked out with the
// plugin's own rules (editing/spawnrules.h) against the standing hull of the
// map's world and of its solid brush entities.
#pragma once

#include <string>
#include <vector>

#include "bsptools/bsp.h"
#include "editing/spawnrules.h"
#include "entity_kinds.h"

namespace mapinspect {

// A spot with something wrong; spots beyond SPAWN_RULES_MAX_SPOTS of a
// team are counted only, never listed.
struct SpotFault {
  Kind kind = Kind::Other;
  size_t block = 0;             // index into the blocks
  bsp::Vec3 origin{};           // 0 0 0 for a spot without a (finite) origin
  bool stuck = false;
  bool crowded = false;         // never set for a VIP start
  bool atOrigin = false;        // never set for a VIP start
  size_t crowdBlock = 0;        // the first other spot of the team that crowds this one
  bsp::Vec3 crowdOrigin{};
  double crowdDistance = 0;     // between the two origins
};

struct SpawnCheck {
  TeamFigures ct{}, t{};
  int vipSpots = 0, vipStuck = 0;
  std::vector<SpotFault> faults;   // CT's, T's, then VIP starts, each in block order
};

// Checks the spawn points among blocks, the first block (the world) aside as
// the game leaves it, against the world and the solid brush entities among
// blocks. Only the clip hulls of geometry are traced.
SpawnCheck CheckSpawns(const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& geometry);

// The spawn points of map files, one after another, read with ReadHullFile
// (hull_file.h). One map's arrays are reused for the next, so a folder of
// maps costs no fresh memory for each.
class MapFileCheck {
 public:
  // false with its one-line reason when the file cannot be read.
  bool Check(const std::string& path, SpawnCheck* check, std::string* error);

 private:
  bsp::Geometry geometry_;
  std::vector<bsp::SolidBrush> brushes_;
};

// A team that cannot spawn all its players at once, or any stuck spot.
bool HasTrouble(const SpawnCheck& check);

}  // namespace mapinspect
