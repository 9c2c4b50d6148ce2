// Engine functions that create, find, place and shape entities.
#include <cctype>
#include <cmath>
#include <cstring>

#include "simulator/dispatch.h"
#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

// Creates, removes, finds and places entities, whose fields are raw memory reached through VarsAt
// at hlabi::entvars offsets. Most table functions turn the caller's edict pointer into an index
// with RequireEdict and work on the index from there. String fields hold int32 string numbers,
// made by AllocEngineString or PointerToString and read back with ResolveString. The searches
// start just after the given entity, so passing the last result back in continues them. SetModel
// and EngineSetOrigin call LinkEdict last, once the new box or origin is stored.
bool IsBrushModel(const char* name) { return name[0] == '*'; }

Vec3 Zero() { return Vec3{0.0f, 0.0f, 0.0f}; }

}  // namespace

void SetModel(State& st, int edict, const char* model) {
  size_t index = 0;
  // Slot 0 is skipped because index 0 stands for "not found" below. The loop does not stop at a
  // match, so the last of several matching entries wins.
  for (size_t i = 1; i < st.precache.size(); ++i) {
    if (SameModelName(st, st.precache[i].Text(), model)) index = i;
  }
  if (index == 0) Fatal("SetModel: no precache: %s", model);
  unsigned char* v = VarsAt(st, edict);
  // The original engine keeps the caller's pointer; a 64-bit host must copy
  // what a string_t cannot reach.
  int32_t value = 0;
  if (!PointerToString(st, model, &value)) value = AllocEngineString(st, model);
  Store<int32_t>(v, hlabi::entvars::model, value);
  Store<int32_t>(v, hlabi::entvars::modelindex, static_cast<int32_t>(index));
  Vec3 mins = Zero(), maxs = Zero();
  // With geometry loaded, "*3" takes its box from geometry.models[3]. Other names, and numbers
  // past the end of the list, keep the zero box.
  if (IsBrushModel(model) && st.haveGeometry) {
    long n = strtol(model + 1, nullptr, 10);
    if (n >= 0 && static_cast<size_t>(n) < st.geometry.models.size()) {
      mins = st.geometry.models[static_cast<size_t>(n)].mins;
      maxs = st.geometry.models[static_cast<size_t>(n)].maxs;
    }
  }
  StoreVec(v, hlabi::entvars::mins, mins);
  StoreVec(v, hlabi::entvars::maxs, maxs);
  StoreVec(v, hlabi::entvars::size, Vec3{maxs[0] - mins[0], maxs[1] - mins[1], maxs[2] - mins[2]});
  LinkEdict(st, edict);
}

// Distance from the centre to the entity's absmin/absmax box (0 inside it);
// free entities, entities without a class and client slots nobody holds are
// passed over.
int FindEntityInSphere(const State& st, int from, const Vec3& org, float radius) {
  // Squared distances are compared, which saves a square root per entity.
  float r2 = radius * radius;
  for (int i = from + 1; i < st.numEdicts; ++i) {
    if (!EdictInUse(st, i)) continue;
    const unsigned char* v = VarsAt(st, i);
    if (Load<int32_t>(v, hlabi::entvars::classname) == 0) continue;
    // Edicts 1 to maxClients are the client slots, and st.clients is indexed by the same number.
    if (i <= st.options.maxClients && !st.clients[static_cast<size_t>(i)].connected) continue;
    Vec3 absmin = LoadVec(v, hlabi::entvars::absmin), absmax = LoadVec(v, hlabi::entvars::absmax);
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
      // The gap on one axis: for a box from 10 to 20, org 4 gives 6, org 23 gives 3 and org 15
      // gives 0.
      float d = org[k] < absmin[k] ? absmin[k] - org[k] : org[k] > absmax[k] ? org[k] - absmax[k] : 0.0f;
      d2 += d * d;
    }
    // Touching the sphere counts: gaps of 3, 4 and 0 give 25, which a radius of 5 still reaches.
    // The result is the lowest matching index, not the nearest entity.
    if (d2 <= r2) return i;
  }
  return 0;
}

// Takes the lowest slot nobody holds, or returns nullptr when all are held. ClearEdict has to come
// before the field writes, or it would undo them.
void* CreateFakeClientOwn(State& st, const char* netname) {
  for (int i = 1; i <= st.options.maxClients; ++i) {
    if (st.clients[static_cast<size_t>(i)].connected) continue;
    ClearEdict(st, i);
    unsigned char* v = VarsAt(st, i);
    Store<int32_t>(v, hlabi::entvars::flags, hlabi::FL_FAKECLIENT | hlabi::FL_CLIENT);
    Store<int32_t>(v, hlabi::entvars::netname, AllocEngineString(st, netname));
    st.clients[static_cast<size_t>(i)] = ClientInfo{true, true, netname, ""};
    return EdictAt(st, i);
  }
  return nullptr;
}

