#include "mapdata/blockowners.h"

#include <string.h>

#include "mapdata/entitytext.h"
#include "shell/services.h"

struct BlockOwner {
  const edict_t *entity;
  int32_t serial;   // the serial number of the entity the record is for
  int32_t start;    // where its block starts; -1 when it has none
  int32_t length;   // its bytes, with the line break after its "}"
  uint8_t source;   // a BlockSource
};

static BlockOwner g_Owners[OWNED_EDICTS];
// One past the highest slot ever recorded this map: the walks stop there.
static int g_SlotsInUse;

// The spawns of the map being loaded, in the order the game made them.
struct MapSpawn {
  const edict_t *entity;
  int32_t index;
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

// The record of e, while it is the entity the record was made for.
static BlockOwner *RecordOf(const edict_t *e) {
  int slot = SlotOf(e);
  if (slot < 0 || e->free) return NULL;
  BlockOwner *o = &g_Owners[slot];
  return o->source != BLOCK_NONE && o->serial == e->serialnumber ? o : NULL;
}

void StartMapSpawns() {
  memset(g_Owners, 0, sizeof(g_Owners));
  g_SlotsInUse = 0;
  g_SpawnCount = 0;
  g_Loading = true;
}

void NoteMapSpawn(const edict_t *e) {
  int slot = SlotOf(e);
  if (!g_Loading || slot < 0 || g_SpawnCount >= OWNED_EDICTS) return;
  g_Spawns[g_SpawnCount++] = MapSpawn{e, slot, e->serialnumber, e->v.classname};
}

// Each spawn takes the next block of its class: blocks the engine dropped
// (no class, a class the game does not know) are passed over, as are spawns
// whose slot went again while the map loaded.
void BindMapSpawns() {
  g_Loading = false;
  const char *text = g_EntityText;
  int32_t length = EntityTextCharacters();
  TextBlock b = {0, 0};
  int32_t from = 0;
  bool world = true;
  for (int i = 0; i < g_SpawnCount; i++) {
    const MapSpawn &s = g_Spawns[i];
    const char *classname = STRING(s.classname);
    bool found = false;
    while (!found && NextTextBlock(text, length, from, &b)) {
      from = b.end;
      // The first block is the world's, whatever it says.
      found = world ? s.index == 0 : BlockHasClass(text, b, classname);
      world = false;
    }
    if (!found) return;
    g_Owners[s.index] = BlockOwner{s.entity, s.serial, b.start, b.end - b.start, BLOCK_FROM_MAP};
    if (s.index >= g_SlotsInUse) g_SlotsInUse = s.index + 1;
  }
}

void NotePlacedBlock(const edict_t *e, const TextBlock &b) {
  GiveBlock(e, BLOCK_PLACED, b);
}

BlockSource SourceOf(const edict_t *e) {
  const BlockOwner *o = RecordOf(e);
  return o ? (BlockSource)o->source : BLOCK_NONE;
}

bool OwnedBlock(const edict_t *e, TextBlock *b) {
  const BlockOwner *o = RecordOf(e);
  if (o == NULL || o->start < 0 || o->start + o->length > EntityTextCharacters() || g_EntityText[o->start] != '{')
    return false;
  b->start = o->start;
  b->end = o->start + o->length;
  return true;
}

static bool OwnerIsLive(const BlockOwner &o) {
  const edict_t *e = o.entity;
  return e != NULL && !e->free && e->serialnumber == o.serial && !(e->v.flags & FL_KILLME);
}

bool BlockOwnedByOther(int32_t start, const edict_t *e) {
  int self = SlotOf(e);
  for (int slot = 0; slot < g_SlotsInUse; slot++) {
    const BlockOwner &o = g_Owners[slot];
    if (slot != self && o.source != BLOCK_NONE && o.start == start && OwnerIsLive(o)) return true;
  }
  return false;
}

void GiveBlock(const edict_t *e, BlockSource source, const TextBlock &b) {
  int slot = SlotOf(e);
  if (slot < 0) return;
  g_Owners[slot] = BlockOwner{e, e->serialnumber, b.start, b.end - b.start, (uint8_t)source};
  if (slot >= g_SlotsInUse) g_SlotsInUse = slot + 1;
}

// A change before a block moves it; one inside it (a value rewritten) makes
// it longer or shorter; one across its bounds, or the cut of the whole
// block, leaves no block.
static void SpliceBlock(BlockOwner &o, int32_t at, int32_t removed, int32_t inserted) {
  int32_t end = o.start + o.length;
  if (at + removed <= o.start && (removed > 0 || at <= o.start)) {
    o.start += inserted - removed;
  } else if (at >= end) {
    return;
  } else if (at > o.start && at + removed < end) {
    o.length += inserted - removed;
  } else {
    o.start = -1;
  }
}

void NoteTextSplice(int32_t at, int32_t removed, int32_t inserted) {
  for (int slot = 0; slot < g_SlotsInUse; slot++) {
    BlockOwner &o = g_Owners[slot];
    if (o.source != BLOCK_NONE && o.start >= 0) SpliceBlock(o, at, removed, inserted);
  }
}
