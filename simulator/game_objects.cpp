// The game's objects: each entity the game gives a class has one, in the
// edict's private data allocated through the engine (ReGameDLL cbase.h
// GetClassPtr, operator new through ALLOC_PRIVATE), holding its kind where
// the real object's vtable is and its pev after it, as CBaseEntity does.
// The game reaches an entity's edict through the object: object -> pev ->
// pContainingEntity, then the engine's IndexOfEdict.
#include "simulator/dispatch.h"
#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

// Where the fields lie in an object: the kind first (the vtable's place), then pev.
constexpr size_t kKindAt = 0;
constexpr size_t kPevAt = sizeof(void*);
constexpr int32_t kObjectBytes = static_cast<int32_t>(4 * sizeof(void*));

// The object as memory the game may read: a pointer to a freed block is what
// the ReHLDS crash reads (garbage where pev was, so IndexOfEdict stops it).
const void* Readable(const State& st, const void* object) {
  if (LiveBlock(st, object) != nullptr) return object;
  if (BlockWasFreed(st, object)) {
    Fatal("FATAL ERROR (shutting down): IndexOfEdict: bad entity (the game read its object %p, freed since)", object);
  }
  Fatal("the game read %p as one of its objects, which it never was", object);
}

}  // namespace

void* GiveGameObject(State& st, int index, GameKind kind) {
  void* object = GameObjectOf(st, index);
  if (object != nullptr) return object;
  object = CallEngineHooked<void*, void*, int32_t>(st, hlabi::eng::pfnPvAllocEntPrivateData, index, false, &EnginePvAllocEntPrivateData,
                                                  EdictAt(st, index), kObjectBytes);
  Store<int32_t>(object, kKindAt, static_cast<int32_t>(kind));
  StorePtr(object, kPevAt, VarsAt(st, index));
  return object;
}

void* GameObjectOf(const State& st, int index) { return LoadPtr(EdictAt(st, index), hlabi::edict::pvPrivateData); }

GameKind KindOf(const State& st, const void* object) {
  return static_cast<GameKind>(Load<int32_t>(Readable(st, object), kKindAt));
}

int PevOf(const State& st, const void* object) {
  const void* pev = LoadPtr(Readable(st, object), kPevAt);
  int owner = EdictIndex(st, static_cast<const unsigned char*>(pev) - hlabi::edict::v);
  if (owner < 0) Fatal("FATAL ERROR (shutting down): IndexOfEdict: bad entity (the object's pev %p is no entvars)", pev);
  return owner;
}

// IndexOfEdict of a null edict is 0, as the engine answers it.
int EntIndex(const State& st, int edict) {
  const void* e = LoadPtr(VarsAt(st, edict), hlabi::entvars::pContainingEntity);
  if (e == nullptr) return 0;
  int index = EdictIndex(st, e);
  if (index < 0) Fatal("FATAL ERROR (shutting down): IndexOfEdict: bad entity (pContainingEntity of #%d)", edict);
  return index;
}

int EntityOfObject(const State& st, const void* object) { return EntIndex(st, PevOf(st, object)); }

// FNullEnt of an edict: none, free, or the world.
bool NullEntity(const State& st, int index) { return index <= 0 || !EdictInUse(st, index); }

}  // namespace detail
}  // namespace sim
