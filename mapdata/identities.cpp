#include "mapdata/identities.h"

#include <string.h>

#include "mapdata/entitytext.h"
#include "shell/services.h"
#include "shell/text.h"

struct Identity {
  edict_t *entity;     // the entity that has it now; null once it has none
  int32_t serial;      // that entity's serial number when it took the identity
  int32_t start;       // where its block starts; -1 when it has none
  int32_t length;      // its bytes, with the line break after its "}"
  uint8_t source;      // a BlockSource; BLOCK_NONE for a free identity
  bool gameFinds;      // in the game's class table
};

static Identity g_Identities[ENTITY_IDENTITIES];
// One past the highest identity handed out this map: the walks stop there.
static int g_IdentitiesInUse = 1;
// The identity each edict slot holds, checked against the identity's entity.
static int32_t g_SlotIdentity[OWNED_EDICTS];
// Identities given back, to be handed out again before new ones.
static int32_t g_Released[ENTITY_IDENTITIES];
static int g_ReleasedCount;

// The spawns of the map being loaded, in the order the game made them.
struct MapSpawn {
  edict_t *entity;
  int32_t serial;
  string_t classname;
};

static MapSpawn g_Spawns[OWNED_EDICTS];
static int g_SpawnCount;
static bool g_Loading;

static int SlotOf(const edict_t *e) {
  int slot = EntitySlot(e);
  return slot < OWNED_EDICTS ? slot : -1;
}

static bool HoldsEntity(const Identity &id, const edict_t *e) {
  return id.source != BLOCK_NONE && id.entity == e && !e->free && e->serialnumber == id.serial;
}

int IdentityOf(const edict_t *e) {
  int slot = SlotOf(e);
  if (slot < 0) return NO_IDENTITY;
  int id = g_SlotIdentity[slot];
  return id != NO_IDENTITY && HoldsEntity(g_Identities[id], e) ? id : NO_IDENTITY;
}

static bool Usable(int id) {
  return id > NO_IDENTITY && id < g_IdentitiesInUse && g_Identities[id].source != BLOCK_NONE;
}

edict_t *EntityOfIdentity(int id) {
  if (!Usable(id)) return NULL;
  edict_t *e = g_Identities[id].entity;
  return e != NULL && HoldsEntity(g_Identities[id], e) ? e : NULL;
}

static void Bind(int id, edict_t *e) {
  Identity &record = g_Identities[id];
  record.entity = e;
  record.serial = e->serialnumber;
  int slot = SlotOf(e);
  if (slot >= 0) g_SlotIdentity[slot] = id;
}

static int NewIdentity(edict_t *e, BlockSource source, const TextBlock &b, bool gameFinds) {
  if (SlotOf(e) < 0) return NO_IDENTITY;
  int id;
  if (g_ReleasedCount > 0)
    id = g_Released[--g_ReleasedCount];
  else if (g_IdentitiesInUse < ENTITY_IDENTITIES)
    id = g_IdentitiesInUse++;
  else
    return NO_IDENTITY;
  g_Identities[id] = Identity{NULL, 0, b.start, b.end - b.start, (uint8_t)source, gameFinds};
  Bind(id, e);
  return id;
}

void StartMapSpawns() {
  memset(g_SlotIdentity, 0, sizeof(g_SlotIdentity));
  g_IdentitiesInUse = 1;
  g_ReleasedCount = 0;
  g_SpawnCount = 0;
  g_Loading = true;
}

void NoteMapSpawn(const edict_t *e) {
  if (!g_Loading || SlotOf(e) < 0 || g_SpawnCount >= OWNED_EDICTS) return;
  g_Spawns[g_SpawnCount++] = MapSpawn{(edict_t *)e, e->serialnumber, e->v.classname};
}

// The block the engine made this spawn from: the next one of its class
// that the engine did not leave out.
static bool NextBlockOf(const char *classname, int leftOut, int32_t *from, TextBlock *b) {
  const char *text = g_EntityText;
  int32_t length = EntityTextCharacters();
  while (NextTextBlock(text, length, *from, b)) {
    *from = b->end;
    // The game reads key names without case, and the last value of a key wins.
    if (leftOut != 0 && (BlockIntegerAnyCase(text, *b, "spawnflags", 0) & leftOut) != 0) continue;
    if (BlockHasClass(text, *b, classname)) return true;
  }
  return false;
}

