// Places are looked for column by column on the whole-numbered grid round
// the spot, nearest first: rings of equal distance, each column probed
// from a step above the spot down to the floor. The cheap rules go first
// (the column's floor, a crowding guess), the traces of the margin, the
// floor, the zone and the walk after.
#include "editing/spawnrepair.h"

#include <math.h>
#include <string.h>

#include "editing/spawnwalk.h"

const float SPAWN_REPAIR_RADIUS = 64.0f;

enum { REPAIR_REACH = SPAWN_REPAIR_MAX_RADIUS + 1 };

struct Repair {
  const FillWorld *world;
  const RepairRequest *request;
  int count;
  float at[SPAWN_REPAIR_MAX_SPOTS][3];   // where each spot stands by now
  // Not stuck and crowding no earlier spot, as the map has them: the
  // class's spots a player walks from.
  bool sound[SPAWN_REPAIR_MAX_SPOTS];
  int walkClass;   // the class whose sound spots the walk starts from; 0 for none
  // The spots a place for the spot being mended may crowd: those near it.
  int nearCount;
  int near[SPAWN_REPAIR_MAX_SPOTS];
};

static Repair g_Repair;

static int ClassOf(int i) {
  return g_Repair.request->classOf[i];
}

static bool IsTeamSpot(int i) {
  return ClassOf(i) == REPAIR_SPOT_T || ClassOf(i) == REPAIR_SPOT_CT;
}

static bool Mended(int i) {
  int c = ClassOf(i);
  return c >= REPAIR_SPOT_T && c <= REPAIR_SPOT_VIP && (g_Repair.request->classes & (1 << c)) != 0;
}

static bool Stuck(int i) {
  return g_Repair.request->spots[i].stuck;
}

// The first earlier spot of either team that spot i, of a team too, crowds
// or is crowded by where they stand now; -1 when none. The VIP spawns alone.
static int CrowdedByEarlier(int i) {
  if (!IsTeamSpot(i)) return -1;
  for (int j = 0; j < i; j++)
    if (IsTeamSpot(j) && SpotsCrowd(g_Repair.at[i], g_Repair.at[j])) return j;
  return -1;
}

// --- the rules of a place --------------------------------------------------

// A place for the spot being mended crowds another spawn point.
static bool CrowdsOthers(const float place[3]) {
  for (int k = 0; k < g_Repair.nearCount; k++)
    if (PlaceCrowds(place, g_Repair.at[g_Repair.near[k]])) return true;
  return false;
}

// Beyond this from a place, horizontally, a spot crowds it in no way: the
// crowd radius and a player's half width, a unit wider, to its corner.
static const float REPAIR_CROWD_REACH = SPAWN_CROWD_RADIUS + 17.0f * 1.42f;

static void NoteNearSpots(int i, float radius) {
  g_Repair.nearCount = 0;
  const float reach = radius + REPAIR_CROWD_REACH;
  for (int j = 0; j < g_Repair.count; j++) {
    const float dx = g_Repair.at[j][0] - g_Repair.at[i][0], dy = g_Repair.at[j][1] - g_Repair.at[i][1];
    if (j != i && dx * dx + dy * dy <= reach * reach) g_Repair.near[g_Repair.nearCount++] = j;
  }
}

// The team whose zones a place of spot i must lie in: its own, when the
// map holds it to zones and the spot stood in one; 0 for none (the VIP buys nowhere).
static int ZoneTeamOf(int i) {
  int team = ClassOf(i);
  if (team != REPAIR_SPOT_T && team != REPAIR_SPOT_CT) return 0;
  const FillWorld &w = *g_Repair.world;
  if (!w.heldToZones[team]) return 0;
  const float at[3] = {g_Repair.at[i][0], g_Repair.at[i][1], g_Repair.at[i][2] + SPAWN_LIFT};
  return w.inBuyZone(at, team, w.context) ? team : 0;
}

static bool SeedAll(const WalkCell & /*cell*/, void * /*context*/) {
  return true;
}

