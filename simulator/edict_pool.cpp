// The engine's edict array: one contiguous block, index 0 the world,
// 1..maxClients the clients, the rest for entities.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {

namespace {

std::vector<LinkedBrush>::iterator LinkedSlot(State& st, int index) {
  return std::lower_bound(st.linkedBrushes.begin(), st.linkedBrushes.end(), index,
                          [](const LinkedBrush& b, int i) { return b.index < i; });
}

void Unlink(State& st, int index) {
  auto at = LinkedSlot(st, index);
  if (at != st.linkedBrushes.end() && at->index == index) st.linkedBrushes.erase(at);
}

}  // namespace

void CreateEdictPool(State& st) {
  st.maxEdicts = st.options.maxEdicts;
  st.edicts = static_cast<unsigned char*>(calloc(static_cast<size_t>(st.maxEdicts), hlabi::edict::kSize));
  for (int i = 0; i < st.maxEdicts; ++i) Store<int32_t>(EdictAt(st, i), hlabi::edict::free, 1);
  st.numEdicts = st.options.maxClients + 1;
  st.seenStrings.assign(static_cast<size_t>(st.maxEdicts) * kStringFieldCount, 0);
}

void DestroyEdictPool(State& st) {
  free(st.edicts);
  st.edicts = nullptr;
}

unsigned char* EdictAt(const State& st, int index) {
  return st.edicts + static_cast<size_t>(index) * hlabi::edict::kSize;
}

unsigned char* VarsAt(const State& st, int index) { return EdictAt(st, index) + hlabi::edict::v; }

int EdictIndex(const State& st, const void* edict) {
  uintptr_t p = reinterpret_cast<uintptr_t>(edict);
  uintptr_t base = reinterpret_cast<uintptr_t>(st.edicts);
  if (edict == nullptr || p < base) return -1;
  uintptr_t offset = p - base;
  if (offset % hlabi::edict::kSize != 0) return -1;
  uintptr_t index = offset / hlabi::edict::kSize;
  if (index >= static_cast<uintptr_t>(st.maxEdicts)) return -1;
  return static_cast<int>(index);
}

int RequireEdict(const State& st, const void* e, const char* function) {
  int index = EdictIndex(st, e);
  if (index < 0) Fatal("%s: %p is not an edict of the engine's array", function, e);
  return index;
}

bool EdictInUse(const State& st, int index) {
  return index >= 0 && index < st.maxEdicts && Load<int32_t>(EdictAt(st, index), hlabi::edict::free) == 0;
}

// ED_ClearEdict: the vars zeroed, in use, the old private data released
// (the game sees the zeroed vars), pContainingEntity set again.
void ClearEdict(State& st, int index) {
  unsigned char* e = EdictAt(st, index);
  memset(e + hlabi::edict::v, 0, hlabi::entvars::kSize);
  Store<int32_t>(e, hlabi::edict::free, 0);
  FreePrivateData(st, index);
  StorePtr(VarsAt(st, index), hlabi::entvars::pContainingEntity, e);
  for (int f = 0; f < kStringFieldCount; ++f) st.seenStrings[static_cast<size_t>(index) * kStringFieldCount + f] = 0;
  st.keyValues.erase(index);   // what the game was told belonged to the slot's last entity
  Unlink(st, index);
  UpdateEdictCount(st);
}

// Like the engine, a slot freed less than half a second ago is not given
// out again, except early in a map.
bool EdictReusable(const State& st, int index) {
  if (EdictInUse(st, index)) return false;
  float freed = Load<float>(EdictAt(st, index), hlabi::edict::freetime);
  float now = Load<float>(st.globals, hlabi::globals::time);
  return freed < 2.0f || now - freed > 0.5f;
}

int AllocEdict(State& st) {
  for (int i = st.options.maxClients + 1; i < st.maxEdicts; ++i) {
    if (EdictReusable(st, i)) {
      ClearEdict(st, i);
      return i;
    }
  }
  Fatal("ED_Alloc: no free edicts (all %d in use)", st.maxEdicts);
}

