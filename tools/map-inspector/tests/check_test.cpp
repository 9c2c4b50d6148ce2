// `check`: spawn points placed in the box room where the game's rules say
// they are stuck, crowded or never picked, one map or many at once, and the
// shared real maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "bsptools/bsp.h"
#include "map_copies.h"
#include "spawn_fixtures.h"
#include "tool_run.h"

namespace maptest {
namespace {

// The lines of the detailed report that list a spot.
std::vector<std::string> SpotLines(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(out))
    if (line.rfind("  ", 0) == 0) lines.push_back(line);
  return lines;
}

bool LiftedSpotInSolid(const std::string& origin) {
  static const bsp::Geometry box = [] {
    bsp::Geometry g;
    std::string error;
    if (!bsp::LoadGeometryFile(BundledMap(), &g, &error)) ADD_FAILURE() << error;
    return g;
  }();
  bsp::Vec3 p = bsp::ParseVec3(origin);
  p[2] += 1;   // a player spawns a unit above the spot
  return bsp::HullPointContents(box, bsp::kStandingHull, p) == bsp::kContentsSolid;
}

struct OneSpot {
  const char* name;
  const char* origin;
  bool inSolid;   // the standing hull at the spawn position itself
  bool stuck;     // ... and the server never moves the player out
};

// The server frees a player only by a nudge from the 28th of its table on
// (2 units aside, or 1 or 6 up and aside); an earlier free nudge moves
// nothing, and the player stays in solid.
const OneSpot kOneSpots[] = {
    {"OpenFloor", "-400 -400 36", false, false},
    {"OnTheCrate", "0 0 84", false, false},
    {"StandingExactlyOnTheFloor", "-400 -400 35", false, false},
    // A point on a plane is on its front: the box touching a wall on its -x
    // side is out of it, on its +x side in it.
    {"TouchingTheMinusXWall", "-496 0 36", false, false},
    {"TouchingThePlusXWall", "496 0 36", true, true},
    {"InTheWall", "520 0 36", true, true},
    {"InTheCrate", "0 0 36", true, true},
    {"AgainstTheCeiling", "-400 -400 230", true, true},
    {"SunkInTheFloor", "-400 -400 20", true, true},
    {"ATenthIntoTheFloor", "-400 -400 34.9", true, true},
    {"AUnitIntoTheFloor", "-400 -400 34", true, true},
    {"SixUnitsIntoTheFloor", "-400 -400 29", true, true},
    {"AUnitIntoAWall", "497 0 36", true, true},
    // Into two walls of a corner: 2 units away from both is the 35th nudge
    // from the -x -y corner, but the 27th from the +x +y one.
    {"IntoTheMinusXMinusYCorner", "-497.5 -497.5 36", true, false},
    {"IntoThePlusXPlusYCorner", "497.5 497.5 36", true, true},
};

void PrintTo(const OneSpot& c, std::ostream* os) { *os << c.name; }

class SpotInTheRoom : public testing::TestWithParam<OneSpot> {};

TEST_P(SpotInTheRoom, IsStuckUnlessTheServerMovesItOut) {
  const OneSpot& c = GetParam();
  ASSERT_EQ(LiftedSpotInSolid(c.origin), c.inSolid) << "the fixture no longer shows the rule";
  TempDir dir;
  const std::string map = BoxWith(dir, "one.bsp", {{"CT", c.origin}});
  const ToolRun run = RunTool({"check", map});
  EXPECT_EQ(run.status, c.stuck ? 1 : 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(LineStarting(run.out, "map:"), "map: " + map);
  // A stuck spot takes its player but does not serve him.
  EXPECT_EQ(LineStarting(run.out, "CT:"), c.stuck ? "CT: 1 player, 0 at once, 1 stuck, 0 crowded, 0 at 0 0 0"
                                                  : "CT: 1 player, 1 at once, 0 stuck, 0 crowded, 0 at 0 0 0");
  const std::vector<std::string> expected =
      c.stuck ? std::vector<std::string>{std::string("  CT block 2 at ") + c.origin + ": stuck"}
              : std::vector<std::string>{};
  EXPECT_EQ(SpotLines(run.out), expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, SpotInTheRoom, testing::ValuesIn(kOneSpots),
                         [](const testing::TestParamInfo<OneSpot>& info) { return std::string(info.param.name); });

struct TeamCase {
  const char* name;
  std::vector<Spot> spots;
  std::vector<std::string> figures;   // the CT, T and VIP lines
  std::vector<std::string> spotLines;
  const char* verdict;
  int status;
};

const char kNoCT[] = "CT: 0 players, 0 at once, 0 stuck, 0 crowded, 0 at 0 0 0";
const char kNoT[] = "T: 0 players, 0 at once, 0 stuck, 0 crowded, 0 at 0 0 0";
const char kNoVIP[] = "VIP: 0 spots, 0 stuck";
const char kFine[] = "verdict: no trouble: every team's spots can all be used at once and none is stuck";

// A spawned player's bounds reach 17 units from the spot each way; a spot
// within 64 of them is taken.
const TeamCase kTeamCases[] = {
    {"FortyUnitsApartCrowd",
     {{"CT", "-400 -400 36"}, {"CT", "-360 -400 36"}},
     {"CT: 2 players, 1 at once, 0 stuck, 2 crowded, 0 at 0 0 0", kNoT, kNoVIP},
     {"  CT block 2 at -400 -400 36: crowds block 3 at -360 -400 36, 40 units apart",
      "  CT block 3 at -360 -400 36: crowds block 2 at -400 -400 36, 40 units apart"},
     "verdict: trouble: CT 1 of 2 at once",
     1},
    {"HundredUnitsApartDoNot",
     {{"CT", "-400 -400 36"}, {"CT", "-300 -400 36"}},
     {"CT: 2 players, 2 at once, 0 stuck, 0 crowded, 0 at 0 0 0", kNoT, kNoVIP},
     {},
     kFine,
     0},
    // From the first spot, the first and the third hold a player each; but
    // the game starts after the spot it used last, carried from round to
    // round, and from the middle one that one crowds both others.
    {"RowOfThree",
     {{"T", "300 0 36"}, {"T", "360 0 36"}, {"T", "420 0 36"}},
     {kNoCT, "T: 3 players, 1 at once, 0 stuck, 3 crowded, 0 at 0 0 0", kNoVIP},
     {"  T block 2 at 300 0 36: crowds block 3 at 360 0 36, 60 units apart",
      "  T block 3 at 360 0 36: crowds block 2 at 300 0 36, 60 units apart",
      "  T block 4 at 420 0 36: crowds block 3 at 360 0 36, 60 units apart"},
     "verdict: trouble: T 1 of 3 at once",
     1},
    // Five in a row: from the first, the first, third and fifth; from the
    // second, the second and the fourth only.
    {"RowOfFive",
     {{"T", "180 0 36"}, {"T", "240 0 36"}, {"T", "300 0 36"}, {"T", "360 0 36"}, {"T", "420 0 36"}},
     {kNoCT, "T: 5 players, 2 at once, 0 stuck, 5 crowded, 0 at 0 0 0", kNoVIP},
     {"  T block 2 at 180 0 36: crowds block 3 at 240 0 36, 60 units apart",
      "  T block 3 at 240 0 36: crowds block 2 at 180 0 36, 60 units apart",
      "  T block 4 at 300 0 36: crowds block 3 at 240 0 36, 60 units apart",
      "  T block 5 at 360 0 36: crowds block 4 at 300 0 36, 60 units apart",
      "  T block 6 at 420 0 36: crowds block 5 at 360 0 36, 60 units apart"},
     "verdict: trouble: T 2 of 5 at once",
     1},
    // The same spots with the middle one first: it crowds both others.
    {"RowOfThreeMiddleFirst",
     {{"T", "360 0 36"}, {"T", "300 0 36"}, {"T", "420 0 36"}},
     {kNoCT, "T: 3 players, 1 at once, 0 stuck, 3 crowded, 0 at 0 0 0", kNoVIP},
     {"  T block 2 at 360 0 36: crowds block 3 at 300 0 36, 60 units apart",
      "  T block 3 at 300 0 36: crowds block 2 at 360 0 36, 60 units apart",
      "  T block 4 at 420 0 36: crowds block 2 at 360 0 36, 60 units apart"},
     "verdict: trouble: T 1 of 3 at once",
     1},
    // 0 0 0 is also inside the middle crate.
    {"SpotAtTheOrigin",
     {{"CT", "-400 -400 36"}, {"CT", "0 0 0"}},
     {"CT: 2 players, 1 at once, 1 stuck, 0 crowded, 1 at 0 0 0", kNoT, kNoVIP},
     {"  CT block 3 at 0 0 0: stuck; at 0 0 0, never picked"},
     "verdict: trouble: CT 1 of 2 at once, CT 1 stuck",
     1},
    {"SpotWithoutOrigin",
     {{"T", nullptr}},
     {kNoCT, "T: 1 player, 0 at once, 1 stuck, 0 crowded, 1 at 0 0 0", kNoVIP},
     {"  T block 2 at 0 0 0: stuck; at 0 0 0, never picked"},
     "verdict: trouble: T 0 of 1 at once, T 1 stuck",
     1},
    // The VIP spawns alone: only a stuck start counts.
    {"VipStartInTheWall",
     {{"VIP", "520 0 36"}, {"VIP", "-400 -400 36"}, {"VIP", "-380 -400 36"}},
     {kNoCT, kNoT, "VIP: 3 spots, 1 stuck"},
     {"  VIP block 2 at 520 0 36: stuck"},
     "verdict: trouble: VIP 1 stuck",
     1},
    // The game's search for a free spot finds players of either team: with
    // the other team spawned, neither of these can take its spot.
    {"AcrossTheTeams",
     {{"CT", "-400 -400 36"}, {"T", "-360 -400 36"}, {"T", "400 400 36"}},
     {"CT: 1 player, 0 at once, 0 stuck, 1 crowded, 0 at 0 0 0",
      "T: 2 players, 1 at once, 0 stuck, 1 crowded, 0 at 0 0 0", kNoVIP},
     {"  CT block 2 at -400 -400 36: crowds block 3 at -360 -400 36, 40 units apart",
      "  T block 3 at -360 -400 36: crowds block 2 at -400 -400 36, 40 units apart"},
     "verdict: trouble: CT 0 of 1 at once, T 1 of 2 at once",
     1},
    {"TeamsApart",
     {{"CT", "-400 -400 36"}, {"T", "400 400 36"}, {"VIP", "0 -400 36"}},
     {"CT: 1 player, 1 at once, 0 stuck, 0 crowded, 0 at 0 0 0",
      "T: 1 player, 1 at once, 0 stuck, 0 crowded, 0 at 0 0 0", "VIP: 1 spot, 0 stuck"},
     {},
     kFine,
     0},
};

void PrintTo(const TeamCase& c, std::ostream* os) { *os << c.name; }

class TeamInTheRoom : public testing::TestWithParam<TeamCase> {};

TEST_P(TeamInTheRoom, FiguresSpotsAndVerdict) {
  const TeamCase& c = GetParam();
  TempDir dir;
  const std::string map = BoxWith(dir, "team.bsp", c.spots);
  const ToolRun run = RunTool({"check", map});
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(LineStarting(run.out, "CT:"), c.figures[0]);
  EXPECT_EQ(LineStarting(run.out, "T:"), c.figures[1]);
  EXPECT_EQ(LineStarting(run.out, "VIP:"), c.figures[2]);
  EXPECT_EQ(SpotLines(run.out), c.spotLines);
  EXPECT_EQ(LineStarting(run.out, "verdict:"), c.verdict);
}

// The game makes the first block the world, whatever its class says.
TEST(Check, FirstBlockIsNeverASpot) {
  TempDir dir;
  const std::string map = dir.File("no_world.bsp");
  WriteBytes(map, WithEntityText(ReadBytes(BundledMap()),
                                 SpotBlock({"CT", "-400 -400 36"}) + SpotBlock({"CT", "-400 -300 36"})));
  const ToolRun run = RunTool({"check", map});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LineStarting(run.out, "CT:"), "CT: 1 player, 1 at once, 0 stuck, 0 crowded, 0 at 0 0 0");
}

INSTANTIATE_TEST_SUITE_P(Rules, TeamInTheRoom, testing::ValuesIn(kTeamCases),
                         [](const testing::TestParamInfo<TeamCase>& info) { return std::string(info.param.name); });

// Many maps: each map's lines as `check` gives them for it alone, in the
// maps' order, then a row each and the count; the worst exit status.
TEST(CheckMany, EachMapWholeThenTheSummaryAndTheWorstStatusWins) {
  TempDir dir;
  const std::string open = BundledMap();
  const std::string crowded = BoxWith(dir, "crowded.bsp", {{"CT", "-400 -400 36"}, {"CT", "-360 -400 36"}});
  const std::string stuck = BoxWith(dir, "stuck.bsp", {{"T", "400 400 36"}, {"VIP", "520 0 36"}});
  const std::string missing = dir.File("missing.bsp");
  const std::string missingLine = "tessary-map: cannot open " + missing + ": No such file or directory";
  const std::map<std::string, std::string> figures = {
      {open, "2        2      0        0          2        2      0        0  none"},
      {crowded, "2        1      0        2          0        0      0        0  CT 1 of 2 at once"},
      {stuck, "0        0      0        0          1        1      0        0  VIP 1 stuck"},
      {missing, "unreadable: " + missingLine.substr(13)}};
  struct Run {
    std::vector<std::string> maps;
    int status;
    const char* counts;
  };
  const Run runs[] = {
      {{open, crowded}, 1, "2 maps: 1 sound, 0 mended, 1 with room short, 0 unreadable"},
      {{open, crowded, stuck}, 1, "3 maps: 1 sound, 0 mended, 2 with room short, 0 unreadable"},
      {{crowded, missing, open}, 2, "3 maps: 1 sound, 0 mended, 1 with room short, 1 unreadable"},
  };
  for (const Run& r : runs) {
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), r.maps.begin(), r.maps.end());
    const ToolRun run = RunTool(args);
    SCOPED_TRACE(r.counts);
    EXPECT_EQ(run.status, r.status) << run.out << run.err;
    std::vector<std::vector<std::string>> alone;
    for (const std::string& m : r.maps) alone.push_back({"check", m});
    const std::string blocks = Blocks(alone);
    ASSERT_EQ(run.out.substr(0, blocks.size()), blocks);
    std::vector<std::string> table = Lines(run.out.substr(blocks.size()));
    ASSERT_EQ(table.size(), r.maps.size() + 2) << run.out;
    EXPECT_EQ(table[0].substr(0, 4), "map ");
    for (size_t i = 0; i < r.maps.size(); ++i) {
      const std::string& row = table[i + 1];
      EXPECT_EQ(row.substr(0, r.maps[i].size() + 1), r.maps[i] + " ") << row;
      const std::string& tail = figures.at(r.maps[i]);
      EXPECT_EQ(row.substr(row.size() - std::min(row.size(), tail.size())), tail) << row;
    }
    EXPECT_EQ(table.back(), r.counts);
    EXPECT_EQ(run.err, r.status == 2 ? missingLine + "\n" : "");
  }
}

