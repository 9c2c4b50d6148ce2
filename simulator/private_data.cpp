// The game's private data of an edict (pvPrivateData): blocks the engine
// allocates for the game's objects and frees when the entity goes, as ReHLDS
// pr_edict.cpp PvAllocEntPrivateData / FreeEntPrivateData do. Every block
// stays in a registry for the server's life: a freed one keeps its address
// (nothing else is ever given it) and is poisoned under AddressSanitizer, so
// a read through a stale pointer is found by looking the pointer up, never
// by reading freed memory.
#include <cstdlib>
#include <cstring>

#include "simulator/dispatch.h"
#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/raw.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARY_SIM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESSARY_SIM_ASAN 1
#endif
#if defined(TESSARY_SIM_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace sim {
namespace detail {
namespace {

void Poison(PrivateBlock& b) {
#if defined(TESSARY_SIM_ASAN)
  ASAN_POISON_MEMORY_REGION(b.bytes, b.size);
#else
  memset(b.bytes, 0xdd, b.size);
#endif
}

void Unpoison(PrivateBlock& b) {
#if defined(TESSARY_SIM_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(b.bytes, b.size);
#else
  (void)b;
#endif
}

// Mem_Free of what the edict holds: a block the engine never gave out is
// memory corruption on a real server.
void ReleaseBlock(State& st, int index, void* data) {
  auto it = st.privateBlocks.find(reinterpret_cast<uintptr_t>(data));
  if (it == st.privateBlocks.end() || it->second.freed) {
    Fatal("FreeEntPrivateData: #%d holds %p, which is no live block the engine allocated", index, data);
  }
  it->second.freed = true;
  Poison(it->second);
}

}  // namespace

void* AllocPrivateData(State& st, int index, int32_t size) {
  FreePrivateData(st, index);
  if (size <= 0) return nullptr;
  PrivateBlock b;
  b.size = static_cast<size_t>(size);
  b.bytes = static_cast<unsigned char*>(calloc(1, b.size));
  if (b.bytes == nullptr) Fatal("PvAllocEntPrivateData: out of memory (%d bytes)", size);
  st.privateBlocks[reinterpret_cast<uintptr_t>(b.bytes)] = b;
  StorePtr(EdictAt(st, index), hlabi::edict::pvPrivateData, b.bytes);
  return b.bytes;
}

// The game's OnFreeEntPrivateData reaches it through the host (the plugins'
// hooks around it); the engine then frees what the edict still holds.
void FreePrivateData(State& st, int index) {
  if (GameObjectOf(st, index) == nullptr) return;
  DispatchNewGame<void, void*>(st, hlabi::newdll::pfnOnFreeEntPrivateData, index, EdictAt(st, index));
  void* data = GameObjectOf(st, index);
  if (data == nullptr) return;
  ReleaseBlock(st, index, data);
  StorePtr(EdictAt(st, index), hlabi::edict::pvPrivateData, nullptr);
}

const PrivateBlock* LiveBlock(const State& st, const void* data) {
  auto it = st.privateBlocks.find(reinterpret_cast<uintptr_t>(data));
  return it == st.privateBlocks.end() || it->second.freed ? nullptr : &it->second;
}

bool BlockWasFreed(const State& st, const void* data) {
  auto it = st.privateBlocks.find(reinterpret_cast<uintptr_t>(data));
  return it != st.privateBlocks.end() && it->second.freed;
}

void* EnginePvAllocEntPrivateData(void* e, int32_t size) {
  State& st = Current();
  return AllocPrivateData(st, RequireEdict(st, e, "PvAllocEntPrivateData"), size);
}

namespace {

void* EnginePvEntPrivateData(void* e) {
  State& st = Current();
  return e == nullptr ? nullptr : GameObjectOf(st, RequireEdict(st, e, "PvEntPrivateData"));
}

void EngineFreeEntPrivateData(void* e) {
  State& st = Current();
  FreePrivateData(st, RequireEdict(st, e, "FreeEntPrivateData"));
}

}  // namespace

void InstallPrivateDataFunctions(void** table) {
  table[hlabi::eng::pfnPvAllocEntPrivateData] = reinterpret_cast<void*>(&EnginePvAllocEntPrivateData);
  table[hlabi::eng::pfnPvEntPrivateData] = reinterpret_cast<void*>(&EnginePvEntPrivateData);
  table[hlabi::eng::pfnFreeEntPrivateData] = reinterpret_cast<void*>(&EngineFreeEntPrivateData);
}

void DestroyPrivateData(State& st) {
  for (auto& entry : st.privateBlocks) {
    Unpoison(entry.second);
    free(entry.second.bytes);
  }
  st.privateBlocks.clear();
}

}  // namespace detail
}  // namespace sim
