// Where the game lets a player buy: its own team's buy zones (or those of
// no team), else, on a map without any, near its team's spawn points.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"

namespace {

using namespace simtest;

// The name doubles as the connect address. A refused join is only recorded as a failure, so the
// index still comes back and the caller's own checks run as well.
int Joined(sim::Server& s, const char* name, int team) {
  int p = s.Connect(name, name).index;
  EXPECT_TRUE(s.JoinTeam(p, team));
  return p;
}

// The bundled map's zones: *1 (-496 -496 to -240 -240) for the
// counter-terrorists, *2 (the +x +y corner) for the terrorists.
TEST(Buying, InsideABuyZoneOfTheTeamOrOfNone) {
  struct Case {
    const char* what;
    // The "team" value of zone *1 alone; *2 stays with team 1 in each case.
    const char* firstZoneTeam;
    int team;
    sim::Vec3 at;
    bool canBuy;
  };
  const Case cases[] = {
      {"a counter-terrorist in its zone", "2", sim::kTeamCounterTerrorists, {-400, -400, 37}, true},
      {"a terrorist in the counter-terrorists' zone", "2", sim::kTeamTerrorists, {-400, -400, 37}, false},
      {"a terrorist in a zone of no team", "0", sim::kTeamTerrorists, {-400, -400, 37}, true},
      {"a terrorist in a zone of a team the game does not know", "7", sim::kTeamTerrorists, {-400, -400, 37}, true},
      {"a counter-terrorist outside every zone", "2", sim::kTeamCounterTerrorists, {0, -300, 37}, false},
      {"a terrorist in its own zone", "2", sim::kTeamTerrorists, {400, 400, 37}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zone teams are part of the map's entity text, so each case loads its own map into a fresh
    // server.
    sim::Server s;
    LoadBoxWith(s, Block({{"model", "*1"}, {"team", c.firstZoneTeam}, {"classname", "func_buyzone"}}) +
                       Block({{"model", "*2"}, {"team", "1"}, {"classname", "func_buyzone"}}) +
                       Point("info_player_start", "-400 -400 36") + Point("info_player_deathmatch", "400 400 36") +
                       Point("info_player_deathmatch", "300 400 36"));
    int p = Joined(s, "p", c.team);
    // Moved after the join, so the case's position decides and not the team's spawn point. For
    // example, x = 0 is past *1's edge at -240.
    s.SetOrigin(p, c.at);
    EXPECT_EQ(s.CanBuy(p), c.canBuy);
  }
}

TEST(Buying, WithoutBuyZonesNearTheTeamsSpawnPoints) {
  sim::Server s;
  LoadBoxWith(s, Point("info_player_start", "-400 -400 36") + Point("info_player_deathmatch", "400 400 36"));
  int ct = Joined(s, "ct", sim::kTeamCounterTerrorists), t = Joined(s, "t", sim::kTeamTerrorists);
  EXPECT_TRUE(s.CanBuy(ct));
  // The start is at y -400, so y -201 is 199 units off and y -199 is 201; the limit lies between.
  // The one unit of height adds almost nothing.
  s.SetOrigin(ct, {-400, -201, 37});
  EXPECT_TRUE(s.CanBuy(ct)) << "199 units off";
  s.SetOrigin(ct, {-400, -199, 37});
  EXPECT_FALSE(s.CanBuy(ct)) << "201 units off";
  // One unit above the counter-terrorists' start, but over 1100 from the terrorists' own.
  s.SetOrigin(t, {-400, -400, 37});
  EXPECT_FALSE(s.CanBuy(t)) << "at the other team's spot";
  EXPECT_FALSE(s.CanBuy(s.Connect("spectator", "x").index)) << "in no team";
}

}  // namespace