// As the engine frees an entity (ReHLDS ED_Free): unlinked, its private data
// freed through the game, then the slot gets a new serial number and only
// some fields are reset, so the class name and other strings stay readable
// while the origin reads 0 0 0; pContainingEntity still names the slot.
void FreeEdict(State& st, int index) {
  unsigned char* e = EdictAt(st, index);
  if (Load<int32_t>(e, hlabi::edict::free) != 0) return;
  Unlink(st, index);
  FreePrivateData(st, index);
  unsigned char* v = e + hlabi::edict::v;
  Store<int32_t>(e, hlabi::edict::serialnumber, Load<int32_t>(e, hlabi::edict::serialnumber) + 1);
  Store<int32_t>(e, hlabi::edict::free, 1);
  Store<float>(e, hlabi::edict::freetime, Load<float>(st.globals, hlabi::globals::time));
  for (size_t field : {hlabi::entvars::flags, hlabi::entvars::model, hlabi::entvars::modelindex,
                       hlabi::entvars::colormap, hlabi::entvars::skin, hlabi::entvars::solid}) {
    Store<int32_t>(v, field, 0);
  }
  for (size_t field : {hlabi::entvars::takedamage, hlabi::entvars::frame, hlabi::entvars::scale,
                       hlabi::entvars::gravity}) {
    Store<float>(v, field, 0.0f);
  }
  Store<float>(v, hlabi::entvars::nextthink, -1.0f);
  StoreVec(v, hlabi::entvars::origin, Vec3{0.0f, 0.0f, 0.0f});
  StoreVec(v, hlabi::entvars::angles, Vec3{0.0f, 0.0f, 0.0f});
  UpdateEdictCount(st);
}

// A new map's edicts are new memory: nothing freed in the last map waits.
void ForgetFreeTimes(State& st) {
  for (int i = 0; i < st.maxEdicts; ++i) {
    if (!EdictInUse(st, i)) Store<float>(EdictAt(st, i), hlabi::edict::freetime, 0.0f);
  }
}

namespace {

bool Turned(const Vec3& angles) { return angles[0] != 0.0f || angles[1] != 0.0f || angles[2] != 0.0f; }

// The game's SetAbsBox (ReGameDLL cbase.cpp SetObjectCollisionBox): a turned
// SOLID_BSP entity's box is a cube as wide as its farthest bound; every box
// is a unit wider on every side, so that touching counts.
void SetAbsBox(unsigned char* v) {
  Vec3 origin = LoadVec(v, hlabi::entvars::origin);
  Vec3 mins = LoadVec(v, hlabi::entvars::mins);
  Vec3 maxs = LoadVec(v, hlabi::entvars::maxs);
  Vec3 absmin, absmax;
  if (Load<int32_t>(v, hlabi::entvars::solid) == kSolidBsp && Turned(LoadVec(v, hlabi::entvars::angles))) {
    float reach = 0.0f;
    for (int i = 0; i < 3; ++i) reach = std::max(reach, std::max(std::fabs(mins[i]), std::fabs(maxs[i])));
    for (int i = 0; i < 3; ++i) {
      absmin[i] = origin[i] - reach;
      absmax[i] = origin[i] + reach;
    }
  } else {
    for (int i = 0; i < 3; ++i) {
      absmin[i] = origin[i] + mins[i];
      absmax[i] = origin[i] + maxs[i];
    }
  }
  for (int i = 0; i < 3; ++i) {
    absmin[i] -= 1.0f;
    absmax[i] += 1.0f;
  }
  StoreVec(v, hlabi::entvars::absmin, absmin);
  StoreVec(v, hlabi::entvars::absmax, absmax);
}

// What a player's move meets of the entity: its brush model when SOLID_BSP
// (0: none the map has), -1 for a SOLID_BBOX box, else nothing (-2).
int ClipShape(const State& st, int index, const unsigned char* v) {
  int solid = Load<int32_t>(v, hlabi::entvars::solid);
  if (index <= st.options.maxClients) return -2;
  if (solid == kSolidBbox) return -1;
  if (solid != kSolidBsp) return -2;
  int model = bsp::BrushModelIndex(ResolveString(st, Load<int32_t>(v, hlabi::entvars::model)));
  return model > 0 && static_cast<size_t>(model) < st.geometry.models.size() ? model : -2;
}

}  // namespace

void LinkEdict(State& st, int index) {
  unsigned char* v = VarsAt(st, index);
  SetAbsBox(v);
  // Like the engine's area lists: an entity is among the solids the traces
  // meet as it was when it was last linked.
  Unlink(st, index);
  int shape = ClipShape(st, index, v);
  if (shape == -2) return;
  LinkedBrush b;
  b.index = index;
  b.model = shape;
  Vec3 absmin = LoadVec(v, hlabi::entvars::absmin), absmax = LoadVec(v, hlabi::entvars::absmax);
  for (int k = 0; k < 3; ++k) {
    b.absmin[k] = absmin[k];
    b.absmax[k] = absmax[k];
  }
  st.linkedBrushes.insert(LinkedSlot(st, index), b);
}

void UpdateEdictCount(State& st) {
  int count = st.options.maxClients + 1;
  for (int i = st.maxEdicts - 1; i >= count; --i) {
    if (EdictInUse(st, i)) {
      count = i + 1;
      break;
    }
  }
  st.numEdicts = count;
}

}  // namespace detail
}  // namespace sim
