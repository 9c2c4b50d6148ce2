// Choosing the nearest removable entity and cutting it out of the game and
// of the entity text.
#include <math.h>
#include <string.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "editing/history.h"
#include "editing/placing.h"
#include "mapdata/identities.h"
#include "mapdata/entityblocks.h"
#include "mapdata/entitytext.h"
#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/services.h"
#include "shell/settings.h"
#include "shell/text.h"

// One of the spawn point types' classes, or the class that placement makes.
static bool IsRemovableClass(const char *classname) {
  return IsSpawnPointClass(classname) || strcmp(classname, ARMOURY_CLASSNAME) == 0;
}

static float DistanceToAdmin(const edict_t *e) {
  const Vector &a = g_Editor.pAdmin->v.origin;
  float dx = e->v.origin.x - a.x, dy = e->v.origin.y - a.y, dz = e->v.origin.z - a.z;
  return sqrtf(dx * dx + dy * dy + dz * dz);
}

edict_t *LiveSelection() {
  edict_t *e = g_Editor.pSelected;
  // A slot freed and given out again has a new serial number.
  if (!EntityIsLive(e) || e->serialnumber != g_Editor.selectedSerial) return NULL;
  return e;
}

static void Select(edict_t *e) {
  g_Editor.pSelected = e;
  g_Editor.selectedSerial = e->serialnumber;
}

static void ConsiderForRemoval(edict_t *e) {
  if (!EntityIsLive(e)) return;
  if (g_Editor.pSelected == NULL || DistanceToAdmin(e) < DistanceToAdmin(g_Editor.pSelected)) Select(e);
}

bool SelectNearestRemovable() {
  // A kept selection competes only while it still holds its entity.
  if (LiveSelection() == NULL) g_Editor.pSelected = NULL;
  const float *centre = &g_Editor.pAdmin->v.origin.x;
  edict_t *e = g_engfuncs.pfnFindEntityInSphere(NULL, centre, 9999.0f);
  while (IsValidEntity(e)) {
    if (IsRemovableClass(STRING(e->v.classname))) ConsiderForRemoval(e);
    e = g_engfuncs.pfnFindEntityInSphere(e, centre, 9999.0f);
  }
  if (LiveSelection() != NULL) return true;
  ChatPrint("No removable entity found !\n");
  PlayAdminSound(SOUND_ERROR);
  return false;
}

// The block that holds hit; false when hit lies outside every block (before
// the first "{", or after the "}" that closes the nearest "{" before it).
static bool BlockAround(char *hit, char *textEnd, TextBlock *b) {
  char *open = hit;
  while (open > g_EntityText && *open != '{') open--;
  if (*open != '{') return false;
  char *close = (char *)memchr(open, '}', (size_t)(textEnd - open));
  if (close != NULL && close < hit) return false;
  b->start = (int32_t)(open - g_EntityText);
  if (close == NULL) {
    b->end = (int32_t)(textEnd - g_EntityText);
    return true;
  }
  // Only a line break belongs to the block: a text that ends in "}" may have
  // an appended block's "{" right behind it.
  char *end = close + 1;
  if (end < textEnd && (*end == '\n' || *end == '\r')) end++;
  b->end = (int32_t)(end - g_EntityText);
  return true;
}

static char *FindInRange(char *from, char *to, const char *needle) {
  size_t n = strlen(needle);
  if (n == 0 || from >= to) return NULL;
  return (char *)FindBytes(from, (size_t)(to - from), needle, n);
}

// The block's origin lies within one unit of the entity's on every axis.
static bool OriginMatches(const char *key, const Vector &origin) {
  const char *p = key + 10;
  const float want[3] = {origin.x, origin.y, origin.z};
  for (int axis = 0; axis < 3; axis++) {
    if (axis > 0) {
      const char *blank = strchr(p, ' ');
      if (blank == NULL) return false;
      p = blank + 1;
    }
    float value = ReadFloat(p, NULL);
    if (!(fabsf(value - want[axis]) < 1.0f)) return false;
  }
  return true;
}

