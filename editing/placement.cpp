// Adding spawn points and armoury items, in the game and in the entity text.
#include <stdio.h>
#include <string.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "mapdata/blockowners.h"
#include "mapdata/entitytext.h"
#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/precaches.h"
#include "shell/services.h"
#include "shell/settings.h"

const char ARMOURY_CLASSNAME[] = "armoury_entity";

static char g_CountKey[] = "count";
static char g_ItemKey[] = "item";
static char g_ArmouryClassname[] = "armoury_entity";

enum { BLOCK_BUFFER = 256 };

// A block cut short by its buffer would corrupt the entity text.
static bool BlockFits(int written) {
  return written >= 0 && written < BLOCK_BUFFER;
}

// Placed entities face the administrator's way, level: mappers give these
// entities a yaw only, and a pitch would tilt an item or a spawning player.
static void PlaceFacingAdmin(edict_t *e, const Vector &origin) {
  g_engfuncs.pfnSetOrigin(e, &origin.x);
  e->v.angles.x = 0.0f;
  e->v.angles.y = g_Editor.pAdmin->v.angles.y;
  e->v.angles.z = 0.0f;
}

// A coordinate as "%.0f" writes it, but never as "-0".
static double Whole(float v) {
  return v >= -0.5f && v <= 0.0f ? 0.0 : (double)v;
}

// How far a crouching player's origin lies below a standing one's.
static const float CROUCH_DROP = 18.0f;

static bool AdminCrouches() {
  const entvars_t &v = g_Editor.pAdmin->v;
  float height = v.maxs.z - v.mins.z;
  return (v.flags & FL_DUCKING) != 0 || (height > 0.0f && height < 54.0f);
}

// Appends the entity's block and records it as the entity's own; false
// when the block does not fit.
static bool AppendOwnBlock(edict_t *e, const char *block, int written) {
  TextBlock b;
  b.start = EntityTextCharacters();
  if (!BlockFits(written) || !AppendEntityBlock(block)) return false;
  b.end = EntityTextCharacters();
  NotePlacedBlock(e, b);
  return true;
}

// A placed entity that no text could hold leaves the game again.
static void DropPlacedEntity(edict_t *e) {
  e->v.flags |= FL_KILLME;
}