// Lays the walk from the sound spots of spot i's class, or, when the class
// has none, from where spot i stands. false when no walk can be laid: a
// stuck spot of a class with no sound spot is reached from where it stood,
// which any place next to it is.
static bool WalkFor(int i) {
  int c = ClassOf(i);
  if (g_Repair.walkClass == c) return true;
  g_Repair.walkClass = 0;
  bool laid = false;
  for (int k = 0; k < g_Repair.count; k++) {
    float landing[3];
    if (ClassOf(k) != c || !g_Repair.sound[k] || !LandingOf(g_Repair.at[k], landing)) continue;
    if (!laid) WalkStart(floorf(g_Repair.at[k][0] + 0.5f), floorf(g_Repair.at[k][1] + 0.5f));
    laid = true;
    WalkSeed(landing, SeedAll, NULL);
  }
  if (laid) {
    g_Repair.walkClass = c;
    return true;
  }
  float landing[3];
  if (Stuck(i) || !LandingOf(g_Repair.at[i], landing)) return false;
  WalkStart(floorf(g_Repair.at[i][0] + 0.5f), floorf(g_Repair.at[i][1] + 0.5f));
  WalkSeed(landing, SeedAll, NULL);
  return true;
}

static bool Within(float d2) {
  return d2 <= SPAWN_CROWD_RADIUS * SPAWN_CROWD_RADIUS;
}

// A place in column x y lies at a whole height between these (RestInColumn
// from `top`, then SpotOverFloor: the SpotHeights of its rests). Both the
// distance from a place to another player's box and from another spot to
// the place's player box are convex along the column: a place within the
// crowd radius at both ends, the same way, is within it at every height
// between.
static bool ColumnSurelyCrowds(float x, float y, float top) {
  float low[3] = {x, y, 0.0f}, high[3] = {x, y, 0.0f};
  SpotHeights(top - WALK_COLUMN_DROP, top, &low[2], &high[2]);
  for (int k = 0; k < g_Repair.nearCount; k++) {
    const float *other = g_Repair.at[g_Repair.near[k]];
    if (fabsf(x - other[0]) > REPAIR_CROWD_REACH || fabsf(y - other[1]) > REPAIR_CROWD_REACH) continue;
    if ((Within(SpotToPlayerSquared(low, other)) && Within(SpotToPlayerSquared(high, other))) ||
        (Within(SpotToPlayerSquared(other, low)) && Within(SpotToPlayerSquared(other, high))))
      return true;
  }
  return false;
}

// The gap from height z to the standing box of a player on `other`.
static float GapToBox(float z, const float other[3]) {
  const float low = other[2] + SPAWN_LIFT + STANDING_HULL_MINS[2] - 1.0f;
  const float high = other[2] + SPAWN_LIFT + STANDING_HULL_MAXS[2] + 1.0f;
  return z < low ? low - z : z > high ? z - high : 0.0f;
}

// Every column within the radius of spot i crowds one other spot at every
// height a place there may take: no search can mend it. The columns lie
// within the spot's distance from the other plus the radius, and a player's
// box holds a disc of its half width.
static bool NoColumnCanServe(int i, float radius) {
  const float *from = g_Repair.at[i];
  const float top = from[2] + SPAWN_LIFT + WALK_STEP_HEIGHT;
  float low, high;
  SpotHeights(top - WALK_COLUMN_DROP, top, &low, &high);
  for (int k = 0; k < g_Repair.nearCount; k++) {
    const float *other = g_Repair.at[g_Repair.near[k]];
    const float dx = other[0] - from[0], dy = other[1] - from[1];
    float h = sqrtf(dx * dx + dy * dy) + radius - (STANDING_HULL_MAXS[0] + 1.0f);
    if (h < 0.0f) h = 0.0f;
    const float gapLow = GapToBox(low, other), gapHigh = GapToBox(high, other);
    if (Within(h * h + gapLow * gapLow) && Within(h * h + gapHigh * gapHigh)) return true;
  }
  return false;
}