// For an entity that keeps no record of its block: the first block of its
// class whose origin lies within a unit of the entity's and that no other
// entity of the game owns. False when none does.
static bool FindBlockByOrigin(const edict_t *selected, const char *cls, TextBlock *found) {
  char *textEnd = g_EntityText + EntityTextCharacters();
  char *from = g_EntityText;
  char *hit;
  while ((hit = FindInRange(from, textEnd, cls)) != NULL) {
    TextBlock b;
    if (!BlockAround(hit, textEnd, &b)) {
      from = hit + 1;
      continue;
    }
    char *start = g_EntityText + b.start, *end = g_EntityText + b.end;
    from = end;
    char *key = FindInRange(start, end, "\"origin\"");
    if (key == NULL) {
      ChatPrint("Error parsing entdata: At least one %s entity can't be identified by origin!\n", cls);
      continue;
    }
    if (key + 10 > textEnd || !OriginMatches(key, selected->v.origin)) continue;
    if (BlockOwnedByOther(b.start, selected)) continue;
    *found = b;
    return true;
  }
  return false;
}

bool EntityBlockOf(const edict_t *e, const char *classname, TextBlock *b) {
  return OwnedBlock(e, b) || FindBlockByOrigin(e, classname, b);
}

// The game keeps pointers to the spawn points it used and reads them at the
// next spawn, so a spawn point it finds by class must leave its table the
// game's own way (the engine's free, whose call into the game takes it out)
// while its game object stays readable: the engine is kept from freeing that
// object. One mark per edict slot: the serial number the slot's entity had
// when it was removed, plus one.
static int32_t g_KeepGameObject[OWNED_EDICTS];

static void KeepGameObject(const edict_t *e, bool keep) {
  int slot = EntitySlot(e);
  if (slot >= 0 && slot < OWNED_EDICTS) g_KeepGameObject[slot] = keep ? e->serialnumber + 1 : 0;
}

void KeepNoGameObjectOf(const edict_t *e) {
  KeepGameObject(e, false);
}

void OnFreeEntPrivateData_Post(edict_t *pEnt) {
  SetResult(MRES_IGNORED);
  int slot = EntitySlot(pEnt);
  if (slot < 0 || slot >= OWNED_EDICTS || g_KeepGameObject[slot] != pEnt->serialnumber + 1) return;
  g_KeepGameObject[slot] = 0;
  // The game has let go of it under its own class; what it still points at
  // stays, and leads to this freed edict, after which its searches go on.
  pEnt->pvPrivateData = NULL;
}

// Every removed entity leaves the game through the engine; what it was is
// kept for an undo.
static void TakeOutOfPlay(edict_t *e, const char *cls, EntityBefore *before) {
  before->classname = e->v.classname;
  before->origin = e->v.origin;
  before->angles = e->v.angles;
  if (IsSpawnPointClass(cls) && GameFinds(e)) KeepGameObject(e, true);
  e->v.flags |= FL_KILLME;
}

void RemoveSelectedEntity() {
  if (!IsValidEntity(g_Editor.pSelected)) return;
  edict_t *selected = LiveSelection();
  if (selected == NULL) {
    // Freed or deleted since it was chosen: there is nothing left to remove.
    g_Editor.pSelected = NULL;
    return;
  }
  const char *cls = STRING(selected->v.classname);
  TextBlock b;
  bool found = IsRemovableClass(cls) && EntityBlockOf(selected, cls, &b);
  g_Editor.pSelected = NULL;
  if (!found) {
    ChatPrint("Error removing entity: No %s matching entity marked for removal in entdata!\n", cls);
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  // The chat line names the class the entity had.
  char removed[256];
  CopyText(removed, sizeof(removed), cls);
  // Whatever is changed has an identity an undo can bring back.
  int identity = IdentityForBlock(selected, b);
  Change *c = RecordChange(CHANGE_REMOVE, b.start, g_EntityText + b.start, b.end - b.start);
  EntityBefore before;
  CutEntityText(g_EntityText + b.start, g_EntityText + b.end);
  TakeOutOfPlay(selected, removed, &before);
  MarkSpawnChecksStale();
  ChatPrint("Removed %s at %.1f, %.1f, %.1f...\n", removed, selected->v.origin.x, selected->v.origin.y,
            selected->v.origin.z);
  if (c != NULL) {
    c->before = before;
    NoteChangedEntity(c, identity, b.start, b.end - b.start);
    NoteChangeLine(c);
  }
  PlayAdminSound(SOUND_REMOVED);
}
