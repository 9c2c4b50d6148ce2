// Map loading: the world first, every entity through KeyValue and Spawn,
// activation, and the clients connected again without a disconnect.
#include <gtest/gtest.h>

#include <algorithm>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"
#include "simulator/tests/fake_control.h"

namespace {

// Filters the host's log down to one edict's connects and disconnects, in order and with repeats
// kept, so that a reconnect shows as a second ClientConnect.
std::vector<std::string> HookSequence(const sim::Server& s, int edict) {
  std::vector<std::string> out;
  for (const sim::HookOutcome& o : s.HookOutcomes()) {
    if (o.edict == edict && (o.hook == "ClientConnect" || o.hook == "ClientDisconnect")) out.push_back(o.hook);
  }
  return out;
}

TEST(MapLoad, SpawnsTheWorldFirstAndThenTheMapsEntities) {
  sim::Server s;
  // The plugin goes in before the map, or its spawn hook would miss the world and firstSpawnClass
  // would not name it.
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  simtest::LoadBox(s);
  auto* c = static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
  EXPECT_STREQ(c->firstSpawnClass, "worldspawn");
  EXPECT_EQ(s.World().Classname(), "worldspawn");
  EXPECT_EQ(s.World().Model(), "maps/tessary_box.bsp");
  EXPECT_EQ(s.Game().KeyValue(0, "message"), "Tessary box room");
  // The globals hold the map name as a 32-bit string offset, not a pointer, so it has to be
  // resolved through the server.
  EXPECT_EQ(s.String(sim::Load<int32_t>(s.Globals(), hlabi::globals::mapname)), "tessary_box");

  std::vector<int> spawns = s.FindByClass("info_player_start");
  ASSERT_EQ(spawns.size(), 2u);
  EXPECT_EQ(s.Ent(spawns[0]).Origin(), (sim::Vec3{-400, -400, 36}));
  EXPECT_EQ(s.Ent(spawns[0]).Angles(), (sim::Vec3{0, 45, 0}));
  std::vector<int> items = s.FindByClass("armoury_entity");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(s.Game().KeyValue(items[2], "count"), "3");
  EXPECT_EQ(s.Game().KeyValue(items[2], "item"), "15");

  std::vector<int> zones = s.FindByClass("func_buyzone");
  ASSERT_EQ(zones.size(), 2u);
  // The model's bounds, a unit wider on every side.
  EXPECT_EQ(s.Ent(zones[0]).AbsMin(), (sim::Vec3{-497, -497, -1}));
  // The zone runs from -496 to -240 in x and y and from 0 to 128 in z, so with the extra unit -240
  // becomes -239 and 128 becomes 129.
  EXPECT_EQ(s.Ent(zones[0]).AbsMax(), (sim::Vec3{-239, -239, 129}));

  EXPECT_EQ(s.Game().CallCount("ServerActivate"), 1u);
  EXPECT_FALSE(s.Loading());
  for (const char* model : sim::kPlayerModels) {
    // Kept in a local so that begin and end belong to the same vector.
    std::vector<std::string> p = s.Precached();
    EXPECT_NE(std::find(p.begin(), p.end(), model), p.end()) << model;
  }
}

TEST(MapLoad, ConnectedClientsConnectAgainOnTheSameSlotWithoutADisconnect) {
  sim::Server s;
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  simtest::LoadBox(s);
  sim::ConnectResult host = s.Connect("host", "loopback");
  sim::ConnectResult guest = s.Connect("guest", "127.0.0.1:27005");
  ASSERT_TRUE(host.admitted && guest.admitted);
  s.LoadMap("tessary_box");

  EXPECT_EQ(HookSequence(s, host.index), (std::vector<std::string>{"ClientConnect", "ClientConnect"}));
  EXPECT_EQ(HookSequence(s, guest.index), (std::vector<std::string>{"ClientConnect", "ClientConnect"}));
  std::vector<sim::GameCall> connects = s.Game().Calls("ClientConnect");
  // Two clients, connected twice: entries 0 and 1 are the first connects, 2 and 3 the ones the map
  // change made, in slot order and with the same name and address.
  ASSERT_EQ(connects.size(), 4u);
  EXPECT_EQ(connects[2].edict, host.index);
  EXPECT_EQ(connects[2].args, (std::vector<std::string>{"host", "loopback"}));
  EXPECT_EQ(connects[3].args, (std::vector<std::string>{"guest", "127.0.0.1:27005"}));
  // One and not two, because the first load had no running level to deactivate.
  EXPECT_EQ(s.Game().CallCount("ServerDeactivate"), 1u);
  EXPECT_EQ(s.Game().CallCount("ClientDisconnect"), 0u);
}

TEST(MapLoad, AClientRefusedOnReconnectLosesItsSlotWithoutADisconnect) {
  sim::Server s;
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  auto* c = static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
  simtest::LoadBox(s);
  int host = s.Connect("host", "loopback").index;
  // Set after the first connect, which therefore succeeds. MRES_SUPERCEDE puts the plugin's return
  // value in place of the game's, and 0 refuses the client, so the map change is where it loses
  // its slot.
  c->mres[hlabi::dll::pfnClientConnect] = hlabi::MRES_SUPERCEDE;
  c->ret[hlabi::dll::pfnClientConnect] = 0;
  s.LoadMap("tessary_box");
  EXPECT_FALSE(s.Client(host).connected);
  EXPECT_TRUE(s.Ent(host).Free());
  EXPECT_EQ(s.Game().CallCount("ClientDisconnect"), 0u);
}

TEST(MapLoad, ANewMapFreesTheOldEntitiesButNotTheClients) {
  sim::Server s;
  simtest::LoadBox(s);
  int host = s.Connect("host", "loopback").index;
  int bot = s.CreateBot("bot");
  size_t before = s.LiveEntities().size();
  s.LoadMap("tessary_box");
  // The same map is loaded again and brings the same number of entities, so the bot is the whole
  // difference. Had the old ones stayed, the count would have grown.
  EXPECT_EQ(s.LiveEntities().size(), before - 1);   // the bot is dropped
  EXPECT_TRUE(s.Client(host).connected);
  EXPECT_FALSE(s.Client(bot).connected);
  EXPECT_EQ(s.FindByClass("armoury_entity").size(), 3u);
}

TEST(MapLoad, AClassTheGameDoesNotKnowIsDroppedFromTheMap) {
  sim::Server s;
  s.Game().ForgetClass("armoury_entity");
  simtest::LoadBox(s);
  EXPECT_TRUE(s.FindByClass("armoury_entity").empty());
  EXPECT_EQ(s.FindByClass("info_player_start").size(), 2u);
}

// Reads the game's record of Spawn calls, which outlasts the entities, so it also finds those
// already freed that FindByClass no longer returns. The const_cast is there to reach Game() from a
// const server.
std::vector<int> SpawnedEdicts(const sim::Server& s, const std::string& cls) {
  std::vector<int> out;
  for (const sim::GameCall& c : const_cast<sim::Server&>(s).Game().Calls("Spawn")) {
    if (!c.args.empty() && c.args[0] == cls) out.push_back(c.edict);
  }
  return out;
}

// ED_LoadFromFile: with "deathmatch" on (a server of more than one slot)
// every entity flagged not-in-deathmatch (2048) is freed before any spawn.
TEST(MapLoad, EntitiesLeftOutOfDeathmatchNeverSpawn) {
  struct Case {
    const char* what;
    int slots;
    const char* deathmatch;   // set before the load; nullptr: the engine's own
    bool leftOut;
  };
  const Case cases[] = {
      {"32 slots: deathmatch", 32, nullptr, true},
      {"one slot: no deathmatch", 1, nullptr, false},
      {"deathmatch turned off", 32, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::ServerOptions options;
    // The slot count goes in with the options because the server takes it when it is built, and
    // the engine's own deathmatch value checked below follows from it.
    options.maxClients = c.slots;
    sim::Server s(options);
    ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
    auto* control = static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
    EXPECT_EQ(s.Cvar("deathmatch"), c.slots > 1 ? "1" : "0");
    if (c.deathmatch != nullptr) s.SetCvar("deathmatch", c.deathmatch);
    // The engine prints its count of inhibited entities as a developer message, so this has to be
    // on before the load for the last check to find it.
    s.SetCvar("developer", "1");
    // 2049 is 2048 + 1: the flag has to be found as a bit among others, and a comparison with 2048
    // would miss it.
    simtest::LoadBoxWith(s, simtest::Block({{"origin", "0 0 40"}, {"spawnflags", "2049"}, {"classname", "info_target"}}) +
                                simtest::Point("info_player_start", "0 0 36"));
    EXPECT_EQ(s.FindByClass("info_target").empty(), c.leftOut);
    EXPECT_EQ(SpawnedEdicts(s, "info_target").empty(), c.leftOut) << "the game's Spawn";
    // Three spawns are the world, info_target and info_player_start; with info_target left out,
    // two remain.
    EXPECT_EQ(control->calls[hlabi::dll::pfnSpawn], c.leftOut ? 2 : 3) << "the Spawn hook: the world and the others";
    int start = s.FindByClass("info_player_start").at(0);
    // A left-out info_target frees its slot before info_player_start is created, which takes it
    // over with the serial raised to 1. Otherwise the start gets a fresh slot, serial 0.
    EXPECT_EQ(s.Ent(start).Serial(), c.leftOut ? 1 : 0) << "its slot was given again";
    EXPECT_EQ(s.EngineNotes().back(), c.leftOut ? "1 entities inhibited" : "0 entities inhibited");
  }
}

// An entity whose spawn frees it (info_null removes itself through the
// engine) or answers -1 is gone right after its spawn.
TEST(MapLoad, AnEntityWhoseSpawnRefusesIsFreedRightAfter) {
  sim::Server s;
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  auto* control = static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
  // info_null comes first so that info_target, created after it, can show by its edict number that
  // the slot was already free.
  simtest::LoadBoxWith(s, simtest::Point("info_null", "0 0 40") + simtest::Point("info_target", "0 0 50"));
  EXPECT_TRUE(s.FindByClass("info_null").empty());
  ASSERT_EQ(SpawnedEdicts(s, "info_null").size(), 1u);
  int null = SpawnedEdicts(s, "info_null")[0];
  EXPECT_EQ(s.FindByClass("info_target"), std::vector<int>{null}) << "freed: the next entity took its slot";
  EXPECT_EQ(s.Ent(null).Serial(), 1);
  // Null when the function was never called through the host, so the test has to stop here before
  // the next line reads the outcome.
  ASSERT_NE(s.LastOutcome("pfnRemoveEntity"), nullptr) << "through the host, as the game calls the engine";
  EXPECT_EQ(s.LastOutcome("pfnRemoveEntity")->edict, null);
  EXPECT_EQ(s.Game().Calls("OnFreeEntPrivateData").at(0).edict, null);
  EXPECT_EQ(control->onFreeLastEdict, null);

  // Set after the first load, whose spawns had to reach the game. From here the hook answers -1
  // for whatever spawns, the world included, and the last check shows that the engine does not
  // free the world for it.
  control->mres[hlabi::dll::pfnSpawn] = hlabi::MRES_SUPERCEDE;
  control->ret[hlabi::dll::pfnSpawn] = -1;
  simtest::LoadBoxWith(s, simtest::Point("info_target", "0 0 50"), "refused");
  EXPECT_TRUE(s.FindByClass("info_target").empty());
  EXPECT_EQ(s.World().Classname(), "worldspawn") << "the world stays";
}

}  // namespace
