#include "editing/spawnrules.h"

const float SPAWN_LIFT = 1.0f;
const float SPAWN_CROWD_RADIUS = 64.0f;
const float STANDING_HULL_MINS[3] = {-16.0f, -16.0f, -36.0f};
const float STANDING_HULL_MAXS[3] = {16.0f, 16.0f, 36.0f};

// Small nudges on each axis, the eight corners, then larger steps up and
// aside, in the order the player movement tries them; the last entry is
// never filled and stays 0 0 0.
const float STUCK_NUDGE[STUCK_NUDGES][3] = {
  {0, 0, -0.125f}, {0, 0, 0}, {0, 0, 0.125f},
  {0, -0.125f, 0}, {0, 0, 0}, {0, 0.125f, 0},
  {-0.125f, 0, 0}, {0, 0, 0}, {0.125f, 0, 0},
  {-0.125f, -0.125f, -0.125f}, {-0.125f, -0.125f, 0.125f}, {-0.125f, 0.125f, -0.125f}, {-0.125f, 0.125f, 0.125f},
  {0.125f, -0.125f, -0.125f}, {0.125f, -0.125f, 0.125f}, {0.125f, 0.125f, -0.125f}, {0.125f, 0.125f, 0.125f},
  {0, 0, 0}, {0, 0, 1}, {0, 0, 6},
  {0, -2, 0}, {0, 0, 0}, {0, 2, 0},
  {-2, 0, 0}, {0, 0, 0}, {2, 0, 0},
  {-2, -2, 0}, {-2, 0, 0}, {-2, 2, 0}, {0, -2, 0}, {0, 0, 0}, {0, 2, 0}, {2, -2, 0}, {2, 0, 0}, {2, 2, 0},
  {-2, -2, 1}, {-2, 0, 1}, {-2, 2, 1}, {0, -2, 1}, {0, 0, 1}, {0, 2, 1}, {2, -2, 1}, {2, 0, 1}, {2, 2, 1},
  {-2, -2, 6}, {-2, 0, 6}, {-2, 2, 6}, {0, -2, 6}, {0, 0, 6}, {0, 2, 6}, {2, -2, 6}, {2, 0, 6}, {2, 2, 6},
  {0, 0, 0},
};

bool SpotIsStuck(const float origin[3], HullInSolid inSolid, void *context) {
  const float at[3] = {origin[0], origin[1], origin[2] + SPAWN_LIFT};
  if (!inSolid(at, context)) return false;
  for (int i = 0; i < STUCK_NUDGES; i++) {
    const float p[3] = {at[0] + STUCK_NUDGE[i][0], at[1] + STUCK_NUDGE[i][1], at[2] + STUCK_NUDGE[i][2]};
    if (!inSolid(p, context)) return i < STUCK_MOVES_FROM;
  }
  return true;
}

float SpotToPlayerSquared(const float spot[3], const float stand[3]) {
  float d2 = 0.0f;
  for (int k = 0; k < 3; k++) {
    // The player's bounds, a unit wider on every side as the engine links them.
    float centre = stand[k] + (k == 2 ? SPAWN_LIFT : 0.0f);
    float low = centre + STANDING_HULL_MINS[k] - 1.0f, high = centre + STANDING_HULL_MAXS[k] + 1.0f;
    float d = spot[k] < low ? low - spot[k] : spot[k] > high ? spot[k] - high : 0.0f;
    d2 += d * d;
  }
  return d2;
}

bool PlayerCrowdsSpot(const float spot[3], const float stand[3]) {
  return SpotToPlayerSquared(spot, stand) <= SPAWN_CROWD_RADIUS * SPAWN_CROWD_RADIUS;
}

bool SpotsCrowd(const float a[3], const float b[3]) {
  return PlayerCrowdsSpot(a, b) || PlayerCrowdsSpot(b, a);
}

static bool AtOrigin(const float p[3]) {
  return p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f;
}

static int Kept(int count) {
  return count < SPAWN_RULES_MAX_SPOTS ? count : SPAWN_RULES_MAX_SPOTS;
}

enum { CROWD_WORDS = (SPAWN_RULES_MAX_SPOTS + 31) / 32 };

// What no round start of a team changes: which of its spots a player
// standing on each spot crowds (row i, bit j: a player on i crowds j), and
// how many players of the other team crowd each spot before the team spawns.
// A round start then counts, spot by spot, the players that crowd it.
struct TeamRound {
  unsigned crowds[SPAWN_RULES_MAX_SPOTS][CROWD_WORDS];
  int crowdedBefore[SPAWN_RULES_MAX_SPOTS];
  int crowding[SPAWN_RULES_MAX_SPOTS];
  bool taken[SPAWN_RULES_MAX_SPOTS];
  bool startsAt[SPAWN_RULES_MAX_SPOTS];
};

static TeamRound g_Own, g_Other;

