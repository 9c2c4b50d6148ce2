// Loading a map the way the engine does: end the running one, spawn the
// world and every entity of the map's entity text through the hooks,
// activate, then let the clients connect again.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simulator/dispatch.h"
#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/plugin_host.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The engine rewrites "angle" into "angles" before the game sees it.
std::pair<std::string, std::string> EngineKey(const std::pair<std::string, std::string>& kv) {
  // Other keys pass unchanged. A plain number becomes a yaw, so "angle" "90" turns into "angles"
  // "0 90.000000 0"; text that is no number reads as 0 through atof.
  if (kv.first != "angle") return kv;
  float yaw = static_cast<float>(atof(kv.second.c_str()));
  char angles[64];
  // -1 and -2 are not yaws but mean straight up and straight down, which only the pitch can
  // express.
  if (yaw == -1.0f) {
    snprintf(angles, sizeof angles, "-90 0 0");
  } else if (yaw == -2.0f) {
    snprintf(angles, sizeof angles, "90 0 0");
  } else {
    snprintf(angles, sizeof angles, "0 %f 0", yaw);
  }
  return {"angles", angles};
}

// Hands one key and value to the game's KeyValue hook. The strings are copied into writable,
// zero-terminated buffers because the record holds plain pointers to them. Buffers and record end
// with this call, so the receiver must copy what it wants to keep. fHandled starts at 0 and is not
// read back here.
void DispatchKeyValue(State& st, int index, const std::string& className, const std::string& key,
                      const std::string& value) {
  std::vector<char> cls(className.begin(), className.end()), k(key.begin(), key.end()), v(value.begin(), value.end());
  cls.push_back('\0');
  k.push_back('\0');
  v.push_back('\0');
  unsigned char kvd[hlabi::keyvalue::kSize] = {};
  StorePtr(kvd, hlabi::keyvalue::szClassName, cls.data());
  StorePtr(kvd, hlabi::keyvalue::szKeyName, k.data());
  StorePtr(kvd, hlabi::keyvalue::szValue, v.data());
  Store<int32_t>(kvd, hlabi::keyvalue::fHandled, 0);
  DispatchGame<void, void*, void*>(st, hlabi::dll::pfnKeyValue, index, EdictAt(st, index), kvd);
}

constexpr int kNotInDeathmatch = 2048;   // SF_NOTINDEATHMATCH

bool Deathmatch(State& st) { return CvarOn(st, "deathmatch"); }

// ED_LoadFromFile after an entity's keys: left out of deathmatch, or spawned
// and freed again when its spawn refused or marked it FL_KILLME.
void SpawnOrFree(State& st, int index) {
  int flags = Load<int32_t>(VarsAt(st, index), hlabi::entvars::spawnflags);
  if (Deathmatch(st) && (flags & kNotInDeathmatch) != 0) {
    FreeEdict(st, index);
    ++st.inhibitedEntities;
    return;
  }
  int result = DispatchGame<int, void*>(st, hlabi::dll::pfnSpawn, index, EdictAt(st, index));
  int after = Load<int32_t>(VarsAt(st, index), hlabi::entvars::flags);
  if (result < 0 || (after & hlabi::FL_KILLME) != 0) FreeEdict(st, index);
}

void SpawnWorld(State& st, const Pairs& pairs) {
  FreePrivateData(st, 0);
  ClearEdict(st, 0);
  unsigned char* v = VarsAt(st, 0);
  std::string model = "maps/" + st.mapName + ".bsp";
  Store<int32_t>(v, hlabi::entvars::classname, AllocEngineString(st, "worldspawn"));
  Store<int32_t>(v, hlabi::entvars::model, AllocEngineString(st, model.c_str()));
  Store<int32_t>(v, hlabi::entvars::modelindex, 1);
  Store<int32_t>(v, hlabi::entvars::solid, kSolidBsp);
  Store<int32_t>(v, hlabi::entvars::movetype, kMoveTypePush);
  if (!st.geometry.models.empty()) {
    StoreVec(v, hlabi::entvars::mins, st.geometry.models[0].mins);
    StoreVec(v, hlabi::entvars::maxs, st.geometry.models[0].maxs);
  }
  LinkEdict(st, 0);
  GameEntityInit(st, 0);
  for (const auto& kv : pairs) {
    auto key = EngineKey(kv);
    DispatchKeyValue(st, 0, "worldspawn", key.first, key.second);
  }
  DispatchGame<int, void*>(st, hlabi::dll::pfnSpawn, 0, EdictAt(st, 0));
}

// ED_ParseEdict: the edict, its class name, the game's entity function of the
// class before any key ("Can't init" and the slot given up when the game has
// none), then the keys.
void SpawnEntity(State& st, const bsp::EntityBlock& block) {
  std::string cls = block.Get("classname");
  if (cls.empty()) {
    st.engineNotes.push_back("ED_LoadFromFile: entity without a classname dropped");
    return;
  }
  int index = AllocEdict(st);
  Store<int32_t>(VarsAt(st, index), hlabi::entvars::classname, AllocEngineString(st, cls.c_str()));
  if (!GameEntityInit(st, index)) {
    st.engineNotes.push_back("Can't init " + cls);
    unsigned char* e = EdictAt(st, index);
    Store<int32_t>(e, hlabi::edict::free, 1);
    Store<int32_t>(e, hlabi::edict::serialnumber, Load<int32_t>(e, hlabi::edict::serialnumber) + 1);
    UpdateEdictCount(st);
    return;
  }
  for (const auto& kv : block.pairs) {
    auto key = EngineKey(kv);
    DispatchKeyValue(st, index, cls, key.first, key.second);
  }
  LinkEdict(st, index);
  SpawnOrFree(st, index);
}

