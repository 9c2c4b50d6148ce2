// `info`: what a map holds and whether the plugin can take it.
#include <cstdio>
#include <map>

#include "commands.h"
#include "entity_kinds.h"
#include "loaded_map.h"
#include "mapdata/lumpstore.h"
#include "number_text.h"
#include "shell/settings.h"
#include "spawn_check.h"
#include "spawn_text.h"

namespace mapinspect {

namespace {

// Prints one row per lump from the file's own directory and the capacities in g_LumpShapes. It
// needs a valid header but no decoded geometry, so RunInfo can call it for a map that is merely
// Readable.
void PrintDirectory(const LoadedMap& map) {
  std::printf("lumps:  #  %-13s %10s %10s %10s  %s\n", "name", "offset", "length", "capacity", "use");
  for (int i = 0; i < bsp::kLumpCount; ++i) {
    const bsp::LumpEntry& entry = map.header.lumps[i];
    const LumpShape& shape = g_LumpShapes[i];
    // The 100.0 makes this floating-point arithmetic: 50 bytes of a 200-byte capacity give 25,
    // where integer division of the two lengths would give 0.
    const double use = 100.0 * entry.length / shape.capacityBytes;
    // One decimal would turn a use of 0.04 into "0", as if the lump were empty, so small non-zero
    // uses are shown as "<0.1". A lump of length 0 still prints "0".
    const std::string useText = use > 0 && use < 0.1 ? "<0.1" : Number(use, 1);
    std::printf("       %2d  %-13s %10d %10d %10d  %s%%%s", i, shape.name, entry.offset, entry.length,
                shape.capacityBytes, useText.c_str(), entry.length > shape.capacityBytes ? "  OVER CAPACITY" : "");
    // A remainder means the length is no whole number of elements: 50 bytes of 20-byte elements
    // leave 10 stray bytes.
    const int32_t stray = entry.length % shape.elementSize;
    if (stray != 0) std::printf("  (%d bytes past the last whole element)", stray);
    std::printf("\n");
  }
}

void PrintPlugin(const LoadedMap& map) {
  if (map.plugin.loaded)
    std::printf("plugin: loads this map\n");
  else
    std::printf("plugin: cannot load this map: %s\n", map.plugin.reason.c_str());
}

void PrintClassCounts(const std::vector<PlacedEntity>& entities) {
  std::map<std::string, int> counts;
  // Entities without a classname share one row. The std::map keeps the rows sorted by name,
  // whatever order the file has.
  for (const PlacedEntity& e : entities) ++counts[e.classname.empty() ? "(no classname)" : e.classname];
  std::printf("entities: %zu\n", entities.size());
  for (const auto& entry : counts) std::printf("  %-32s %d\n", entry.first.c_str(), entry.second);
}

int CountKind(const std::vector<PlacedEntity>& entities, Kind kind) {
  int n = 0;
  // The comparison yields 0 or 1, so adding it counts the matches.
  for (const PlacedEntity& e : entities) n += e.kind == kind;
  return n;
}

std::string Position(const PlacedEntity& e) { return e.hasOrigin ? VectorText(e.origin) : "(no origin)"; }

void PrintSpawnPoints(const std::vector<PlacedEntity>& entities) {
  std::printf("spawn points: %d T, %d CT, %d VIP\n", CountKind(entities, Kind::SpawnT),
              CountKind(entities, Kind::SpawnCT), CountKind(entities, Kind::SpawnVIP));
  // Going through the entities once per kind groups the rows in the order of the heading's totals,
  // while spawn points of one kind keep their file order.
  for (Kind kind : {Kind::SpawnT, Kind::SpawnCT, Kind::SpawnVIP})
    for (const PlacedEntity& e : entities)
      if (e.kind == kind)
        std::printf("  %-4s at %-24s facing %s\n", KindLabel(kind), Position(e).c_str(), Number(e.yaw).c_str());
}

// How the spawn points serve at a round start, by the game's rules.
void PrintSpawnUse(const LoadedMap& map) {
  // The check works from the raw blocks and the geometry, not from the classified entities the
  // other sections print.
  const SpawnCheck check = CheckSpawns(map.blocks, map.geometry);
  std::printf("CT spawns: %s\n", TeamDetailText(check.ct).c_str());
  std::printf("T spawns: %s\n", TeamDetailText(check.t).c_str());
  std::printf("VIP spawns: %s\n", VipText(check).c_str());
}

// The two arrays run in parallel: entities[i] must have been classified from blocks[i], because
// the item and count keys are read from the block and the position from the entity. Sorting or
// filtering one of them alone would pair an item with another's position.
void PrintItems(const std::vector<PlacedEntity>& entities, const std::vector<bsp::EntityBlock>& blocks) {
  std::printf("armoury items: %d\n", CountKind(entities, Kind::Item));
  for (size_t i = 0; i < entities.size(); ++i)
    if (entities[i].kind == Kind::Item)
      std::printf("  item %-4s count %-4s at %s\n", blocks[i].Get("item").c_str(), blocks[i].Get("count").c_str(),
                  Position(entities[i]).c_str());
}

void PrintZones(const std::vector<PlacedEntity>& entities) {
  std::printf("zones: %d\n", CountKind(entities, Kind::Zone));
  for (const PlacedEntity& e : entities) {
    if (e.kind != Kind::Zone) continue;
    // zoneType is used as an index into g_ZoneTypes, so the kind test above has to come first.
    const ZoneType& type = g_ZoneTypes[e.zoneType];
    std::printf("  %-22s ", e.classname.c_str());
    if (e.hasBounds)
      std::printf("from %s to %s", VectorText(e.bounds.mins).c_str(), VectorText(e.bounds.maxs).c_str());
    else
      std::printf("(no brush model in this map)");
    std::printf("  outlined in %d %d %d\n", type.red, type.green, type.blue);
  }
}

}  // namespace

// Prints as much as the map allows, then settles the exit status. It calls OpenMap rather than
// OpenUsableMap so that a map the plugin refuses still gets its full report.
int RunInfo(const std::string& path) {
  LoadedMap map;
  std::string error;
  const OpenStage stage = OpenMap(path, &map, &error);
  if (stage == OpenStage::Failed) return ReportFailure(error);
  std::printf("map: %s\n", path.c_str());
  std::printf("version: %d, %zu bytes\n", map.header.version, map.bytes.size());
  PrintDirectory(map);
  PrintPlugin(map);
  // A Readable map has a header and a loader result, both printed by now. The sections below need
  // the geometry, entities and checksum of a Complete one.
  if (stage != OpenStage::Complete) {
    // Empties stdout's buffer before ReportFailure runs, so the partial report is out first.
    std::fflush(stdout);
    return ReportFailure(error);
  }
  std::vector<PlacedEntity> entities;
  // Adds one entity per block in block order, which is the pairing PrintItems relies on.
  for (const bsp::EntityBlock& block : map.blocks) entities.push_back(Classify(block, map.geometry));
  PrintClassCounts(entities);
  PrintSpawnPoints(entities);
  PrintSpawnUse(map);
  PrintItems(entities, map.blocks);
  PrintZones(entities);
  std::printf("checksum: %08x\n", map.checksum);
  std::fflush(stdout);
  // The plugin's refusal decides the status last, after the whole report has been printed.
  if (!map.plugin.loaded) return ReportFailure(path + ": the plugin cannot load it: " + map.plugin.reason);
  return 0;
}

}  // namespace mapinspect
