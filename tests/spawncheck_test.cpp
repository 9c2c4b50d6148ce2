// The spawn checks: a placed spawn point that is stuck or too close to
// another, the per-team figures after the listing, and the outlines of stuck
// and crowded spawn points; nothing of it on a sound map or with the checks
// off. The map is the bundled box room: walls at +-512, the floor at 0, a
// crate in the middle.
#include "tests/support/editing_session.h"

namespace {

using editing::Listener;
using editing::PointEntity;
using editing::Press;

// Compared as a whole chat line, so the closing newline belongs to it.
const char kStuck[] = "Spawn check: stuck in the world, a player spawning here cannot move !\n";

// The number counts the spawn points of the class from 0 in map order, so the first one is #0. The
// position is passed as text in whole units, and the distance is a whole number too.
std::string TooClose(const std::string& cls, int number, const char* at, int distance) {
  return "Spawn check: too close to " + cls + " #" + std::to_string(number) + " at " + at + " (" +
         std::to_string(distance) + " units): both cannot serve at one round start !\n";
}

// One spawn point of each team, well apart, in the open.
std::string SoundMap() {
  // The two stand over 1100 units apart and 112 from the nearest walls. An origin 36 above the
  // floor puts a standing player's feet right on it, so neither is stuck or crowded and every
  // warning in a test comes from what the test adds.
  return editing::BoxWorldspawn() + PointEntity("info_player_start", "-400 -400 36") +
         PointEntity("info_player_deathmatch", "400 400 36");
}

// The type is the row of the spawn point menu: 1 and 2 are the two teams and 3 is the VIP start.
// An empty told list means the placement draws no warning.
struct PlacementCase {
  const char* what;
  int type;
  sim::Vec3 admin;            // the spawn point goes 5 units above
  std::vector<std::string> told;   // after "Spawn point created..."
};

// A standing player reaches 16 units to each side and 36 up and down. At x 496 he just touches the
// wall at 512, and at 497 he is one unit inside. At 497.5 he is 1.5 deep, yet only the minus walls
// let him go, so these cases fix the direction of the nudge as well as its size. Under the
// ceiling, 225 + 6 + 36 is 267, which is above 256. For the distance cases an administrator at
// height 31 puts the spawn point at 36, level with its neighbour, so the distance is exactly 40 or
// 100.
TEST(SpawnCheck, APlacedSpawnPointThatCannotServeIsSaidSo) {
  // The spawn position is 6 units above the administrator's origin (the
  // standing player's, 36 above the floor): the floor is 42 below it. The
  // server frees a player only by a nudge 2 units aside or 1 or 6 up and
  // aside; an earlier free nudge moves nothing.
  const PlacementCase cases[] = {
    {"in the open", 1, {-200, 200, 36}, {}},
    {"in a wall", 1, {505, 0, 36}, {kStuck}},
    {"touching the -x wall: a point on a plane is on its front", 1, {-496, 0, 36}, {}},
    {"touching the +x wall", 1, {496, 0, 36}, {kStuck}},
    {"a unit into a wall", 1, {497, 0, 36}, {kStuck}},
    {"a unit into the floor", 1, {-200, 200, 29}, {kStuck}},
    {"ten units into the floor", 1, {-200, 200, 22}, {kStuck}},
    {"1.5 into the -x and -y walls: freed 2 units aside of both", 1, {-497.5f, -497.5f, 36}, {}},
    {"1.5 into the +x and +y walls", 1, {497.5f, 497.5f, 36}, {kStuck}},
    {"inside the crate", 2, {0, 0, 36}, {kStuck}},
    {"too high under the ceiling (256) for a standing player", 1, {-200, 200, 225}, {kStuck}},
    {"40 units from a spawn point of its team", 1, {-360, -400, 31}, {TooClose("info_player_start", 0, "-400, -400, 36", 40)}},
    {"100 units from it", 1, {-300, -400, 31}, {}},
    {"40 units from one of the other team: its players crowd it too", 2, {-360, -400, 31},
     {TooClose("info_player_start", 0, "-400, -400, 36", 40)}},
    {"a VIP start is checked for being stuck only", 3, {505, 0, 36}, {kStuck}},
  };
  // Each case runs again with the checks off, where the same placement must give the creation line
  // and nothing more.
  for (bool on : {true, false}) {
    for (const PlacementCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (on ? "" : ", checks off"));
      // A new session for every case, as a spawn point left from an earlier one could crowd the
      // next.
      harness::Session session = editing::Start(SoundMap(), {{"spawnpoint_checks", on ? "1" : "0"}});
      sim::Server& s = session.s();
      s.SetView(session.admin, c.admin, {0, 0, 0});
      Listener heard(s, session.admin);
      editing::AddSpawnPoint(s, session.admin, c.type);
      std::vector<std::string> chat = heard.Chat();
      // Needed before chat[0] and begin() + 1 are used.
      ASSERT_FALSE(chat.empty());
      // Searching backwards from position 0 can only match at the start, which makes this a prefix
      // test. The coordinates after it are left to other tests.
      EXPECT_EQ(chat[0].rfind("Spawn point created at ", 0), 0u) << chat[0];
      EXPECT_EQ(std::vector<std::string>(chat.begin() + 1, chat.end()), on ? c.told : std::vector<std::string>());
      // The cue is the same with or without a warning: the check only informs and does not hold
      // back the placement.
      EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kPlacedCue}));
    }
  }
}

