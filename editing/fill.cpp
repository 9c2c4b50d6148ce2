// Filling a team's spawn points in the game: the spots the fill chooses with
// the engine's own traces, each placed as the editor places a spawn point,
// all of one command taken back as one change.
#include <stdio.h>
#include <string.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "editing/history.h"
#include "editing/placing.h"
#include "editing/spawnfill.h"
#include "mapdata/blockowners.h"
#include "mapdata/cliphull.h"
#include "mapdata/entityblocks.h"
#include "mapdata/entitytext.h"
#include "shell/editor.h"
#include "shell/services.h"
#include "shell/text.h"

struct FillTeamClass {
  int team;          // as the game numbers teams
  int flag;          // FILL_CT or FILL_T
  const char *classname;
};

static const FillTeamClass g_FillTeams[] = {
  {FILL_TEAM_CT, FILL_CT, "info_player_start"},
  {FILL_TEAM_T, FILL_T, "info_player_deathmatch"},
};

int SpawnFillCount() {
  const char *setting = g_engfuncs.pfnCVarGetString("spawnpoint_fill_count");
  int count = ReadInteger(setting ? setting : "");
  if (count > 0) return count;
  // Half the server's player slots, rounded up: one team's share of a full server.
  return (gpGlobals->maxClients + 1) / 2;
}

// --- the world as the engine has it -----------------------------------------

static void EngineTraceHull(const float start[3], const float end[3], FillTrace *out, void * /*context*/) {
  TraceResult tr;
  memset(&tr, 0, sizeof(tr));
  // Ignoring monsters: the world and the solid brush entities stop a standing player here.
  g_engfuncs.pfnTraceHull(start, end, 1, 1, g_Editor.pAdmin, &tr);
  out->startSolid = tr.fStartSolid != 0;
  out->allSolid = tr.fAllSolid != 0;
  out->fraction = tr.flFraction;
  memcpy(out->end, &tr.vecEndPos.x, sizeof(out->end));
  memcpy(out->normal, &tr.vecPlaneNormal.x, sizeof(out->normal));
}

static const char BUYZONE_CLASSNAME[] = "func_buyzone";

// A zone's team as its block says it (the game reads it from there); the
// entity's own team for one without a block.
static int TeamOfZone(const edict_t *zone) {
  TextBlock b;
  const char *value;
  size_t length;
  if (!OwnedBlock(zone, &b)) return zone->v.team;
  if (!BlockValue(g_EntityText, b, "team", &value, &length)) return 0;
  char number[16];
  size_t n = length < sizeof(number) - 1 ? length : sizeof(number) - 1;
  memcpy(number, value, n);
  number[n] = '\0';
  return ReadInteger(number);
}

static bool ZoneServes(const edict_t *zone, int team) {
  int served = TeamOfZone(zone);
  return served == 0 || served == team;
}

// The game counts a player in a zone when the player's origin is in solid in
// the zone model's own clip hull 1; without the map's hulls, in its bounds.
static bool InZone(const edict_t *zone, const float p[3]) {
  const char *model = STRING(zone->v.model);
  if (model[0] == '*') {
    const float local[3] = {p[0] - zone->v.origin.x, p[1] - zone->v.origin.y, p[2] - zone->v.origin.z};
    int contents = ModelClipContents(ReadInteger(model + 1), 1, local);
    if (contents != HULL_CONTENTS_UNKNOWN) return contents == HULL_CONTENTS_SOLID;
  }
  const float *lo = &zone->v.absmin.x, *hi = &zone->v.absmax.x;
  for (int k = 0; k < 3; k++)
    if (p[k] <= lo[k] + 1.0f || p[k] >= hi[k] - 1.0f) return false;
  return true;
}

static bool EngineInBuyZone(const float p[3], int team, void * /*context*/) {
  edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", BUYZONE_CLASSNAME);
  for (; IsValidEntity(e); e = g_engfuncs.pfnFindEntityByString(e, "classname", BUYZONE_CLASSNAME))
    if (EntityIsLive(e) && ZoneServes(e, team) && InZone(e, p)) return true;
  return false;
}

static bool MapHasBuyZones() {
  edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", BUYZONE_CLASSNAME);
  return IsValidEntity(e);
}

// --- the teams' spots ----------------------------------------------------------

struct TeamSpotList {
  int count;
  SpawnSpot spot[SPAWN_RULES_MAX_SPOTS];
  float yaw[SPAWN_RULES_MAX_SPOTS];
};

static TeamSpotList g_Lists[3];   // the team's, the other team's, the VIP's starts

