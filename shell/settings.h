// The seventeen configuration variables and the type tables built from them.
#ifndef TESSARY_SHELL_SETTINGS_H
#define TESSARY_SHELL_SETTINGS_H

#include "sdk/engine.h"

enum {
  SPAWN_POINT_TYPES = 4,
  ITEM_TYPES = 4,
  ZONE_TYPES = 5,
  SETTING_COUNT = 17
};

struct SpawnPointType {
  char classname[256];
  char model[256];
  bool modelUsable;   // precached at this map's start, so the engine accepts it
  string_t modelString;   // the engine's own copy of model for this map
};

struct ItemType {
  char name[96];
  char count[32];
  char item[32];
};

struct ZoneType {
  char classname[256];
  int red, green, blue;
};

// Rows are numbered from 1; row 0 is unused.
extern SpawnPointType g_SpawnPointTypes[SPAWN_POINT_TYPES + 1];
extern ItemType g_ItemTypes[ITEM_TYPES + 1];
extern ZoneType g_ZoneTypes[ZONE_TYPES + 1];

extern cvar_t g_Settings[SETTING_COUNT];

void RegisterSettings();

// Re-reads the thirteen type settings into the tables.
void RebuildTypeTables();

// Precaches each spawn point type's model that the game's files hold.
void PrecacheSpawnPointModels();

// The pfnSpawn hook.
int Spawn(edict_t *pent);

#endif
