// Copies of the bundled box room (maps/tessary_box.bsp) with an entity text
// of their own: the world's block, then the spawn points a test places.
//
// The room, from tessary_box.map: floor top at z 0, ceiling underside at
// 256, inner wall faces at x and y = +-512, a crate from -64 -64 0 to
// 64 64 48 and one from 200 -300 0 to 264 -236 64. A standing player's
// origin is 36 above his feet and 16 from his sides, so in the standing
// hull the floor is at z 36, the ceiling at 220 and the walls at +-496.
#pragma once

#include <string>
#include <vector>

#include "tool_run.h"

namespace maptest {

struct Spot {
  const char* team;     // "CT", "T" or "VIP"
  const char* origin;   // null: the block has no origin
};

// One spawn point's block.
std::string SpotBlock(const Spot& spot);

// Writes the box map with the world's block and these blocks (in order) to
// dir/name and returns its path.
std::string BoxWith(const TempDir& dir, const std::string& name, const std::vector<Spot>& spots);

}  // namespace maptest
