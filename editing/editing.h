// What the menu entries do to the game and to the entity text.
#ifndef TESSARY_EDITING_EDITING_H
#define TESSARY_EDITING_EDITING_H

void AddSpawnPoint(int type);
void AddItem(int type);
void SelectNearestRemovable();
void RemoveSelectedEntity();
void ListSpawnPoints();
void ReloadMap();
void SaveMap();

extern const char ARMOURY_CLASSNAME[];

#endif