static void GatherSpots(const char *classname, TeamSpotList *list) {
  list->count = 0;
  edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", classname);
  for (; IsValidEntity(e) && list->count < SPAWN_RULES_MAX_SPOTS;
       e = g_engfuncs.pfnFindEntityByString(e, "classname", classname)) {
    if (!EntityIsLive(e)) continue;
    SpawnSpot &s = list->spot[list->count];
    memcpy(s.origin, &e->v.origin.x, sizeof(s.origin));
    s.stuck = false;   // the fill reports no stuck figure: no traces spent on it
    s.crowded = false;
    s.atOrigin = false;
    list->yaw[list->count] = e->v.angles.y;
    list->count++;
  }
}

// --- the command ------------------------------------------------------------------

static FillResult g_Result;

// The spots this fill placed, in order, so that a failure can take them back.
struct Placed {
  edict_t *entity[CHANGE_ENTITIES];
  TextBlock block[CHANGE_ENTITIES];
  int count;
};

static Placed g_Placed;

static void TakeBackPlaced(int from) {
  for (int k = g_Placed.count - 1; k >= from; k--) {
    const TextBlock &b = g_Placed.block[k];
    SpliceEntityText(b.start, b.end - b.start, NULL, 0);
    g_Placed.entity[k]->v.flags |= FL_KILLME;
  }
  g_Placed.count = from;
}

// Places the chosen spots; false, with none of them left, when one cannot be.
static bool PlaceChosen(const FillTeamClass &t) {
  int from = g_Placed.count;
  for (int i = 0; i < g_Result.added && g_Placed.count < CHANGE_ENTITIES; i++) {
    const Vector origin = {g_Result.origin[i][0], g_Result.origin[i][1], g_Result.origin[i][2]};
    const Vector angles = {0.0f, g_Result.yaw[i], 0.0f};
    PlaceFailure why;
    TextBlock b;
    edict_t *e = PlaceSpawnPoint(t.classname, origin, angles, &why);
    if (e == NULL || !OwnedBlock(e, &b)) {
      TakeBackPlaced(from);
      ReportPlaceFailure(e == NULL ? why : PLACE_NO_ROOM, t.classname);
      return false;
    }
    g_Placed.entity[g_Placed.count] = e;
    g_Placed.block[g_Placed.count] = b;
    g_Placed.count++;
  }
  return true;
}

// One team: its spots and the other team's, the fill, and one chat line.
// True when spots were added.
static bool FillOneTeam(const FillTeamClass &t, const FillTeamClass &rival) {
  TeamSpotList &own = g_Lists[0], &others = g_Lists[1], &vip = g_Lists[2];
  GatherSpots(t.classname, &own);
  GatherSpots(rival.classname, &others);
  // The VIP stands on his start at a round start too.
  GatherSpots("info_vip_start", &vip);
  FillWorld world = {EngineTraceHull, MapHasBuyZones(), EngineInBuyZone, NULL};
  FillRequest request = {t.team,       own.spot,   own.yaw,  own.count,       others.spot,
                         others.count, vip.spot,   vip.count, SpawnFillCount()};
  FillTeam(world, request, &g_Result);
  if (g_Result.needed == 0) {
    ChatPrint("%s already serves %d at one round start.\n", t.classname, g_Result.atOnceBefore);
    return false;
  }
  if (!g_Result.filled) {
    ChatPrint("Room for only %d more %s near the team's spawn points: none added !\n", g_Result.room, t.classname);
    PlayAdminSound(SOUND_ERROR);
    return false;
  }
  if (!PlaceChosen(t)) return false;
  ChatPrint("Spawn points added: %d %s, %d can spawn at one round start.\n", g_Result.added, t.classname,
            g_Result.atOnceAfter);
  PlayAdminSound(SOUND_PLACED);
  return true;
}

static char g_FirstAddedLine[CHANGE_LINE];

void FillSpawnPoints(int teams) {
  g_Placed.count = 0;
  g_FirstAddedLine[0] = '\0';
  for (int i = 0; i < 2; i++) {
    if (!(teams & g_FillTeams[i].flag)) continue;
    bool added = FillOneTeam(g_FillTeams[i], g_FillTeams[1 - i]);
    if (added && g_FirstAddedLine[0] == '\0') CopyText(g_FirstAddedLine, sizeof(g_FirstAddedLine), LastChatText());
    MarkSpawnChecksStale();
  }
  if (g_Placed.count == 0) return;
  // One step takes the whole fill back.
  Change *c = RecordChange(CHANGE_FILL, g_Placed.block[0].start, NULL, 0);
  if (c == NULL) return;
  for (int k = 0; k < g_Placed.count; k++)
    NoteChangedEntity(c, g_Placed.entity[k], g_Placed.block[k].start, g_Placed.block[k].end - g_Placed.block[k].start);
  SetChangeLine(c, g_FirstAddedLine);
}
