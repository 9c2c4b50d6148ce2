// The two hooks that bracket a map's life.
#include <stdio.h>

#include "admin/menu.h"
#include "admin/overlay.h"
#include "editing/editing.h"
#include "mapdata/identities.h"
#include "mapdata/entitytext.h"
#include "mapdata/lumpstore.h"
#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/services.h"

static bool DeveloperTracing() {
  return g_engfuncs.pfnCVarGetFloat("developer") > 1.0f;
}

static void LoadCurrentMap() {
  char path[MAP_PATH_BUFFER];
  const char *name = STRING(gpGlobals->mapname);
  int needed = snprintf(path, sizeof(path), "maps/%s.bsp", name);
  if (needed < 0 || needed >= (int)sizeof(path)) {
    RefuseMapFile(name, "the map name is too long for a map path");
    return;
  }
  LoadMapFile(path);
}

// The engine frees, without spawning, every entity marked "not in
// deathmatch" while a multiplayer server loads the map.
enum { SPAWNFLAG_NOT_IN_DEATHMATCH = 2048 };

static int BlocksLeftOut() {
  return g_engfuncs.pfnCVarGetFloat("deathmatch") != 0.0f ? SPAWNFLAG_NOT_IN_DEATHMATCH : 0;
}

void ServerActivate(edict_t * /*pEdictList*/, int /*edictCount*/, int /*clientMax*/) {
  LoadCurrentMap();
  BindMapSpawns(BlocksLeftOut());
  g_Editor.nextOverlayTime = 0.0f;
  ForgetOverlay();
  StartMapMenu();
  g_Editor.mapNoticeDue = true;
  g_Editor.discardChanges = false;
  // The game has counted each team's spawn points anew.
  MarkSpawnChecksStale();
  ForgetChanges();
  ForgetVisits();
  // The selection names an entity of the map that was left.
  g_Editor.pSelected = NULL;
  if (DeveloperTracing()) WriteEntityTextFile("tessary_mm-in.txt", "wb");
  SetResult(MRES_IGNORED);
}

void ServerDeactivate() {
  if (DeveloperTracing()) WriteEntityTextFile("tessary_mm-out.txt", "wb");
  KeepUnsavedChanges();
  // The engine reconnects every client at the next map without a
  // disconnect, so the administrator's seat is freed here.
  g_Editor.pAdmin = NULL;
  SetResult(MRES_IGNORED);
}
