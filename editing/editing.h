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
// At a map's end: edits not saved go to "maps/<map>-unsaved.bsp".
void KeepUnsavedChanges();

extern const char ARMOURY_CLASSNAME[];

// The spawn checks (setting "spawnpoint_checks"): a line after a new spawn
// point that is stuck or too close to another, the per-team figures after
// the listing's totals, and outlines of stuck and crowded spawn points in
// each overlay. The spawn points changed: the next overlay looks again.
void ReportNewSpawnPointCheck(edict_t *e);
void ReportSpawnCheckTotals();
void DrawSpawnCheckBoxes();
void MarkSpawnChecksStale();
// The map has started: the game has counted each team's spawn points.
void NoteTeamSizesAtMapStart();

#endif
