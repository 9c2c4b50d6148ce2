// Taking back the latest change: the entity text as it was before it, byte
// for byte, and the game with it.
#include <math.h>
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
#include "shell/text.h"

// A placed entity leaves the game as a removal takes it; no record names
// its identity any more (later changes of it were taken back before).
static void TakePlacedEntityOut(const ChangedEntity &c) {
  edict_t *e = EntityOfIdentity(c.identity);
  if (e != NULL) e->v.flags |= FL_KILLME;
  ReleaseIdentity(c.identity);
}

// The placements' blocks were appended one after another: cut from the last.
static bool UndoPlacements(const Change &c) {
  for (int i = c.entityCount - 1; i >= 0; i--) {
    const ChangedEntity &placed = c.entities[i];
    if (placed.start + placed.length != EntityTextCharacters() || g_EntityText[placed.start] != '{') return false;
    SpliceEntityText(placed.start, placed.length, NULL, 0);
    TakePlacedEntityOut(placed);
  }
  return true;
}

// The engine turns "angle" into "angles" before the game sees a map's keys.
static void GiveMapKey(edict_t *e, const char *classname, const char *key, const char *value) {
  if (strcmp(key, "angle") != 0) {
    GiveGameKey(e, classname, key, value);
    return;
  }
  float yaw = ReadFloat(value, NULL);
  char angles[64];
  if (yaw == -1.0f)
    snprintf(angles, sizeof(angles), "-90 0 0");
  else if (yaw == -2.0f)
    snprintf(angles, sizeof(angles), "90 0 0");
  else
    snprintf(angles, sizeof(angles), "0 %f 0", yaw);
  GiveGameKey(e, classname, "angles", angles);
}

// A freed entity comes back through the game's own key handling and spawn,
// with every key of its block, where it was when it went.
static edict_t *Recreate(const EntityBefore &before, const TextBlock &b) {
  const char *classname = STRING(before.classname);
  string_t name = EngineString(classname);
  edict_t *e = g_engfuncs.pfnCreateNamedEntity(name);
  if (e == NULL) return NULL;
  e->v.classname = name;
  int32_t at = 0;
  BlockPair pair;
  static char key[256], value[1024];
  while (NextBlockPair(g_EntityText, b, &at, &pair)) {
    size_t k = pair.keyLength < sizeof(key) - 1 ? pair.keyLength : sizeof(key) - 1;
    size_t v = pair.valueLength < sizeof(value) - 1 ? pair.valueLength : sizeof(value) - 1;
    memcpy(key, pair.key, k);
    key[k] = '\0';
    memcpy(value, pair.value, v);
    value[v] = '\0';
    if (strcmp(key, "classname") != 0) GiveMapKey(e, classname, key, value);
  }
  RunGameSpawn(e);
  g_engfuncs.pfnSetOrigin(e, &before.origin.x);
  e->v.angles = before.angles;
  Spawn(e);
  return e;
}

// The removed entity is still there when the engine has not freed it yet;
// otherwise it is made anew and takes the identity over.
static bool UndoRemoval(const Change &c) {
  const ChangedEntity &removed = c.entities[0];
  if (!SpliceEntityText(c.textAt, 0, OldTextOf(&c), c.oldBytes)) return false;
  TextBlock b = {c.textAt, c.textAt + c.oldBytes};
  edict_t *e = EntityOfIdentity(removed.identity);
  if (e != NULL) {
    e->v.flags &= ~FL_KILLME;
    KeepNoGameObjectOf(e);
  } else {
    e = Recreate(c.before, b);
    if (e == NULL) return true;
    RebindIdentity(removed.identity, e);
  }
  SetIdentityBlock(removed.identity, b);
  return true;
}

static bool UndoMove(const Change &c) {
  const ChangedEntity &moved = c.entities[0];
  if (!SpliceEntityText(moved.start, moved.length, OldTextOf(&c), c.oldBytes)) return false;
  SetIdentityBlock(moved.identity, TextBlock{moved.start, moved.start + c.oldBytes});
  edict_t *e = EntityOfIdentity(moved.identity);
  if (e == NULL) return true;
  g_engfuncs.pfnSetOrigin(e, &c.before.origin.x);
  e->v.angles = c.before.angles;
  return true;
}

// Each rewritten block gets its old text back, the latest first, and its
// entity its old place.
static bool UndoRepair(const Change &c) {
  for (int i = c.entityCount - 1; i >= 0; i--) {
    const ChangedEntity &moved = c.entities[i];
    TextBlock b;
    if (!IdentityBlock(moved.identity, &b)) return false;
    if (!SpliceEntityText(b.start, b.end - b.start, OldTextOf(&c) + moved.keptOffset, moved.keptLength)) return false;
    SetIdentityBlock(moved.identity, TextBlock{b.start, b.start + moved.keptLength});
    edict_t *e = EntityOfIdentity(moved.identity);
    if (e != NULL) g_engfuncs.pfnSetOrigin(e, &moved.origin.x);
  }
  return true;
}

static bool Undo(const Change &c) {
  switch (c.kind) {
  case CHANGE_PLACE:
  case CHANGE_FILL: return UndoPlacements(c);
  case CHANGE_REMOVE: return UndoRemoval(c);
  case CHANGE_MOVE: return UndoMove(c);
  case CHANGE_REPAIR: return UndoRepair(c);
  }
  return false;
}

void UndoLastChange() {
  Change *c = LatestChange();
  if (c == NULL) {
    ChatPrint("Nothing to undo !\n");
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  char lines[CHANGE_LINES][CHANGE_LINE];
  int lineCount = c->lineCount;
  for (int k = 0; k < lineCount; k++) CopyText(lines[k], CHANGE_LINE, c->lines[k]);
  bool undone = Undo(*c);
  DropLatestChange();
  MarkSpawnChecksStale();
  if (!undone) {
    // The text no longer holds what the change left: nothing of it is touched.
    ChatPrint("Nothing to undo !\n");
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  // It names everything it took back: a fill of both teams has two lines.
  for (int k = 0; k < lineCount; k++) ChatPrint("Undone: %s\n", lines[k]);
  if (lineCount == 0) ChatPrint("Undone: %s\n", "");
  PlayAdminSound(SOUND_PLACED);
}
