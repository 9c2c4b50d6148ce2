// What the real Counter-Strike game does with the editor's entities, in the
// simulated game: its pointers to the spawn points it used, items that fall,
// its own stuck rule, the spawn points it counts when the map starts.
#include <algorithm>

#include "tests/support/editing_session.h"
#include "tests/support/menu_driver.h"

namespace {

using editing::Listener;
using editing::PointEntity;
using editing::Press;

// The game finds spawn points in its own class table and keeps a raw
// pointer to the one it used last, reading it at the next spawn. A removed
// spawn point of the map must leave that table the game's own way (found
// under its class no more, the others still found, first, middle or last
// of its class alike) and its game object must stay readable. An undo makes
// it anew as a placed one is made: it serves once the saved map is loaded.
struct ClassCase {
  const char* classname;
  int team;                       // as JoinTeam takes it
  std::vector<sim::Vec3> spots;   // in entity order
};

std::string ClassText(const ClassCase& c) {
  std::string text = editing::BoxWorldspawn();
  for (const sim::Vec3& o : c.spots)
    text += PointEntity(c.classname, menu::Format("%.0f %.0f %.0f", o[0], o[1], o[2]));
  // The other classes, far from these, so that every team can spawn.
  for (const char* other : {"info_player_start", "info_player_deathmatch", "info_vip_start"}) {
    if (std::string(other) == c.classname) continue;
    const char* at = std::string(other) == "info_player_start" ? "-400 400 36" : std::string(other) == "info_vip_start" ? "0 -250 36" : "400 -400 36";
    text += PointEntity(other, at);
  }
  return text;
}

sim::Vec3 SpawnedAt(const sim::Vec3& spot) { return {spot[0], spot[1], spot[2] + 1}; }

TEST(RealGame, ARemovedSpawnPointLeavesTheGamesSearchesForReal) {
  const ClassCase classes[] = {
    {"info_player_start", sim::kTeamCounterTerrorists, {{-400, -400, 36}, {-250, -400, 36}, {-100, -400, 36}}},
    {"info_player_deathmatch", sim::kTeamTerrorists, {{400, 400, 36}, {250, 400, 36}, {100, 400, 36}}},
  };
  for (const ClassCase& c : classes) {
    for (size_t removed = 0; removed < c.spots.size(); removed++) {
      for (bool undo : {false, true}) {
        SCOPED_TRACE(std::string(c.classname) + " #" + std::to_string(removed) + (undo ? ", undone" : ""));
        harness::Session session = editing::Start(ClassText(c), {{"spawnpoint_checks", "0"}});
        sim::Server& s = session.s();
        const int admin = session.admin;
        // The admin spawns on the spot to be removed, so that it is the
        // one the game points at.
        ASSERT_TRUE(s.JoinTeam(admin, c.team));
        for (int tries = 0; tries < 4 && s.Ent(admin).Origin() != SpawnedAt(c.spots[removed]); tries++)
          s.RespawnPlayer(admin);
        ASSERT_EQ(s.Ent(admin).Origin(), SpawnedAt(c.spots[removed]));
        editing::RemoveNearest(s, admin);
        s.RunFrame(0.1f);
        if (undo) Press(s, admin, {8});
        s.RunFrame(0.1f);
        ASSERT_EQ(s.Game().FindByClass(c.classname).size(), c.spots.size() - 1) << "the game finds the others only";

        std::vector<sim::Vec3> rest = c.spots;
        rest.erase(rest.begin() + (long)removed);
        for (int round = 0; round < 2; round++) {
          std::vector<sim::Vec3> seen;
          for (size_t k = 0; k < 2 * rest.size(); k++) {
            ASSERT_TRUE(s.RespawnPlayer(admin));
            seen.push_back(s.Ent(admin).Origin());
          }
          for (const sim::Vec3& at : seen) {
            bool onARemainingSpot = false;
            for (const sim::Vec3& spot : rest) onARemainingSpot = onARemainingSpot || at == SpawnedAt(spot);
            EXPECT_TRUE(onARemainingSpot) << "spawned at " << at[0] << " " << at[1] << " " << at[2];
          }
          for (const sim::Vec3& spot : rest)
            EXPECT_NE(std::find(seen.begin(), seen.end(), SpawnedAt(spot)), seen.end()) << "each remaining spot serves";
          s.RestartRound();
          s.RunFrame(0.1f);
          EXPECT_EQ(s.TeamCapacity(c.team), (int)rest.size()) << "the team counts the spots the game finds";
        }
        Listener heard(s, admin);
        Press(s, admin, {2});
        const std::string line = "takes " + std::to_string(rest.size()) + " players now, " +
                                 std::to_string(c.spots.size()) + " once the saved map is loaded";
        bool told = false;
        for (const std::string& l : heard.Chat()) told = told || l.find(line) != std::string::npos;
        s.SetCvar("spawnpoint_checks", "1");
        Listener checked(s, admin);
        Press(s, admin, {2});
        for (const std::string& l : checked.Chat()) told = told || l.find(line) != std::string::npos;
        EXPECT_EQ(told, undo) << "the team line says what the saved map will take";
      }
    }
  }
}

// The VIP spawns on the first VIP start the game finds: without the first
// one of the map, on the next.
TEST(RealGame, TheVipSpawnsOnTheNextStartOnceTheFirstIsRemoved) {
  const std::string text = editing::BoxWorldspawn() + PointEntity("info_vip_start", "0 -300 36") +
                           PointEntity("info_vip_start", "0 -150 36") + PointEntity("info_player_start", "-400 -400 36") +
                           PointEntity("info_player_deathmatch", "400 400 36");
  harness::Session session = editing::Start(text, {{"spawnpoint_checks", "0"}});
  sim::Server& s = session.s();
  const int admin = session.admin;
  ASSERT_TRUE(s.JoinTeam(admin, sim::kTeamVip));
  ASSERT_EQ(s.Ent(admin).Origin(), (sim::Vec3{0, -300, 37}));
  editing::RemoveNearest(s, admin);
  s.RunFrame(0.1f);
  ASSERT_TRUE(s.RespawnPlayer(admin));
  EXPECT_EQ(s.Ent(admin).Origin(), (sim::Vec3{0, -150, 37}));
  s.RestartRound();
  s.RunFrame(0.1f);
  EXPECT_EQ(s.Ent(admin).Origin(), (sim::Vec3{0, -150, 37}));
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
