// The administrator's menus: the text of each, and the state machine that
// the number keys drive.
#include "admin/menu.h"

#include <stdio.h>
#include <string.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "mapdata/lumpstore.h"
#include "mapdata/entitytext.h"
#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/services.h"
#include "shell/settings.h"
#include "shell/text.h"

static const char g_AddSpawnMenu[] =
    "Add spawn point\n\nSpawn point types:\n1 - %s\n2 - %s\n3 - %s\n4 - %s\n\n5 - Cancel\n";
static const char g_AddItemMenu[] = "Add item\n\nItem types:\n1 - %s\n2 - %s\n3 - %s\n4 - %s\n\n5 - Cancel\n";
static const char g_ConfirmRemoveMenu[] = "Remove entity:\n\"%s\" (%.0f, %.0f, %.0f)\n\n1 - OK\n2 - Cancel\n";
static const char g_ConfirmMoveMenu[] = "Move entity:\n\"%s\" (%.0f, %.0f, %.0f)\n\n1 - OK\n2 - Cancel\n";
static const char g_FillMenu[] =
    "Fill spawn points to %d per team:\n1 - CT (info_player_start)\n2 - T (info_player_deathmatch)\n3 - Both teams\n"
    "\n5 - Cancel\n";
static const char g_MoreMenu[] =
    "More commands:\n1 - Move nearest entity here\n2 - Go to next spawn point\n3 - Repair spawn points\n\n5 - Back\n";
static const char g_MainMenu[] =
    "Available commands:\n1 - Add spawn point\n2 - List spawn points\n3 - Add item\n4 - Remove nearest entity\n"
    "\n5 - Reload map from disk\n6 - Save map to disk\n7 - Fill spawn points\n8 - Undo last change\n9 - More...\n";
static const char g_ConfirmSaveMenu[] =
    "Save map to \"%s\" ?\nUse \"map_save_name\" CVAR to change\n\n1 - OK\n2 - Cancel\n";
// The same, for a map whose file was refused: the save will be refused too.
static const char g_ConfirmUnsavableMenu[] =
    "Save map to \"%s\" ?\nUse \"map_save_name\" CVAR to change\n\n1 - OK\n2 - Cancel\n"
    "\nThis map cannot be saved: %s !\n";

enum { MENU_NAMES = 4, SHOWN_NAME_BUFFER = MENU_CLIENT_LIMIT + 1 };

// The names a menu shows, cut (longest first) so that the whole menu, its
// last line included, stays within what the client keeps. Placement, the
// listing and the saved map keep the full names.
struct ShownNames {
  char text[MENU_NAMES][SHOWN_NAME_BUFFER];
};

// The largest length every name may keep so that fixedLength and the names
// together fit.
static size_t NameCap(size_t fixedLength, const size_t *lengths, int count) {
  size_t cap = 0;
  for (int i = 0; i < count; i++) cap = lengths[i] > cap ? lengths[i] : cap;
  for (;; cap--) {
    size_t total = fixedLength;
    for (int i = 0; i < count; i++) total += lengths[i] < cap ? lengths[i] : cap;
    if (total <= MENU_CLIENT_LIMIT || cap == 0) return cap;
  }
}

static void FitNames(ShownNames *out, size_t fixedLength, const char *const *names, int count) {
  size_t lengths[MENU_NAMES];
  for (int i = 0; i < count; i++) lengths[i] = strlen(names[i]);
  size_t cap = NameCap(fixedLength, lengths, count);
  for (int i = 0; i < count; i++) {
    char *shown = out->text[i];
    if (lengths[i] <= cap) {
      CopyText(shown, SHOWN_NAME_BUFFER, names[i]);
      continue;
    }
    // A cut name ends in "..." so that it is not taken for the whole one.
    size_t room = cap >= 3 ? cap - 3 : cap;
    size_t keep = Utf8Prefix(names[i], lengths[i], room);
    memcpy(shown, names[i], keep);
    CopyText(shown + keep, SHOWN_NAME_BUFFER - keep, cap >= 3 ? "..." : "");
  }
}

static void SendTypeMenu(const char *format, const char *const *names) {
  ShownNames shown;
  FitNames(&shown, (size_t)snprintf(NULL, 0, format, "", "", "", ""), names, MENU_NAMES);
  ShowMenuText(format, shown.text[0], shown.text[1], shown.text[2], shown.text[3]);
}

// The removal and the move name their entity alike.
static void SendConfirmEntityMenu(const char *format, const edict_t *e) {
  const char *names[1] = {STRING(e->v.classname)};
  const Vector &o = e->v.origin;
  ShownNames shown;
  FitNames(&shown, (size_t)snprintf(NULL, 0, format, "", o.x, o.y, o.z), names, 1);
  ShowMenuText(format, shown.text[0], o.x, o.y, o.z);
}

