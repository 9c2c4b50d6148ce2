// Engine strings of the plugin's own texts: an offset from the string base
// where it fits a string_t, an engine allocation where it does not (a 64-bit
// engine whose strings lie far from the plugin).
#include "tests/support/harness.h"

namespace {

struct Case {
  const char* name;
  bool farPool;
};

TEST(EngineStrings, ClassnamesOfNewEntitiesReadBack) {
  for (Case c : {Case{"near pool", false}, Case{"far pool", true}}) {
    SCOPED_TRACE(c.name);
    if (c.farPool && sizeof(void*) == 4) {
      std::cout << "32-bit: every offset fits a string_t, nothing to allocate\n";
      continue;
    }
    sim::ServerOptions options;
    options.farStringPool = c.farPool;
    harness::Session session = harness::StartSession(harness::BundledMap("tessary_box.bsp"), options);
    sim::Server& s = session.s();
    if (c.farPool) {
      intptr_t distance = (intptr_t)s.Host().RangeBegin() - (intptr_t)s.Globals();
      if (distance < 0) distance = -distance;
      if (distance <= INT32_MAX) {
        std::cout << "the kernel ignored the far mapping hint; case not exercised\n";
        continue;
      }
    }
    s.SetView(session.admin, {-100, -100, 36}, {0, 90, 0});
    s.RunFrame(0.1f);
    s.ClientCommand(session.admin, {"slot1"});
    s.ClientCommand(session.admin, {"slot2"});
    sim::TraceScript floor;
    floor.fraction = 0.5f;
    floor.endPos = {-50, -100, 0};
    floor.planeNormal = {0, 0, 1};
    s.QueueTrace(floor);
    s.ClientCommand(session.admin, {"slot3"});
    s.ClientCommand(session.admin, {"slot1"});

    std::vector<int> spawns = s.FindByClass("info_player_deathmatch");
    std::vector<int> items = s.FindByClass("armoury_entity");
    ASSERT_FALSE(spawns.empty());
    ASSERT_FALSE(items.empty());
    sim::Entity spawn = s.Ent(spawns.back()), item = s.Ent(items.back());
    EXPECT_EQ(spawn.Classname(), "info_player_deathmatch");
    EXPECT_EQ(item.Classname(), "armoury_entity");
    uintptr_t spawnText = spawn.StringAddress(hlabi::entvars::classname);
    uintptr_t itemText = item.StringAddress(hlabi::entvars::classname);
    if (c.farPool) {
      EXPECT_TRUE(s.InStringPool(spawnText)) << "allocated by the engine";
      EXPECT_TRUE(s.InStringPool(itemText));
    } else {
      EXPECT_TRUE(s.Host().Contains(spawnText)) << "the plugin's own table text, nothing allocated";
      EXPECT_TRUE(s.Host().Contains(itemText));
    }
    EXPECT_EQ(harness::ChatLines(s, session.admin).back(), "AWP created at -50.0, -100.0, 0.0 (armoury_entity)...\n");
  }
}

}  // namespace
