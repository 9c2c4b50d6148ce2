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
// its team when some zone of the map serves it, is reached on foot from a spot its
// team had, crowds no other spawn point and faces as the nearest spot its
// team had.
FillJudgement JudgeFill(const std::string& originalPath, const std::string& filledPath);

struct MovedSpot {
  std::string classname;
  size_t block = 0;     // index of its block, from 0
  bsp::Vec3 from{}, to{};
};

struct RepairJudgement {
  bool readable = false;
  std::vector<MovedSpot> moved;      // in block order
  std::vector<std::string> faults;   // one line for each broken rule; none when the repair is sound
};

// The rules of a repair: every lump but the entities kept, the entity text
// the original with only the "origin" values of moved spawn points
// changed; each moved spot stood in solid or was crowded by an earlier spot
// of either team, and now stands at whole numbers within `radius` of where
// it was, horizontally, in a place an added spot may take: free a unit
// round, on a walkable floor within a step, in a zone of its team when it
// stood in one (the VIP buys nowhere), reached on foot from the sound spots
// its class had (when it had any) and crowding no spawn point.
RepairJudgement JudgeRepair(const std::string& originalPath, const std::string& repairedPath, float radius);

// A judgement's faults a line each, so a failed check prints them all; "" when sound.
template <typename Judgement>
std::string Faults(const Judgement& j) {
  std::string text;
  for (const std::string& f : j.faults) text += f + "\n";
  return text;
}

}  // namespace maptest
