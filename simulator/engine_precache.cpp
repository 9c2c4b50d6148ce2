// The engine's precache lists: models, sounds, events and generic files.
// Each answers a name it holds at any time; a new name is taken only while
// the map loads, and stops the engine afterwards.
#include <strings.h>
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <cstdio>
#include <cstring>

#include "simulator/engine.h"
#include "simulator/fatal.h"

namespace sim {
namespace detail {
namespace {

struct ListRules {
  const char* function;      // the engine function named when a late name stops it
  const char* callPrefix;    // how PrecacheCalls() tells the lists apart
  bool fileMustExist;
  const char* missingFormat; // the engine's words for a missing file (one %s)
};

const ListRules kRules[] = {
    {"PF_precache_model_I", "", true, "Mod_NumForName: %s not found"},
    {"PF_precache_sound_I", "sound ", false, nullptr},
    {"PF_precache_event_I", "event ", true, "EV_Precache: file %s missing from server"},
    {"PF_precache_generic_I", "generic ", false, nullptr},
};

template <typename S>   // State or const State
auto& ListOf(S& st, PrecacheKind kind) {
  switch (kind) {
    case PrecacheKind::Sound: return st.soundPrecache;
    case PrecacheKind::Event: return st.eventPrecache;
    case PrecacheKind::Generic: return st.genericPrecache;
    case PrecacheKind::Model: break;
  }
  return st.precache;
}

// Only model names keep their case on the engine as shipped.
bool SameName(const State& st, PrecacheKind kind, const char* a, const char* b) {
  return kind == PrecacheKind::Model ? SameModelName(st, a, b) : strcasecmp(a, b) == 0;
}

void RequireFile(const State& st, const char* name, const char* missingFormat) {
  std::string path = st.gameDirAbs + "/" + name;
#if defined(_WIN32)
  // fopen opens no folder here; on Linux it does, so a name that is a folder counts as found there.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) Fatal(missingFormat, name);
#else
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) Fatal(missingFormat, name);
  fclose(f);
#endif
}

}  // namespace

bool SameModelName(const State& st, const char* a, const char* b) {
  return st.options.foldModelCase ? strcasecmp(a, b) == 0 : strcmp(a, b) == 0;
}

int PrecacheName(State& st, PrecacheKind kind, const char* name) {
  const ListRules& rules = kRules[static_cast<int>(kind)];
  std::vector<Precache>& list = ListOf(st, kind);
  st.precacheCalls.push_back(std::string(rules.callPrefix) + name);
  if (kind == PrecacheKind::Model) st.precacheHistory.push_back(Precache{name, reinterpret_cast<uintptr_t>(name)});
  for (size_t i = 1; i < list.size(); ++i) {
    if (SameName(st, kind, list[i].Text(), name)) return static_cast<int>(i);
  }
  if (!st.loading) Fatal("%s: '%s' Precache can only be done in spawn functions", rules.function, name);
  if (rules.fileMustExist && name[0] != '*') RequireFile(st, name, rules.missingFormat);
  list.push_back(Precache{name, reinterpret_cast<uintptr_t>(name)});
  return static_cast<int>(list.size() - 1);
}

void ResetPrecacheLists(State& st) {
  st.precache.assign(1, Precache{"", 0});
  st.precache.push_back(Precache{"maps/" + st.mapName + ".bsp", 0});
  for (size_t i = 1; i < st.geometry.models.size(); ++i) st.precache.push_back(Precache{"*" + std::to_string(i), 0});
  st.soundPrecache.assign(1, Precache{"", 0});
  st.eventPrecache.assign(1, Precache{"", 0});
  st.genericPrecache.assign(1, Precache{"", 0});
}

std::vector<std::string> PrecacheNames(const State& st, PrecacheKind kind) {
  const std::vector<Precache>& list = ListOf(st, kind);
  std::vector<std::string> out;
  for (size_t i = 1; i < list.size(); ++i) out.push_back(list[i].name);
  return out;
}

int EnginePrecacheModel(char* name) {
  if (name == nullptr) Fatal("PF_precache_model_I: NULL pointer");
  return PrecacheName(Current(), PrecacheKind::Model, name);
}

int EnginePrecacheSound(char* name) {
  if (name == nullptr) Fatal("PF_precache_sound_I: NULL pointer");
  return PrecacheName(Current(), PrecacheKind::Sound, name);
}

unsigned short EnginePrecacheEvent(int /*type*/, const char* name) {
  if (name == nullptr) Fatal("PF_precache_event_I: NULL pointer");
  return static_cast<unsigned short>(PrecacheName(Current(), PrecacheKind::Event, name));
}

int EnginePrecacheGeneric(char* name) {
  if (name == nullptr) Fatal("PF_precache_generic_I: NULL pointer");
  return PrecacheName(Current(), PrecacheKind::Generic, name);
}

void InstallPrecacheFunctions(void** table) {
  table[hlabi::eng::pfnPrecacheModel] = reinterpret_cast<void*>(&EnginePrecacheModel);
  table[hlabi::eng::pfnPrecacheSound] = reinterpret_cast<void*>(&EnginePrecacheSound);
  table[hlabi::eng::pfnPrecacheEvent] = reinterpret_cast<void*>(&EnginePrecacheEvent);
  table[hlabi::eng::pfnPrecacheGeneric] = reinterpret_cast<void*>(&EnginePrecacheGeneric);
}

}  // namespace detail
}  // namespace sim
