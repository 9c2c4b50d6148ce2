/*
 * Turns the type settings into the spawn point, item and zone tables, and uses the spawn point
 * table to dress entities as they spawn. At worldspawn, Spawn rebuilds the tables and precaches
 * the models; for later entities it looks the class name up in the finished table. Both steps rely
 * on modelUsable and modelString, which PrecacheSpawnPointModels sets for the current map.
 */
#include <stdio.h>
#include <string.h>

#include "mapdata/identities.h"
#include "shell/gamefiles.h"
#include "shell/precaches.h"
#include "shell/services.h"
#include "shell/settings.h"
#include "shell/text.h"

SpawnPointType g_SpawnPointTypes[SPAWN_POINT_TYPES + 1];
ItemType g_ItemTypes[ITEM_TYPES + 1];
ZoneType g_ZoneTypes[ZONE_TYPES + 1];

enum { SETTING_WORK_BUFFER = 128, MAX_ROW_FIELDS = 4 };

// One value cut at ';' into at most MAX_ROW_FIELDS non-empty fields, which
// point into the work buffer.
struct SettingFields {
  char work[SETTING_WORK_BUFFER];
  // These pointers lead into this object's own work array, so a copied struct would still point at
  // the first one, and the next SplitSetting on it replaces the texts.
  const char *field[MAX_ROW_FIELDS];
  int count;
};

static void SplitSetting(const char *pattern, int row, SettingFields *out) {
  char name[64];
  snprintf(name, sizeof(name), pattern, row);
  const char *value = g_engfuncs.pfnCVarGetString(name);
  CopyText(out->work, sizeof(out->work), value ? value : "");
  out->count = 0;
  char *p = out->work;
  // Runs of ';' make no empty field: "a;;b" gives "a" and "b". Text after the fourth field is
  // ignored.
  while (*p != '\0' && out->count < MAX_ROW_FIELDS) {
    while (*p == ';') p++;
    if (*p == '\0') break;
    out->field[out->count++] = p;
    while (*p != '\0' && *p != ';') p++;
    if (*p == ';') *p++ = '\0';
  }
}

// A row's members are filled in order until the fields run out.
struct RowMember {
  char *text;      // a text member, or null for a number
  size_t capacity;
  int *number;
};

// Members beyond the last field keep the value they had before the call.
static void StoreFields(const SettingFields &f, const RowMember *members, int memberCount) {
  for (int i = 0; i < memberCount && i < f.count; i++) {
    if (members[i].text)
      CopyText(members[i].text, members[i].capacity, f.field[i]);
    else
      *members[i].number = ReadInteger(f.field[i]);
  }
}

void RebuildTypeTables() {
  SettingFields f;
  for (int row = 1; row <= SPAWN_POINT_TYPES; row++) {
    SpawnPointType &t = g_SpawnPointTypes[row];
    const RowMember members[] = {{t.classname, sizeof(t.classname), NULL}, {t.model, sizeof(t.model), NULL}};
    SplitSetting("spawnpoint_type_%d", row, &f);
    StoreFields(f, members, 2);
  }
  for (int row = 1; row <= ITEM_TYPES; row++) {
    ItemType &t = g_ItemTypes[row];
    // "AWP;2;10" gives name "AWP", count "2" and item "10"; all three stay text here.
    const RowMember members[] = {
      {t.name, sizeof(t.name), NULL}, {t.count, sizeof(t.count), NULL}, {t.item, sizeof(t.item), NULL}};
    SplitSetting("customitem_type_%d", row, &f);
    StoreFields(f, members, 3);
  }
  for (int row = 1; row <= ZONE_TYPES; row++) {
    ZoneType &t = g_ZoneTypes[row];
    // "func_buyzone;0;255;0" gives the class name, then red 0, green 255 and blue 0 as integers.
    const RowMember members[] = {
      {t.classname, sizeof(t.classname), NULL}, {NULL, 0, &t.red}, {NULL, 0, &t.green}, {NULL, 0, &t.blue}};
    SplitSetting("specialzone_type_%d", row, &f);
    StoreFields(f, members, 4);
  }
}

void PrecacheSpawnPointModels() {
  for (int row = 1; row <= SPAWN_POINT_TYPES; row++) {
    SpawnPointType &t = g_SpawnPointTypes[row];
    // The engine stops the server on a model that is missing or never
    // precached, so only files the game holds are used.
    t.modelUsable = g_engfuncs.pfnPrecacheModel != NULL && t.model[0] != '\0' && GameFileExists(t.model);
    if (t.modelUsable) {
      // The engine keeps the name it is given, so it gets a copy of its own.
      t.modelString = EngineString(t.model);
      g_engfuncs.pfnPrecacheModel(STRING(t.modelString));
      // Puts the name on the list directly, so that the SetModel hook knows this model even during
      // a hold.
      NotePrecache(PRECACHE_MODEL, t.model);
    } else {
      char line[384];
      snprintf(line, sizeof(line), "Tessary: spawn point model \"%s\" not found; type %d is shown without it\n",
               t.model, row);
      g_engfuncs.pfnServerPrint(line);
    }
  }
}

static void ApplySpawnPointVisual(edict_t *pent, const char *classname) {
  for (int row = 1; row <= SPAWN_POINT_TYPES; row++) {
    const SpawnPointType &t = g_SpawnPointTypes[row];
    // There is no break after a match, so when two usable rows name the same class, the higher
    // row's model is set last and stays.
    if (!t.modelUsable || strcmp(t.classname, classname) != 0) continue;
    g_engfuncs.pfnSetModel(pent, STRING(t.modelString));
    pent->v.rendermode = kRenderTransAlpha;
    pent->v.renderamt = 150.0f;
  }
}

int Spawn(edict_t *pent) {
  const char *classname = STRING(pent->v.classname);
  if (strcmp(classname, "worldspawn") == 0) {
    StartMapSpawns();
    NoteMapSpawn(pent);
    // The order matters: forgetting after the models are precached would wipe their names from the
    // list, and precaching before the rebuild would use the previous table's models.
    ForgetPrecaches();
    RebuildTypeTables();
    PrecacheSpawnPointModels();
  } else {
    NoteMapSpawn(pent);
    ApplySpawnPointVisual(pent, classname);
  }
  // Ignored tells the host to go on to the game's own spawn; the 0 returned here is not used in
  // its place.
  SetResult(MRES_IGNORED);
  return 0;
}