// Where the engine stops a player against the +x wall (16 units and a
// fraction from it), the nearest whole number would touch the wall and be
// stuck: the spawn point takes the whole number on the wall's other side,
// and what is saved is what was checked. The same for a move there.
TEST(SpawnCheck, TheSpotSavedIsTheSpotChecked) {
  const sim::Vec3 againstTheWall = {495.96875f, 0.0f, 31.0f};
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "moved there" : "placed there");
    harness::Session session = editing::Start(SoundMap());
    sim::Server& s = session.s();
    const int admin = session.admin;
    if (move) {
      s.SetView(admin, {200, 0, 31}, {0, 0, 0});
      editing::AddSpawnPoint(s, admin, 1);
    }
    s.SetView(admin, againstTheWall, {0, 0, 0});
    Listener heard(s, admin);
    if (move)
      Press(s, admin, {9, 1, 1});
    else
      editing::AddSpawnPoint(s, admin, 1);
    std::vector<int> cts = s.FindByClass("info_player_start");
    ASSERT_EQ(cts.size(), 2u);
    EXPECT_EQ(s.Ent(cts.back()).Origin(), (sim::Vec3{495, 0, 36}));
    ASSERT_EQ(heard.Chat().size(), 1u) << "no spawn check line: " << heard.Chat().back();
    EXPECT_NE(editing::EntityText(s, admin).find("\"origin\" \"495 0 36\""), std::string::npos);
  }
}

// The new spawn point lands at -380, -380, 36. It is about 28 units from #0, 45 from #1 and 20
// from #2. The nearest is the last in the map, so a check that stopped at the first one in reach
// would name #0.
TEST(SpawnCheck, ATooCloseLineNamesTheNearestOfSeveral) {
  const std::string text = editing::BoxWorldspawn() + PointEntity("info_player_start", "-400 -400 36") +
                           PointEntity("info_player_start", "-340 -400 36") + PointEntity("info_player_start", "-380 -400 36");
  harness::Session session = editing::Start(text);
  sim::Server& s = session.s();
  s.SetView(session.admin, {-380, -380, 31}, {0, 0, 0});
  Listener heard(s, session.admin);
  editing::AddSpawnPoint(s, session.admin, 1);
  // Two lines in all: the creation and a single warning, although other spawn points are near as
  // well.
  ASSERT_EQ(heard.Chat().size(), 2u);
  EXPECT_EQ(heard.Chat()[1], TooClose("info_player_start", 2, "-380, -400, 36", 20));
}

// An empty told list stands for a map with nothing to report, for which the listing ends with the
// totals.
struct ListingCase {
  const char* what;
  std::string entities;   // after the worldspawn
  std::vector<std::string> told;   // after the totals
};

