// Commands on the map as a whole: list the spawn points, restart, save.
#include <string.h>

#include <stdio.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "mapdata/companions.h"
#include "mapdata/entitytext.h"
#include "mapdata/lumpstore.h"
#include "shell/editor.h"
#include "shell/moddir.h"
#include "shell/services.h"
#include "shell/settings.h"
#include "shell/text.h"

void ListSpawnPoints() {
  ChatPrint("==== SPAWN POINTS TOTALS ====\n");
  for (int type = 1; type <= SPAWN_POINT_TYPES; type++) {
    const char *classname = g_SpawnPointTypes[type].classname;
    int count = 0;
    edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", classname);
    for (; IsValidEntity(e); e = g_engfuncs.pfnFindEntityByString(e, "classname", classname)) {
      // One marked for deletion is gone from the map already: the engine frees it after this frame.
      if (!EntityIsLive(e)) continue;
      ConsolePrint("%s #%d at %f, %f, %f\n", STRING(e->v.classname), count, e->v.origin.x, e->v.origin.y,
                   e->v.origin.z);
      count++;
    }
    ChatPrint("Map has %d type %d (%s) spawn points\n", count, type, classname);
  }
  ReportSpawnCheckTotals();
}

void ReloadMap() {
  // The administrator asked to lose the changes: the map's end keeps none.
  g_Editor.discardChanges = true;
  g_engfuncs.pfnServerCommand("restart\n");
}

enum { SAVE_NAME_BUFFER = 128 };

// The file name from "map_save_name"; false when it does not fit whole.
static bool BuildSaveName(char *name) {
  const char *setting = g_engfuncs.pfnCVarGetString("map_save_name");
  if (!CopyText(name, SAVE_NAME_BUFFER, setting ? setting : "")) return false;
  if (name[0] == '\0') CopyText(name, SAVE_NAME_BUFFER, "new_map.bsp");
  if (strstr(name, ".bsp") == NULL && strstr(name, ".BSP") == NULL)
    return AppendText(name, SAVE_NAME_BUFFER, ".bsp");
  return true;
}

// A name that could lead out of the maps folder: a ".." part, a leading
// "/", or "\\" or ":", which some systems read as separators or drives.
static bool LeavesMapsFolder(const char *name) {
  if (name[0] == '/' || strchr(name, '\\') != NULL || strchr(name, ':') != NULL) return true;
  for (const char *part = name; *part != '\0';) {
    size_t n = strcspn(part, "/");
    if (n == 2 && part[0] == '.' && part[1] == '.') return true;
    part += n;
    if (*part == '/') part++;
  }
  return false;
}

static bool BuildSavePath(char *path, const char *name) {
  GetModDirName(path);
  return AppendText(path, MAP_PATH_BUFFER, "/maps/") && AppendText(path, MAP_PATH_BUFFER, name);
}

static void ReportSaveError(const char *target) {
  ChatPrint("Error saving map to \"%s\" !\n", target);
  PlayAdminSound(SOUND_ERROR);
}

void SaveMap() {
  if (!g_MapLoaded) {
    ChatPrint("Error saving map: no map file is loaded !\n");
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  char name[SAVE_NAME_BUFFER];
  char path[MAP_PATH_BUFFER];
  if (!BuildSaveName(name) || !BuildSavePath(path, name)) {
    ReportSaveError(name);
    return;
  }
  if (LeavesMapsFolder(name)) {
    ChatPrint("Error saving map: \"%s\" is outside the maps folder !\n", name);
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  if (!WriteMapFile(path)) {
    ReportSaveError(path);
    return;
  }
  NoteEntityTextSaved();
  ChatPrint("Map saved to \"%s\" !\n", path);
  PlayAdminSound(SOUND_SAVED);
  char companions[COMPANION_LINE_BUFFER];
  CopyCompanionFiles(STRING(gpGlobals->mapname), name, path, companions, sizeof(companions));
  if (companions[0] != '\0') ChatPrint("%s", companions);
}

// The game changes map by itself (time, rounds, a vote): edits not saved
// are written beside the maps rather than lost, and the administrator is
// told when next in the game.
void KeepUnsavedChanges() {
  bool discard = g_Editor.discardChanges;
  g_Editor.discardChanges = false;
  if (discard || !g_MapLoaded || !EntityTextChangedSinceSave()) return;
  const char *map = STRING(gpGlobals->mapname);
  char name[SAVE_NAME_BUFFER];
  char path[MAP_PATH_BUFFER];
  int needed = snprintf(name, sizeof(name), "%s-unsaved.bsp", map);
  if (needed < 0 || needed >= (int)sizeof(name) || !BuildSavePath(path, name)) {
    ConsolePrint("Tessary: unsaved changes of %s lost: the map name is too long for a file name\n", map);
    return;
  }
  if (!WriteMapFile(path)) {
    ConsolePrint("Tessary: unsaved changes of %s lost: \"%s\" could not be written\n", map, path);
    return;
  }
  ConsolePrint("Tessary: unsaved changes of %s kept in \"%s\"\n", map, path);
  char companions[COMPANION_LINE_BUFFER];
  CopyCompanionFiles(map, name, path, companions, sizeof(companions));
  if (companions[0] != '\0') ConsolePrint("Tessary: %s", companions);
  int told = snprintf(g_Editor.keptChanges, sizeof(g_Editor.keptChanges),
                      "Unsaved changes of %s were kept in \"maps/%s\" !\n", map, name);
  // A notice cut short would name no file: the console line has it.
  if (told < 0 || told >= (int)sizeof(g_Editor.keptChanges)) g_Editor.keptChanges[0] = '\0';
}
