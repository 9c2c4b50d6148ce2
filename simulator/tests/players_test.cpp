// Counter-Strike's players: the class table the game finds spawn points in,
// team sizes, the spot each spawn takes, the round restart and the stuck rule.
#include <gtest/gtest.h>

#include <algorithm>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"
#include "simulator/tests/fake_control.h"

namespace {

using namespace simtest;

// Checks how the game picks a spawn spot and what happens to the players around it. The game has a
// class table of its own, separate from the server's entity list, and remembers the last spot used
// by each team; a search starts after that spot and wraps round. Joining a team, respawning and
// restarting the round all go through this search, so the order of calls in a test decides which
// spot is expected. The last group covers players stuck in solid, who are moved out by trying one
// offset per frame.
constexpr int kOnGround = 1 << 9;

// Gives back the slot of the new client, who is in no team until JoinTeam is called.
int Player(sim::Server& s, const std::string& name) { return s.Connect(name, "loopback").index; }

// A spawned player's origin is one unit higher than the spot's, so a spot at 36 gives 37.
sim::Vec3 Above(const sim::Server& s, int spot) {
  sim::Vec3 o = s.Ent(spot).Origin();
  return {o[0], o[1], o[2] + 1.0f};
}

// --- team sizes -----------------------------------------------------------

TEST(TeamSize, TeamsAreAsLargeAsTheirSpawnPointsWhenTheLevelStarted) {
  sim::Server s;
  LoadBox(s);
  EXPECT_EQ(s.TeamCapacity(sim::kTeamTerrorists), 2);
  EXPECT_EQ(s.TeamCapacity(sim::kTeamCounterTerrorists), 2);
  s.CreateEntity("info_player_deathmatch", {0, 300, 36});
  EXPECT_EQ(s.TeamCapacity(sim::kTeamTerrorists), 2) << "counted once";
  int a = Player(s, "a"), b = Player(s, "b"), c = Player(s, "c");
  EXPECT_TRUE(s.JoinTeam(a, sim::kTeamTerrorists));
  EXPECT_TRUE(s.JoinTeam(b, sim::kTeamTerrorists));
  EXPECT_FALSE(s.JoinTeam(c, sim::kTeamTerrorists)) << "the team is full";
  EXPECT_EQ(s.Team(c), 0);
  EXPECT_TRUE(s.JoinTeam(c, sim::kTeamVip));
  EXPECT_EQ(s.Team(c), sim::kTeamCounterTerrorists);
  s.LoadMap("tessary_box");
  EXPECT_EQ(s.TeamCapacity(sim::kTeamTerrorists), 2) << "the game-made spot went with its level";
}

// --- spawns --------------------------------------------------------------

TEST(PlayerSpawn, TakesTheNextFreeSpotOfTheTeamAndStandsAboveIt) {
  sim::Server s;
  LoadBox(s);
  std::vector<int> t = s.FindByClass("info_player_deathmatch");
  int a = Player(s, "a"), b = Player(s, "b");
  // Gives the client a spectator's flags and hides it, so the checks below show that the spawn
  // itself resets both.
  s.SetFlags(a, hlabi::FL_CLIENT | hlabi::FL_SPECTATOR);
  s.SetEffects(a, hlabi::EF_NODRAW);
  ASSERT_TRUE(s.JoinTeam(a, sim::kTeamTerrorists));
  sim::Entity pa = s.Ent(a);
  EXPECT_EQ(pa.Origin(), Above(s, t[0]));
  EXPECT_EQ(pa.Angles(), (sim::Vec3{0, 225, 0}));
  EXPECT_EQ(pa.VAngle(), (sim::Vec3{0, 225, 0}));
  EXPECT_EQ(pa.Flags(), hlabi::FL_CLIENT) << "a live player";
  EXPECT_EQ(pa.Effects(), 0);
  EXPECT_EQ(pa.Health(), 100.0f);
  EXPECT_EQ(pa.Mins(), (sim::Vec3{-16, -16, -36}));
  EXPECT_EQ(pa.Get<sim::Vec3>(hlabi::entvars::velocity), (sim::Vec3{0, 0, 0}));
  ASSERT_TRUE(s.JoinTeam(b, sim::kTeamTerrorists));
  EXPECT_EQ(s.Ent(b).Origin(), Above(s, t[1])) << "a is on the first";
  // The last spot is t[1], so the search wraps to t[0]. The player is still standing there, which
  // shows that nobody blocks their own spot.
  ASSERT_TRUE(s.RespawnPlayer(a));
  EXPECT_EQ(s.Ent(a).Origin(), Above(s, t[0])) << "after the last one, from the start again";
  EXPECT_FALSE(s.RespawnPlayer(Player(s, "c"))) << "in no team";
}

TEST(PlayerSpawn, PassesOverCrowdedSpotsAndSpotsAtTheOrigin) {
  sim::Server s;
  LoadBox(s);
  std::vector<int> ct = s.FindByClass("info_player_start");
  int bystander = Player(s, "bystander"), a = Player(s, "a");
  s.SetOrigin(bystander, s.Ent(ct[0]).Origin());   // in no team: still a player in the way
  int origin = s.CreateEntity("info_player_start", {0, 0, 0});
  // Made after the spot at the origin, so the second search comes upon that one first and has to
  // go past it to get here.
  int last = s.CreateEntity("info_player_start", {-300, -400, 36});
  ASSERT_TRUE(s.JoinTeam(a, sim::kTeamCounterTerrorists));
  EXPECT_EQ(s.Ent(a).Origin(), Above(s, ct[1]));
  ASSERT_TRUE(s.RespawnPlayer(a));
  EXPECT_NE(origin, 0);
  EXPECT_EQ(s.Ent(a).Origin(), Above(s, last)) << "the spot at 0 0 0 is passed over";
}

TEST(PlayerSpawn, WhenEverySpotIsTakenThePlayersOnTheFirstOneFoundDie) {
  sim::Server s;
  LoadBox(s);
  std::vector<int> t = s.FindByClass("info_player_deathmatch");
  int a = Player(s, "a"), b = Player(s, "b"), bystander = Player(s, "bystander");
  ASSERT_TRUE(s.JoinTeam(a, sim::kTeamTerrorists));   // the last terrorist spot is t[0]
  ASSERT_TRUE(s.JoinTeam(b, sim::kTeamTerrorists));   // now t[1]
  s.SetOrigin(b, s.Ent(t[0]).Origin());
  s.SetOrigin(bystander, s.Ent(t[1]).Origin());
  // Now b is on t[0], the bystander on t[1] and this player on neither, so no spot is free for the
  // respawn.
  s.SetOrigin(a, {0, -300, 37});
  s.Game().ClearCalls();
  ASSERT_TRUE(s.RespawnPlayer(a));
  // The last spot was t[1], so the search meets t[0] first, then t[1], finds both taken and falls
  // back to t[0].
  EXPECT_EQ(s.Ent(a).Origin(), Above(s, t[0]));
  EXPECT_EQ(s.Ent(b).Health(), 0.0f);
  EXPECT_EQ(s.Ent(b).Get<int32_t>(hlabi::entvars::deadflag), 2);
  EXPECT_EQ(s.Ent(bystander).Health(), 100.0f) << "a player in no team takes no damage";
  ASSERT_EQ(s.Game().Calls("Killed").size(), 1u);
  EXPECT_EQ(s.Game().Calls("Killed")[0].edict, b);
}

TEST(PlayerSpawn, TheVipStartsAtTheVipSpotAndLeavesItAsTheCounterTerroristsLast) {
  sim::Server s;
  LoadBox(s);
  std::vector<int> ct = s.FindByClass("info_player_start");
  int vipSpot = s.CreateEntity("info_vip_start", {0, -400, 36});
  int vip = Player(s, "vip"), a = Player(s, "a");
  ASSERT_TRUE(s.JoinTeam(vip, sim::kTeamVip));
  EXPECT_EQ(s.Ent(vip).Origin(), Above(s, vipSpot));
  ASSERT_TRUE(s.JoinTeam(a, sim::kTeamCounterTerrorists));
  ASSERT_GT(vipSpot, ct[1]);
  // The search starts after the VIP's spot, past the end of the chain: the
  // game's walk then finds the chain's last spot.
  EXPECT_EQ(s.Ent(a).Origin(), Above(s, ct[1]));
  EXPECT_EQ(s.Game().LastSpawn(sim::kTeamCounterTerrorists), ct[1]);
}

// With the CS start, a client put in the server spawns once as a spectator:
// at the first terrorist spot, which becomes the counter-terrorists' last.
TEST(PlayerSpawn, TheSpectatorStartLeavesTheFirstTerroristSpotAsTheCounterTerroristsLast) {
  for (bool spectatorStart : {false, true}) {
    SCOPED_TRACE(spectatorStart ? "spectator start" : "no spectator start");
    sim::ServerOptions options;
    options.spectatorStart = spectatorStart;
    sim::Server s(options);
    LoadBox(s);
    std::vector<int> t = s.FindByClass("info_player_deathmatch");
    std::vector<int> ct = s.FindByClass("info_player_start");
    // The last case depends on this order: with t[0] as the last spot, both of the map's
    // counter-terrorist spots lie behind the search, and the one added below is the next to come.
    ASSERT_LT(ct[1], t[0]);
    int later = s.CreateEntity("info_player_start", {-300, -400, 36});   // after every terrorist spot
    int admin = Player(s, "host");
    sim::Entity e = s.Ent(admin);
    if (spectatorStart) {
      EXPECT_EQ(e.Origin(), Above(s, t[0]));
      EXPECT_NE(e.Effects() & hlabi::EF_NODRAW, 0);
      EXPECT_EQ(e.Get<int32_t>(hlabi::entvars::solid), 0);
    } else {
      EXPECT_EQ(e.Effects(), 0);
    }
    ASSERT_TRUE(s.JoinTeam(admin, sim::kTeamCounterTerrorists));
    // Without the spectator start no spot has been used yet, so the search begins at ct[0].
    EXPECT_EQ(s.Ent(admin).Origin(), Above(s, spectatorStart ? later : ct[0]));
  }
}

// The game's last spot is a raw pointer: a spot freed since is memory the
// next search reads, which stops the server; one only renamed is still the
// game's, and the search goes on after it.
TEST(PlayerSpawn, ASearchAfterAFreedLastSpotStopsTheServer) {
  sim::Server s;
  LoadBox(s);
  std::vector<int> t = s.FindByClass("info_player_deathmatch");
  int a = Player(s, "a");
  ASSERT_TRUE(s.JoinTeam(a, sim::kTeamTerrorists));
  // This is the spot the player just spawned on, so it is the one the game remembers.
  s.FreeEntity(t[0]);
  EXPECT_DEATH(s.RespawnPlayer(a), "FATAL ERROR \\(shutting down\\): IndexOfEdict: bad entity");
}

TEST(PlayerSpawn, ASearchAfterARenamedLastSpotGoesOnAfterIt) {
  sim::Server s;
  LoadBox(s);
  std::vector<int> t = s.FindByClass("info_player_deathmatch");
  int a = Player(s, "a"), b = Player(s, "b");
  int later = s.CreateEntity("info_player_deathmatch", {0, 400, 36});
  ASSERT_TRUE(s.JoinTeam(a, sim::kTeamTerrorists));
  ASSERT_TRUE(s.JoinTeam(b, sim::kTeamTerrorists));   // the last spot is t[1]
  s.Ent(t[1]).Set<int32_t>(hlabi::entvars::classname, s.AllocString("info_target"));
  s.SetOrigin(a, {0, -300, 37});   // t[0] is free again
  ASSERT_TRUE(s.RespawnPlayer(b));
  // t[0] is free but comes before the renamed entry. Landing on the later spot shows that the
  // search went on from there and did not start over.
  EXPECT_EQ(s.Ent(b).Origin(), Above(s, later));
}

TEST(PlayerSpawn, TheLastSpotsAreForgottenAtTheNextLevel) {
  sim::Server s;
  LoadBox(s);
  int a = Player(s, "a");
  ASSERT_TRUE(s.JoinTeam(a, sim::kTeamTerrorists));
  s.LoadMap("tessary_box");   // every spot of the old level is freed
  // Joining again runs a new search. If the freed spot were still remembered, it would stop the
  // server as in the test above.
  ASSERT_TRUE(s.JoinTeam(a, sim::kTeamTerrorists));
  EXPECT_EQ(s.Ent(a).Origin(), Above(s, s.FindByClass("info_player_deathmatch")[0]));
}

// Three spots a side, 100 units apart.
const std::string kThreeASide = Point("info_player_start", "-400 -400 36") + Point("info_player_start", "-400 -300 36") +
                                Point("info_player_start", "-400 -200 36") +
                                Point("info_player_deathmatch", "400 400 36") +
                                Point("info_player_deathmatch", "300 400 36") +
                                Point("info_player_deathmatch", "200 400 36");

bool Noted(const sim::Server& s, const std::string& line) {
  const std::vector<std::string>& notes = s.EngineNotes();
  return std::find(notes.begin(), notes.end(), line) != notes.end();
}

// A map spot removed after a player spawned on the first: freed through the
// engine, the game's object kept (as the post hook of OnFreeEntPrivateData
// may keep it) or freed with it. The game's search starts after the freed
// edict and never finds the removed spot again; a freed object that was the
// team's last spot is what the next spawn reads.
TEST(SpawnRemoval, ARemovedMapSpotLeavesTheGamesSearches) {
  struct Case {
    int removed;        // of the three spots of the side
    bool objectKept;
    int respawns[3];    // the spots the next three spawns take
  };
  const Case cases[] = {
      {0, true, {1, 2, 1}}, {1, true, {2, 0, 2}}, {2, true, {1, 0, 1}},
      {1, false, {2, 0, 2}}, {2, false, {1, 0, 1}},
  };
  for (int team : {sim::kTeamCounterTerrorists, sim::kTeamTerrorists}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(team == sim::kTeamTerrorists ? "terrorists" : "counter-terrorists") + ", spot " +
                   std::to_string(c.removed) + (c.objectKept ? ", object kept" : ", object freed"));
      sim::Server s;
      ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
      LoadBoxWith(s, kThreeASide);
      const char* cls = team == sim::kTeamTerrorists ? "info_player_deathmatch" : "info_player_start";
      std::vector<int> spots = s.FindByClass(cls);
      int p = Player(s, "p");
      ASSERT_TRUE(s.JoinTeam(p, team));
      ASSERT_EQ(s.Ent(p).Origin(), Above(s, spots[0]));
      int removed = spots[static_cast<size_t>(c.removed)];
      auto* control = static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
      control->keepObjectOf = c.objectKept ? removed : 0;
      s.FreeEntity(removed);
      std::vector<sim::Vec3> places;
      for (int k = 0; k < 3; ++k) places.push_back(Above(s, spots[static_cast<size_t>(c.respawns[k])]));
      for (const sim::Vec3& at : places) {
        ASSERT_TRUE(s.RespawnPlayer(p));
        EXPECT_EQ(s.Ent(p).Origin(), at);
      }
      EXPECT_EQ(s.TeamCapacity(team), 3) << "counted when the level started";
      s.RestartRound();
      EXPECT_EQ(s.TeamCapacity(team), 2) << "and again at the restart";
    }
  }
}

