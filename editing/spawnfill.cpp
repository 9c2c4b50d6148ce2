// The fill walks outward from the team's spots over a grid of standing
// positions, the way a player would walk: up a step, across, down onto a
// walkable floor. New spots stand on a lattice whose spacing is the closest
// two spots on one level can be without crowding, four grid cells; every
// other cell each way is whole-numbered, so four such lattices, half a
// spacing apart, share the walk. A lattice cell that is free with a margin,
// on the floor, where the team buys and crowds no spawn point (the VIP's
// starts too) becomes a spot of its lattice, in the order the walk reaches
// them; the walk stops once one lattice holds enough, and that lattice is
// the fill.
#include "editing/spawnfill.h"

#include "editing/blocktext.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

enum {
  FILL_CELL_STEPS = 4,        // walk cells from one lattice spot to the next
  FILL_LATTICES = 4,          // on whole-numbered cells: 0 or half a spacing off the grid's origin, each way
  // Cells one walk may visit. A team without room for all it needs walks
  // this far and no further: about 1.7 million square units of floor, more
  // than any team's spawn area, at some 5 hull traces a cell.
  FILL_MAX_CELLS = 4096,
  FILL_HASH_SLOTS = 2 * FILL_MAX_CELLS,   // a power of two
  FILL_SPOTS_KEPT = SPAWN_RULES_MAX_SPOTS
};

// Two spots side by side on one level: the crowd radius from one to the
// other player's box, 16 units and the unit the engine adds away, then the
// next whole unit.
static const float FILL_SPACING = 82.0f;
static const float FILL_CELL = FILL_SPACING / FILL_CELL_STEPS;
static const float FILL_STEP_HEIGHT = 18.0f;
static const float FILL_WALKABLE = 0.7f;
// A spawned player falls this far at the most before the walk starts.
static const float FILL_SEED_FALL = 8192.0f;
// Two standing places over one another are a player's height apart at least:
// places of one column closer than half of it are one place.
static const float FILL_SAME_PLACE = 36.0f;
// A new spot sits on the floor the walk found, within this of it.
static const float FILL_FLOOR_SLACK = 2.0f;
// Crowding is judged with each other spot pulled this much closer, so that
// a check that rounds otherwise reaches the same answer.
static const float FILL_CROWD_MARGIN = 0.01f;
// Spots further apart than this along any axis never crowd: the radius and
// the player's box, lifted, reach no further.
static const float FILL_CROWD_REACH = 128.0f;
// The margin around the standing hull that a new spot keeps free.
static const float FILL_CLEARANCE = 1.0f;

// One standing place of the walk: its grid cell and the resting height of a
// standing player's origin there.
struct FillCell {
  int i, j;
  float z;
};

struct FillWalk {
  const FillWorld *world;
  const FillRequest *request;
  float anchor[2];   // grid cell 0 0, a whole-numbered spot of the team
  int wanted;        // spots one lattice must hold
  int full;          // the lattice that holds them, -1 while none does
  int count;
  FillCell cells[FILL_MAX_CELLS];   // in the order reached: the walk's queue
  short slots[FILL_HASH_SLOTS];     // cell index + 1, 0 for none
};

static FillWalk g_Walk;

// The spots one lattice has found, in the order the walk reached them.
struct FillLattice {
  int room;
  float origin[SPAWN_FILL_MAX_ADDED][3];
  float yaw[SPAWN_FILL_MAX_ADDED];
};

static FillLattice g_Lattices[FILL_LATTICES];

// The team's spots with the added ones after them, for the round-start count.
static SpawnSpot g_Spots[FILL_SPOTS_KEPT];

static void Trace(const float start[3], const float end[3], FillTrace *out) {
  memset(out, 0, sizeof(*out));
  g_Walk.world->traceHull(start, end, out, g_Walk.world->context);
}

static bool HullFits(const float p[3]) {
  FillTrace t;
  Trace(p, p, &t);
  return !t.startSolid && !t.allSolid;
}

