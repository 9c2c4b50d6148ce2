#include "shell/precaches.h"

#include <stdint.h>

#include "shell/hooks.h"
#include "shell/services.h"

// Each list is kept as hashes of its names, lower-cased as the engine
// compares them, in an open-addressed table. The engine holds at most 512
// names of a kind.
enum { PRECACHE_SLOTS = 2048 };

static uint64_t g_Precached[PRECACHE_KINDS][PRECACHE_SLOTS];
static bool g_Holding;
static bool g_HeldBack;

static uint64_t NameHash(const char *name) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char *p = (const unsigned char *)name; *p != '\0'; p++) {
    unsigned char c = *p >= 'A' && *p <= 'Z' ? (unsigned char)(*p + ('a' - 'A')) : *p;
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
}

void NotePrecache(PrecacheKind kind, const char *name) {
  if (name == NULL) return;
  uint64_t hash = NameHash(name);
  int slot = SlotOf(g_Precached[kind], hash);
  if (slot >= 0) g_Precached[kind][slot] = hash;
}

static bool WasPrecached(PrecacheKind kind, const char *name) {
  if (name == NULL) return false;
  uint64_t hash = NameHash(name);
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

// Observing: every name the engine takes is noted; while held, a new one is
// answered with no index and never reaches the engine.
static int Precache(PrecacheKind kind, const char *name) {
  if (g_Holding && !WasPrecached(kind, name)) {
    g_HeldBack = true;
    SetResult(MRES_SUPERCEDE);
    return 0;
  }
  NotePrecache(kind, name);
  SetResult(MRES_IGNORED);
  return 0;
}

int PrecacheModel(const char *s) {
  return Precache(PRECACHE_MODEL, s);
}

int PrecacheSound(const char *s) {
  return Precache(PRECACHE_SOUND, s);
}

// The engine stops on a model that was never precached; brush models ("*N")
// are on its list from the map's load.
void SetModel(edict_t * /*e*/, const char *m) {
  bool known = m != NULL && (m[0] == '*' || WasPrecached(PRECACHE_MODEL, m));
  if (g_Holding && !known) {
    g_HeldBack = true;
    SetResult(MRES_SUPERCEDE);
    return;
  }
  SetResult(MRES_IGNORED);
}
