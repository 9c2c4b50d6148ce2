// A judge of a filled map that shares no code with the fill: every spot it
// added, checked against each rule with the map's own hulls, and the file
// against its original byte by byte.
#pragma once

#include <string>
#include <vector>

#include "bsptools/bsp.h"

namespace maptest {

struct AddedSpot {
  std::string classname;   // info_player_start or info_player_deathmatch
  bsp::Vec3 origin{};
  float yaw = 0;
};

struct FillJudgement {
  bool readable = false;
  std::vector<AddedSpot> added;      // in text order
  std::vector<std::string> faults;   // one line for each broken rule; none when the fill is sound
};

// The rules: the file keeps every lump but the entities and the original
// text, then holds only spawn point blocks in the editor's form, whole
// numbers; each added spot's standing hull is clear a unit around its spawn
// position, lands within a step on a walkable floor, stands in a buy zone of
// its team when the map has buy zones, is reached on foot from a spot its
// team had, crowds no other spawn point and faces as the nearest spot its
// team had.
FillJudgement JudgeFill(const std::string& originalPath, const std::string& filledPath);

}  // namespace maptest
