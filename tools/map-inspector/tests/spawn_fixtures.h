// Copies of the bundled box room (maps/tessary_box.bsp) with an entity text
// of their own: the world's block, then the spawn points and brush entities
// a test places.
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

// A brush entity made of one of the room's models: 1 is the brush of its
// counter-terrorists' buy zone, from -496 -496 0 to -240 -240 128 (both CT
// spawns stand in it), 2 the terrorists', from 240 240 0 to 496 496 128.
struct Brush {
  const char* classname;
  int model;
  const char* spawnflags;   // null: the block has none
  const char* origin;       // null: the block has none
  const char* keys = nullptr;   // more "key" "value" lines, or none
};

// One spawn point's block.
std::string SpotBlock(const Spot& spot);
std::string BrushBlock(const Brush& brush);

// Writes the box map with the world's block and these blocks after it to
// dir/name and returns its path.
std::string Room(const TempDir& dir, const std::string& name, const std::vector<std::string>& blocks);

// Writes the box map with the world's block and these blocks (in order, the
// brushes after the spots) to dir/name and returns its path.
std::string BoxWith(const TempDir& dir, const std::string& name, const std::vector<Spot>& spots,
                    const std::vector<Brush>& brushes = {});

}  // namespace maptest
