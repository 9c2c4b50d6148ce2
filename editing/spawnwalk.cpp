// The walk keeps its places in the order reached (its queue) and finds a
// place by its grid cell through a small open hash: places of one column
// closer than half a player's height are one place.
#include "editing/spawnwalk.h"

#include <math.h>
#include <string.h>

enum {
  WALK_CELL_STEPS = 4,                     // cells from one lattice spot to the next
  WALK_HASH_SLOTS = 2 * WALK_MAX_CELLS     // a power of two
};

// Two spots side by side on one level: the crowd radius from one to the
// other player's box, 16 units and the unit the engine adds away, then the
// next whole unit; the walk's cell is a quarter of that.
const float WALK_CELL = 82.0f / WALK_CELL_STEPS;
const float WALK_STEP_HEIGHT = 18.0f;
const float WALK_CLEARANCE = 1.0f;
// A column is searched from a step above a spot risen to stand: two steps
// down from the spot.
const float WALK_COLUMN_DROP = 3.0f * WALK_STEP_HEIGHT;

static const float WALK_WALKABLE = 0.7f;
// A spawned player falls this far at the most before the walk starts.
static const float WALK_SEED_FALL = 8192.0f;
// Two standing places over one another are a player's height apart at least.
static const float WALK_SAME_PLACE = 36.0f;
// A new spot sits on the floor the walk found, within this of it.
static const float WALK_FLOOR_SLACK = 2.0f;

struct Walk {
  const FillWorld *world;
  float anchor[2];   // grid cell 0 0
  int count;
  int head;          // the next place to walk on from
  WalkCell cells[WALK_MAX_CELLS];   // in the order reached: the walk's queue
  short slots[WALK_HASH_SLOTS];     // cell index + 1, 0 for none
};

static Walk g_Walk;

void WalkInWorld(const FillWorld *world) {
  g_Walk.world = world;
}

static void Trace(const float start[3], const float end[3], FillTrace *out) {
  memset(out, 0, sizeof(*out));
  g_Walk.world->traceHull(start, end, out, g_Walk.world->context);
}

bool HullFits(const float p[3]) {
  FillTrace t;
  Trace(p, p, &t);
  return !t.startSolid && !t.allSolid;
}

// How high a walking player at `from` (a resting origin) rises for a step:
// a step's height, or less under a low ceiling; false when he cannot stand.
static bool StepUp(const float from[3], float *high) {
  FillTrace t;
  const float up[3] = {from[0], from[1], from[2] + WALK_STEP_HEIGHT};
  Trace(from, up, &t);
  if (t.startSolid || t.allSolid) return false;
  *high = t.end[2];
  return true;
}

// Down from `from` to no lower than lowZ onto a walkable floor: where he rests.
static bool DropTo(const float from[3], float lowZ, float rest[3]) {
  FillTrace t;
  const float low[3] = {from[0], from[1], lowZ};
  Trace(from, low, &t);
  if (t.startSolid || t.allSolid || t.fraction >= 1.0f || t.normal[2] < WALK_WALKABLE) return false;
  memcpy(rest, t.end, sizeof(t.end));
  return true;
}

// The rest of the step from `from`, risen to `high`: straight across by dx
// dy, then down onto a walkable floor no more than a step below where it
// started. false when the way is blocked or ends over a ledge or a slope
// too steep to stand on.
static bool StepAcross(const float from[3], float high, float dx, float dy, float to[3]) {
  FillTrace t;
  const float raised[3] = {from[0], from[1], high};
  const float across[3] = {from[0] + dx, from[1] + dy, high};
  Trace(raised, across, &t);
  if (t.startSolid || t.allSolid || t.fraction < 1.0f) return false;
  float rest[3];
  if (!DropTo(across, from[2] - WALK_STEP_HEIGHT, rest)) return false;
  to[0] = across[0];
  to[1] = across[1];
  to[2] = rest[2];
  return true;
}