void AddSpawnPoint(int type) {
  if (type < 1 || type > SPAWN_POINT_TYPES) return;
  const SpawnPointType &row = g_SpawnPointTypes[type];
  string_t classname = EngineString(row.classname);
  edict_t *e = g_engfuncs.pfnCreateNamedEntity(classname);
  if (e == NULL) {
    // The engine gives no entity for a class the game has no code for.
    ChatPrint("Error creating spawn point: the game has no entity class \"%s\" !\n", row.classname);
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  e->v.classname = classname;
  Vector origin = g_Editor.pAdmin->v.origin;
  // A spawn point serves standing players, whatever the administrator does.
  origin.z += 5.0f + (AdminCrouches() ? CROUCH_DROP : 0.0f);
  PlaceFacingAdmin(e, origin);

  char block[BLOCK_BUFFER];
  int written = snprintf(block, sizeof(block),
                         "{\n\"origin\" \"%.0f %.0f %.0f\"\n\"angles\" \"%.0f %.0f %.0f\"\n\"classname\" \"%s\"\n}\n",
                         Whole(e->v.origin.x), Whole(e->v.origin.y), Whole(e->v.origin.z), Whole(e->v.angles.x),
                         Whole(e->v.angles.y), Whole(e->v.angles.z), STRING(e->v.classname));
  if (!AppendOwnBlock(e, block, written)) {
    DropPlacedEntity(e);
    ChatPrint("Error creating spawn point: Too much entity data in map !\n");
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  Spawn(e);
  ChatPrint("Spawn point created at %.1f, %.1f, %.1f (%s)...\n", e->v.origin.x, e->v.origin.y, e->v.origin.z,
            STRING(e->v.classname));
  PlayAdminSound(SOUND_PLACED);
  ReportNewSpawnPointCheck(e);
}

// Where the administrator's sight line meets a surface; false unless that
// surface faces upward.
static bool FindGroundInSight(Vector *hit) {
  const edict_t *admin = g_Editor.pAdmin;
  g_engfuncs.pfnMakeVectors(&admin->v.v_angle.x);
  Vector eye = admin->v.origin;
  eye.x += admin->v.view_ofs.x;
  eye.y += admin->v.view_ofs.y;
  eye.z += admin->v.view_ofs.z;
  const Vector &forward = gpGlobals->v_forward;
  Vector end = {eye.x + forward.x * 9999.0f, eye.y + forward.y * 9999.0f, eye.z + forward.z * 9999.0f};
  TraceResult trace;
  memset(&trace, 0, sizeof(trace));
  g_engfuncs.pfnTraceLine(&eye.x, &end.x, 1, g_Editor.pAdmin, &trace);
  if (!(trace.vecPlaneNormal.z > 0.5f)) return false;
  *hit = trace.vecEndPos;
  return true;
}

// The game's own spawn of a placed item (model, size, pick-up trigger), with
// every precache it would make of a name the map did not load held back.
// True when something was held back, so the item may show no model.
static bool RunGameSpawn(edict_t *e) {
  if (!gpGamedllFuncs || !gpGamedllFuncs->dllapi_table || !gpGamedllFuncs->dllapi_table->pfnSpawn) return false;
  HoldBackNewPrecaches();
  gpGamedllFuncs->dllapi_table->pfnSpawn(e);
  return ReleasePrecaches();
}

static void GiveArmouryKey(edict_t *e, char *key, char *value) {
  KeyValueData data;
  data.szClassName = g_ArmouryClassname;
  data.szKeyName = key;
  data.szValue = value;
  data.fHandled = 0;
  if (gpGamedllFuncs && gpGamedllFuncs->dllapi_table && gpGamedllFuncs->dllapi_table->pfnKeyValue)
    gpGamedllFuncs->dllapi_table->pfnKeyValue(e, &data);
}

void AddItem(int type) {
  if (type < 1 || type > ITEM_TYPES) return;
  ItemType &row = g_ItemTypes[type];
  Vector ground;
  if (!FindGroundInSight(&ground)) {
    ChatPrint("Entity must be created on the ground !\n");
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  string_t classname = EngineString(ARMOURY_CLASSNAME);
  edict_t *e = g_engfuncs.pfnCreateNamedEntity(classname);
  if (e == NULL) {
    ChatPrint("Error creating entity: the game has no entity class \"%s\" !\n", ARMOURY_CLASSNAME);
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  e->v.classname = classname;
  GiveArmouryKey(e, g_CountKey, row.count);
  GiveArmouryKey(e, g_ItemKey, row.item);
  PlaceFacingAdmin(e, ground);

  char block[BLOCK_BUFFER];
  int written = snprintf(block, sizeof(block),
                         "{\n\"origin\" \"%.0f %.0f %.0f\"\n\"angles\" \"%.0f %.0f %.0f\"\n\"count\" \"%s\"\n"
                         "\"item\" \"%s\"\n\"classname\" \"armoury_entity\"\n}\n",
                         Whole(e->v.origin.x), Whole(e->v.origin.y), Whole(e->v.origin.z), Whole(e->v.angles.x),
                         Whole(e->v.angles.y), Whole(e->v.angles.z), row.count, row.item);
  if (!AppendOwnBlock(e, block, written)) {
    DropPlacedEntity(e);
    ChatPrint("Error creating entity: Too much entity data in map !\n");
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  bool heldBack = RunGameSpawn(e);
  Spawn(e);
  ChatPrint("%s created at %.1f, %.1f, %.1f (%s)...\n", row.name, e->v.origin.x, e->v.origin.y, e->v.origin.z,
            STRING(e->v.classname));
  PlayAdminSound(SOUND_PLACED);
  if (heldBack) ChatPrint("%s shows no model until the saved map is loaded.\n", row.name);
}