TEST(SpawnRemoval, TheTeamsLastSpotFreedWithItsObjectStopsTheNextSpawn) {
  sim::Server s;
  LoadBoxWith(s, kThreeASide);
  std::vector<int> spots = s.FindByClass("info_player_start");
  int p = Player(s, "p");
  ASSERT_TRUE(s.JoinTeam(p, sim::kTeamCounterTerrorists));
  s.FreeEntity(spots[0]);
  EXPECT_TRUE(s.Game().LastSpawnFreed(sim::kTeamCounterTerrorists));
  EXPECT_DEATH(s.Game().LastSpawn(sim::kTeamCounterTerrorists), "IndexOfEdict: bad entity");
  EXPECT_DEATH(s.RestartRound(), "FATAL ERROR \\(shutting down\\): IndexOfEdict: bad entity");
}

TEST(PlayerSpawn, WithNoSpotOfItsTeamThePlayerTakesTheFirstTerroristSpot) {
  sim::Server s;
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  LoadBoxWith(s, Point("info_player_start", "-400 -400 36") + Point("info_player_deathmatch", "400 400 36") +
                     Point("info_player_deathmatch", "300 400 36"));
  int start = s.FindByClass("info_player_start").at(0);
  int p = Player(s, "p");
  ASSERT_TRUE(s.JoinTeam(p, sim::kTeamCounterTerrorists));
  static_cast<fake::Control*>(s.Host().Symbol("fake_control"))->keepObjectOf = start;
  s.FreeEntity(start);
  ASSERT_TRUE(s.RespawnPlayer(p));
  EXPECT_EQ(s.Ent(p).Origin(), Above(s, s.FindByClass("info_player_deathmatch").at(0)));
}