void EngineSetModel(void* e, const char* model) {
  State& st = Current();
  int index = RequireEdict(st, e, "SetModel");
  if (model == nullptr) Fatal("SetModel: NULL model");
  // The call is recorded before SetModel runs, so a model that is not precached still leaves its
  // record.
  st.setModels.push_back(SetModelCall{index, model, reinterpret_cast<uintptr_t>(model)});
  RecordEngineString(st, "SetModel of #" + std::to_string(index), model);
  SetModel(st, index, model);
}

namespace {

// Field names as the engine accepts them; anything else finds nothing.
bool FieldOffset(const char* field, size_t* out) {
  // Only string fields belong here: EngineFindEntityByString loads an int32 at the offset and
  // resolves it as a string number.
  static const struct { const char* name; size_t offset; } kFields[] = {
      {"classname", hlabi::entvars::classname},   {"model", hlabi::entvars::model},
      {"viewmodel", hlabi::entvars::viewmodel},   {"weaponmodel", hlabi::entvars::weaponmodel},
      {"netname", hlabi::entvars::netname},       {"target", hlabi::entvars::target},
      {"targetname", hlabi::entvars::targetname}, {"message", hlabi::entvars::message},
      {"noise", hlabi::entvars::noise},           {"noise1", hlabi::entvars::noise1},
      {"noise2", hlabi::entvars::noise2},         {"noise3", hlabi::entvars::noise3},
      {"globalname", hlabi::entvars::globalname},
  };
  char lower[64];
  // At most 63 characters are copied, leaving room for the terminator. Lower-casing lets
  // "TargetName" find "targetname"; the cast to unsigned char is needed because tolower is
  // undefined for negative values other than EOF.
  size_t n = strnlen(field, sizeof lower - 1);
  for (size_t i = 0; i < n; ++i) lower[i] = static_cast<char>(tolower(static_cast<unsigned char>(field[i])));
  lower[n] = '\0';
  for (const auto& f : kFields) {
    if (strcmp(f.name, lower) == 0) {
      *out = f.offset;
      return true;
    }
  }
  return false;
}

// A NULL start begins at edict 1, so edict 0 is never returned. The field name ignores case, but
// the value must match exactly.
void* EngineFindEntityByString(void* start, const char* field, const char* value) {
  State& st = Current();
  size_t offset = 0;
  if (field == nullptr || value == nullptr || !FieldOffset(field, &offset)) return nullptr;
  int from = start == nullptr ? 0 : RequireEdict(st, start, "FindEntityByString");
  for (int i = from + 1; i < st.numEdicts; ++i) {
    if (!EdictInUse(st, i)) continue;
    int32_t s = Load<int32_t>(VarsAt(st, i), offset);
    // 0 means the field is unset. Skipping it keeps a search for "" from returning entities that
    // never had the field set.
    if (s == 0) continue;
    if (strcmp(ResolveString(st, s), value) == 0) return EdictAt(st, i);
  }
  return nullptr;
}

void* EngineFindEntityInSphere(void* start, const float* org, float radius) {
  State& st = Current();
  int from = start == nullptr ? 0 : RequireEdict(st, start, "FindEntityInSphere");
  int found = FindEntityInSphere(st, from, Vec3{org[0], org[1], org[2]}, radius);
  return found == 0 ? nullptr : EdictAt(st, found);
}

// Angles are pitch, yaw and roll in degrees. Yaw 90 alone gives, up to rounding, forward (0, 1,
// 0), right (1, 0, 0) and up (0, 0, 1); a positive pitch tips forward downwards because its z is
// -sp. The results go into the globals, not back to the caller.
void EngineMakeVectors(const float* angles) {
  State& st = Current();
  const float kDegToRad = static_cast<float>(M_PI / 180.0);
  float sp = sinf(angles[0] * kDegToRad), cp = cosf(angles[0] * kDegToRad);
  float sy = sinf(angles[1] * kDegToRad), cy = cosf(angles[1] * kDegToRad);
  float sr = sinf(angles[2] * kDegToRad), cr = cosf(angles[2] * kDegToRad);
  Vec3 forward{cp * cy, cp * sy, -sp};
  Vec3 right{-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp};
  Vec3 up{cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp};
  StoreVec(st.globals, hlabi::globals::v_forward, forward);
  StoreVec(st.globals, hlabi::globals::v_right, right);
  StoreVec(st.globals, hlabi::globals::v_up, up);
}

void EngineSetOrigin(void* e, const float* origin) {
  State& st = Current();
  int index = RequireEdict(st, e, "SetOrigin");
  StoreVec(VarsAt(st, index), hlabi::entvars::origin, Vec3{origin[0], origin[1], origin[2]});
  LinkEdict(st, index);
}

// The result is a distance in bytes from the start of the edict array, not an index.
int EngineEntOffsetOfPEntity(const void* e) {
  State& st = Current();
  return static_cast<int>(reinterpret_cast<intptr_t>(e) - reinterpret_cast<intptr_t>(st.edicts));
}

// NULL gives 0, the same answer as the first edict; a pointer outside the array is fatal.
int EngineIndexOfEdict(const void* e) {
  State& st = Current();
  if (e == nullptr) return 0;
  int index = EdictIndex(st, e);
  if (index < 0) Fatal("IndexOfEdict: bad entity %p (outside the edict array)", e);
  return index;
}

int EngineAllocString(const char* text) {
  State& st = Current();
  if (text == nullptr) Fatal("AllocString: NULL string");
  return AllocEngineString(st, text);
}

void* EngineCreateFakeClient(const char* netname) {
  State& st = Current();
  using Fn = void* (*)(const char*);
  void* hook = PluginActive(st) ? st.plugin.engineHooks[hlabi::eng::pfnCreateFakeClient] : nullptr;
  // A lambda without captures converts to the plain pointer Fn, so it must fetch the state again
  // with Current() instead of capturing st.
  Fn own = [](const char* name) -> void* { return CreateFakeClientOwn(Current(), name); };
  return CallHooked<void*, const char*>(st, hook, "pfnCreateFakeClient", -1, own, netname);
}

}  // namespace

