// Adding spawn points and armoury items, in the game and in the entity text.
#include <stdio.h>
#include <string.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "editing/history.h"
#include "editing/placing.h"
#include "mapdata/identities.h"
#include "mapdata/entitytext.h"
#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/services.h"
#include "shell/settings.h"

const char ARMOURY_CLASSNAME[] = "armoury_entity";

// A placement is taken back by cutting its block and taking its entity out.
static void RecordPlacement(edict_t *e) {
  TextBlock b;
  // Without a block of its own the entity gets no history entry, though it stays in the game.
  if (!OwnedBlock(e, &b)) return;
  // Placing only adds text, so there is no old text to keep; the block's start and length are
  // enough to cut it.
  Change *c = RecordChange(CHANGE_PLACE, b.start, NULL, 0);
  if (c == NULL) return;
  NoteChangedEntity(c, IdentityOf(e), b.start, b.end - b.start);
  // Takes the last chat line printed, so callers must record right after their "created" message,
  // before anything else prints.
  NoteChangeLine(c);
}

// Rows count from 1, so type 0 is refused. The administrator's entity must be set, as its yaw is
// read here.
void AddSpawnPoint(int type) {
  if (type < 1 || type > SPAWN_POINT_TYPES) return;
  const SpawnPointType &row = g_SpawnPointTypes[type];
  const Vector angles = {0.0f, g_Editor.pAdmin->v.angles.y, 0.0f};
  PlaceFailure why;
  edict_t *e = PlaceSpawnPoint(row.classname, SpawnPointSpot(), angles, &why);
  if (e == NULL) {
    ReportPlaceFailure(why, row.classname);
    return;
  }
  ChatPrint("Spawn point created at %.1f, %.1f, %.1f (%s)...\n", e->v.origin.x, e->v.origin.y, e->v.origin.z,
            STRING(e->v.classname));
  RecordPlacement(e);
  PlayAdminSound(SOUND_PLACED);
  ReportNewSpawnPointCheck(e);
}

// Finds the ground first, so a bad aim creates nothing. The entity then gets its keys and place,
// its block is appended, and only then does the game spawn it.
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
  // The keys go in before RunGameSpawn, so the game's spawn code can already read them.
  GiveGameKey(e, ARMOURY_CLASSNAME, "count", row.count);
  GiveGameKey(e, ARMOURY_CLASSNAME, "item", row.item);
  // Rounded before the block is written, so game and text agree: a hit at x = 100.4 puts both at
  // 100.
  PlaceFacingAdmin(e, WholeSpot(ground));

  char block[BLOCK_BUFFER];
  int written = snprintf(block, sizeof(block),
                         "{\n\"origin\" \"%.0f %.0f %.0f\"\n\"angles\" \"%.0f %.0f %.0f\"\n\"count\" \"%s\"\n"
                         "\"item\" \"%s\"\n\"classname\" \"armoury_entity\"\n}\n",
                         Whole(e->v.origin.x), Whole(e->v.origin.y), Whole(e->v.origin.z), Whole(e->v.angles.x),
                         Whole(e->v.angles.y), Whole(e->v.angles.z), row.count, row.item);
  // A block cut short by its buffer would corrupt the entity text.
  if (!AppendOwnBlock(e, block, written >= 0 && written < BLOCK_BUFFER)) {
    // AppendOwnBlock has already marked the entity for deletion, so only the report is left.
    ChatPrint("Error creating entity: Too much entity data in map !\n");
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  bool heldBack = RunGameSpawn(e);
  Spawn(e);
  ChatPrint("%s created at %.1f, %.1f, %.1f (%s)...\n", row.name, e->v.origin.x, e->v.origin.y, e->v.origin.z,
            STRING(e->v.classname));
  RecordPlacement(e);
  PlayAdminSound(SOUND_PLACED);
  // Printed after RecordPlacement, or the history would keep this line instead of the one telling
  // of the creation.
  if (heldBack) ChatPrint("%s shows no model until the saved map is loaded.\n", row.name);
}
