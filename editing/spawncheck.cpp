// The spawn checks in the game: the round-start rules applied to the spawn
// points the game holds, with the engine's own hull trace. Everything they
// say begins with "Spawn check: "; on a map where nothing is wrong, and with
// the checks off, they say and draw nothing.
#include <math.h>
#include <string.h>

#include "admin/output.h"
#include "admin/overlay.h"
#include "editing/editing.h"
#include "editing/placing.h"
#include "editing/spawnrules.h"
#include "mapdata/identities.h"
#include "shell/services.h"
#include "shell/settings.h"

struct Team {
  const char *label;
  const char *classname;
  bool roundStart;   // players of a team spawn together; the VIP spawns alone
};

enum { TEAM_CT, TEAM_T, TEAM_VIP, TEAMS };

static const Team g_Teams[TEAMS] = {
  {"CT", "info_player_start", true},
  {"T", "info_player_deathmatch", true},
  {"VIP", "info_vip_start", false},
};

// The last check of a team: its spots in the game's order, and the figures.
struct TeamSpots {
  bool checked;   // the class is one of the configured spawn point types
  int count;      // spots in the game; the first SPAWN_RULES_MAX_SPOTS are kept
  edict_t *entity[SPAWN_RULES_MAX_SPOTS];
  int serial[SPAWN_RULES_MAX_SPOTS];
  SpawnSpot spot[SPAWN_RULES_MAX_SPOTS];
  TeamFigures figures;
};

static TeamSpots g_TeamSpots[TEAMS];
static bool g_ChecksStale = true;

static bool SpawnChecksOn() {
  return g_engfuncs.pfnCVarGetFloat("spawnpoint_checks") != 0.0f;
}

static int TeamOfClass(const char *classname) {
  for (int t = 0; t < TEAMS; t++)
    if (strcmp(g_Teams[t].classname, classname) == 0) return IsSpawnPointClass(classname) ? t : -1;
  return -1;
}

// The standing player's hull at p is in solid, by the engine's own trace.
static bool StandingHullInSolid(const float p[3], void * /*context*/) {
  if (g_engfuncs.pfnTraceHull == NULL) return false;
  TraceResult tr;
  memset(&tr, 0, sizeof(tr));
  g_engfuncs.pfnTraceHull(p, p, 1, 1, NULL, &tr);
  return tr.fStartSolid || tr.fAllSolid;
}

bool SpawnSpotIsStuck(const Vector &origin) {
  return SpotIsStuck(&origin.x, StandingHullInSolid, NULL);
}

// The team's live spots in the game's order, each with its stuck test.
static void GatherTeam(int t) {
  TeamSpots &ts = g_TeamSpots[t];
  ts.count = 0;
  ts.checked = IsSpawnPointClass(g_Teams[t].classname);
  if (!ts.checked) return;
  edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", g_Teams[t].classname);
  for (; IsValidEntity(e); e = g_engfuncs.pfnFindEntityByString(e, "classname", g_Teams[t].classname)) {
    if (!EntityIsLive(e)) continue;
    if (ts.count < SPAWN_RULES_MAX_SPOTS) {
      SpawnSpot &spot = ts.spot[ts.count];
      memcpy(spot.origin, &e->v.origin.x, sizeof(spot.origin));
      spot.stuck = SpotIsStuck(spot.origin, StandingHullInSolid, NULL);
      ts.entity[ts.count] = e;
      ts.serial[ts.count] = e->serialnumber;
    }
    ts.count++;
  }
}

// The team whose players a team's round start meets: the VIP spawns alone.
static int RivalOf(int t) {
  return t == TEAM_CT ? TEAM_T : t == TEAM_T ? TEAM_CT : -1;
}

static void JudgeTeam(int t) {
  TeamSpots &ts = g_TeamSpots[t];
  if (!ts.checked) return;
  int rival = RivalOf(t);
  const TeamSpots *others = rival >= 0 && g_TeamSpots[rival].checked ? &g_TeamSpots[rival] : NULL;
  ts.figures = CheckTeamSpots(ts.spot, ts.count, others ? others->spot : NULL, others ? others->count : 0);
}

static void RefreshSpawnChecks() {
  if (!g_ChecksStale) return;
  for (int t = 0; t < TEAMS; t++) GatherTeam(t);
  for (int t = 0; t < TEAMS; t++) JudgeTeam(t);
  g_ChecksStale = false;
}

void MarkSpawnChecksStale() {
  g_ChecksStale = true;
}

// A team takes as many players as the game finds spawn points of its class
// in its own table, counted at every round start: spawn points placed since
// the map started (or brought back by an undo) count only once the saved map
// is loaded, removed ones from the next round on.
static int PlayersTheGameCounts(const char *classname) {
  int count = 0;
  edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", classname);
  for (; IsValidEntity(e); e = g_engfuncs.pfnFindEntityByString(e, "classname", classname))
    if (EntityIsLive(e) && GameFinds(e)) count++;
  return count;
}

// The nearest spot of either team, other than e, that a player on e would
// block or that would block e; its class and number as the listing counts them.
struct Neighbour {
  const edict_t *entity;
  int number;
  float distance;
};

