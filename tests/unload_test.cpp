// The plugin may be unloaded at any time, forced or not: every name the
// engine keeps is the engine's own copy, so nothing it holds points into the
// library once it is gone, and the map runs on.
#include "tests/support/editing_session.h"

namespace {

// Places a spawn point of each type and an item, then unloads the plugin
// in the middle of the map.
void EditThenUnload(sim::Server& s, int admin, int reason) {
  s.SetView(admin, {-100, -100, 36}, {0, 90, 0});
  s.RunFrame(0.1f);
  for (int type = 1; type <= 4; type++) editing::AddSpawnPoint(s, admin, type);
  editing::QueueGround(s, {-50, -100, 0});
  editing::AddItem(s, admin, 1);
  ASSERT_EQ(s.FindByClass("info_vip_start").size(), 2u);
  ASSERT_TRUE(s.UnloadPlugin(3, reason)) << "an unload during a map is accepted";
  ASSERT_TRUE(s.Host().Closed());
  ASSERT_FALSE(s.Host().StillMapped());
}

TEST(Unload, DuringAMapLeavesTheEngineNothingOfThePlugin) {
  for (int reason : {3 /* PNL_COMMAND */, 4 /* PNL_CMD_FORCED */}) {
    SCOPED_TRACE("reason " + std::to_string(reason));
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    EditThenUnload(s, session.admin, reason);
    std::vector<sim::EngineString> dangling = s.StringsIntoUnloadedPlugin();
    for (const sim::EngineString& d : dangling) ADD_FAILURE() << "the engine still holds " << d.where;
    if (!dangling.empty()) return;   // reading them below would crash the test as it crashes a server

    // The map runs on: the engine reads its precache list and every class name.
    for (const char* model : {"models/player/urban/urban.mdl", "models/player/vip/vip.mdl"})
      EXPECT_GT(s.Game().PrecacheModel(model), 0);
    EXPECT_EQ(s.FindByClass("info_vip_start").size(), 2u);
    EXPECT_EQ(s.FindByClass("armoury_entity").size(), 4u);
    for (int i = 0; i < 5; i++) s.RunFrame(0.1f);
    sim::ConnectResult visitor = s.Connect("visitor", "10.0.0.5:27005");
    EXPECT_TRUE(visitor.admitted) << visitor.reason;
    s.LoadMap("tessary_box");
    EXPECT_TRUE(s.HostErrors().empty());
  }
}

TEST(Unload, AtTheMapChange) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  s.UnloadAtMapChange();
  s.LoadMap("tessary_box");
  EXPECT_EQ(s.UnloadAtMapChangeResult(), 1);
  EXPECT_TRUE(s.Host().Closed());
  EXPECT_TRUE(s.StringsIntoUnloadedPlugin().empty());
}

}  // namespace