// SV_ActivateServer's settling frames (SV_Physics): the game's StartFrame
// and the engine's physics, 16 times on a server of more than one slot,
// twice on one of one; time stands still.
void RunActivationFrames(State& st) {
  const int frames = st.options.maxClients > 1 ? 16 : 2;
  for (int i = 0; i < frames; ++i) {
    DispatchGame<void>(st, hlabi::dll::pfnStartFrame, -1);
    RunPhysics(st);
    FreeKilledEntities(st);
  }
}

// The host refreshes its plugin list after the game's ServerDeactivate and
// unloads a plugin the list no longer names, before the old map's entities go.
void UnloadPluginAtMapChange(State& st) {
  // A negative value means that no unload was asked for; otherwise the number is also the reason
  // given to Detach. With no active plugin the request is left pending.
  if (st.unloadAtMapChange < 0 || !PluginActive(st)) return;
  PluginHost host(&st);
  st.unloadAtMapChangeResult = host.Detach(hlabi::PT_CHANGELEVEL, st.unloadAtMapChange);
  // The request is used up whatever the answer, so a refusal is not tried again at the next map.
  // Only a result of 1 closes the library.
  st.unloadAtMapChange = -1;
  if (st.unloadAtMapChangeResult == 1) host.Close();
}

// SV_ClearEntities at the map change: every game object goes (the
// clients' too), then the old edicts.
void FreeMapEntities(State& st) {
  for (int i = 0; i < st.numEdicts; ++i) {
    if (EdictInUse(st, i)) FreePrivateData(st, i);
  }
  FreeEdict(st, 0);
  for (int i = st.options.maxClients + 1; i < st.maxEdicts; ++i) {
    if (EdictInUse(st, i)) FreeEdict(st, i);
  }
  st.mapRunning = false;
  st.loading = false;
}

void EndRunningMap(State& st) {
  // Deactivation comes first so that the game and a plugin about to be unloaded still see it with
  // the entities in place.
  DispatchGame<void>(st, hlabi::dll::pfnServerDeactivate, -1);
  UnloadPluginAtMapChange(st);
  DropFakeClients(st);
  FreeMapEntities(st);
}

}  // namespace

// The server stops as Host_Error stops it: the game's ServerDeactivate, every
// client dropped (disconnected from the game when it got in), every entity
// gone. A new map may be loaded afterwards.
void ShutdownServer(State& st) {
  // With no map running there is nothing to deactivate, so the hook is not called a second time.
  if (!st.mapRunning) return;
  DispatchGame<void>(st, hlabi::dll::pfnServerDeactivate, -1);
  for (int i = 1; i <= st.options.maxClients; ++i) {
    if (st.clients[static_cast<size_t>(i)].connected) Disconnect(st, i);
  }
  FreeMapEntities(st);
}

void LoadMap(State& st, const std::string& name) {
  std::string path = st.gameDirAbs + "/maps/" + name + ".bsp";
  bsp::Geometry geometry;
  std::string error;
  if (!bsp::LoadGeometryFile(path, &geometry, &error)) Fatal("map '%s' cannot be loaded: %s", name.c_str(), error.c_str());
  if (!st.gameInitDone) {
    st.gameInitDone = true;
    DispatchGame<void>(st, hlabi::dll::pfnGameInit, -1);
  }
  if (st.mapRunning) EndRunningMap(st);
  ForgetFreeTimes(st);

  st.geometry = std::move(geometry);
  st.haveGeometry = true;
  st.mapName = name;
  ResetPrecacheLists(st);
  Store<int32_t>(st.globals, hlabi::globals::mapname, AllocEngineString(st, name.c_str()));
  Store<float>(st.globals, hlabi::globals::time, 1.0f);
  Store<float>(st.globals, hlabi::globals::frametime, 0.0f);
  Store<float>(st.globals, hlabi::globals::deathmatch, Deathmatch(st) ? 1.0f : 0.0f);
  st.inhibitedEntities = 0;
  st.mapRunning = true;
  st.loading = true;

  std::vector<bsp::EntityBlock> blocks = bsp::ParseEntities(st.geometry.entities);
  SpawnWorld(st, blocks.empty() ? Pairs() : blocks[0].pairs);
  for (size_t i = 1; i < blocks.size(); ++i) SpawnEntity(st, blocks[i]);
  st.loading = false;
  if (CvarOn(st, "developer")) {   // a developer line (Con_DPrintf)
    st.engineNotes.push_back(std::to_string(st.inhibitedEntities) + " entities inhibited");
  }

  DispatchGame<void, void*, int, int>(st, hlabi::dll::pfnServerActivate, 0, EdictAt(st, 0), st.numEdicts,
                                      st.options.maxClients);
  RunActivationFrames(st);
  ReconnectClients(st);
}

}  // namespace detail
}  // namespace sim
