// The fill walks outward from the team's spots (spawnwalk.h). New spots
// stand on a lattice whose spacing is the closest two spots on one level
// can be without crowding, four grid cells; every other cell each way is
// whole-numbered, so four such lattices, half a spacing apart, share the
// walk. A lattice cell that is free with a margin, on the floor, where the
// team buys and crowds no spawn point (the VIP's starts too) becomes a spot
// of its lattice, in the order the walk reaches them; the walk stops once
// one lattice holds enough, and that lattice is the fill.
#include "editing/spawnfill.h"

#include "editing/blocktext.h"
#include "editing/spawnwalk.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

enum {
  FILL_LATTICES = 4,   // on whole-numbered cells: 0 or half a spacing off the grid's origin, each way
  FILL_SPOTS_KEPT = SPAWN_RULES_MAX_SPOTS
};

// Crowding is judged with each other spot pulled this much closer, so that
// a check that rounds otherwise reaches the same answer.
static const float FILL_CROWD_MARGIN = 0.01f;
// Spots further apart than this along any axis never crowd: the radius and
// the player's box, lifted, reach no further.
static const float FILL_CROWD_REACH = 128.0f;

struct FillSearch {
  const FillWorld *world;
  const FillRequest *request;
  int wanted;   // spots one lattice must hold
  int full;     // the lattice that holds them, -1 while none does
};

static FillSearch g_Search;

// The spots one lattice has found, in the order the walk reached them.
struct FillLattice {
  int room;
  float origin[SPAWN_FILL_MAX_ADDED][3];
  float yaw[SPAWN_FILL_MAX_ADDED];
};

static FillLattice g_Lattices[FILL_LATTICES];

// The team's spots with the added ones after them, for the round-start count.
static SpawnSpot g_Spots[FILL_SPOTS_KEPT];

// The lattice a cell lies on, or -1 for a cell off the whole numbers.
static int LatticeOf(const WalkCell &c) {
  if ((c.i & 1) != 0 || (c.j & 1) != 0) return -1;
  return ((c.i & 2) >> 1) | (c.j & 2);
}

bool PlaceBuys(const FillWorld &world, int team, const float p[3]) {
  if (team < 0 || team > 2 || !world.heldToZones[team]) return true;
  if (!world.inBuyZone(p, team, world.context)) return false;
  for (int corner = 0; corner < MARGIN_CORNERS; corner++) {
    float q[3];
    MarginCorner(p, corner, q);
    if (!world.inBuyZone(q, team, world.context)) return false;
  }
  return true;
}

static float Toward(float from, float to) {
  return from < to ? from + FILL_CROWD_MARGIN : from > to ? from - FILL_CROWD_MARGIN : from;
}

bool PlaceCrowds(const float spot[3], const float other[3]) {
  for (int a = 0; a < 3; a++)
    if (fabsf(spot[a] - other[a]) > FILL_CROWD_REACH) return false;
  const float closer[3] = {Toward(other[0], spot[0]), Toward(other[1], spot[1]), Toward(other[2], spot[2])};
  return SpotsCrowd(spot, other) || SpotsCrowd(spot, closer);
}

static bool CrowdsSpots(const float spot[3], const SpawnSpot *spots, int count) {
  for (int k = 0; k < count; k++)
    if (PlaceCrowds(spot, spots[k].origin)) return true;
  return false;
}

static bool CrowdsAny(const float spot[3], const FillLattice &lattice) {
  const FillRequest &r = *g_Search.request;
  if (CrowdsSpots(spot, r.own, r.ownCount) || CrowdsSpots(spot, r.others, r.otherCount) ||
      CrowdsSpots(spot, r.vipStarts, r.vipCount))
    return true;
  for (int k = 0; k < lattice.room; k++)
    if (PlaceCrowds(spot, lattice.origin[k])) return true;
  return false;
}