static void SendConfirmSaveMenu() {
  const char *setting = g_engfuncs.pfnCVarGetString("map_save_name");
  const char *names[2] = {setting ? setting : "", g_MapRefusal};
  bool refused = g_MapRefusal[0] != '\0';
  const char *format = refused ? g_ConfirmUnsavableMenu : g_ConfirmSaveMenu;
  int count = refused ? 2 : 1;
  ShownNames shown;
  FitNames(&shown, (size_t)snprintf(NULL, 0, format, "", ""), names, count);
  ShowMenuText(format, shown.text[0], shown.text[1]);
}

void StartMapMenu() {
  g_Editor.menuState = MENU_MAIN;
  g_Editor.menuDirty = true;
}

void SendCurrentMenu() {
  if (g_Editor.menuState < MENU_ADD_SPAWN || g_Editor.menuState > MENU_LAST) g_Editor.menuState = MENU_MAIN;
  switch (g_Editor.menuState) {
  case MENU_ADD_SPAWN: {
    const char *names[MENU_NAMES] = {g_SpawnPointTypes[1].classname, g_SpawnPointTypes[2].classname,
                                     g_SpawnPointTypes[3].classname, g_SpawnPointTypes[4].classname};
    SendTypeMenu(g_AddSpawnMenu, names);
    break;
  }
  case MENU_ADD_ITEM: {
    const char *names[MENU_NAMES] = {g_ItemTypes[1].name, g_ItemTypes[2].name, g_ItemTypes[3].name,
                                     g_ItemTypes[4].name};
    SendTypeMenu(g_AddItemMenu, names);
    break;
  }
  case MENU_CONFIRM_REMOVE:
  case MENU_CONFIRM_MOVE: {
    // The state is entered only with a selection; one whose entity has gone
    // since is no selection.
    const edict_t *e = LiveSelection();
    if (e == NULL) {
      g_Editor.menuState = MENU_MAIN;
      SendCurrentMenu();
      return;
    }
    SendConfirmEntityMenu(g_Editor.menuState == MENU_CONFIRM_MOVE ? g_ConfirmMoveMenu : g_ConfirmRemoveMenu, e);
    break;
  }
  case MENU_CONFIRM_RELOAD:
    ShowMenuText("Discard changes and reload map ?\n\n1 - OK\n2 - Cancel\n");
    break;
  case MENU_CONFIRM_SAVE:
    SendConfirmSaveMenu();
    break;
  case MENU_FILL:
    ShowMenuText(g_FillMenu, SpawnFillCount());
    break;
  case MENU_MORE:
    ShowMenuText("%s", g_MoreMenu);
    break;
  default:
    ShowMenuText("%s", g_MainMenu);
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

static void GoTo(int state) {
  g_Editor.menuState = state;
  g_Editor.menuDirty = true;
}

static void ApplyMainMenuChoice(int choice) {
  switch (choice) {
  case 1: GoTo(MENU_ADD_SPAWN); break;
  case 2: ListSpawnPoints(); GoTo(MENU_MAIN); break;
  case 3: GoTo(MENU_ADD_ITEM); break;
  case 4: GoTo(SelectNearestRemovable() ? MENU_CONFIRM_REMOVE : MENU_MAIN); break;
  case 5: GoTo(MENU_CONFIRM_RELOAD); break;
  case 6: GoTo(MENU_CONFIRM_SAVE); break;
  case 7: GoTo(MENU_FILL); break;
  case 8: UndoLastChange(); GoTo(MENU_MAIN); break;
  case 9: GoTo(MENU_MORE); break;
  default: GoTo(MENU_MAIN); break;
  }
}

// The fill menu's keys: the teams each one fills.
static int TeamsOfFillChoice(int choice) {
  switch (choice) {
  case 1: return FILL_CT;
  case 2: return FILL_T;
  case 3: return FILL_CT | FILL_T;
  default: return 0;
  }
}

static void ApplyMoreMenuChoice(int choice) {
  switch (choice) {
  case 1: GoTo(SelectNearestRemovable() ? MENU_CONFIRM_MOVE : MENU_MAIN); break;
  // The next press of 2 goes on to the spawn point after.
  case 2: VisitNextSpawnPoint(); GoTo(MENU_MORE); break;
  case 3: MendSpawnPoints(); GoTo(MENU_MAIN); break;
  default: GoTo(MENU_MAIN); break;   // 5 is the menu's Back
  }
}

static void ApplyChoice(int choice) {
  switch (g_Editor.menuState) {
  case MENU_MAIN:
    ApplyMainMenuChoice(choice);
    return;
  case MENU_MORE:
    ApplyMoreMenuChoice(choice);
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
  case MENU_FILL:
    if (TeamsOfFillChoice(choice) != 0) FillSpawnPoints(TeamsOfFillChoice(choice));
    break;
  case MENU_CONFIRM_MOVE:
    if (choice == 1) MoveSelectedEntity();
    break;
  default:
    return;   // no menu yet
  }
  GoTo(MENU_MAIN);
}

enum { COMMAND_NAME_BUFFER = 256 };

void ClientCommand(edict_t *pEntity) {
  if (!IsValidEntity(pEntity) || pEntity != g_Editor.pAdmin) {
    SetResult(MRES_SUPERCEDE);
    return;
  }
  // A client that sends commands is in the game.
  g_Editor.adminInGame = true;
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