// The engine's entity of that class, made by the game's entity function of
// the class (its object); with none the edict is freed again and NULL
// returned (ReHLDS CreateNamedEntity).
void* EngineCreateNamedEntity(int className) {
  State& st = Current();
  if (className == 0) Fatal("CreateNamedEntity: Spawned a NULL entity!");
  const char* name = ResolveString(st, className);
  RecordEngineString(st, "CreateNamedEntity", name);
  // The text is needed after GameEntityInit, so it is copied rather than read later through a
  // pointer into string storage.
  std::string text = name;
  int index = AllocEdict(st);
  // GameEntityInit is given only the index, so the class must be in the edict before the call.
  Store<int32_t>(VarsAt(st, index), hlabi::entvars::classname, className);
  if (!GameEntityInit(st, index)) {
    FreeEdict(st, index);
    st.engineNotes.push_back("Can't create entity: " + text);
    RecordGameCall(st, "CreateNamedEntity (no such class)", -1, {text});
    return nullptr;
  }
  RecordGameCall(st, "CreateNamedEntity", index, {text});
  return EdictAt(st, index);
}

// PF_Remove_I: freed at once.
void EngineRemoveEntity(void* e) {
  State& st = Current();
  FreeEdict(st, RequireEdict(st, e, "RemoveEntity"));
}

void InstallEntityFunctions(void** table) {
  table[hlabi::eng::pfnRemoveEntity] = reinterpret_cast<void*>(&EngineRemoveEntity);
  table[hlabi::eng::pfnSetModel] = reinterpret_cast<void*>(&EngineSetModel);
  table[hlabi::eng::pfnFindEntityByString] = reinterpret_cast<void*>(&EngineFindEntityByString);
  table[hlabi::eng::pfnFindEntityInSphere] = reinterpret_cast<void*>(&EngineFindEntityInSphere);
  table[hlabi::eng::pfnMakeVectors] = reinterpret_cast<void*>(&EngineMakeVectors);
  table[hlabi::eng::pfnCreateNamedEntity] = reinterpret_cast<void*>(&EngineCreateNamedEntity);
  table[hlabi::eng::pfnSetOrigin] = reinterpret_cast<void*>(&EngineSetOrigin);
  table[hlabi::eng::pfnEntOffsetOfPEntity] = reinterpret_cast<void*>(&EngineEntOffsetOfPEntity);
  table[hlabi::eng::pfnIndexOfEdict] = reinterpret_cast<void*>(&EngineIndexOfEdict);
  table[hlabi::eng::pfnAllocString] = reinterpret_cast<void*>(&EngineAllocString);
  table[hlabi::eng::pfnCreateFakeClient] = reinterpret_cast<void*>(&EngineCreateFakeClient);
}

}  // namespace detail
}  // namespace sim
