#include "editing/spawnrules.h"

const float SPAWN_LIFT = 1.0f;
const float SPAWN_CROWD_RADIUS = 64.0f;
const float STANDING_HULL_MINS[3] = {-16.0f, -16.0f, -36.0f};
const float STANDING_HULL_MAXS[3] = {16.0f, 16.0f, 36.0f};

// Small nudges on each axis, the eight corners, then larger steps up and
// aside, in the order the player movement tries them.
const float STUCK_NUDGE[STUCK_NUDGES][3] = {
  {0, 0, -0.125f}, {0, 0, 0}, {0, 0, 0.125f},
  {0, -0.125f, 0}, {0, 0, 0}, {0, 0.125f, 0},
  {-0.125f, 0, 0}, {0, 0, 0}, {0.125f, 0, 0},
  {-0.125f, -0.125f, -0.125f}, {0.125f, -0.125f, -0.125f}, {-0.125f, 0.125f, -0.125f}, {0.125f, 0.125f, -0.125f},
  {-0.125f, -0.125f, 0.125f}, {0.125f, -0.125f, 0.125f}, {-0.125f, 0.125f, 0.125f}, {0.125f, 0.125f, 0.125f},
  {0, 0, 0}, {0, 0, 1}, {0, 0, 6},
  {0, -2, 0}, {0, 0, 0}, {0, 2, 0},
  {-2, 0, 0}, {0, 0, 0}, {2, 0, 0},
  {-2, -2, 0}, {0, -2, 0}, {2, -2, 0}, {-2, 0, 0}, {0, 0, 0}, {2, 0, 0}, {-2, 2, 0}, {0, 2, 0}, {2, 2, 0},
  {-2, -2, 1}, {0, -2, 1}, {2, -2, 1}, {-2, 0, 1}, {0, 0, 1}, {2, 0, 1}, {-2, 2, 1}, {0, 2, 1}, {2, 2, 1},
  {-2, -2, 6}, {0, -2, 6}, {2, -2, 6}, {-2, 0, 6}, {0, 0, 6}, {2, 0, 6}, {-2, 2, 6}, {0, 2, 6}, {2, 2, 6},
};

bool SpotIsStuck(const float origin[3], HullInSolid inSolid, void *context) {
  const float at[3] = {origin[0], origin[1], origin[2] + SPAWN_LIFT};
  if (!inSolid(at, context)) return false;
  for (int i = 0; i < STUCK_NUDGES; i++) {
    const float p[3] = {at[0] + STUCK_NUDGE[i][0], at[1] + STUCK_NUDGE[i][1], at[2] + STUCK_NUDGE[i][2]};
    if (!inSolid(p, context)) return false;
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

// How many spawned players crowd each spot, during one round start.
static int g_Crowding[SPAWN_RULES_MAX_SPOTS];

static void StandOn(const SpawnSpot *spots, int n, int taken) {
  for (int j = 0; j < n; j++)
    if (PlayerCrowdsSpot(spots[j].origin, spots[taken].origin)) g_Crowding[j]++;
}

// The first free spot after `last`, in order and round; -1 when none is.
static int NextFreeSpot(const SpawnSpot *spots, int n, int last) {
  for (int t = 1; t <= n; t++) {
    int i = (last + t) % n;
    if (g_Crowding[i] == 0 && !spots[i].atOrigin) return i;
  }
  return -1;
}

static int PlayersAtOnce(const SpawnSpot *spots, int n) {
  for (int i = 0; i < n; i++) g_Crowding[i] = 0;
  int last = n - 1;   // the first player starts at the first spot
  for (int players = 0; players < n; players++) {
    int spot = NextFreeSpot(spots, n, last);
    if (spot < 0) return players;
    StandOn(spots, n, spot);
    last = spot;
  }
  return n;
}

TeamFigures CheckTeamSpots(SpawnSpot *spots, int count) {
  TeamFigures f = {count, 0, 0, 0, 0};
  int n = count < SPAWN_RULES_MAX_SPOTS ? count : SPAWN_RULES_MAX_SPOTS;
  for (int i = 0; i < n; i++) {
    spots[i].atOrigin = AtOrigin(spots[i].origin);
    spots[i].crowded = false;
    for (int j = 0; j < n && !spots[i].crowded; j++)
      spots[i].crowded = j != i && SpotsCrowd(spots[i].origin, spots[j].origin);
    f.stuck += spots[i].stuck;
    f.crowded += spots[i].crowded;
    f.atOrigin += spots[i].atOrigin;
  }
  f.atOnce = PlayersAtOnce(spots, n);
  return f;
}

bool TeamHasTrouble(const TeamFigures &f) {
  return f.atOnce < f.players || f.stuck > 0;
}