// A move of up to a cell from `from`, risen to `high`: in one step, or in
// two for stairs too steep to take in one.
static bool WalkTo(const float from[3], float high, float dx, float dy, float to[3]) {
  if (StepAcross(from, high, dx, dy, to)) return true;
  float mid[3], midHigh;
  return StepAcross(from, high, dx * 0.5f, dy * 0.5f, mid) && StepUp(mid, &midHigh) &&
         StepAcross(mid, midHigh, dx * 0.5f, dy * 0.5f, to);
}

// In the standing hull's own space every solid part holds a whole player's
// box, so the box's eight corners tell.
void MarginCorner(const float p[3], int corner, float q[3]) {
  q[0] = p[0] + (corner & 1 ? WALK_CLEARANCE : -WALK_CLEARANCE);
  q[1] = p[1] + (corner & 2 ? WALK_CLEARANCE : -WALK_CLEARANCE);
  q[2] = p[2] + (corner & 4 ? WALK_CLEARANCE : -WALK_CLEARANCE);
}

bool FreeWithMargin(const float p[3]) {
  for (int corner = 0; corner < MARGIN_CORNERS; corner++) {
    float q[3];
    MarginCorner(p, corner, q);
    if (!HullFits(q)) return false;
  }
  return true;
}

bool LandsOnFloor(const float p[3], float floorZ) {
  float rest[3];
  return DropTo(p, p[2] - WALK_STEP_HEIGHT, rest) && fabsf(rest[2] - floorZ) <= WALK_FLOOR_SLACK;
}

void SpotHeights(float restLow, float restHigh, float *low, float *high) {
  *low = floorf(restLow) - 1.0f;
  *high = floorf(restHigh) + 2.0f;
}

bool SpotOverFloor(float x, float y, float restZ, float spot[3]) {
  spot[0] = x + 0.0f;
  spot[1] = y + 0.0f;
  float low, high;
  SpotHeights(restZ, restZ, &low, &high);
  for (float z = low; z <= high; z += 1.0f) {
    const float at[3] = {spot[0], spot[1], z + SPAWN_LIFT};
    if (FreeWithMargin(at)) {
      spot[2] = z + 0.0f;
      return true;
    }
  }
  return false;
}

bool LandingOf(const float origin[3], float landing[3]) {
  const float at[3] = {origin[0], origin[1], origin[2] + SPAWN_LIFT};
  return HullFits(at) && DropTo(at, at[2] - WALK_SEED_FALL, landing);
}

bool RestInColumn(float x, float y, float from, float rest[3]) {
  const float top[3] = {x, y, from};
  return HullFits(top) && DropTo(top, from - WALK_COLUMN_DROP, rest);
}

// --- the grid walk ---------------------------------------------------------

float WalkCellX(int i) {
  return g_Walk.anchor[0] + (float)i * WALK_CELL;
}

float WalkCellY(int j) {
  return g_Walk.anchor[1] + (float)j * WALK_CELL;
}

static unsigned SlotOf(int i, int j) {
  return ((unsigned)i * 73856093u ^ (unsigned)j * 19349663u) & (WALK_HASH_SLOTS - 1);
}

// The cell at i j whose place is z's, or -1.
static int FindCell(int i, int j, float z) {
  for (unsigned s = SlotOf(i, j);; s = (s + 1) & (WALK_HASH_SLOTS - 1)) {
    int k = g_Walk.slots[s] - 1;
    if (k < 0) return -1;
    const WalkCell &c = g_Walk.cells[k];
    if (c.i == i && c.j == j && fabsf(c.z - z) < WALK_SAME_PLACE) return k;
  }
}

// Queues a new cell; -1 once the walk has used its budget.
static int AddCell(int i, int j, float z) {
  if (g_Walk.count >= WALK_MAX_CELLS) return -1;
  unsigned s = SlotOf(i, j);
  while (g_Walk.slots[s] != 0) s = (s + 1) & (WALK_HASH_SLOTS - 1);
  int k = g_Walk.count++;
  g_Walk.cells[k] = WalkCell{i, j, z};
  g_Walk.slots[s] = (short)(k + 1);
  return k;
}

void WalkStart(float x, float y) {
  g_Walk.anchor[0] = x;
  g_Walk.anchor[1] = y;
  g_Walk.count = 0;
  g_Walk.head = 0;
  memset(g_Walk.slots, 0, sizeof(g_Walk.slots));
}