// The sound place for spot i in column x y; false when the column has none.
static bool PlaceInColumn(int i, int zoneTeam, bool walked, float x, float y, float place[3]) {
  const float top = g_Repair.at[i][2] + SPAWN_LIFT + WALK_STEP_HEIGHT;
  if (ColumnSurelyCrowds(x, y, top)) return false;
  float rest[3];
  if (!RestInColumn(x, y, top, rest)) return false;
  // The place settles at one of four heights over the floor: when each
  // crowds, no trace more is spent on the column.
  bool any = false;
  float low, high;
  SpotHeights(rest[2], rest[2], &low, &high);
  for (float z = low; z <= high && !any; z += 1.0f) {
    const float settled[3] = {x, y, z};
    any = !CrowdsOthers(settled);
  }
  if (!any || !SpotOverFloor(x, y, rest[2], place)) return false;
  if (place[0] == 0.0f && place[1] == 0.0f && place[2] == 0.0f) return false;   // the game never picks 0 0 0
  const float at[3] = {place[0], place[1], place[2] + SPAWN_LIFT};
  if (!LandsOnFloor(at, rest[2]) || CrowdsOthers(place)) return false;
  if (zoneTeam != 0 && !PlaceBuys(*g_Repair.world, zoneTeam, at)) return false;
  return !walked || WalkReaches(rest);
}

// The whole-numbered offsets of the columns round a spot, nearest first,
// then by x, then by y, out to a reach, made as they are asked for: for
// each x offset the next |y| it gives, kept as a heap on (distance
// squared, x); a y offset's other side waits its turn.
struct ColumnOrder {
  int reach;
  int size;
  short heap[2 * REPAIR_REACH + 1][2];
  bool waiting;
  short next[2];
};

static ColumnOrder g_Columns;

static bool Before(const short *a, const short *b) {
  int da = a[0] * a[0] + a[1] * a[1], db = b[0] * b[0] + b[1] * b[1];
  return da < db || (da == db && a[0] < b[0]);
}

static void SiftDown(int at) {
  for (;;) {
    int least = at, l = 2 * at + 1, r = l + 1;
    if (l < g_Columns.size && Before(g_Columns.heap[l], g_Columns.heap[least])) least = l;
    if (r < g_Columns.size && Before(g_Columns.heap[r], g_Columns.heap[least])) least = r;
    if (least == at) return;
    for (int k = 0; k < 2; k++) {
      short t = g_Columns.heap[at][k];
      g_Columns.heap[at][k] = g_Columns.heap[least][k];
      g_Columns.heap[least][k] = t;
    }
    at = least;
  }
}

static void StartColumns(int reach) {
  g_Columns.reach = reach;
  g_Columns.size = 0;
  g_Columns.waiting = false;
  for (int dx = -reach; dx <= reach; dx++) {
    g_Columns.heap[g_Columns.size][0] = (short)dx;
    g_Columns.heap[g_Columns.size][1] = 0;
    g_Columns.size++;
  }
  for (int at = g_Columns.size / 2 - 1; at >= 0; at--) SiftDown(at);
}

// The next column's offset; false once every one within the reach is given.
static bool NextColumn(int *dx, int *dy) {
  if (g_Columns.waiting) {
    g_Columns.waiting = false;
    *dx = g_Columns.next[0];
    *dy = g_Columns.next[1];
    return true;
  }
  if (g_Columns.size == 0) return false;
  const int x = g_Columns.heap[0][0], t = g_Columns.heap[0][1];
  *dx = x;
  *dy = -t;
  if (t > 0) {
    g_Columns.waiting = true;
    g_Columns.next[0] = (short)x;
    g_Columns.next[1] = (short)t;
  }
  if (x * x + (t + 1) * (t + 1) <= g_Columns.reach * g_Columns.reach) {
    g_Columns.heap[0][1] = (short)(t + 1);
  } else {
    g_Columns.size--;
    g_Columns.heap[0][0] = g_Columns.heap[g_Columns.size][0];
    g_Columns.heap[0][1] = g_Columns.heap[g_Columns.size][1];
  }
  SiftDown(0);
  return true;
}