static float NearestYaw(const float spot[3]) {
  const FillRequest &r = *g_Search.request;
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

// Takes the cell as its lattice's next spot when every rule allows it.
static void TryCell(const WalkCell &c, FillLattice *lattice) {
  float spot[3];
  if (!SpotOverFloor(WalkCellX(c.i), WalkCellY(c.j), c.z, spot)) return;
  if (spot[0] == 0.0f && spot[1] == 0.0f && spot[2] == 0.0f) return;   // the game never picks 0 0 0
  const float at[3] = {spot[0], spot[1], spot[2] + SPAWN_LIFT};
  if (!LandsOnFloor(at, c.z) || !PlaceBuys(*g_Search.world, g_Search.request->team, at) ||
      CrowdsAny(spot, *lattice))
    return;
  memcpy(lattice->origin[lattice->room], spot, sizeof(spot));
  lattice->yaw[lattice->room] = NearestYaw(spot);
  lattice->room++;
}

// Each place the walk reaches: a lattice cell is tried; the walk ends once
// a lattice holds enough.
static bool TryPlace(const WalkCell &c, void * /*context*/) {
  int l = LatticeOf(c);
  if (l >= 0) {
    TryCell(c, &g_Lattices[l]);
    if (g_Lattices[l].room >= g_Search.wanted) g_Search.full = l;
  }
  return g_Search.full < 0;
}

// The grid lies on the first spot a player can spawn on, whole-numbered.
static void WalkFromTheSpots() {
  const FillRequest &r = *g_Search.request;
  bool anchored = false;
  for (int k = 0; k < r.ownCount; k++) {
    float landing[3];
    if (!LandingOf(r.own[k].origin, landing)) continue;
    if (!anchored) {
      WalkStart(floorf(r.own[k].origin[0] + 0.5f), floorf(r.own[k].origin[1] + 0.5f));
      anchored = true;
    }
    if (!WalkSeed(landing, TryPlace, NULL)) return;
  }
  if (anchored) WalkOn(TryPlace, NULL);
}

// The lattice that holds enough spots, else the one that holds most (the
// first of them).
static const FillLattice &BestLattice() {
  if (g_Search.full >= 0) return g_Lattices[g_Search.full];
  int best = 0;
  for (int l = 1; l < FILL_LATTICES; l++)
    if (g_Lattices[l].room > g_Lattices[best].room) best = l;
  return g_Lattices[best];
}

static void FindRoom(FillResult *result, int wanted) {
  g_Search.wanted = wanted;
  g_Search.full = -1;
  for (int l = 0; l < FILL_LATTICES; l++) g_Lattices[l].room = 0;
  WalkFromTheSpots();
  const FillLattice &lattice = BestLattice();
  result->room = lattice.room;
  memcpy(result->origin, lattice.origin, (size_t)lattice.room * sizeof(lattice.origin[0]));
  memcpy(result->yaw, lattice.yaw, (size_t)lattice.room * sizeof(lattice.yaw[0]));
}

// Players of the team who find a spot at one round start and can move,
// with the first `added` of the result's spots after the team's own.
static int AtOnceWith(const FillRequest &r, const FillResult *result, int added) {
  int kept = r.ownCount < FILL_SPOTS_KEPT ? r.ownCount : FILL_SPOTS_KEPT;
  if (kept > 0) memcpy(g_Spots, r.own, (size_t)kept * sizeof(SpawnSpot));
  for (int k = 0; k < added; k++) {
    memcpy(g_Spots[kept + k].origin, result->origin[k], sizeof(result->origin[k]));
    g_Spots[kept + k].stuck = false;
  }
  return CheckTeamSpots(g_Spots, kept + added, r.others, r.otherCount).atOnce;
}

int FillSpares(int setting, int wanted) {
  return setting >= 0 ? setting : (wanted + 3) / 4;
}

bool FillWorldHullInSolid(const float p[3], void *context) {
  const FillWorld &world = *(const FillWorld *)context;
  FillTrace t;
  memset(&t, 0, sizeof(t));
  world.traceHull(p, p, &t, world.context);
  return t.startSolid || t.allSolid;
}

// How many of the spots found go in: those the team needs, then spares
// where room allows; short of what it needs, what fits when asked for the
// most, else none.
static int SpotsTaken(const FillRequest &request, const FillResult &result) {
  int asked = result.needed + result.sparesAsked;
  if (result.room >= result.needed) return result.room < asked ? result.room : asked;
  return request.most ? result.room : 0;
}

void FillTeam(const FillWorld &world, const FillRequest &request, FillResult *result) {
  memset(result, 0, sizeof(*result));
  g_Search.world = &world;
  g_Search.request = &request;
  WalkInWorld(&world);
  int before = AtOnceWith(request, result, 0);
  result->atOnceBefore = before;
  result->atOnceAfter = before;
  result->needed = request.wanted > before ? request.wanted - before : 0;
  int served = before > request.wanted ? before : request.wanted;
  int goal = request.wanted + (request.spare > 0 ? request.spare : 0);
  result->sparesAsked = goal > served ? goal - served : 0;
  result->filled = result->needed == 0;
  int asked = result->needed + result->sparesAsked;
  if (asked == 0) return;
  // The added spots follow every spot of the team in the round-start count.
  int search = asked < SPAWN_FILL_MAX_ADDED ? asked : SPAWN_FILL_MAX_ADDED;
  if (request.ownCount + search > FILL_SPOTS_KEPT) return;
  FindRoom(result, search);
  int taken = SpotsTaken(request, *result);
  if (taken == 0) return;
  int atOnce = AtOnceWith(request, result, taken);
  // Each spot found crowds none and is crowded by none: it serves a player more.
  if (atOnce < before + taken) return;
  result->added = taken;
  result->spares = taken > result->needed ? taken - result->needed : 0;
  result->filled = atOnce >= request.wanted;
  result->atOnceAfter = atOnce;
}

int FormatFillBlock(const FillResult &result, int k, const char *classname, char *out, int size) {
  if (k < 0 || k >= result.added || size <= 0) return -1;
  const float *o = result.origin[k];
  return FormatSpawnPointBlock(out, (size_t)size, Vector{o[0], o[1], o[2]}, Vector{0.0f, result.yaw[k], 0.0f},
                               classname);
}
