#include "editing/engineworld.h"

#include <string.h>

#include "editing/buyzone.h"
#include "mapdata/cliphull.h"
#include "mapdata/entityblocks.h"
#include "mapdata/entitytext.h"
#include "mapdata/identities.h"
#include "shell/editor.h"
#include "shell/services.h"
#include "shell/text.h"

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
  if (!OwnedBlock(zone, &b)) return zone->v.team;
  // An entvars key: read without case, the last value winning.
  return BlockIntegerAnyCase(g_EntityText, b, "team", 0);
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

// The map's live zones and the team each serves, gathered once per world: a
// fill probes zones for every candidate and a zone's team is read from its
// block text.
struct LiveZone {
  edict_t *zone;
  int serves;
};
static LiveZone g_Zones[OWNED_EDICTS];
static int g_ZoneCount;

static void GatherZones() {
  g_ZoneCount = 0;
  edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", BUYZONE_CLASSNAME);
  for (; IsValidEntity(e) && g_ZoneCount < OWNED_EDICTS;
       e = g_engfuncs.pfnFindEntityByString(e, "classname", BUYZONE_CLASSNAME)) {
    if (!EntityIsLive(e)) continue;
    g_Zones[g_ZoneCount].zone = e;
    g_Zones[g_ZoneCount].serves = BuyZoneTeam(TeamOfZone(e));
    g_ZoneCount++;
  }
}

static bool EngineInBuyZone(const float p[3], int team, void * /*context*/) {
  for (int i = 0; i < g_ZoneCount; i++)
    if (BuyZoneServes(g_Zones[i].serves, team) && InZone(g_Zones[i].zone, p)) return true;
  return false;
}

// A team is held to buy zones when one with a model serves it: on a map
// whose zones all serve the other team it buys nowhere.
static void NoteTeamsHeldToZones(bool held[3]) {
  held[0] = held[FILL_TEAM_T] = held[FILL_TEAM_CT] = false;
  for (int i = 0; i < g_ZoneCount; i++) {
    const LiveZone &z = g_Zones[i];
    if (STRING(z.zone->v.model)[0] != '*') continue;
    held[FILL_TEAM_T] = held[FILL_TEAM_T] || BuyZoneServes(z.serves, FILL_TEAM_T);
    held[FILL_TEAM_CT] = held[FILL_TEAM_CT] || BuyZoneServes(z.serves, FILL_TEAM_CT);
  }
}

void EngineFillWorld(FillWorld *world) {
  world->traceHull = EngineTraceHull;
  world->inBuyZone = EngineInBuyZone;
  world->context = NULL;
  GatherZones();
  NoteTeamsHeldToZones(world->heldToZones);
}