// Each spawn takes the next block of its class: blocks the engine dropped
// (no class, a class the game does not know, left out of deathmatch) are
// passed over. A spawn whose entity is gone again (its spawn refused it)
// still used its block, but owns it no longer.
void BindMapSpawns(int leftOut) {
  g_Loading = false;
  TextBlock b = {0, 0};
  int32_t from = 0;
  // The first block is the world's, whatever it says.
  if (g_SpawnCount == 0 || EntitySlot(g_Spawns[0].entity) != 0 ||
      !NextTextBlock(g_EntityText, EntityTextCharacters(), 0, &b))
    return;
  from = b.end;
  NewIdentity(g_Spawns[0].entity, BLOCK_FROM_MAP, b, true);
  for (int i = 1; i < g_SpawnCount; i++) {
    const MapSpawn &s = g_Spawns[i];
    if (!NextBlockOf(STRING(s.classname), leftOut, &from, &b)) return;
    if (!s.entity->free && s.entity->serialnumber == s.serial) NewIdentity(s.entity, BLOCK_FROM_MAP, b, true);
  }
}

int NewPlacedIdentity(edict_t *e, const TextBlock &b) {
  return NewIdentity(e, BLOCK_PLACED, b, false);
}

int AdoptIdentity(edict_t *e, const TextBlock &b) {
  return NewIdentity(e, BLOCK_FROM_MAP, b, true);
}

int IdentityForBlock(edict_t *e, const TextBlock &b) {
  int id = IdentityOf(e);
  return id != NO_IDENTITY ? id : AdoptIdentity(e, b);
}

void RebindIdentity(int id, edict_t *e) {
  if (!Usable(id)) return;
  Bind(id, e);
  // The game files only what it made itself or found at the map's start.
  g_Identities[id].gameFinds = false;
}

void ReleaseIdentity(int id) {
  if (!Usable(id) || g_ReleasedCount >= ENTITY_IDENTITIES) return;
  g_Identities[id].source = BLOCK_NONE;
  g_Identities[id].entity = NULL;
  g_Identities[id].start = -1;
  g_Released[g_ReleasedCount++] = id;
}

bool IdentityBlock(int id, TextBlock *b) {
  if (!Usable(id)) return false;
  const Identity &record = g_Identities[id];
  if (record.start < 0 || record.start + record.length > EntityTextCharacters() || g_EntityText[record.start] != '{')
    return false;
  b->start = record.start;
  b->end = record.start + record.length;
  return true;
}

void SetIdentityBlock(int id, const TextBlock &b) {
  if (!Usable(id)) return;
  g_Identities[id].start = b.start;
  g_Identities[id].length = b.end - b.start;
}

bool GameFinds(const edict_t *e) {
  int id = IdentityOf(e);
  return id == NO_IDENTITY || g_Identities[id].gameFinds;
}

bool OwnedBlock(const edict_t *e, TextBlock *b) {
  return IdentityBlock(IdentityOf(e), b);
}

bool BlockOwnedByOther(int32_t start, const edict_t *e) {
  int self = IdentityOf(e);
  for (int id = 1; id < g_IdentitiesInUse; id++) {
    const Identity &record = g_Identities[id];
    edict_t *other = id != self && record.start == start ? EntityOfIdentity(id) : NULL;
    if (other != NULL && !(other->v.flags & FL_KILLME)) return true;
  }
  return false;
}

// A change before a block moves it; one inside it (a value rewritten) makes
// it longer or shorter; one across its bounds, or the cut of the whole
// block, leaves no block.
static void SpliceBlock(Identity &record, int32_t at, int32_t removed, int32_t inserted) {
  int32_t end = record.start + record.length;
  if (at + removed <= record.start && (removed > 0 || at <= record.start)) {
    record.start += inserted - removed;
  } else if (at >= end) {
    return;
  } else if (at > record.start && at + removed < end) {
    record.length += inserted - removed;
  } else {
    record.start = -1;
  }
}

void NoteTextSplice(int32_t at, int32_t removed, int32_t inserted) {
  for (int id = 1; id < g_IdentitiesInUse; id++) {
    Identity &record = g_Identities[id];
    if (record.source != BLOCK_NONE && record.start >= 0) SpliceBlock(record, at, removed, inserted);
  }
}
