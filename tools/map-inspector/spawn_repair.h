// The shared repair (editing/spawnrepair.h) applied to a map's entity text:
// each mended spot's "origin" value rewritten in place, and a line for
// every spot mended or left.
#pragma once

#include <string>
#include <vector>

#include "bsptools/bsp.h"
#include "editing/spawnrepair.h"
#include "spawn_check.h"

namespace mapinspect {

struct MapRepair {
  std::string text;                 // the entity text with the mended origins
  std::vector<std::string> lines;   // "CT block 3 at ...: stuck -> moved to ... (36 units)", in block order
  int moved = 0, left = 0;
  SpawnTeams teams;                 // the teams as the text now has them: a moved spot is sound where it went
};

// Repairs the spots of `classes` (REPAIR_CT | REPAIR_T | REPAIR_VIP) among
// the gathered teams of `text` (parsed as `blocks`), within `radius`.
MapRepair RepairMap(const std::string& text, const SpawnTeams& teams, const FillWorld& world, int classes,
                    float radius);

}  // namespace mapinspect