// The nearest sound place for spot i within the radius, horizontally: the
// whole-numbered columns round it, nearest first.
static bool NearestPlace(int i, float place[3], float *distance) {
  const float *from = g_Repair.at[i];
  float radius = g_Repair.request->radius;
  if (radius > SPAWN_REPAIR_MAX_RADIUS) radius = SPAWN_REPAIR_MAX_RADIUS;
  const int zoneTeam = ZoneTeamOf(i);
  const bool walked = WalkFor(i);
  NoteNearSpots(i, radius);
  if (NoColumnCanServe(i, radius)) return false;
  // A unit more: the spot's own column is its origin rounded.
  StartColumns((int)ceilf(radius) + 1);
  const float ox = floorf(from[0] + 0.5f), oy = floorf(from[1] + 0.5f);
  for (int dx, dy; NextColumn(&dx, &dy);) {
    const float x = ox + (float)dx, y = oy + (float)dy;
    const float h = sqrtf((x - from[0]) * (x - from[0]) + (y - from[1]) * (y - from[1]));
    if (h > radius || !PlaceInColumn(i, zoneTeam, walked, x, y, place)) continue;
    *distance = h;
    return true;
  }
  return false;
}

static void Mend(int i, int reason, int crowds, RepairResult *result) {
  RepairedSpot &r = result->spot[result->count++];
  r.index = i;
  r.reason = reason;
  r.crowds = crowds;
  memcpy(r.from, g_Repair.at[i], sizeof(r.from));
  memcpy(r.to, r.from, sizeof(r.to));
  r.distance = 0.0f;
  r.moved = NearestPlace(i, r.to, &r.distance);
  if (!r.moved) {
    memcpy(r.to, r.from, sizeof(r.to));
    r.distance = 0.0f;
    result->left++;
    return;
  }
  memcpy(g_Repair.at[i], r.to, sizeof(r.to));
  result->moved++;
}

static void SortByIndex(RepairResult *result) {
  for (int a = 1; a < result->count; a++) {
    RepairedSpot r = result->spot[a];
    int b = a;
    for (; b > 0 && result->spot[b - 1].index > r.index; b--) result->spot[b] = result->spot[b - 1];
    result->spot[b] = r;
  }
}

static const int g_StuckOrder[] = {REPAIR_SPOT_CT, REPAIR_SPOT_T, REPAIR_SPOT_VIP};

void RepairSpawnPoints(const FillWorld &world, const RepairRequest &request, RepairResult *result) {
  memset(result, 0, sizeof(*result));
  g_Repair.world = &world;
  g_Repair.request = &request;
  g_Repair.count = request.count < SPAWN_REPAIR_MAX_SPOTS ? request.count : SPAWN_REPAIR_MAX_SPOTS;
  g_Repair.walkClass = 0;
  WalkInWorld(&world);
  for (int i = 0; i < g_Repair.count; i++) memcpy(g_Repair.at[i], request.spots[i].origin, sizeof(g_Repair.at[i]));
  for (int i = 0; i < g_Repair.count; i++) g_Repair.sound[i] = !Stuck(i) && CrowdedByEarlier(i) < 0;
  for (int c : g_StuckOrder)
    for (int i = 0; i < g_Repair.count; i++)
      if (ClassOf(i) == c && Mended(i) && Stuck(i)) Mend(i, REPAIR_STUCK, CrowdedByEarlier(i), result);
  for (int i = 0; i < g_Repair.count; i++) {
    if (!Mended(i) || Stuck(i)) continue;
    int j = CrowdedByEarlier(i);
    if (j >= 0) Mend(i, REPAIR_CROWDED, j, result);
  }
  SortByIndex(result);
}
