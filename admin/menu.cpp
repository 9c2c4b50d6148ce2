// The administrator's menus: the text of each, and the state machine that
// the number keys drive.
#include "admin/menu.h"

#include <string.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "mapdata/entitytext.h"
#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/services.h"
#include "shell/settings.h"
#include "shell/text.h"

void SendCurrentMenu() {
  if (g_Editor.menuState < MENU_ADD_SPAWN || g_Editor.menuState > MENU_CONFIRM_SAVE) g_Editor.menuState = MENU_MAIN;
  switch (g_Editor.menuState) {
  case MENU_ADD_SPAWN:
    ShowMenuText("Add spawn point\n\nSpawn point types:\n1 - %s\n2 - %s\n3 - %s\n4 - %s\n\n5 - Cancel\n",
                 g_SpawnPointTypes[1].classname, g_SpawnPointTypes[2].classname, g_SpawnPointTypes[3].classname,
                 g_SpawnPointTypes[4].classname);
    break;
  case MENU_ADD_ITEM:
    ShowMenuText("Add item\n\nItem types:\n1 - %s\n2 - %s\n3 - %s\n4 - %s\n\n5 - Cancel\n", g_ItemTypes[1].name,
                 g_ItemTypes[2].name, g_ItemTypes[3].name, g_ItemTypes[4].name);
    break;
  case MENU_CONFIRM_REMOVE: {
    // The state is entered only with a selection; the guard keeps a stale
    // one from being read.
    const edict_t *e = g_Editor.pSelected;
    if (!IsValidEntity(e)) {
      g_Editor.menuState = MENU_MAIN;
      SendCurrentMenu();
      return;
    }
    ShowMenuText("Remove entity:\n\"%s\" (%.0f, %.0f, %.0f)\n\n1 - OK\n2 - Cancel\n", STRING(e->v.classname),
                 e->v.origin.x, e->v.origin.y, e->v.origin.z);
    break;
  }
  case MENU_CONFIRM_RELOAD:
    ShowMenuText("Discard changes and reload map ?\n\n1 - OK\n2 - Cancel\n");
    break;
  case MENU_CONFIRM_SAVE: {
    const char *name = g_engfuncs.pfnCVarGetString("map_save_name");
    ShowMenuText("Save map to \"%s\" ?\nUse \"map_save_name\" CVAR to change\n\n1 - OK\n2 - Cancel\n", name ? name : "");
    break;
  }
  default:
    ShowMenuText("Available commands:\n1 - Add spawn point\n2 - List spawn points\n3 - Add item\n"
                 "4 - Remove nearest entity\n\n5 - Reload map from disk\n6 - Save map to disk\n");
    break;
  }
}

// "slot1".."slot9" and "slot10" give their number; any other key command
// takes its choice from the first argument.
static int ChoiceOf(const char *name) {
  if (strcmp(name, "slot10") == 0) return 0;
  if (strncmp(name, "slot", 4) == 0 && name[4] >= '1' && name[4] <= '9' && name[5] == '\0') return name[4] - '0';
  const char *argument = g_engfuncs.pfnCmd_Argv(1);
  return ReadInteger(argument ? argument : "");
}

static void ReturnToMainMenu() {
  g_Editor.menuState = MENU_MAIN;
  g_Editor.menuDirty = true;
}

static void ApplyMainMenuChoice(int choice) {
  switch (choice) {
  case 1: g_Editor.menuState = MENU_ADD_SPAWN; break;
  case 2: ListSpawnPoints(); return;
  case 3: g_Editor.menuState = MENU_ADD_ITEM; break;
  case 4: SelectNearestRemovable(); return;
  case 5: g_Editor.menuState = MENU_CONFIRM_RELOAD; break;
  case 6: g_Editor.menuState = MENU_CONFIRM_SAVE; break;
  default: g_Editor.menuState = MENU_MAIN; break;
  }
  g_Editor.menuDirty = true;
}

static void ApplyChoice(int choice) {
  switch (g_Editor.menuState) {
  case MENU_MAIN:
    ApplyMainMenuChoice(choice);
    return;
  case MENU_ADD_SPAWN:
    if (choice >= 1 && choice <= SPAWN_POINT_TYPES) AddSpawnPoint(choice);
    break;
  case MENU_ADD_ITEM:
    if (choice >= 1 && choice <= ITEM_TYPES) AddItem(choice);
    break;
  case MENU_CONFIRM_REMOVE:
    if (choice == 1) RemoveSelectedEntity();
    break;
  case MENU_CONFIRM_RELOAD:
    if (choice == 1) ReloadMap();
    break;
  case MENU_CONFIRM_SAVE:
    if (choice == 1) SaveMap();
    break;
  default:
    return;   // no menu yet
  }
  ReturnToMainMenu();
}

enum { COMMAND_NAME_BUFFER = 256 };

void ClientCommand(edict_t *pEntity) {
  if (!IsValidEntity(pEntity) || pEntity != g_Editor.pAdmin) {
    SetResult(MRES_SUPERCEDE);
    return;
  }
  if ((pEntity->v.flags & FL_SPECTATOR) || (pEntity->v.effects & EF_NODRAW)) {
    SetResult(MRES_IGNORED);
    return;
  }
  char name[COMMAND_NAME_BUFFER];
  const char *argument = g_engfuncs.pfnCmd_Argv(0);
  CopyText(name, sizeof(name), argument ? argument : "");
  if (strcmp(name, "dumpent") == 0) {
    DumpEntityText();
    SetResult(MRES_SUPERCEDE);
    return;
  }
  if (strcmp(name, "menuselect") != 0 && strncmp(name, "slot", 4) != 0) {
    SetResult(MRES_SUPERCEDE);
    return;
  }
  ApplyChoice(ChoiceOf(name));
  SetResult(MRES_IGNORED);
}
