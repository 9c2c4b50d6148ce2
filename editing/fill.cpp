// Filling a team's spawn points in the game: the spots the fill chooses with
// the engine's own traces, each placed as the editor places a spawn point,
// all of one command taken back as one change.
#include <stdio.h>
#include <string.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "editing/engineworld.h"
#include "editing/history.h"
#include "editing/placing.h"
#include "editing/spawnfill.h"
#include "mapdata/identities.h"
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

// The spares a fill adds beyond the count: the setting, or a quarter of the
// count, rounded up, for any value below 0.
static int SpawnFillSpares(int wanted) {
  const char *setting = g_engfuncs.pfnCVarGetString("spawnpoint_fill_spare");
  const char *text = setting != NULL && setting[0] != '\0' ? setting : "-1";
  return FillSpares(ReadInteger(text), wanted);
}

int SpawnFillCount() {
  const char *setting = g_engfuncs.pfnCVarGetString("spawnpoint_fill_count");
  int count = ReadInteger(setting ? setting : "");
  if (count > 0) return count;
  // Half the server's player slots, rounded up: one team's share of a full server.
  return (gpGlobals->maxClients + 1) / 2;
}

// --- the teams' spots ----------------------------------------------------------

struct TeamSpotList {
  int count;
  SpawnSpot spot[SPAWN_RULES_MAX_SPOTS];
  float yaw[SPAWN_RULES_MAX_SPOTS];
};

static TeamSpotList g_Lists[3];   // the team's, the other team's, the VIP's starts

// Spots of a class in entity order. With a world, a stuck one is told by
// the engine's hull trace, as the spawn checks tell it; only the team's own
// serve a figure, the others' are only stood on.
static void GatherSpots(const char *classname, FillWorld *world, TeamSpotList *list) {
  list->count = 0;
  edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", classname);
  for (; IsValidEntity(e) && list->count < SPAWN_RULES_MAX_SPOTS;
       e = g_engfuncs.pfnFindEntityByString(e, "classname", classname)) {
    if (!EntityIsLive(e)) continue;
    SpawnSpot &s = list->spot[list->count];
    memcpy(s.origin, &e->v.origin.x, sizeof(s.origin));
    s.stuck = world != NULL && SpotIsStuck(s.origin, FillWorldHullInSolid, world);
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
    ReleaseIdentity(IdentityOf(g_Placed.entity[k]));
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

// The line of a fill that placed spots: the spares among them when the
// count was reached, the count asked when it was not.
static void ReportAdded(const char *classname, int wanted) {
  const FillResult &r = g_Result;
  if (!r.filled) {
    ChatPrint("Spawn points added: %d %s, %d can spawn at one round start (%d asked).\n", r.added, classname,
              r.atOnceAfter, wanted);
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  if (r.spares == 0)
    ChatPrint("Spawn points added: %d %s, %d can spawn at one round start.\n", r.added, classname, r.atOnceAfter);
  else
    ChatPrint("Spawn points added: %d %s, %d can spawn at one round start (%d %s).\n", r.added, classname,
              r.atOnceAfter, r.spares, r.spares == 1 ? "spare" : "spares");
  PlayAdminSound(SOUND_PLACED);
}

// One team: its spots and the other team's, the fill, and one chat line.
// True when spots were added.
static bool FillOneTeam(const FillTeamClass &t, const FillTeamClass &rival) {
  TeamSpotList &own = g_Lists[0], &others = g_Lists[1], &vip = g_Lists[2];
  FillWorld world;
  EngineFillWorld(&world);
  GatherSpots(t.classname, &world, &own);
  GatherSpots(rival.classname, NULL, &others);
  // The VIP stands on his start at a round start too.
  GatherSpots("info_vip_start", NULL, &vip);
  int wanted = SpawnFillCount();
  // What fits goes in: a team short of its count still gains the room there is.
  FillRequest request = {t.team,       own.spot, own.yaw,   own.count, others.spot,
                         others.count, vip.spot, vip.count, wanted,    SpawnFillSpares(wanted),
                         true};
  FillTeam(world, request, &g_Result);
  if (g_Result.added == 0 && g_Result.needed == 0) {
    ChatPrint("%s already serves %d at one round start.\n", t.classname, g_Result.atOnceBefore);
    return false;
  }
  if (g_Result.added == 0) {
    ChatPrint("Room for no more %s near the team's spawn points: none added !\n", t.classname);
    PlayAdminSound(SOUND_ERROR);
    return false;
  }
  if (!PlaceChosen(t)) return false;
  ReportAdded(t.classname, wanted);
  return true;
}

// The chat line of each team that got spots: an undo names them all.
static char g_AddedLines[2][CHANGE_LINE];
static int g_AddedLineCount;

void FillSpawnPoints(int teams) {
  g_Placed.count = 0;
  g_AddedLineCount = 0;
  for (int i = 0; i < 2; i++) {
    if (!(teams & g_FillTeams[i].flag)) continue;
    bool added = FillOneTeam(g_FillTeams[i], g_FillTeams[1 - i]);
    if (added) CopyText(g_AddedLines[g_AddedLineCount++], CHANGE_LINE, LastChatText());
    MarkSpawnChecksStale();
  }
  if (g_Placed.count == 0) return;
  // One step takes the whole fill back.
  Change *c = RecordChange(CHANGE_FILL, g_Placed.block[0].start, NULL, 0);
  if (c == NULL) return;
  for (int k = 0; k < g_Placed.count; k++)
    NoteChangedEntity(c, IdentityOf(g_Placed.entity[k]), g_Placed.block[k].start,
                      g_Placed.block[k].end - g_Placed.block[k].start);
  for (int i = 0; i < g_AddedLineCount; i++) AddChangeLine(c, g_AddedLines[i]);
}
