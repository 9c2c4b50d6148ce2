// Where a player of a team can stand and walk, asked of the world the fill
// and the repair are given: probes of the standing hull (free with a
// margin, on a walkable floor) and a walk outward from the team's spots
// over a grid of standing places, the way a player would walk: up a step,
// across, down onto a walkable floor. The walk lives in fixed storage,
// shared by whichever uses it at the time.
#ifndef TESSARY_EDITING_SPAWNWALK_H
#define TESSARY_EDITING_SPAWNWALK_H

#include "editing/spawnfill.h"

enum {
  // Cells one walk may visit. A team without room for all it needs walks
  // this far and no further: about 1.7 million square units of floor, more
  // than any team's spawn area, at some 5 hull traces a cell.
  WALK_MAX_CELLS = 4096,
  MARGIN_CORNERS = 8   // of the box the standing hull's margin makes
};

// The walk's grid: a quarter of the closest two spots on one level can be.
extern const float WALK_CELL;
// The highest a walking player climbs or drops at a time.
extern const float WALK_STEP_HEIGHT;
// The margin around the standing hull that a new place keeps free.
extern const float WALK_CLEARANCE;
// How far below its start RestInColumn looks for a floor.
extern const float WALK_COLUMN_DROP;

// One standing place of the walk: its grid cell and the resting height of a
// standing player's origin there.
struct WalkCell {
  int i, j;
  float z;
};

// The world every probe and the walk below ask; set before any of them.
void WalkInWorld(const FillWorld *world);

// The standing hull fits at p.
bool HullFits(const float p[3]);
// Corner `corner` (0 to MARGIN_CORNERS - 1) of the box WALK_CLEARANCE
// around p on every side.
void MarginCorner(const float p[3], int corner, float q[3]);
// The standing hull at p is free with WALK_CLEARANCE to spare on every side.
bool FreeWithMargin(const float p[3]);
// Dropped from p, the hull lands within a step on a walkable floor, on the
// floor at floorZ (within two units).
bool LandsOnFloor(const float p[3], float floorZ);
// The whole heights, *low to *high, a spot may take over floors a standing
// player rests on from restLow up to restHigh: from a unit below the lowest
// rest to two above the highest.
void SpotHeights(float restLow, float restHigh, float *low, float *high);
// The whole-numbered spot at x y (whole) over a standing place resting at
// restZ: the lowest of its SpotHeights that keeps the standing hull free
// with its margin; false when none does.
bool SpotOverFloor(float x, float y, float restZ, float spot[3]);
// Where a player spawned on a spot comes to rest; false when he is in
// solid there or falls onto no walkable floor.
bool LandingOf(const float origin[3], float landing[3]);
// Where a standing player coming down the column x y from height `from`
// rests, within WALK_COLUMN_DROP below it; false when he cannot stand there.
bool RestInColumn(float x, float y, float from, float rest[3]);

// Called with every place the walk reaches, in the order reached; false
// pauses the walk there (WalkOn goes on from it).
typedef bool (*WalkVisitor)(const WalkCell &cell, void *context);

// Empties the walk and lays its grid with cell 0 0 at x y.
void WalkStart(float x, float y);
// Walks from a landing onto the grid's four cells around it; false when the
// visitor paused the walk or its budget is spent.
bool WalkSeed(const float landing[3], WalkVisitor visit, void *context);
// Walks outward from the places reached, breadth first, until the visitor
// pauses it (false) or no place is left within the budget (true).
bool WalkOn(WalkVisitor visit, void *context);
float WalkCellX(int i);
float WalkCellY(int j);
// Whether a player resting at `rest` walks there from a place the walk has
// reached, the walk going on as far as it takes.
bool WalkReaches(const float rest[3]);

#endif
