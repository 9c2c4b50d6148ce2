// The subcommands. Each returns the process's exit status: 0 done, 1 a map
// or file could not be used (one line on stderr says why); `check` keeps 1
// for trouble found and gives 2 for a map it cannot read.
#pragma once

#include <string>
#include <vector>

#include "editing/spawnrepair.h"

namespace mapinspect {

int RunInfo(const std::string& path);
int RunDiff(const std::string& originalPath, const std::string& savedPath);
// maps holds one map, or an original and a saved map.
int RunPlot(const std::vector<std::string>& maps, const std::string& outputPath);
struct MapRow;

// check of one map in detail; row, when given, gets its figures.
int CheckMap(const std::string& path, MapRow* row = nullptr);

// fill: the map, the players each team must spawn at one round start and
// move (-1 for a team left as it is) and the new map's path; the spares
// beyond them (-1: a quarter, rounded up), whether to add what fits when a
// team cannot reach its players, and whether to repair first. 0 when every
// team asked reaches its players (with --most: when any spot went in or
// none was needed), 1 when one cannot (nothing is written), 2 for a map
// that cannot be read or a file that cannot be written. Row, when given,
// gets the figures and what was added; an empty output writes nothing.
struct FillOrder {
  std::string map;
  int ct = -1, t = -1;
  int spare = -1;
  bool most = false;
  bool repair = false;
  std::string output;
};
int RunFill(const FillOrder& order, MapRow* row = nullptr);

// Many maps at once: the maps as named (files, and folders for every .bsp
// in them), the maps done at once (0: one for each core) and, for a verb
// that writes maps, the folder of its results.
struct BatchOrder {
  std::vector<std::string> maps;
  int jobs = 0;
  std::string output;
};
// Whether the maps named make a batch: more than one, or a folder.
bool IsBatch(const std::vector<std::string>& maps);
struct BatchItem;
// The batch's maps as ListMaps gives them, a line on stderr for each named again.
std::vector<BatchItem> ListBatch(const BatchOrder& batch);
// Each map's lines as the verb gives them for one, in the maps' order, then
// a summary table and the count of how they came out; the worst exit status.
int RunCheckBatch(const BatchOrder& batch);
int RunFillBatch(const FillOrder& order, const BatchOrder& batch);

// report: one HTML page on the maps, with the room each team has to take
// `players`; 0 when written, 1 when it cannot be.
int RunReport(const BatchOrder& batch, int players);

// repair: the map, the classes to mend (REPAIR_CT | REPAIR_T | REPAIR_VIP),
// how far a spot may move and the new map's path. 0 when every spot of
// those classes is sound afterwards, 1 when some are left (the others are
// written mended; nothing is written when none could be), 2 for a map that
// cannot be read or a file that cannot be written. Row, when given, gets the
// figures and what was mended.
struct RepairOrder {
  std::string map;
  int classes = 0;
  float radius = SPAWN_REPAIR_RADIUS;
  std::string output;
};
int RunRepair(const RepairOrder& order, MapRow* row = nullptr);
int RunRepairBatch(const RepairOrder& order, const BatchOrder& batch);

// The one-line error every command ends with on failure.
int ReportFailure(const std::string& message);

}  // namespace mapinspect