// The shared maps' spawn counts, from their README.
struct SharedMap {
  const char* file;
  int t, ct, vip;
};

const SharedMap kSharedMaps[] = {
    {"co_sava.bsp", 0, 33, 0},
    {"de_tw.bsp", 14, 14, 0},
    {"deathrun_waterlevel_final.bsp", 3, 29, 0},
    {"demo_vis_editor.bsp", 0, 1, 0},
    {"frozen_city.bsp", 0, 0, 0},
    {"regamedll_test_map_v8.bsp", 4, 5, 1},
    {"tessary_box.bsp", 2, 2, 0},
    {"tessary_box_norad.bsp", 2, 2, 0},
};

std::string After(const std::string& line, const std::string& prefix) {
  return line.size() < prefix.size() ? "(missing)" : line.substr(prefix.size());
}

int Players(const std::string& figures) { return std::atoi(figures.c_str()); }

TEST(CheckSharedMaps, CountsAgreeWithTheFilesAndWithInfo) {
  if (!FileExists(SharedMapsDir())) GTEST_SKIP() << SharedMapsDir() << " is absent; the shared maps are not here";
  std::vector<std::string> all = {"check"};
  for (const SharedMap& m : kSharedMaps) {
    const std::string path = SharedMapsDir() + "/" + m.file;
    SCOPED_TRACE(path);
    ASSERT_TRUE(FileExists(path));
    all.push_back(path);
    const ToolRun check = RunTool({"check", path});
    const ToolRun info = RunTool({"info", path});
    ASSERT_NE(check.status, 2) << check.err;
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string ct = After(LineStarting(check.out, "CT:"), "CT: ");
    const std::string t = After(LineStarting(check.out, "T:"), "T: ");
    EXPECT_EQ(Players(ct), m.ct);
    EXPECT_EQ(Players(t), m.t);
    EXPECT_EQ(Players(After(LineStarting(check.out, "VIP:"), "VIP: ")), m.vip);
    // The few lumps `check` reads give what the whole map gives `info`.
    EXPECT_EQ(After(LineStarting(info.out, "CT spawns:"), "CT spawns: "), ct);
    EXPECT_EQ(After(LineStarting(info.out, "T spawns:"), "T spawns: "), t);
    EXPECT_EQ(After(LineStarting(info.out, "VIP spawns:"), "VIP spawns: "),
              After(LineStarting(check.out, "VIP:"), "VIP: "));
  }
  // co_sava is the one map that cannot spawn a whole team at once.
  const ToolRun run = RunTool(all);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string counts = Lines(run.out).back();
  EXPECT_EQ(counts, std::to_string(all.size() - 1) + " maps: " + std::to_string(all.size() - 2) +
                        " sound, 0 mended, 1 with room short, 0 unreadable");
  const std::string row = LineStarting(run.out, all[1] + " ");
  EXPECT_NE(row.find("  CT "), std::string::npos) << run.out;
}

