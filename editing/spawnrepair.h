// Mending faulty spawn points: each one moved to the nearest place that is
// sound, nothing else changed. A stuck spot, and the later of two spots
// that crowd one another (the one the game meets second), go to the
// nearest place within a radius, measured horizontally, that meets every
// rule a spot the fill adds meets (spawnfill.h): free of the world with a
// unit to spare, on a floor within a step, in a buy zone of the team when
// the spot was in one, reached on foot from the class's other sound spots
// (or from where it stood when it has none) and crowding no spawn point.
// A spot with no such place stays. The VIP's starts are mended as a team's
// spots are (he spawns alone: only stuck ones). The plugin asks the
// engine's traces, the map tool the map's hulls; the caller writes the
// entities and the text. Nothing is allocated: the search lives in fixed
// storage.
#ifndef TESSARY_EDITING_SPAWNREPAIR_H
#define TESSARY_EDITING_SPAWNREPAIR_H

#include "editing/spawnfill.h"

enum {
  SPAWN_REPAIR_MAX_SPOTS = 3 * SPAWN_RULES_MAX_SPOTS,   // spots of the three classes one repair looks at
  SPAWN_REPAIR_MAX_RADIUS = 128                         // the farthest a spot may move; a longer radius is this
};

// The classes of spawn points, as the repair names them; the teams' are
// the game's team numbers.
enum { REPAIR_SPOT_T = FILL_TEAM_T, REPAIR_SPOT_CT = FILL_TEAM_CT, REPAIR_SPOT_VIP = 3 };

// Which classes a repair mends.
enum { REPAIR_T = 1 << REPAIR_SPOT_T, REPAIR_CT = 1 << REPAIR_SPOT_CT, REPAIR_VIP = 1 << REPAIR_SPOT_VIP };

// How far a spot may move, measured horizontally, unless asked otherwise.
extern const float SPAWN_REPAIR_RADIUS;

enum RepairReason { REPAIR_STUCK = 1, REPAIR_CROWDED = 2 };

// Every spawn point of the three classes, in entity order (the order the
// game meets them in), each with its class and its stuck test done.
struct RepairRequest {
  const SpawnSpot *spots;
  const int *classOf;   // REPAIR_SPOT_T, REPAIR_SPOT_CT or REPAIR_SPOT_VIP, one a spot
  int count;            // the first SPAWN_REPAIR_MAX_SPOTS are looked at
  int classes;          // REPAIR_T | REPAIR_CT | REPAIR_VIP: which to mend
  float radius;         // how far a spot may move, horizontally, up to SPAWN_REPAIR_MAX_RADIUS
};

// One faulty spot: moved to `to`, or left where it is.
struct RepairedSpot {
  int index;        // in the request's spots
  int reason;       // REPAIR_STUCK (also when it crowds another), else REPAIR_CROWDED
  int crowds;       // for a crowded one: the index of the earlier spot it crowds
  bool moved;
  float from[3];
  float to[3];      // whole numbers, as the entity text holds them; `from` when left
  float distance;   // from `from` to `to`, horizontally; 0 when left
};

// Stuck spots are mended first, class by class (counter-terrorists, then
// terrorists, then the VIP's starts), then crowded ones in entity order,
// each judged where the others stand by then.
struct RepairResult {
  int count;   // faulty spots below, in entity order
  RepairedSpot spot[SPAWN_REPAIR_MAX_SPOTS];
  int moved, left;
};

void RepairSpawnPoints(const FillWorld &world, const RepairRequest &request, RepairResult *result);

#endif
