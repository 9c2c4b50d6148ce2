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

// A spawn point of a team: its block and the spot as the rules take it.
struct TeamSpot {
  size_t block;      // index into the blocks
  SpawnSpot spot;    // origin (0 0 0 without a finite one) and stuck set
};

// Each team's spots in block order, the first SPAWN_RULES_MAX_SPOTS of each
// kept, all of them counted.
struct SpawnTeams {
  std::vector<TeamSpot> spots[3];   // CT, T, VIP
  int counts[3] = {};
  const std::vector<TeamSpot>& Of(Kind kind) const;
  int CountOf(Kind kind) const;
};

// The spawn points among blocks, the first block (the world) aside, each
// tested for stuck against the world and the given brushes.
SpawnTeams GatherSpawns(const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& geometry,
                        const std::vector<bsp::SolidBrush>& brushes);
// The same against brushes already set up (a fill's world has them).
SpawnTeams GatherSpawns(const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& geometry,
                        const bsp::BrushSet& brushes);
// The round-start figures and faults of gathered teams.
SpawnCheck JudgeSpawns(const SpawnTeams& teams);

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
