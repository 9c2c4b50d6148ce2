// The game's own handling of entities: keys, spawns, its class table.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"

namespace {

using namespace simtest;

// Creates a light from key and value strings and reads the common keys back as typed entity
// fields: "1 2 3" becomes a vector, "5" an integer and "200" a float. The style key is looked up
// in the game's record and stays a string.
TEST(GameKeyValue, TheCommonKeysFillTheEntvarsFieldsOfAnyEntity) {
  sim::Server s;
  LoadBox(s);
  int e = PluginEntity(s, {{"classname", "light"}, {"origin", "1 2 3"}, {"angles", "0 90 0"},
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
