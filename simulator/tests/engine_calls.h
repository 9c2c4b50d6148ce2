// Calling the simulated engine through the table a plugin gets, by slot.
#ifndef TESSARY_SIMULATOR_TESTS_ENGINE_CALLS_H
#define TESSARY_SIMULATOR_TESTS_ENGINE_CALLS_H

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "simulator/sim.h"

namespace simtest {

template <typename Fn>
Fn Eng(const sim::Server& s, int slot) {
  return reinterpret_cast<Fn>(s.EngineTable()[slot]);
}

template <typename Fn>
Fn Mutil(const sim::Server& s, int slot) {
  return reinterpret_cast<Fn>(s.MutilTable()[slot]);
}

using MessageBeginFn = void (*)(int, int, const float*, void*);
using MessageEndFn = void (*)();
using WriteIntFn = void (*)(int);
using WriteFloatFn = void (*)(float);
using WriteStringFn = void (*)(const char*);
using RegUserMsgFn = int (*)(const char*, int);
using GetUserMsgIdFn = int (*)(const void*, const char*, int*);

inline std::string BundledMap(const char* file) { return std::string(TESSARY_BUNDLED_MAPS) + "/" + file; }

// What a plugin does to make an entity as the map would: the engine's
// entity of the pairs' classname, the game's KeyValue for each pair, then the
// game's Spawn. The edict index.
inline int PluginEntity(sim::Server& s, const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string cls;
  for (const auto& kv : pairs) cls = kv.first == "classname" ? kv.second : cls;
  void* e = Eng<void* (*)(int)>(s, hlabi::eng::pfnCreateNamedEntity)(s.AllocString(cls));
  for (const auto& kv : pairs) {
    unsigned char kvd[hlabi::keyvalue::kSize] = {};
    sim::StorePtr(kvd, hlabi::keyvalue::szClassName, cls.c_str());
    sim::StorePtr(kvd, hlabi::keyvalue::szKeyName, kv.first.c_str());
    sim::StorePtr(kvd, hlabi::keyvalue::szValue, kv.second.c_str());
    reinterpret_cast<void (*)(void*, void*)>(s.GameDllTable()[hlabi::dll::pfnKeyValue])(e, kvd);
  }
  reinterpret_cast<int (*)(void*)>(s.GameDllTable()[hlabi::dll::pfnSpawn])(e);
  return s.IndexOf(e);
}

// A server with tessary_box loaded.
inline void LoadBox(sim::Server& s) {
  s.AddMapFile(BundledMap("tessary_box.bsp"));
  s.LoadMap("tessary_box");
}

// The bundled box map with its entity text replaced: the new text after the
// file's end, NUL included, lump 0 pointing at it.
inline sim::Bytes BoxWith(const std::string& entities) {
  sim::Bytes bytes;
  if (FILE* f = fopen(BundledMap("tessary_box.bsp").c_str(), "rb")) {
    unsigned char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
  }
  if (bytes.size() < 12) return bytes;
  bytes.resize((bytes.size() + 3) & ~size_t{3}, 0);
  const int32_t offset = static_cast<int32_t>(bytes.size()), length = static_cast<int32_t>(entities.size() + 1);
  bytes.insert(bytes.end(), entities.begin(), entities.end());
  bytes.push_back(0);
  memcpy(bytes.data() + 4, &offset, 4);
  memcpy(bytes.data() + 8, &length, 4);
  return bytes;
}

// One entity block of the pairs, in order.
inline std::string Block(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text = "{\n";
  for (const auto& kv : pairs) text += "\"" + kv.first + "\" \"" + kv.second + "\"\n";
  return text + "}\n";
}

inline std::string World() { return Block({{"classname", "worldspawn"}}); }

inline std::string Point(const std::string& cls, const std::string& origin) {
  return Block({{"origin", origin}, {"classname", cls}});
}

// A server running the box map with that entity text (the world block first).
inline void LoadBoxWith(sim::Server& s, const std::string& entities, const std::string& name = "tessary_edited") {
  s.AddMapBytes(name, BoxWith(World() + entities));
  s.LoadMap(name);
}

}  // namespace simtest

#endif