TEST(SpawnCheck, TheListingGivesEachTeamsFiguresWhenAnythingIsWrong) {
  const std::string ct = "info_player_start", t = "info_player_deathmatch";
  const std::string fineT = PointEntity(t, "400 400 36");
  auto figures = [](const char* team, const std::string& cls, int players, int atOnce, int stuck) {
    return "Spawn check: " + std::string(team) + " (" + cls + ") takes " + std::to_string(players) + " players, " +
           std::to_string(atOnce) + " can spawn at one round start, " + std::to_string(stuck) + " stuck\n";
  };
  const std::string vipNone = "Spawn check: VIP (info_vip_start) has 0 spawn points, 0 stuck\n";
  const ListingCase cases[] = {
    {"a sound map", PointEntity(ct, "-400 -400 36") + fineT, {}},
    {"two spawn points on one spot", PointEntity(ct, "-400 -400 36") + PointEntity(ct, "-400 -400 36") + fineT,
     {figures("CT", ct, 2, 1, 0), figures("T", t, 1, 1, 0), vipNone}},
    {"a team whose spots cannot all be used at once",
     PointEntity(ct, "-400 -400 36") + PointEntity(ct, "-360 -400 36") + PointEntity(ct, "-200 -400 36") + fineT,
     {figures("CT", ct, 3, 2, 0), figures("T", t, 1, 1, 0), vipNone}},
    {"a row of five, 60 apart: from the second spot only the second and the fourth serve",
     PointEntity(ct, "-480 -400 36") + PointEntity(ct, "-420 -400 36") + PointEntity(ct, "-360 -400 36") +
         PointEntity(ct, "-300 -400 36") + PointEntity(ct, "-240 -400 36") + fineT,
     {figures("CT", ct, 5, 2, 0), figures("T", t, 1, 1, 0), vipNone}},
    {"a stuck spot takes a player but serves none", PointEntity(ct, "-400 -400 36") + PointEntity(ct, "520 0 36") + fineT,
     {figures("CT", ct, 2, 1, 1), figures("T", t, 1, 1, 0), vipNone}},
    {"spots of the two teams within reach: with the other team spawned, neither is free",
     PointEntity(ct, "-400 -400 36") + PointEntity(t, "-360 -400 36"),
     {figures("CT", ct, 1, 0, 0), figures("T", t, 1, 0, 0), vipNone}},
    {"a spot at 0 0 0 is never used (and lies in the crate)", PointEntity(ct, "0 0 0") + PointEntity(ct, "-400 -400 36") + fineT,
     {figures("CT", ct, 2, 1, 1), figures("T", t, 1, 1, 0), vipNone}},
    {"a stuck VIP start", PointEntity(ct, "-400 -400 36") + fineT + PointEntity("info_vip_start", "10 0 36"),
     {figures("CT", ct, 1, 1, 0), figures("T", t, 1, 1, 0),
      "Spawn check: VIP (info_vip_start) has 1 spawn points, 1 stuck\n"}},
    {"no spawn point at all is nothing wrong", "", {}},
  };
  for (bool on : {true, false}) {
    for (const ListingCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (on ? "" : ", checks off"));
      harness::Session session =
          editing::Start(editing::BoxWorldspawn() + c.entities, {{"spawnpoint_checks", on ? "1" : "0"}});
      sim::Server& s = session.s();
      Listener heard(s, session.admin);
      Press(s, session.admin, {2});
      std::vector<std::string> chat = heard.Chat();
      ASSERT_GE(chat.size(), 5u);
      EXPECT_EQ(std::vector<std::string>(chat.begin() + 5, chat.end()), on ? c.told : std::vector<std::string>());
    }
  }
}

