// The plugin's single record of the editing state.
#ifndef TESSARY_SHELL_EDITOR_H
#define TESSARY_SHELL_EDITOR_H

#include "sdk/engine.h"

enum MenuState {
  MENU_NONE = 0,
  MENU_MAIN = 1,
  MENU_ADD_SPAWN = 2,
  MENU_ADD_ITEM = 3,
  MENU_CONFIRM_REMOVE = 4,
  MENU_CONFIRM_RELOAD = 5,
  MENU_CONFIRM_SAVE = 6,
  MENU_FILL = 7,
  MENU_MORE = 8,
  MENU_CONFIRM_MOVE = 9,
  MENU_LAST = MENU_CONFIRM_MOVE
};

struct EditorState {
  edict_t *pAdmin;         // the administrator, or null
  edict_t *pSelected;      // the entity chosen for removal or a move, or null
  int selectedSerial;      // the serial number pSelected's slot had when it was chosen
  int menuState;           // a MenuState
  bool menuDirty;          // send the menu on the next frame
  float nextOverlayTime;   // game time after which the overlay is redrawn
  bool bindSlotKeys;       // the game directory is not "cstrike"
  bool adminInGame;        // the administrator's client sent a command since it connected
  float adminPutInTime;    // game time the game put the administrator in, or -1
  bool mapNoticeDue;       // tell the administrator, once in the game, whether this map can be saved
  bool discardChanges;     // the map ends by a reload the administrator confirmed
  char keptChanges[192];   // "Unsaved changes of ... were kept ..." still to tell, or empty
};

extern EditorState g_Editor;

#endif