// co_sava holds two CT spots at one origin: they crowd each other.
TEST(CheckSharedMaps, CoSavaSpotsAtOneOriginCrowd) {
  const std::string path = SharedMapsDir() + "/co_sava.bsp";
  if (!FileExists(path)) GTEST_SKIP() << path << " is absent; the shared maps are not on this machine";
  bsp::Geometry g;
  std::string error;
  ASSERT_TRUE(bsp::LoadGeometryFile(path, &g, &error)) << error;
  const std::vector<bsp::EntityBlock> blocks = bsp::ParseEntities(g.entities);
  std::map<std::string, std::vector<size_t>> byOrigin;
  for (size_t i = 1; i < blocks.size(); ++i)
    if (blocks[i].Get("classname") == "info_player_start") byOrigin[blocks[i].Get("origin")].push_back(i + 1);
  const ToolRun run = RunTool({"check", path});
  EXPECT_EQ(run.status, 1);
  int shared = 0;
  for (const auto& entry : byOrigin) {
    if (entry.second.size() < 2) continue;
    ASSERT_EQ(entry.second.size(), 2u) << entry.first;
    ++shared;
    const std::string origin = entry.first;
    for (int k = 0; k < 2; ++k) {
      const std::string line = "  CT block " + std::to_string(entry.second[k]) + " at " + origin +
                               ": crowds block " + std::to_string(entry.second[1 - k]) + " at " + origin +
                               ", 0 units apart";
      EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(shared, 1);
  // Such a pair holds one player at a time.
  const std::string ct = LineStarting(run.out, "CT:");
  int players = 0, atOnce = 0;
  ASSERT_EQ(std::sscanf(ct.c_str(), "CT: %d players, %d at once", &players, &atOnce), 2) << ct;
  EXPECT_EQ(players, 33);
  EXPECT_LE(atOnce, players - shared);
}

}  // namespace
}  // namespace maptest