// How high a walking player at `from` (a resting origin) rises for a step:
// a step's height, or less under a low ceiling; false when he cannot stand.
static bool StepUp(const float from[3], float *high) {
  FillTrace t;
  const float up[3] = {from[0], from[1], from[2] + FILL_STEP_HEIGHT};
  Trace(from, up, &t);
  if (t.startSolid || t.allSolid) return false;
  *high = t.end[2];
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
  const float low[3] = {across[0], across[1], from[2] - FILL_STEP_HEIGHT};
  Trace(across, low, &t);
  if (t.startSolid || t.allSolid || t.fraction >= 1.0f || t.normal[2] < FILL_WALKABLE) return false;
  to[0] = across[0];
  to[1] = across[1];
  to[2] = t.end[2];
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

static float CellX(int i) {
  return g_Walk.anchor[0] + (float)i * FILL_CELL;
}

static float CellY(int j) {
  return g_Walk.anchor[1] + (float)j * FILL_CELL;
}

static unsigned SlotOf(int i, int j) {
  return ((unsigned)i * 73856093u ^ (unsigned)j * 19349663u) & (FILL_HASH_SLOTS - 1);
}

// The cell at i j whose place is z's, or -1.
static int FindCell(int i, int j, float z) {
  for (unsigned s = SlotOf(i, j);; s = (s + 1) & (FILL_HASH_SLOTS - 1)) {
    int k = g_Walk.slots[s] - 1;
    if (k < 0) return -1;
    const FillCell &c = g_Walk.cells[k];
    if (c.i == i && c.j == j && fabsf(c.z - z) < FILL_SAME_PLACE) return k;
  }
}

// Queues a new cell; -1 once the walk has used its budget.
static int AddCell(int i, int j, float z) {
  if (g_Walk.count >= FILL_MAX_CELLS) return -1;
  unsigned s = SlotOf(i, j);
  while (g_Walk.slots[s] != 0) s = (s + 1) & (FILL_HASH_SLOTS - 1);
  int k = g_Walk.count++;
  g_Walk.cells[k] = FillCell{i, j, z};
  g_Walk.slots[s] = (short)(k + 1);
  return k;
}

// The lattice a cell lies on, or -1 for a cell off the whole numbers.
static int LatticeOf(const FillCell &c) {
  if ((c.i & 1) != 0 || (c.j & 1) != 0) return -1;
  return ((c.i & 2) >> 1) | (c.j & 2);
}

// The standing hull at p with a margin on every side: in the standing hull's
// own space every solid part holds a whole player's box, so the box's eight
// corners tell.
static bool FreeWithMargin(const float p[3]) {
  for (int corner = 0; corner < 8; corner++) {
    const float q[3] = {p[0] + (corner & 1 ? FILL_CLEARANCE : -FILL_CLEARANCE),
                        p[1] + (corner & 2 ? FILL_CLEARANCE : -FILL_CLEARANCE),
                        p[2] + (corner & 4 ? FILL_CLEARANCE : -FILL_CLEARANCE)};
    if (!HullFits(q)) return false;
  }
  return true;
}

// The player spawned at p stands in a buy zone of the team, also a unit
// away from p each way.
static bool BuysAt(const float p[3]) {
  const FillWorld &w = *g_Walk.world;
  if (!w.hasBuyZones) return true;
  if (!w.inBuyZone(p, g_Walk.request->team, w.context)) return false;
  for (int corner = 0; corner < 8; corner++) {
    const float q[3] = {p[0] + (corner & 1 ? FILL_CLEARANCE : -FILL_CLEARANCE),
                        p[1] + (corner & 2 ? FILL_CLEARANCE : -FILL_CLEARANCE),
                        p[2] + (corner & 4 ? FILL_CLEARANCE : -FILL_CLEARANCE)};
    if (!w.inBuyZone(q, g_Walk.request->team, w.context)) return false;
  }
  return true;
}

// Dropped from p, the hull lands within a step on a walkable floor, on the
// floor of the walk's place at `floorZ`.
static bool LandsOnFloor(const float p[3], float floorZ) {
  FillTrace t;
  const float below[3] = {p[0], p[1], p[2] - FILL_STEP_HEIGHT};
  Trace(p, below, &t);
  if (t.startSolid || t.allSolid || t.fraction >= 1.0f || t.normal[2] < FILL_WALKABLE) return false;
  return fabsf(t.end[2] - floorZ) <= FILL_FLOOR_SLACK;
}

static float Toward(float from, float to) {
  return from < to ? from + FILL_CROWD_MARGIN : from > to ? from - FILL_CROWD_MARGIN : from;
}

static bool CrowdsSpot(const float spot[3], const float other[3]) {
  for (int a = 0; a < 3; a++)
    if (fabsf(spot[a] - other[a]) > FILL_CROWD_REACH) return false;
  const float closer[3] = {Toward(other[0], spot[0]), Toward(other[1], spot[1]), Toward(other[2], spot[2])};
  return SpotsCrowd(spot, other) || SpotsCrowd(spot, closer);
}

static bool CrowdsAny(const float spot[3], const FillLattice &lattice) {
  const FillRequest &r = *g_Walk.request;
  for (int k = 0; k < r.ownCount; k++)
    if (CrowdsSpot(spot, r.own[k].origin)) return true;
  for (int k = 0; k < r.otherCount; k++)
    if (CrowdsSpot(spot, r.others[k].origin)) return true;
  for (int k = 0; k < r.vipCount; k++)
    if (CrowdsSpot(spot, r.vipStarts[k].origin)) return true;
  for (int k = 0; k < lattice.room; k++)
    if (CrowdsSpot(spot, lattice.origin[k])) return true;
  return false;
}

static float NearestYaw(const float spot[3]) {
  const FillRequest &r = *g_Walk.request;
  float best = 0.0f, bestD2 = 0.0f;
  for (int k = 0; k < r.ownCount; k++) {
    float d2 = 0.0f;
    for (int a = 0; a < 3; a++) d2 += (r.own[k].origin[a] - spot[a]) * (r.own[k].origin[a] - spot[a]);
    if (k == 0 || d2 < bestD2) {
      bestD2 = d2;
      best = r.ownYaw != NULL ? r.ownYaw[k] : 0.0f;
    }
  }
  // Whole, as the text holds it, and never "-0".
  return floorf(best + 0.5f) + 0.0f;
}

// The whole-numbered spot for a lattice cell, the lowest that keeps the
// standing hull free with its margin; false when none near the floor does.
static bool SpotOfCell(const FillCell &c, float spot[3]) {
  spot[0] = CellX(c.i) + 0.0f;
  spot[1] = CellY(c.j) + 0.0f;
  for (float z = floorf(c.z) - 1.0f; z <= floorf(c.z) + 2.0f; z += 1.0f) {
    const float at[3] = {spot[0], spot[1], z + SPAWN_LIFT};
    if (FreeWithMargin(at)) {
      spot[2] = z + 0.0f;
      return true;
    }
  }
  return false;
}

// Takes the cell as its lattice's next spot when every rule allows it.
static void TryCell(const FillCell &c, FillLattice *lattice) {
  float spot[3];
  if (!SpotOfCell(c, spot)) return;
  if (spot[0] == 0.0f && spot[1] == 0.0f && spot[2] == 0.0f) return;   // the game never picks 0 0 0
  const float at[3] = {spot[0], spot[1], spot[2] + SPAWN_LIFT};
  if (!LandsOnFloor(at, c.z) || !BuysAt(at) || CrowdsAny(spot, *lattice)) return;
  memcpy(lattice->origin[lattice->room], spot, sizeof(spot));
  lattice->yaw[lattice->room] = NearestYaw(spot);
  lattice->room++;
}

// Queues a place the walk reached and tries it; false once the walk must end.
static bool Reach(int i, int j, float z) {
  if (FindCell(i, j, z) >= 0) return true;
  int k = AddCell(i, j, z);
  if (k < 0) return false;
  int l = LatticeOf(g_Walk.cells[k]);
  if (l >= 0) {
    TryCell(g_Walk.cells[k], &g_Lattices[l]);
    if (g_Lattices[l].room >= g_Walk.wanted) g_Walk.full = l;
  }
  return g_Walk.full < 0;
}

// Where a player spawned on the spot lands: the walk starts there.
static bool LandingOf(const SpawnSpot &s, float landing[3]) {
  const float at[3] = {s.origin[0], s.origin[1], s.origin[2] + SPAWN_LIFT};
  if (!HullFits(at)) return false;
  const float below[3] = {at[0], at[1], at[2] - FILL_SEED_FALL};
  FillTrace t;
  Trace(at, below, &t);
  if (t.fraction >= 1.0f || t.normal[2] < FILL_WALKABLE) return false;
  memcpy(landing, t.end, sizeof(t.end));
  return true;
}

// Walks from the landing onto the four grid cells around it.
static bool SeedFrom(const float landing[3]) {
  int i0 = (int)floorf((landing[0] - g_Walk.anchor[0]) / FILL_CELL);
  int j0 = (int)floorf((landing[1] - g_Walk.anchor[1]) / FILL_CELL);
  float high;
  if (!StepUp(landing, &high)) return true;
  for (int corner = 0; corner < 4; corner++) {
    int i = i0 + (corner & 1), j = j0 + (corner >> 1);
    float to[3];
    if (!WalkTo(landing, high, CellX(i) - landing[0], CellY(j) - landing[1], to)) continue;
    to[0] = CellX(i);
    to[1] = CellY(j);
    if (!Reach(i, j, to[2])) return false;
  }
  return true;
}

static const int g_Neighbours[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

// The breadth-first walk from the queued cells.
static void WalkOutward() {
  for (int head = 0; head < g_Walk.count; head++) {
    const FillCell c = g_Walk.cells[head];
    const float from[3] = {CellX(c.i), CellY(c.j), c.z};
    float high = 0.0f;
    bool risen = false;
    for (int n = 0; n < 4; n++) {
      int i = c.i + g_Neighbours[n][0], j = c.j + g_Neighbours[n][1];
      // A place one step from this one is the place the step would reach.
      if (FindCell(i, j, c.z) >= 0) continue;
      if (!risen && !StepUp(from, &high)) break;
      risen = true;
      float to[3];
      if (!WalkTo(from, high, CellX(i) - from[0], CellY(j) - from[1], to)) continue;
      if (!Reach(i, j, to[2])) return;
    }
  }
}

// The grid lies on the first spot a player can spawn on, whole-numbered.
static void WalkFromTheSpots() {
  const FillRequest &r = *g_Walk.request;
  bool anchored = false;
  for (int k = 0; k < r.ownCount; k++) {
    float landing[3];
    if (!LandingOf(r.own[k], landing)) continue;
    if (!anchored) {
      g_Walk.anchor[0] = floorf(r.own[k].origin[0] + 0.5f);
      g_Walk.anchor[1] = floorf(r.own[k].origin[1] + 0.5f);
      anchored = true;
    }
    if (!SeedFrom(landing)) return;
  }
  WalkOutward();
}

// The lattice that holds enough spots, else the one that holds most (the
// first of them).
static const FillLattice &BestLattice() {
  if (g_Walk.full >= 0) return g_Lattices[g_Walk.full];
  int best = 0;
  for (int l = 1; l < FILL_LATTICES; l++)
    if (g_Lattices[l].room > g_Lattices[best].room) best = l;
  return g_Lattices[best];
}

static void FindRoom(FillResult *result, int wanted) {
  g_Walk.wanted = wanted;
  g_Walk.full = -1;
  g_Walk.count = 0;
  memset(g_Walk.slots, 0, sizeof(g_Walk.slots));
  for (int l = 0; l < FILL_LATTICES; l++) g_Lattices[l].room = 0;
  WalkFromTheSpots();
  const FillLattice &lattice = BestLattice();
  result->room = lattice.room;
  memcpy(result->origin, lattice.origin, (size_t)lattice.room * sizeof(lattice.origin[0]));
  memcpy(result->yaw, lattice.yaw, (size_t)lattice.room * sizeof(lattice.yaw[0]));
}

// Players of the team who find a spot at one round start, with the first
// `added` of the result's spots after the team's own.
static int AtOnceWith(const FillRequest &r, const FillResult *result, int added) {
  int kept = r.ownCount < FILL_SPOTS_KEPT ? r.ownCount : FILL_SPOTS_KEPT;
  if (kept > 0) memcpy(g_Spots, r.own, (size_t)kept * sizeof(SpawnSpot));
  for (int k = 0; k < added; k++) {
    memcpy(g_Spots[kept + k].origin, result->origin[k], sizeof(result->origin[k]));
    g_Spots[kept + k].stuck = false;
  }
  return CheckTeamSpots(g_Spots, kept + added, r.others, r.otherCount).atOnce;
}

void FillTeam(const FillWorld &world, const FillRequest &request, FillResult *result) {
  memset(result, 0, sizeof(*result));
  g_Walk.world = &world;
  g_Walk.request = &request;
  result->atOnceBefore = AtOnceWith(request, result, 0);
  result->atOnceAfter = result->atOnceBefore;
  result->needed = request.wanted > result->atOnceBefore ? request.wanted - result->atOnceBefore : 0;
  if (result->needed == 0) {
    result->filled = true;
    return;
  }
  // The added spots follow every spot of the team in the round-start count.
  int wanted = result->needed < SPAWN_FILL_MAX_ADDED ? result->needed : SPAWN_FILL_MAX_ADDED;
  if (request.ownCount + wanted > FILL_SPOTS_KEPT) return;
  FindRoom(result, wanted);
  if (result->room < result->needed) return;
  int atOnce = AtOnceWith(request, result, result->room);
  if (atOnce < request.wanted) return;
  result->filled = true;
  result->added = result->room;
  result->atOnceAfter = atOnce;
}

int FormatFillBlock(const FillResult &result, int k, const char *classname, char *out, int size) {
  if (k < 0 || k >= result.added || size <= 0) return -1;
  const float *o = result.origin[k];
  return FormatSpawnPointBlock(out, (size_t)size, Vector{o[0], o[1], o[2]}, Vector{0.0f, result.yaw[k], 0.0f},
                               classname);
}
