// The game's class table as its code keeps it: chains found by the class
// name their first entry has now, sorted by entity index, walked without
// names, an entry leaving only when the game frees the entity's object.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"

namespace {

using namespace simtest;

using Ids = std::vector<int>;

void Rename(sim::Server& s, int e, const std::string& cls) {
  s.Ent(e).Set<int32_t>(hlabi::entvars::classname, s.AllocString(cls));
}

const std::string kThreeStarts = Point("info_player_start", "-400 -400 36") + Point("info_player_start", "-400 -300 36") +
                                 Point("info_player_start", "-400 -200 36") +
                                 Point("info_player_deathmatch", "400 400 36");

TEST(GameClassTable, HoldsWhatHadAnObjectAtActivationAndWhatTheGameMadeSince) {
  sim::Server s;
  LoadBox(s);
  Ids starts = s.FindByClass("info_player_start");
  EXPECT_EQ(s.Game().FindByClass("info_player_start"), starts);
  int placed = PluginEntity(s, {{"classname", "info_player_start"}, {"origin", "0 0 36"}});
  EXPECT_NE(s.Game().Object(placed), nullptr) << "it has an object";
  EXPECT_EQ(s.Game().FindByClass("info_player_start"), starts) << "but the game never took it in";
  int made = s.CreateEntity("info_player_start", {0, 100, 36});
  EXPECT_EQ(s.Game().FindByClass("info_player_start"), (Ids{starts[0], starts[1], made}));
  EXPECT_EQ(s.Game().CountEntities("info_player_start"), 3);
  s.LoadMap("tessary_box");
  EXPECT_EQ(s.Game().FindByClass("info_player_start"), s.FindByClass("info_player_start")) << "a new level, a new table";
}

TEST(GameClassTable, AChainIsInEntityOrderWhateverTheOrderOfAdding) {
  sim::Server s;
  LoadBox(s);
  Ids starts = s.FindByClass("info_player_start");
  int later = s.CreateEntity("info_player_start", {0, 100, 36});
  s.FreeEntity(starts[0]);
  int reused = s.CreateEntity("info_player_start", {0, 200, 36});
  ASSERT_EQ(reused, starts[0]) << "the early free slot";
  EXPECT_EQ(s.Game().FindByClass("info_player_start"), (Ids{reused, starts[1], later}));
}

// Renaming an entity changes nothing in the table: a chain is found by its
// first entry's name now, and the rest is walked without names.
TEST(GameClassTable, ARenamedEntryStaysInItsChain) {
  struct Case {
    const char* what;
    int renamed;   // of the three starts
    bool classFound;
  };
  const Case cases[] = {
      {"the first: its class is found no more", 0, false},
      {"a middle one: found under its old class", 1, true},
      {"the last: found under its old class", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Server s;
    LoadBoxWith(s, kThreeStarts);
    Ids starts = s.FindByClass("info_player_start");
    ASSERT_EQ(starts.size(), 3u);
    Rename(s, starts[static_cast<size_t>(c.renamed)], "info_target");
    EXPECT_EQ(s.Game().FindByClass("info_player_start"), c.classFound ? starts : Ids{});
    EXPECT_TRUE(s.Game().FindByClass("info_target").empty()) << "and never under its new one";
    s.FreeEntity(starts[static_cast<size_t>(c.renamed)]);
    // The game looks it up under "info_target" and leaves it in its chain:
    // a search that reaches the freed edict ends there.
    Ids before(starts.begin(), starts.begin() + c.renamed);
    EXPECT_EQ(s.Game().FindByClass("info_player_start"), c.classFound ? before : Ids{});
  }
}

TEST(GameClassTable, AFreedEntryLeavesItsChainUnderTheNameItHas) {
  for (int freed = 0; freed < 3; ++freed) {
    SCOPED_TRACE(freed);
    sim::Server s;
    LoadBoxWith(s, kThreeStarts);
    Ids starts = s.FindByClass("info_player_start");
    s.FreeEntity(starts[static_cast<size_t>(freed)]);
    Ids rest;
    for (int i = 0; i < 3; ++i) {
      if (i != freed) rest.push_back(starts[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(s.Game().FindByClass("info_player_start"), rest);
  }
}

// "info_aryz" hashes to the slot of "info_player_start": the one added first
// takes the slot, the other the next one. The probe stops at an empty slot.
TEST(GameClassTable, AProbeStopsAtTheFirstEmptySlot) {
  sim::Server s;
  LoadBoxWith(s, Point("info_aryz", "0 0 40") + kThreeStarts);
  int aryz = s.FindByClass("info_aryz").at(0);
  Ids starts = s.FindByClass("info_player_start");
  EXPECT_EQ(s.Game().FindByClass("info_player_start"), starts) << "found past the other class's chain";
  s.FreeEntity(aryz);
  EXPECT_TRUE(s.Game().FindByClass("info_player_start").empty()) << "its slot emptied: the probe ends there";
  int a = s.Connect("a", "loopback").index;
  EXPECT_TRUE(s.JoinTeam(a, sim::kTeamCounterTerrorists)) << "counted when the level started";
  s.RestartRound();
  EXPECT_EQ(s.TeamCapacity(sim::kTeamCounterTerrorists), 0) << "and after the restart: none";
}

// A search from an entity no longer in the chain walks to the first entry
// past it; from one past the chain's end it finds the chain's last entry.
TEST(GameClassTable, ASearchFromAnEntityOutsideTheChain) {
  sim::Server s;
  LoadBoxWith(s, Point("info_player_start", "-400 -400 36") + Point("info_target", "0 0 40") +
                     Point("info_player_start", "-400 -300 36") + Point("info_player_start", "-400 -200 36") +
                     Point("info_player_deathmatch", "400 400 36"));
  Ids starts = s.FindByClass("info_player_start");
  int between = s.FindByClass("info_target").at(0), terrorist = s.FindByClass("info_player_deathmatch").at(0);
  ASSERT_TRUE(starts[0] < between && between < starts[1] && terrorist > starts[2]);
  EXPECT_EQ(s.Game().FindNext(0, "info_player_start"), starts[0]);
  EXPECT_EQ(s.Game().FindNext(starts[0], "info_player_start"), starts[1]);
  EXPECT_EQ(s.Game().FindNext(starts[2], "info_player_start"), 0) << "the end";
  EXPECT_EQ(s.Game().FindNext(between, "info_player_start"), starts[1]);
  EXPECT_EQ(s.Game().FindNext(terrorist, "info_player_start"), starts[2]) << "past the end: the last one";
}

TEST(GameClassTable, AnEntryWithoutAnObjectEndsTheSearch) {
  for (int cleared = 0; cleared < 3; ++cleared) {
    SCOPED_TRACE(cleared);
    sim::Server s;
    LoadBoxWith(s, kThreeStarts);
    Ids starts = s.FindByClass("info_player_start");
    sim::StorePtr(s.EdictPointer(starts[static_cast<size_t>(cleared)]), hlabi::edict::pvPrivateData, nullptr);
    EXPECT_EQ(s.Game().FindByClass("info_player_start"), Ids(starts.begin(), starts.begin() + cleared));
  }
}

TEST(GameClassTable, APlayerJoinsThePlayersChainAtItsSpawn) {
  sim::Server s;
  LoadBox(s);
  int a = s.Connect("a", "loopback").index, b = s.Connect("b", "10.0.0.5:27005").index;
  EXPECT_TRUE(s.Game().FindByClass("player").empty());
  ASSERT_TRUE(s.JoinTeam(b, sim::kTeamTerrorists));
  ASSERT_TRUE(s.JoinTeam(a, sim::kTeamCounterTerrorists));
  EXPECT_EQ(s.Game().FindByClass("player"), (Ids{a, b}));
}

}  // namespace