// Queues a place the walk reached and shows it; false once the walk must
// pause or end.
static bool Reach(int i, int j, float z, WalkVisitor visit, void *context) {
  if (FindCell(i, j, z) >= 0) return true;
  int k = AddCell(i, j, z);
  if (k < 0) return false;
  return visit(g_Walk.cells[k], context);
}

bool WalkSeed(const float landing[3], WalkVisitor visit, void *context) {
  int i0 = (int)floorf((landing[0] - g_Walk.anchor[0]) / WALK_CELL);
  int j0 = (int)floorf((landing[1] - g_Walk.anchor[1]) / WALK_CELL);
  float high;
  if (!StepUp(landing, &high)) return true;
  for (int corner = 0; corner < 4; corner++) {
    int i = i0 + (corner & 1), j = j0 + (corner >> 1);
    float to[3];
    if (!WalkTo(landing, high, WalkCellX(i) - landing[0], WalkCellY(j) - landing[1], to)) continue;
    if (!Reach(i, j, to[2], visit, context)) return false;
  }
  return true;
}

static const int g_Neighbours[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// The neighbours of one place; false when the visitor paused the walk.
static bool WalkFrom(const WalkCell c, WalkVisitor visit, void *context) {
  const float from[3] = {WalkCellX(c.i), WalkCellY(c.j), c.z};
  float high = 0.0f;
  bool risen = false;
  for (int n = 0; n < 4; n++) {
    int i = c.i + g_Neighbours[n][0], j = c.j + g_Neighbours[n][1];
    // A place one step from this one is the place the step would reach.
    if (FindCell(i, j, c.z) >= 0) continue;
    if (!risen && !StepUp(from, &high)) return true;
    risen = true;
    float to[3];
    if (!WalkTo(from, high, WalkCellX(i) - from[0], WalkCellY(j) - from[1], to)) continue;
    if (!Reach(i, j, to[2], visit, context)) return false;
  }
  return true;
}

bool WalkOn(WalkVisitor visit, void *context) {
  while (g_Walk.head < g_Walk.count) {
    // The place is done with before its neighbours are shown: a paused
    // walk goes on from the next one.
    const WalkCell c = g_Walk.cells[g_Walk.head++];
    if (!WalkFrom(c, visit, context)) return false;
  }
  return true;
}

// --- reaching a place ----------------------------------------------------------

// A player resting at the cell's place walks to `rest` in a move of up to a
// cell and ends at its height.
static bool Joins(const WalkCell &c, const float rest[3]) {
  const float from[3] = {WalkCellX(c.i), WalkCellY(c.j), c.z};
  if (fabsf(from[0] - rest[0]) > WALK_CELL || fabsf(from[1] - rest[1]) > WALK_CELL ||
      fabsf(from[2] - rest[2]) > WALK_STEP_HEIGHT)
    return false;
  float high, to[3];
  return StepUp(from, &high) && WalkTo(from, high, rest[0] - from[0], rest[1] - from[1], to) &&
         fabsf(to[2] - rest[2]) <= 1.0f;
}

static bool JoinsAny(int i0, int j0, const float rest[3]) {
  for (int i = i0 - 1; i <= i0 + 1; i++)
    for (int j = j0 - 1; j <= j0 + 1; j++) {
      int k = FindCell(i, j, rest[2]);
      if (k >= 0 && Joins(g_Walk.cells[k], rest)) return true;
    }
  return false;
}

struct Target {
  const float *rest;
  bool reached;
};

static bool StopAtTarget(const WalkCell &c, void *context) {
  Target &t = *(Target *)context;
  t.reached = Joins(c, t.rest);
  return !t.reached;
}

bool WalkReaches(const float rest[3]) {
  int i0 = (int)floorf((rest[0] - g_Walk.anchor[0]) / WALK_CELL + 0.5f);
  int j0 = (int)floorf((rest[1] - g_Walk.anchor[1]) / WALK_CELL + 0.5f);
  if (JoinsAny(i0, j0, rest)) return true;
  Target t = {rest, false};
  WalkOn(StopAtTarget, &t);
  return t.reached;
}
