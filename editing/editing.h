// What the menu entries do to the game and to the entity text.
#ifndef TESSARY_EDITING_EDITING_H
#define TESSARY_EDITING_EDITING_H

#include "sdk/engine.h"

void AddSpawnPoint(int type);
void AddItem(int type);
void SelectNearestRemovable();
void RemoveSelectedEntity();
// The selection while it still holds the entity that was chosen, or null.
edict_t *LiveSelection();
void ListSpawnPoints();
void ReloadMap();
void SaveMap();

extern const char ARMOURY_CLASSNAME[];

#endif
