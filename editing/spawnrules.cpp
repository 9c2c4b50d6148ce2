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

bool PlayerCrowdsSpot(const float spot[3], const float stand[3]) {
  float d2 = 0.0f;
  for (int k = 0; k < 3; k++) {
    // The player's bounds, a unit wider on every side as the engine links them.
    float centre = stand[k] + (k == 2 ? SPAWN_LIFT : 0.0f);
    float low = centre + STANDING_HULL_MINS[k] - 1.0f, high = centre + STANDING_HULL_MAXS[k] + 1.0f;
    float d = spot[k] < low ? low - spot[k] : spot[k] > high ? spot[k] - high : 0.0f;
    d2 += d * d;
  }
  return d2 <= SPAWN_CROWD_RADIUS * SPAWN_CROWD_RADIUS;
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

// One round start of a team: which spots its players take. The crowding
// counts grow as players stand on spots, and may start above 0 where the
// other team's players stand already.
struct RoundStart {
  int crowding[SPAWN_RULES_MAX_SPOTS];
  bool taken[SPAWN_RULES_MAX_SPOTS];
};

static RoundStart g_Round;

static void StandOn(const SpawnSpot *spots, int n, const float stand[3]) {
  for (int j = 0; j < n; j++)
    if (PlayerCrowdsSpot(spots[j].origin, stand)) g_Round.crowding[j]++;
}

// The first free spot after `last`, in order and round; -1 when none is.
static int NextFreeSpot(const SpawnSpot *spots, int n, int last) {
  for (int t = 1; t <= n; t++) {
    int i = (last + t) % n;
    if (g_Round.crowding[i] == 0 && !AtOrigin(spots[i].origin)) return i;
  }
  return -1;
}

// Players of a team spawning one after another on its n spots, with the
// crowding already in g_Round; the number that found a spot.
static int SpawnTeam(const SpawnSpot *spots, int n) {
  for (int i = 0; i < n; i++) g_Round.taken[i] = false;
  int last = n - 1;   // the first player starts at the first spot
  for (int players = 0; players < n; players++) {
    int spot = NextFreeSpot(spots, n, last);
    if (spot < 0) return players;
    g_Round.taken[spot] = true;
    StandOn(spots, n, spots[spot].origin);
    last = spot;
  }
  return n;
}

// Where the other team's players stand after their own round start.
static int g_OtherTaken[SPAWN_RULES_MAX_SPOTS];

static int OtherTeamStands(const SpawnSpot *others, int n) {
  for (int i = 0; i < n; i++) g_Round.crowding[i] = 0;
  SpawnTeam(others, n);
  int standing = 0;
  for (int i = 0; i < n; i++)
    if (g_Round.taken[i]) g_OtherTaken[standing++] = i;
  return standing;
}

static int PlayersAtOnce(const SpawnSpot *spots, int n, const SpawnSpot *others, int otherCount) {
  int standing = OtherTeamStands(others, otherCount);
  for (int i = 0; i < n; i++) g_Round.crowding[i] = 0;
  for (int k = 0; k < standing; k++) StandOn(spots, n, others[g_OtherTaken[k]].origin);
  return SpawnTeam(spots, n);
}

static bool CrowdedByAny(const SpawnSpot *spots, int n, int i, const SpawnSpot *others, int otherCount) {
  for (int j = 0; j < n; j++)
    if (j != i && SpotsCrowd(spots[i].origin, spots[j].origin)) return true;
  for (int j = 0; j < otherCount; j++)
    if (SpotsCrowd(spots[i].origin, others[j].origin)) return true;
  return false;
}

TeamFigures CheckTeamSpots(SpawnSpot *spots, int count, const SpawnSpot *others, int otherCount) {
  TeamFigures f = {count, 0, 0, 0, 0};
  int n = Kept(count), m = Kept(otherCount);
  for (int i = 0; i < n; i++) {
    spots[i].atOrigin = AtOrigin(spots[i].origin);
    spots[i].crowded = CrowdedByAny(spots, n, i, others, m);
    f.stuck += spots[i].stuck;
    f.crowded += spots[i].crowded;
    f.atOrigin += spots[i].atOrigin;
  }
  f.atOnce = PlayersAtOnce(spots, n, others, m);
  return f;
}

bool TeamHasTrouble(const TeamFigures &f) {
  return f.atOnce < f.players || f.stuck > 0;
}