static void NearestCrowding(const edict_t *e, const char *classname, Neighbour *found) {
  int number = 0;
  edict_t *o = g_engfuncs.pfnFindEntityByString(NULL, "classname", classname);
  for (; IsValidEntity(o); o = g_engfuncs.pfnFindEntityByString(o, "classname", classname)) {
    if (!EntityIsLive(o)) continue;
    number++;
    if (o == e || !SpotsCrowd(&e->v.origin.x, &o->v.origin.x)) continue;
    float dx = o->v.origin.x - e->v.origin.x, dy = o->v.origin.y - e->v.origin.y, dz = o->v.origin.z - e->v.origin.z;
    float distance = sqrtf(dx * dx + dy * dy + dz * dz);
    if (found->entity == NULL || distance < found->distance) *found = Neighbour{o, number - 1, distance};
  }
}

static Neighbour CrowdingNeighbour(const edict_t *e, int t) {
  Neighbour found = {NULL, -1, 0.0f};
  NearestCrowding(e, g_Teams[t].classname, &found);
  int rival = RivalOf(t);
  if (rival >= 0 && IsSpawnPointClass(g_Teams[rival].classname)) NearestCrowding(e, g_Teams[rival].classname, &found);
  return found;
}

void ReportNewSpawnPointCheck(edict_t *e) {
  MarkSpawnChecksStale();
  if (!SpawnChecksOn()) return;
  const char *classname = STRING(e->v.classname);
  int t = TeamOfClass(classname);
  if (t < 0) return;
  bool stuck = SpotIsStuck(&e->v.origin.x, StandingHullInSolid, NULL);
  Neighbour n = {NULL, -1, 0.0f};
  if (g_Teams[t].roundStart) n = CrowdingNeighbour(e, t);
  if (n.entity == NULL) {
    if (stuck) ChatPrint("Spawn check: stuck in the world, a player spawning here cannot move !\n");
    return;
  }
  const Vector &o = n.entity->v.origin;
  const char *other = STRING(n.entity->v.classname);
  if (stuck)
    ChatPrint("Spawn check: stuck in the world, and too close to %s #%d at %.0f, %.0f, %.0f (%.0f units) !\n",
              other, n.number, o.x, o.y, o.z, n.distance);
  else
    ChatPrint("Spawn check: too close to %s #%d at %.0f, %.0f, %.0f (%.0f units): "
              "both cannot serve at one round start !\n",
              other, n.number, o.x, o.y, o.z, n.distance);
}

// Worth a line: a team that cannot all spawn at once or has a stuck spot,
// or one the game counts otherwise now than the saved map will make it.
static bool AnyTeamInTrouble() {
  for (int t = 0; t < TEAMS; t++) {
    const TeamSpots &ts = g_TeamSpots[t];
    if (!ts.checked) continue;
    if (!g_Teams[t].roundStart && ts.figures.stuck > 0) return true;
    if (g_Teams[t].roundStart &&
        (TeamHasTrouble(ts.figures) || PlayersTheGameCounts(g_Teams[t].classname) != ts.figures.players))
      return true;
  }
  return false;
}

void ReportSpawnCheckTotals() {
  if (!SpawnChecksOn()) return;
  MarkSpawnChecksStale();
  RefreshSpawnChecks();
  if (!AnyTeamInTrouble()) return;
  for (int t = 0; t < TEAMS; t++) {
    const TeamSpots &ts = g_TeamSpots[t];
    const TeamFigures &f = ts.figures;
    if (!ts.checked) continue;
    int now = g_Teams[t].roundStart ? PlayersTheGameCounts(g_Teams[t].classname) : f.players;
    if (g_Teams[t].roundStart && now != f.players)
      ChatPrint("Spawn check: %s (%s) takes %d players now, %d once the saved map is loaded, "
                "%d can spawn at one round start, %d stuck\n",
                g_Teams[t].label, g_Teams[t].classname, now, f.players, f.atOnce, f.stuck);
    else if (g_Teams[t].roundStart)
      ChatPrint("Spawn check: %s (%s) takes %d players, %d can spawn at one round start, %d stuck\n", g_Teams[t].label,
                g_Teams[t].classname, f.players, f.atOnce, f.stuck);
    else
      ChatPrint("Spawn check: %s (%s) has %d spawn points, %d stuck\n", g_Teams[t].label, g_Teams[t].classname,
                f.players, f.stuck);
  }
}

// The standing player's box at the spot's spawn position.
static void OutlineSpot(const SpawnSpot &spot, int red, int green, int blue) {
  Vector mins, maxs;
  float *lo = &mins.x, *hi = &maxs.x;
  for (int k = 0; k < 3; k++) {
    float at = spot.origin[k] + (k == 2 ? SPAWN_LIFT : 0.0f);
    lo[k] = at + STANDING_HULL_MINS[k];
    hi[k] = at + STANDING_HULL_MAXS[k];
  }
  QueueOverlayBox(mins, maxs, OVERLAY_SPAWN_CHECK, red, green, blue);
}

void DrawSpawnCheckBoxes() {
  if (!SpawnChecksOn()) return;
  RefreshSpawnChecks();
  for (int t = 0; t < TEAMS; t++) {
    const TeamSpots &ts = g_TeamSpots[t];
    int kept = ts.count < SPAWN_RULES_MAX_SPOTS ? ts.count : SPAWN_RULES_MAX_SPOTS;
    for (int i = 0; i < kept; i++) {
      const SpawnSpot &spot = ts.spot[i];
      if (!EntityIsLive(ts.entity[i]) || ts.entity[i]->serialnumber != ts.serial[i]) {
        g_ChecksStale = true;   // gone since: the next overlay looks again
        continue;
      }
      if (spot.stuck)
        OutlineSpot(spot, 255, 0, 255);
      else if (spot.crowded)
        OutlineSpot(spot, 255, 255, 0);
    }
  }
}
