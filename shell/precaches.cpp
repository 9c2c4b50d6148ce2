#include "shell/precaches.h"

#include <stdint.h>

#include "shell/hooks.h"
#include "shell/services.h"

// Each list is kept as hashes of its names, compared as the engine compares
// them (model, event and generic names exactly, sound names without case),
// in an open-addressed table. The engine holds at most 512 names of a kind.
enum { PRECACHE_SLOTS = 2048 };

static uint64_t g_Precached[PRECACHE_KINDS][PRECACHE_SLOTS];
static bool g_Holding;
static bool g_HeldBack;

static uint64_t NameHash(PrecacheKind kind, const char *name) {
  bool fold = kind == PRECACHE_SOUND;
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char *p = (const unsigned char *)name; *p != '\0'; p++) {
    unsigned char c = fold && *p >= 'A' && *p <= 'Z' ? (unsigned char)(*p + ('a' - 'A')) : *p;
    h = (h ^ c) * 1099511628211ull;
  }
  return h == 0 ? 1 : h;   // 0 marks an empty slot
}

// The slot that holds hash, or the empty slot where it would go; -1 when the
// table is full and does not hold it.
static int SlotOf(const uint64_t *table, uint64_t hash) {
  for (int probe = 0; probe < PRECACHE_SLOTS; probe++) {
    int slot = (int)((hash + (uint64_t)probe) % PRECACHE_SLOTS);
    if (table[slot] == hash || table[slot] == 0) return slot;
  }
  return -1;
}

void ForgetPrecaches() {
  for (int k = 0; k < PRECACHE_KINDS; k++)
    for (int i = 0; i < PRECACHE_SLOTS; i++) g_Precached[k][i] = 0;
  // A hold that never ended (the game's spawn left by an engine error)
  // must not keep the next map's precaches from the engine.
  g_Holding = false;
  g_HeldBack = false;
}

void NotePrecache(PrecacheKind kind, const char *name) {
  if (name == NULL) return;
  uint64_t hash = NameHash(kind, name);
  int slot = SlotOf(g_Precached[kind], hash);
  if (slot >= 0) g_Precached[kind][slot] = hash;
}

bool IsPrecached(PrecacheKind kind, const char *name) {
  if (name == NULL) return false;
  uint64_t hash = NameHash(kind, name);
  int slot = SlotOf(g_Precached[kind], hash);
  return slot >= 0 && g_Precached[kind][slot] == hash;
}

void HoldBackNewPrecaches() {
  g_Holding = true;
  g_HeldBack = false;
}

bool ReleasePrecaches() {
  g_Holding = false;
  return g_HeldBack;
}

// While held, a new name is answered with no index and never reaches the
// engine.
static bool HoldsBack(PrecacheKind kind, const char *name) {
  if (!g_Holding || IsPrecached(kind, name)) return false;
  g_HeldBack = true;
  return true;
}

static int PrecacheBefore(PrecacheKind kind, const char *name) {
  SetResult(HoldsBack(kind, name) ? MRES_SUPERCEDE : MRES_IGNORED);
  return 0;
}

// After the call: a name is on the list only when the engine itself took it
// (another plugin may have answered instead) and gave it an index.
static void NoteEngineAnswer(PrecacheKind kind, const char *name, int lowestIndex) {
  SetResult(MRES_IGNORED);
  if (gpMetaGlobals->status >= MRES_SUPERCEDE || gpMetaGlobals->orig_ret == NULL) return;
  int index = kind == PRECACHE_EVENT ? (int)*(const unsigned short *)gpMetaGlobals->orig_ret
                                     : *(const int *)gpMetaGlobals->orig_ret;
  if (index >= lowestIndex) NotePrecache(kind, name);
}

int PrecacheModel(const char *s) {
  return PrecacheBefore(PRECACHE_MODEL, s);
}

int PrecacheSound(const char *s) {
  return PrecacheBefore(PRECACHE_SOUND, s);
}

unsigned short PrecacheEvent(int /*type*/, const char *psz) {
  return (unsigned short)PrecacheBefore(PRECACHE_EVENT, psz);
}

int PrecacheGeneric(const char *s) {
  return PrecacheBefore(PRECACHE_GENERIC, s);
}

// Index 0 is the empty slot of the model, sound and event lists; the
// generic list starts at 0.
int PrecacheModel_Post(const char *s) {
  NoteEngineAnswer(PRECACHE_MODEL, s, 1);
  return 0;
}

int PrecacheSound_Post(const char *s) {
  NoteEngineAnswer(PRECACHE_SOUND, s, 1);
  return 0;
}

unsigned short PrecacheEvent_Post(int /*type*/, const char *psz) {
  NoteEngineAnswer(PRECACHE_EVENT, psz, 1);
  return 0;
}

int PrecacheGeneric_Post(const char *s) {
  NoteEngineAnswer(PRECACHE_GENERIC, s, 0);
  return 0;
}

// The engine stops on a model that was never precached; brush models ("*N")
// are on its list from the map's load.
void SetModel(edict_t * /*e*/, const char *m) {
  bool known = m != NULL && (m[0] == '*' || IsPrecached(PRECACHE_MODEL, m));
  if (g_Holding && !known) {
    g_HeldBack = true;
    SetResult(MRES_SUPERCEDE);
    return;
  }
  SetResult(MRES_IGNORED);
}