TEST(PlayerSpawn, WithNoSpotAtAllThePlayerStaysAtTheWorld) {
  sim::ServerOptions options;
  options.spectatorStart = true;
  sim::Server s(options);
  LoadBoxWith(s, Point("info_target", "0 0 40"));
  int p = Player(s, "p");
  EXPECT_TRUE(Noted(s, "PutClientInServer: no info_player_start on level"));
  EXPECT_EQ(s.Ent(p).Origin(), (sim::Vec3{0, 0, 1}));
  EXPECT_FALSE(s.JoinTeam(p, sim::kTeamTerrorists)) << "a team of no spots is full";
}

TEST(TeamSize, CountedAtTheLevelsFirstThinkAndAgainAfterEachRestart) {
  for (int slots : {32, 1}) {
    SCOPED_TRACE(slots);
    sim::ServerOptions options;
    options.maxClients = slots;
    sim::Server s(options);
    LoadBoxWith(s, kThreeASide);
    // The engine's activation runs the game's frame 16 times (twice on a
    // server of one slot) before any client comes in.
    EXPECT_EQ(s.Game().CallCount("StartFrame"), slots > 1 ? 16u : 2u);
    EXPECT_EQ(s.TeamCapacity(sim::kTeamCounterTerrorists), 3);
    s.FreeEntity(s.FindByClass("info_player_start").at(0));
    s.CreateEntity("info_player_deathmatch", {100, 400, 36});
    s.RunFrame(0.1f);
    EXPECT_EQ(s.TeamCapacity(sim::kTeamCounterTerrorists), 3);
    EXPECT_EQ(s.TeamCapacity(sim::kTeamTerrorists), 3);
    s.RestartRound();
    EXPECT_EQ(s.TeamCapacity(sim::kTeamCounterTerrorists), 2);
    EXPECT_EQ(s.TeamCapacity(sim::kTeamTerrorists), 4);
  }
}

