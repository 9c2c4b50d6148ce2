// A Host_Error never returns into its caller: the server shuts down and the
// engine jumps back to where the test entered it.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"
#include "simulator/tests/fake_control.h"

namespace {

using namespace simtest;

// Makes the game's next spawn fail while a plugin command is running and checks the state the
// server is left in. The command spawns an item through the game and counts the spawns that came
// back, so a count that stands still shows that the rest of the command was skipped. The test then
// loads the map and connects again to show that the server can go on. A spawn that fails during a
// map load, outside a command, stops the process instead.
fake::Control* LoadFake(sim::Server& s) {
  EXPECT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  return static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
}

TEST(HostError, AFailedSpawnInAPluginsCommandEndsTheServerAndNeverReturnsToThePlugin) {
  sim::Server s;
  fake::Control* c = LoadFake(s);
  LoadBox(s);
  int host = s.Connect("host", "loopback").index;
  int guest = s.Connect("guest", "127.0.0.1:27005").index;
  c->commandAction = fake::kSpawnArmouryThroughGame;
  s.ClientCommand(host, {"place"});
  EXPECT_EQ(c->gameSpawnsReturned, 1) << "an ordinary spawn comes back";
  EXPECT_EQ(s.Ent(s.FindByClass("armoury_entity").back()).Model(), "models/w_awp.mdl");

  // Armed for one spawn. The count is 1 before it, still 1 after it, and 2 once the command runs
  // on the reloaded map.
  s.Game().FailNextSpawn("SV_ModelIndex: model models/w_awp.mdl not precached");
  EXPECT_FALSE(s.ClientCommand(host, {"place"}));
  EXPECT_EQ(c->gameSpawnsReturned, 1) << "the jump passed over the rest of the plugin's command";
  EXPECT_EQ(s.EngineNotes().back(), "Host_Error: SV_ModelIndex: model models/w_awp.mdl not precached");
  EXPECT_FALSE(s.MapRunning());
  EXPECT_EQ(c->calls[hlabi::dll::pfnServerDeactivate], 1);
  EXPECT_FALSE(s.Client(host).connected);
  EXPECT_FALSE(s.Client(guest).connected);
  EXPECT_EQ(s.Game().CallCount("ClientDisconnect"), 2u);
  EXPECT_TRUE(s.FindByClass("armoury_entity").empty());

  s.LoadMap("tessary_box");
  host = s.Connect("host", "loopback").index;
  s.ClientCommand(host, {"place"});
  EXPECT_EQ(c->gameSpawnsReturned, 2) << "the next spawn is an ordinary one";
  EXPECT_TRUE(s.MapRunning());
}

TEST(HostError, WithNoCommandToJumpBackToItIsFatal) {
  sim::Server s;
  // No plugin is loaded and no command is running, so the load's own spawn meets the failure with
  // nowhere to jump back to.
  s.Game().FailNextSpawn("lost");
  s.AddMapFile(BundledMap("tessary_box.bsp"));
  EXPECT_DEATH(s.LoadMap("tessary_box"), "Host_Error: lost");
}

}  // namespace
