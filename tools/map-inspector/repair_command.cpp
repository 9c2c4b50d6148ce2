// `repair`: each faulty spawn point of the classes asked moved to the
// nearest sound place, only its "origin" changed, written to a new map
// whose checksum is the original's.
#include <cstdio>

#include "commands.h"
#include "edit_map.h"
#include "fill_world.h"
#include "map_row.h"
#include "spawn_repair.h"
#include "spawn_text.h"

namespace mapinspect {

namespace {

constexpr int kLeft = 1;

void PrintFigures(int classes, const SpawnCheck& before, const SpawnCheck& after) {
  if (classes & REPAIR_CT) std::printf("CT: %s -> %s\n", TeamText(before.ct).c_str(), TeamText(after.ct).c_str());
  if (classes & REPAIR_T) std::printf("T: %s -> %s\n", TeamText(before.t).c_str(), TeamText(after.t).c_str());
  if (classes & REPAIR_VIP) std::printf("VIP: %s -> %s\n", VipText(before).c_str(), VipText(after).c_str());
}

// The repair in a batch's row: the figures of the map as it comes out and
// what was mended.
void RepairRow(const SpawnCheck& figures, const MapRepair& repair, bool written, MapRow* row) {
  PutFigures(figures, row);
  if (written && repair.moved > 0) row->changed = std::to_string(repair.moved) + " mended";
  if (repair.left > 0) row->changed += (row->changed.empty() ? "" : ", ") + std::to_string(repair.left) + " left";
}

}  // namespace

int RunRepair(const RepairOrder& order, MapRow* row) {
  EditMap map;
  std::string error;
  if (!ReadEditMapFor(order.map, order.output, "repaired", &map, &error)) return CannotUse(error);
  const MapFillWorld world(map.geometry, map.brushes, map.zones);
  const SpawnTeams teams = GatherSpawns(map.blocks, map.geometry, world.Brushes());
  const MapRepair repair = RepairMap(map.geometry.entities, teams, world.World(), order.classes, order.radius);
  const SpawnCheck before = JudgeSpawns(teams);
  const SpawnCheck after = JudgeSpawns(repair.teams);
  std::printf("map: %s\n", order.map.c_str());
  for (const std::string& line : repair.lines) std::printf("%s\n", line.c_str());
  PrintFigures(order.classes, before, after);
  const bool writes = !(repair.moved == 0 && repair.left > 0);
  if (row != nullptr) RepairRow(writes ? after : before, repair, writes, row);
  if (!writes) {
    std::printf("nothing written: no spawn point could be mended\n");
    return kLeft;
  }
  const std::string note = std::to_string(repair.moved) + " moved";
  if (!order.output.empty() &&
      !WriteEditedMap(order.map, map, order.output, repair.text, note, &error, row != nullptr ? &row->checksum : nullptr))
    return CannotUse(error);
  return repair.left > 0 ? kLeft : 0;
}

}  // namespace mapinspect