// --- the round restart -----------------------------------------------------

TEST(RoundRestart, DropsTheItemsTheGameKnowsAndRespawnsThePlayersInATeam) {
  sim::Server s;
  LoadBox(s);
  std::vector<int> items = s.FindByClass("armoury_entity");
  // Hangs at 50, well above the floor, so a drop would show. It was made by the plugin path and is
  // missing from the game's table.
  int placed = PluginEntity(s, {{"classname", "armoury_entity"}, {"origin", "100 100 50"}});
  std::vector<int> ct = s.FindByClass("info_player_start");
  int a = Player(s, "a"), watcher = Player(s, "watcher");
  // Takes ct[0], so the restart is expected to put the player on ct[1].
  ASSERT_TRUE(s.JoinTeam(a, sim::kTeamCounterTerrorists));
  s.SetOrigin(a, {0, 300, 37});
  s.SetOrigin(watcher, {0, 300, 80});
  // No frame is run after this, so items found on the floor were dropped by the restart and not by
  // toss movement.
  s.RestartRound();
  for (int i : items) {
    EXPECT_NEAR(s.Ent(i).Origin()[2], 0.0f, 0.05f);
    EXPECT_NE(s.Ent(i).Flags() & kOnGround, 0);
  }
  EXPECT_EQ(s.Ent(placed).Origin()[2], 50.0f) << "not in the game's table";
  EXPECT_EQ(s.Ent(a).Origin(), Above(s, ct[1]));
  EXPECT_EQ(s.Ent(watcher).Origin(), (sim::Vec3{0, 300, 80}));
}

