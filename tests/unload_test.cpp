// The plugin may be unloaded only at a map change, when the engine no longer
// holds anything of the old map's entities that points into the library.
#include "tests/support/harness.h"

namespace {

TEST(Unload, RefusedDuringAMapAcceptedAtTheMapChange) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  s.SetView(session.admin, {-100, -100, 36}, {0, 90, 0});
  s.RunFrame(0.1f);
  for (const char* type : {"slot1", "slot2", "slot3"}) {
    s.ClientCommand(session.admin, {"slot1"});
    s.ClientCommand(session.admin, {type});
  }
  std::vector<int> added = s.FindByClass("info_vip_start");
  ASSERT_FALSE(added.empty());
  ASSERT_TRUE(s.Host().Contains(s.Ent(added.back()).StringAddress(hlabi::entvars::classname)))
      << "the new entity's class name is the plugin's own text";

  EXPECT_FALSE(s.UnloadPlugin(3, 3)) << "meta unload during a map";
  EXPECT_TRUE(s.Host().IsOpen());

  s.UnloadAtMapChange();
  s.LoadMap("tessary_box");
  EXPECT_EQ(s.UnloadAtMapChangeResult(), 1);
  EXPECT_TRUE(s.Host().Closed());
  EXPECT_FALSE(s.Host().StillMapped());
  std::vector<sim::EngineString> dangling = s.StringsIntoUnloadedPlugin();
  for (const sim::EngineString& d : dangling) ADD_FAILURE() << "the engine still holds " << d.where;
  // The game runs on without the plugin: its own handlers see everything.
  sim::ConnectResult visitor = s.Connect("visitor", "10.0.0.5:27005");
  EXPECT_TRUE(visitor.admitted);
  s.RunFrame(0.1f);
  EXPECT_TRUE(s.HostErrors().empty());
}

TEST(Unload, ForcedUnloadIsTheOwnersChoice) {
  harness::Session session = harness::StartSession();
  EXPECT_TRUE(session.s().UnloadPlugin(3, 4));   // PNL_CMD_FORCED
  EXPECT_TRUE(session.s().Host().Closed());
}

}  // namespace