// The game counts a team's spawn points in its own table at every round
// start: what was placed since serves only once the saved map is loaded,
// a removed one of the map from the next round on.
TEST(SpawnCheck, TheTeamLineSaysWhatTheSavedMapWillTake) {
  const std::string ct = "info_player_start";
  const std::string text = editing::BoxWorldspawn() + PointEntity(ct, "-400 -400 36") + PointEntity(ct, "400 -400 36") +
                           PointEntity("info_player_deathmatch", "400 400 36");
  harness::Session session = editing::Start(text);
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {-360, -400, 31}, {0, 0, 0});   // 40 units from the first: a team that cannot all spawn
  editing::AddSpawnPoint(s, admin, 1);
  s.SetView(admin, {400, -400, 31}, {0, 0, 0});
  editing::RemoveNearest(s, admin);
  editing::AddSpawnPoint(s, admin, 1);
  editing::AddSpawnPoint(s, admin, 1);   // two on one spot
  Listener heard(s, admin);
  Press(s, admin, {2});
  std::vector<std::string> chat = heard.Chat();
  ASSERT_GE(chat.size(), 6u);
  EXPECT_EQ(chat[5], "Spawn check: CT (info_player_start) takes 1 players now, 4 once the saved map is loaded, "
                     "2 can spawn at one round start, 0 stuck\n");
  EXPECT_EQ(chat[6], "Spawn check: T (info_player_deathmatch) takes 1 players, 1 can spawn at one round start, 0 stuck\n")
      << "a team the edits left alone says one figure";
}

TEST(SpawnCheck, TheOverlayOutlinesStuckAndCrowdedSpawnPoints) {
  const std::string text = editing::BoxWorldspawn() + PointEntity("info_player_start", "-400 -400 36") +
                           PointEntity("info_player_start", "-380 -400 36") +
                           PointEntity("info_player_deathmatch", "505 0 36") +
                           PointEntity("info_player_deathmatch", "400 400 36");
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "checks on" : "checks off");
    harness::Session session = editing::Start(text, {{"spawnpoint_checks", on ? "1" : "0"}});
    sim::Server& s = session.s();
    s.SetView(session.admin, {-200, 200, 36}, {0, 0, 0});
    s.RunFrame(0.1f);
    std::vector<std::pair<sim::Vec3, std::array<int, 3>>> marks;
    for (const sim::NetMessage& m : s.Messages().TempEntities(hlabi::TE_BOX, session.admin)) {
      if (m.Int(7) != 10) continue;   // one second, renewed with every overlay
      marks.push_back({{m.Float(1), m.Float(2), m.Float(3)}, {m.Int(8), m.Int(9), m.Int(10)}});
    }
    if (!on) {
      EXPECT_TRUE(marks.empty());
      continue;
    }
    // The standing player's box at each spot's spawn position (origin + 1),
    // the nearest to the administrator first.
    const std::vector<std::pair<sim::Vec3, std::array<int, 3>>> expected = {
        {{-396, -416, 1}, {255, 255, 0}}, {{-416, -416, 1}, {255, 255, 0}}, {{489, -16, 1}, {255, 0, 255}}};
    EXPECT_EQ(marks, expected);
  }
}

// Outlines are worked out anew from the spawn points present, so an edit must show in the next
// overlay for the neighbour too, which was itself never touched.
TEST(SpawnCheck, AnOutlineGoesWithItsSpawnPoint) {
  const std::string text = editing::BoxWorldspawn() + PointEntity("info_player_start", "-400 -400 36");
  harness::Session session = editing::Start(text);
  sim::Server& s = session.s();
  const int admin = session.admin;
  // Each comparison adds 0 or 1, so the result is the number of yellow outlines with the one
  // second life. Zone boxes in the same log do not count.
  auto yellow = [&s, admin]() {
    size_t n = 0;
    for (const sim::NetMessage& m : s.Messages().TempEntities(hlabi::TE_BOX, admin))
      n += m.Int(7) == 10 && m.Int(8) == 255 && m.Int(9) == 255 && m.Int(10) == 0;
    return n;
  };
  // The new spawn point comes to stand 20 units from the one at x -400.
  s.SetView(admin, {-380, -400, 31}, {0, 0, 0});
  editing::AddSpawnPoint(s, admin, 1);
  // Outlines drawn before this point would be counted again otherwise.
  s.Messages().Clear();
  s.RunFrame(1.5f);
  EXPECT_EQ(yellow(), 2u) << "the new spawn point and the one it crowds";
  // The administrator has not moved. The new spawn point is 5 units above him and the old one
  // about 21 away, so the new one is removed and the map's own stays.
  editing::RemoveNearest(s, admin);
  s.Messages().Clear();
  s.RunFrame(1.5f);
  EXPECT_EQ(yellow(), 0u) << "crowded no more";
}

}  // namespace