// --- the stuck rule --------------------------------------------------------

// The room's walls are at +-512, its floor at 0; a standing player's box
// reaches 16 to each side and 36 down from the origin.
TEST(StuckRule, OnlyAFreeEntryFromThe28thOnMovesAPlayerOutOfSolid) {
  struct Case {
    const char* what;
    sim::Vec3 origin;
    int firstFree;      // the entry that frees it; -1 when it starts free
  };
  // The player's half width of 16 gives the depths: -497.5 - 16 is -513.5, which is 1.5 beyond the
  // wall at -512. Touching the wall at exactly 512 counts as stuck on the +x side but not on the
  // -x side.
  const Case cases[] = {
      {"standing on the floor", {0, -300, 36.03125f}, -1},
      {"0.1 into the floor", {0, -300, 35.9f}, 2},
      {"1 into the floor", {0, -300, 35.0f}, 18},
      {"5 into the floor", {0, -300, 31.0f}, 19},
      {"1.5 into the -x wall", {-497.5f, 0, 37}, 25},
      {"touching the +x wall", {496, 0, 37}, 6},
      {"touching the -x wall", {-496, 0, 37}, -1},
      {"1.5 into the -x and -y walls", {-497.5f, -497.5f, 37}, 34},
      {"1.5 into the +x and +y walls", {497.5f, 497.5f, 37}, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Server s;
    LoadBox(s);
    int p = Player(s, "p");
    ASSERT_TRUE(s.JoinTeam(p, sim::kTeamCounterTerrorists));
    s.SetOrigin(p, c.origin);
    EXPECT_EQ(s.PlayerCanMove(p), c.firstFree < 0);
    if (c.firstFree < 0) continue;
    // Entries count from 0 and one is tried per frame, so reaching entry 34 takes 35 frames.
    for (int frame = 0; frame <= c.firstFree; ++frame) s.RunFrame(0.1f);
    // Counted from 0, the 28th entry is 27. The row with 26 just misses it and stays stuck
    // although its entry would be free; the row with 34 is moved.
    bool moved = c.firstFree >= 27;
    EXPECT_EQ(s.PlayerCanMove(p), moved);
    EXPECT_EQ(s.Ent(p).Origin() != c.origin, moved);
    // Sixty more frames show that a player who was not moved stays stuck and that one who was
    // stays free.
    for (int frame = 0; frame < 60; ++frame) s.RunFrame(0.1f);
    EXPECT_EQ(s.PlayerCanMove(p), moved) << "for good";
  }
}

TEST(StuckRule, TheFreeingEntryIsTriedAtItsOwnFrame) {
  sim::Server s;
  LoadBox(s);
  int p = Player(s, "p");
  ASSERT_TRUE(s.JoinTeam(p, sim::kTeamCounterTerrorists));
  s.SetOrigin(p, {-497.5f, -497.5f, 37});
  // These frames try entries 0 to 33. The one after them tries entry 34.
  for (int frame = 0; frame < 34; ++frame) s.RunFrame(0.1f);
  EXPECT_FALSE(s.PlayerCanMove(p));
  s.RunFrame(0.1f);
  EXPECT_TRUE(s.PlayerCanMove(p));
  // Entry 34 shifts the player by 2 in x and y. The box then ends at -511.5, half a unit inside
  // the walls at -512.
  EXPECT_EQ(s.Ent(p).Origin(), (sim::Vec3{-495.5f, -495.5f, 37}));
}

}  // namespace
