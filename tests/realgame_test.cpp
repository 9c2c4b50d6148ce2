// What the real Counter-Strike game does with the editor's entities, in the
// simulated game: its pointers to the spawn points it used, items that fall,
// its own stuck rule, the spawn points it counts when the map starts.
#include "tests/support/editing_session.h"

namespace {

using editing::Listener;
using editing::PointEntity;
using editing::Press;

// The game keeps a raw pointer to the spawn point it used last and starts
// its next search after it: a removal of that spawn point must leave it in
// memory, or the next spawn reads freed memory (which stops the server).
TEST(RealGame, TheNextSpawnAfterARemovedSpawnPointFindsTheOthers) {
  const std::string text = editing::BoxWorldspawn() + PointEntity("info_player_start", "-400 -400 36") +
                           PointEntity("info_player_start", "-100 -400 36") +
                           PointEntity("info_player_deathmatch", "400 400 36") +
                           PointEntity("info_player_deathmatch", "100 400 36");
  struct Case {
    int team;
    sim::Vec3 first, next;   // the spawn position before and after the removal
  };
  // A terrorist's spot is also the counter-terrorists' last one: the
  // administrator's first spawn, as a spectator, stored it so.
  const Case cases[] = {
    {sim::kTeamCounterTerrorists, {-400, -400, 37}, {-100, -400, 37}},
    {sim::kTeamTerrorists, {400, 400, 37}, {100, 400, 37}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.team == sim::kTeamTerrorists ? "terrorists" : "counter-terrorists");
    sim::ServerOptions options;
    options.spectatorStart = true;
    harness::Session session = editing::Start(text, {{"spawnpoint_checks", "0"}}, options);
    sim::Server& s = session.s();
    const int admin = session.admin;
    ASSERT_TRUE(s.JoinTeam(admin, c.team));
    ASSERT_EQ(s.Ent(admin).Origin(), c.first);
    editing::RemoveNearest(s, admin);   // the spot underfoot: the team's last
    s.RunFrame(0.1f);
    ASSERT_TRUE(s.RespawnPlayer(admin)) << "the game's search starts after the removed spot";
    EXPECT_EQ(s.Ent(admin).Origin(), c.next);
    ASSERT_TRUE(s.JoinTeam(admin, c.team == sim::kTeamTerrorists ? sim::kTeamCounterTerrorists : sim::kTeamTerrorists))
        << "and the other team's search, which may start there too";
    s.RestartRound();
    s.RunFrame(0.1f);
    EXPECT_EQ(s.Game().FindByClass(c.team == sim::kTeamTerrorists ? "info_player_deathmatch" : "info_player_start").size(),
              1u)
        << "the game's searches no longer find it";
  }
}

// A map's item that stands above the floor falls in the game, and again at
// each round restart: its removal still takes its own block.
TEST(RealGame, AnItemThatFellIsRemovedWithItsBlock) {
  const std::string item = PointEntity("armoury_entity", "-200 100 24");
  const std::string light = editing::Block({{"origin", "0 0 200"}, {"classname", "light"}});
  harness::Session session = editing::Start(editing::BoxWorldspawn() + item + light);
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.RunFrame(0.1f);
  std::vector<int> items = s.FindByClass("armoury_entity");
  ASSERT_EQ(items.size(), 1u);
  ASSERT_NEAR(s.Ent(items[0]).Origin()[2], 0.0f, 0.05f) << "it fell to the floor";
  s.RestartRound();
  s.SetView(admin, {-200, 90, 0}, {0, 0, 0});
  Listener heard(s, admin);
  editing::RemoveNearest(s, admin);
  EXPECT_EQ(heard.Chat(), std::vector<std::string>{"Removed armoury_entity at -200.0, 100.0, 0.0...\n"});
  EXPECT_EQ(editing::EntityText(s, admin), editing::BoxWorldspawn() + light);
}

// The plugin's spawn check says "stuck" exactly where the server's own rule
// leaves a spawned player unable to move.
TEST(RealGame, TheSpawnCheckAgreesWithTheServersStuckRule) {
  const char* const spots[] = {
    "-400 -400 36",     // open floor
    "-400 -400 35",     // exactly on the floor
    "-400 -400 34.9",   // a tenth into it
    "-400 -400 29",     // six units into it
    "496 0 36",         // touching the +x wall
    "-496 0 36",        // touching the -x wall
    "497 0 36",         // a unit into a wall
    "-497.5 -497.5 36", // into the -x -y corner: freed 2 units aside of both
    "497.5 497.5 36",   // into the +x +y corner
    "0 0 36",           // in the crate
  };
  for (const char* spot : spots) {
    SCOPED_TRACE(spot);
    harness::Session session = editing::Start(editing::BoxWorldspawn() + PointEntity("info_player_start", spot) +
                                              PointEntity("info_player_deathmatch", "400 400 36"));
    sim::Server& s = session.s();
    const int admin = session.admin;
    Listener heard(s, admin);
    Press(s, admin, {2});
    bool said = false;
    for (const std::string& line : heard.Chat()) said = said || line.find(", 1 stuck\n") != std::string::npos;
    ASSERT_TRUE(s.JoinTeam(admin, sim::kTeamCounterTerrorists));
    for (int frame = 0; frame < 80; frame++) s.RunFrame(0.05f);
    EXPECT_EQ(said, !s.PlayerCanMove(admin));
  }
}

// The game counts a team's spawn points when the map starts: placed ones
// serve once the saved map is loaded, and the listing says so.
TEST(RealGame, PlacedSpawnPointsServeOnceTheSavedMapIsLoaded) {
  harness::Session session = editing::Start("", {{"spawnpoint_checks", "0"}});
  sim::Server& s = session.s();
  const int admin = session.admin;
  const int before = s.TeamCapacity(sim::kTeamCounterTerrorists);
  s.SetView(admin, {-200, -200, 36}, {0, 0, 0});
  editing::AddSpawnPoint(s, admin, 1);
  EXPECT_EQ(s.TeamCapacity(sim::kTeamCounterTerrorists), before);
  s.SetCvar("map_save_name", "more_starts");
  editing::SaveMap(s, admin);
  s.LoadMap("more_starts");
  EXPECT_EQ(s.TeamCapacity(sim::kTeamCounterTerrorists), before + 1);
}

}  // namespace
