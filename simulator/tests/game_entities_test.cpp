// The game's own handling of entities: keys, spawns, its class table.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"

namespace {

using namespace simtest;

using KeyValueFn = void (*)(void*, void*);
using SpawnFn = int (*)(void*);

// What a plugin does to make an entity as the map would: the engine's
// entity, then the game's KeyValue for each key and the game's Spawn.
int MakeThroughTheGame(sim::Server& s, const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string cls;
  for (const auto& kv : pairs) cls = kv.first == "classname" ? kv.second : cls;
  void* e = Eng<void* (*)(int)>(s, hlabi::eng::pfnCreateNamedEntity)(s.AllocString(cls));
  for (const auto& kv : pairs) {
    unsigned char kvd[hlabi::keyvalue::kSize] = {};
    sim::StorePtr(kvd, hlabi::keyvalue::szClassName, cls.c_str());
    sim::StorePtr(kvd, hlabi::keyvalue::szKeyName, kv.first.c_str());
    sim::StorePtr(kvd, hlabi::keyvalue::szValue, kv.second.c_str());
    reinterpret_cast<KeyValueFn>(s.GameDllTable()[hlabi::dll::pfnKeyValue])(e, kvd);
    EXPECT_EQ(sim::Load<int32_t>(kvd, hlabi::keyvalue::fHandled), 1) << kv.first;
  }
  reinterpret_cast<SpawnFn>(s.GameDllTable()[hlabi::dll::pfnSpawn])(e);
  return s.IndexOf(e);
}

TEST(GameKeyValue, TheCommonKeysFillTheEntvarsFieldsOfAnyEntity) {
  sim::Server s;
  LoadBox(s);
  int e = MakeThroughTheGame(s, {{"classname", "light"}, {"origin", "1 2 3"}, {"angles", "0 90 0"},
                                 {"targetname", "lamp"}, {"spawnflags", "5"}, {"renderamt", "200"},
                                 {"style", "32"}});
  sim::Entity ent = s.Ent(e);
  EXPECT_EQ(ent.Classname(), "light");
  EXPECT_EQ(ent.Origin(), (sim::Vec3{1, 2, 3}));
  EXPECT_EQ(ent.Angles(), (sim::Vec3{0, 90, 0}));
  EXPECT_EQ(ent.Targetname(), "lamp");
  EXPECT_EQ(ent.Spawnflags(), 5);
  EXPECT_EQ(ent.Renderamt(), 200.0f);
  EXPECT_EQ(s.Game().KeyValue(e, "style"), "32") << "the class's own key reaches the game";
}

}  // namespace
