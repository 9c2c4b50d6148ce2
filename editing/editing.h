// What the menu entries do to the game and to the entity text.
#ifndef TESSARY_EDITING_EDITING_H
#define TESSARY_EDITING_EDITING_H

#include "sdk/engine.h"

void AddSpawnPoint(int type);
void AddItem(int type);
// Chooses the nearest removable entity; false, said in chat, when none is.
bool SelectNearestRemovable();
void RemoveSelectedEntity();
// The selection while it still holds the entity that was chosen, or null.
edict_t *LiveSelection();
void ListSpawnPoints();
void ReloadMap();
void SaveMap();
// At a map's end: edits not saved go to "maps/<map>-unsaved.bsp".
void KeepUnsavedChanges();

// Takes back the latest change of the map that is still remembered.
void UndoLastChange();
// A map starts: nothing of the last map can be taken back.
void ForgetChanges();

// Moves the selection where the administrator stands (a spawn point) or
// looks at the floor (an item).
void MoveSelectedEntity();
// Moves each stuck spawn point, and the later of two that crowd one
// another, of both teams and the VIP's starts, to the nearest sound place.
void MendSpawnPoints();
// Takes the administrator to the next spawn point, in entity order.
void VisitNextSpawnPoint();
// A map starts: the next visit is its first spawn point.
void ForgetVisits();

// Adds spawn points until each team asked serves the fill count at one
// round start.
enum { FILL_CT = 1, FILL_T = 2 };
void FillSpawnPoints(int teams);
// The fill count: the setting, or half the server's player slots.
int SpawnFillCount();

extern const char ARMOURY_CLASSNAME[];

// The spawn checks (setting "spawnpoint_checks"): a line after a new spawn
// point that is stuck or too close to another, the per-team figures after
// the listing's totals, and outlines of stuck and crowded spawn points in
// each overlay. The spawn points changed: the next overlay looks again.
void ReportNewSpawnPointCheck(edict_t *e);
void ReportSpawnCheckTotals();
void DrawSpawnCheckBoxes();
void MarkSpawnChecksStale();

#endif