static void NoteCrowds(const SpawnSpot *spots, int n, TeamRound *r) {
  for (int i = 0; i < n; i++) {
    for (int w = 0; w < CROWD_WORDS; w++) r->crowds[i][w] = 0;
    for (int j = 0; j < n; j++)
      if (PlayerCrowdsSpot(spots[j].origin, spots[i].origin)) r->crowds[i][j / 32] |= 1u << (j % 32);
  }
}

static bool CrowdsSpot(const TeamRound &r, int stand, int spot) {
  return (r.crowds[stand][spot / 32] >> (spot % 32)) & 1u;
}

static void StandOn(TeamRound *r, int spot) {
  for (int w = 0; w < CROWD_WORDS; w++)
    for (unsigned bits = r->crowds[spot][w]; bits != 0; bits &= bits - 1) r->crowding[w * 32 + __builtin_ctz(bits)]++;
}

// The first free spot from `first` on, in order and round; -1 when none is.
static int NextFreeSpot(const SpawnSpot *spots, int n, const TeamRound &r, int first) {
  for (int t = 0; t < n; t++) {
    int i = (first + t) % n;
    if (r.crowding[i] == 0 && !AtOrigin(spots[i].origin)) return i;
  }
  return -1;
}

// Players of a team spawning one after another on its n spots, the search
// starting at spot `first`: how many of them can move (a stuck spot takes
// its player and crowds the others, but does not serve him). The count ends
// at the first player who finds no free spot.
static int SpawnTeamFrom(const SpawnSpot *spots, int n, TeamRound *r, int first) {
  for (int i = 0; i < n; i++) {
    r->crowding[i] = r->crowdedBefore[i];
    r->taken[i] = false;
  }
  int served = 0;
  for (int players = 0; players < n; players++) {
    int spot = NextFreeSpot(spots, n, *r, first);
    if (spot < 0) break;
    r->taken[spot] = true;
    served += !spots[spot].stuck;
    StandOn(r, spot);
    first = (spot + 1) % n;
  }
  return served;
}

// The other team stands where its own round start from its first spot
// puts it; each of its players crowds the team's spots before they spawn.
static void OtherTeamStands(const SpawnSpot *spots, int n, const SpawnSpot *others, int m) {
  NoteCrowds(others, m, &g_Other);
  for (int k = 0; k < m; k++) g_Other.crowdedBefore[k] = 0;
  if (m > 0) SpawnTeamFrom(others, m, &g_Other, 0);
  for (int j = 0; j < n; j++) g_Own.crowdedBefore[j] = 0;
  for (int k = 0; k < m; k++) {
    if (!g_Other.taken[k]) continue;
    for (int j = 0; j < n; j++) g_Own.crowdedBefore[j] += PlayerCrowdsSpot(spots[j].origin, others[k].origin);
  }
}

// The game starts each search after the spot it used last, carried from
// round to round: any spot it can pick may be the last, and at the map's
// start the search begins at the first. The team serves the least of them.
static int PlayersAtOnce(const SpawnSpot *spots, int n) {
  if (n == 0) return 0;
  for (int i = 0; i < n; i++) g_Own.startsAt[i] = i == 0;
  for (int k = 0; k < n; k++)
    if (!AtOrigin(spots[k].origin)) g_Own.startsAt[(k + 1) % n] = true;
  int least = n;
  for (int first = 0; first < n && least > 0; first++) {
    if (!g_Own.startsAt[first]) continue;
    int served = SpawnTeamFrom(spots, n, &g_Own, first);
    if (served < least) least = served;
  }
  return least;
}

static bool CrowdedByAny(int n, int i, const SpawnSpot *spots, const SpawnSpot *others, int otherCount) {
  for (int j = 0; j < n; j++)
    if (j != i && (CrowdsSpot(g_Own, i, j) || CrowdsSpot(g_Own, j, i))) return true;
  for (int j = 0; j < otherCount; j++)
    if (SpotsCrowd(spots[i].origin, others[j].origin)) return true;
  return false;
}

TeamFigures CheckTeamSpots(SpawnSpot *spots, int count, const SpawnSpot *others, int otherCount) {
  TeamFigures f = {count, 0, 0, 0, 0};
  int n = Kept(count), m = Kept(otherCount);
  NoteCrowds(spots, n, &g_Own);
  for (int i = 0; i < n; i++) {
    spots[i].atOrigin = AtOrigin(spots[i].origin);
    spots[i].crowded = CrowdedByAny(n, i, spots, others, m);
    f.stuck += spots[i].stuck;
    f.crowded += spots[i].crowded;
    f.atOrigin += spots[i].atOrigin;
  }
  OtherTeamStands(spots, n, others, m);
  f.atOnce = PlayersAtOnce(spots, n);
  return f;
}

bool TeamHasTrouble(const TeamFigures &f) {
  return f.atOnce < f.players || f.stuck > 0;
}
