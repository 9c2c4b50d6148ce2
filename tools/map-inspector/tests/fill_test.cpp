// `fill`: new spawn points for a team in the box room, each rule shown by a
// fixture that needs it, the written file against the plugin's own save,
// its arguments, and every shared map filled or told its room. Every
// written map goes through the independent judge (fill_checker.h).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "bsptools/bsp.h"
#include "fill_checker.h"
#include "map_copies.h"
#include "plugin_edit.h"
#include "spawn_fixtures.h"
#include "svg_facts.h"
#include "tool_run.h"

namespace maptest {
namespace {

const char kWorld[] = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"tessary_test.wad\"\n}\n";

// A spawn point facing `yaw`.
std::string SpotFacing(const char* team, const char* origin, int yaw) {
  const char* classname = std::string(team) == "CT" ? "info_player_start" : "info_player_deathmatch";
  return std::string("{\n\"classname\" \"") + classname + "\"\n\"origin\" \"" + origin + "\"\n\"angles\" \"0 " +
         std::to_string(yaw) + " 0\"\n}\n";
}

// A buy zone of one of the room's two zone brushes; team null: none given.
std::string Zone(int model, const char* team) {
  std::string block = "{\n\"classname\" \"func_buyzone\"\n\"model\" \"*" + std::to_string(model) + "\"\n";
  if (team != nullptr) block += std::string("\"team\" \"") + team + "\"\n";
  return block + "}\n";
}

std::string Wall(const char* origin) { return BrushBlock({"func_wall", 1, nullptr, origin}); }

struct Filled {
  ToolRun run;
  bool written = false;
  FillJudgement judgement;   // of the written map
};

// The fixtures of each rule ask for no spares: the spares have tests of their own.
const std::vector<std::string> kNoSpares = {"--spare", "0"};

Filled RunFill(const std::string& map, int ct, int t, const std::string& output,
               const std::vector<std::string>& options = kNoSpares) {
  std::vector<std::string> args = {"fill", map};
  if (ct >= 0) args.insert(args.end(), {"--ct", std::to_string(ct)});
  if (t >= 0) args.insert(args.end(), {"--t", std::to_string(t)});
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-o", output});
  Filled f;
  f.run = RunTool(args);
  f.written = FileExists(output);
  if (f.written) f.judgement = JudgeFill(map, output);
  return f;
}

// Line n of the tool's output; empty when it has fewer.
std::string LineOf(const ToolRun& run, size_t n) {
  const std::vector<std::string> lines = Lines(run.out);
  return n < lines.size() ? lines[n] : std::string();
}

// The room with these blocks filled: the map in dir, the output beside it.
Filled FillRoomWith(const TempDir& dir, const std::vector<std::string>& blocks, int ct, int t,
                    const std::vector<std::string>& options = kNoSpares) {
  return RunFill(Room(dir, "room.bsp", blocks), ct, t, dir.File("filled.bsp"), options);
}

std::string Origin(const AddedSpot& s) {
  char text[64];
  std::snprintf(text, sizeof text, "%g %g %g", s.origin[0], s.origin[1], s.origin[2]);
  return text;
}

using SpotTest = std::function<bool(const AddedSpot&)>;

struct RuleCase {
  const char* name;
  std::vector<std::string> blocks;
  int ct, t;                 // players asked; -1 for a team not asked
  const char* teamLine;      // the line of the first team asked
  SpotTest each;             // what every added spot shows of the rule
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

bool Always(const AddedSpot&) { return true; }

// In the standing hull the room's floor is at z 36, its walls at +-496, the
// middle crate's top at 84 and its sides at +-80.
const RuleCase kRuleCases[] = {
    // The lattice from -414 puts a column at x -496, where the hull touches
    // the wall: the game would not call it stuck, but the margin is gone.
    {"AgainstAWall",
     {SpotBlock({"CT", "-414 0 36"})},
     9, -1,
     "CT, 9 asked: 1 player, 1 at once, 0 stuck -> 9 players, 9 at once, 0 stuck, 8 spots added",
     [](const AddedSpot& s) { return s.origin[0] > -495; }},
    // Beside a crate 48 high: the walk cannot climb it, so none is on its top.
    {"BesideACrate",
     {SpotBlock({"CT", "-100 0 36"})},
     12, -1,
     "CT, 12 asked: 1 player, 1 at once, 0 stuck -> 12 players, 12 at once, 0 stuck, 11 spots added",
     [](const AddedSpot& s) { return s.origin[2] == 36; }},
    // A wall block 16 high is a step: spots on both levels.
    {"UpAStep",
     {SpotBlock({"CT", "232 250 36"}), Wall("600 400 -112")},
     16, -1,
     "CT, 16 asked: 1 player, 1 at once, 0 stuck -> 16 players, 16 at once, 0 stuck, 15 spots added",
     [](const AddedSpot& s) { return s.origin[2] == 36 || s.origin[2] == 52; }},
    // On a block 28 high, 256 square: its edge is a ledge, and the floor
    // below is out of reach.
    {"OnALedge",
     {SpotBlock({"CT", "232 32 64"}), Wall("600 400 -100")},
     9, -1,
     "CT, 9 asked: 1 player, 1 at once, 0 stuck -> 9 players, 9 at once, 0 stuck, 8 spots added",
     [](const AddedSpot& s) { return s.origin[2] == 64; }},
    // Penned in the room's corner by three blocks 128 high.
    {"BehindWalls",
     {SpotBlock({"CT", "-400 -400 36"}), Wall("256 0 0"), Wall("0 256 0"), Wall("256 256 0")},
     9, -1,
     "CT, 9 asked: 1 player, 1 at once, 0 stuck -> 9 players, 9 at once, 0 stuck, 8 spots added",
     [](const AddedSpot& s) { return s.origin[0] < -256 && s.origin[1] < -256; }},
    // The room's own CT zone is 256 square in its corner.
    {"InTheBuyZone",
     {SpotBlock({"CT", "-400 -400 36"}), SpotBlock({"CT", "-400 -300 36"}), Zone(1, "2"), Zone(2, "1")},
     15, -1,
     "CT, 15 asked: 2 players, 2 at once, 0 stuck -> 15 players, 15 at once, 0 stuck, 13 spots added",
     [](const AddedSpot& s) { return s.origin[0] <= -225 && s.origin[1] <= -225; }},
    // A zone without a team serves both.
    {"InAZoneForBoth",
     {SpotBlock({"T", "-400 -400 36"}), Zone(1, nullptr)},
     -1, 6,
     "T, 6 asked: 1 player, 1 at once, 0 stuck -> 6 players, 6 at once, 0 stuck, 5 spots added",
     [](const AddedSpot& s) { return s.origin[0] <= -225 && s.origin[1] <= -225; }},
    // A zone whose team is out of 0..2 serves both: the game makes it 0.
    {"InAZoneOfNoTeam",
     {SpotBlock({"T", "-400 -400 36"}), Zone(1, "3")},
     -1, 6,
     "T, 6 asked: 1 player, 1 at once, 0 stuck -> 6 players, 6 at once, 0 stuck, 5 spots added",
     [](const AddedSpot& s) { return s.origin[0] <= -225 && s.origin[1] <= -225; }},
    {"InAZoneOfANegativeTeam",
     {SpotBlock({"CT", "-400 -400 36"}), Zone(1, "-1")},
     6, -1,
     "CT, 6 asked: 1 player, 1 at once, 0 stuck -> 6 players, 6 at once, 0 stuck, 5 spots added",
     [](const AddedSpot& s) { return s.origin[0] <= -225 && s.origin[1] <= -225; }},
    // Only the terrorists' zone: the counter-terrorists buy nowhere, and no
    // zone holds their spots: more than the zone they stand in holds (15).
    {"ZoneOfTheOtherTeamOnly",
     {SpotBlock({"CT", "-400 -400 36"}), Zone(1, "1")},
     20, -1,
     "CT, 20 asked: 1 player, 1 at once, 0 stuck -> 20 players, 20 at once, 0 stuck, 19 spots added",
     Always},
    // The terrorists stand where the first new CT spot would go.
    {"ClearOfTheOtherTeam",
     {SpotBlock({"CT", "-400 -400 36"}), SpotBlock({"T", "-318 -400 36"})},
     6, -1,
     "CT, 6 asked: 1 player, 1 at once, 0 stuck -> 6 players, 6 at once, 0 stuck, 5 spots added",
     [](const AddedSpot& s) { return Origin(s) != "-318 -400 36"; }},
    // The VIP stands on his start at a round start: it is kept clear too.
    {"ClearOfTheVipStart",
     {SpotBlock({"CT", "-400 -400 36"}), SpotBlock({"VIP", "-318 -400 36"})},
     6, -1,
     "CT, 6 asked: 1 player, 1 at once, 0 stuck -> 6 players, 6 at once, 0 stuck, 5 spots added",
     [](const AddedSpot& s) { return Origin(s) != "-318 -400 36"; }},
    // Both teams fill side by side: neither crowds the other's new spots.
    {"BothTeamsSideBySide",
     {SpotBlock({"CT", "-100 300 36"}), SpotBlock({"T", "100 300 36"})},
     8, 8,
     "CT, 8 asked: 1 player, 1 at once, 0 stuck -> 8 players, 8 at once, 0 stuck, 7 spots added",
     Always},
    // Each new spot faces as the nearest spot of its team; both stand on
    // one lattice (82 units a row), so the walk finds room by each.
    {"FacingTheNearest",
     {SpotFacing("CT", "-400 -400 36", 30), SpotFacing("CT", "420 420 36", 200)},
     10, -1,
     "CT, 10 asked: 2 players, 2 at once, 0 stuck -> 10 players, 10 at once, 0 stuck, 8 spots added",
     [](const AddedSpot& s) { return s.yaw == (s.origin[0] < 0 ? 30 : 200); }},
};

class FillRule : public testing::TestWithParam<RuleCase> {};

TEST_P(FillRule, EveryAddedSpotKeepsTheRules) {
  const RuleCase& c = GetParam();
  TempDir dir;
  const Filled f = FillRoomWith(dir, c.blocks, c.ct, c.t);
  ASSERT_EQ(f.run.status, 0) << f.run.out << f.run.err;
  EXPECT_EQ(f.run.err, "");
  EXPECT_EQ(LineOf(f.run, 1), c.teamLine) << f.run.out;
  ASSERT_TRUE(f.written);
  EXPECT_EQ(Faults(f.judgement), "");
  const int asked = (c.ct > 0 ? 1 : 0) + (c.t > 0 ? 1 : 0);
  EXPECT_GE(f.judgement.added.size(), static_cast<size_t>(asked));
  for (const AddedSpot& s : f.judgement.added) EXPECT_TRUE(c.each(s)) << s.classname << " at " << Origin(s);
  // The game's own figures of the written map.
  const ToolRun check = RunTool({"check", dir.File("filled.bsp")});
  EXPECT_EQ(check.status, 0) << check.out;
  const struct { const char* label; int asked; } teams[] = {{"CT", c.ct}, {"T", c.t}};
  for (const auto& team : teams) {
    if (team.asked < 0) continue;
    const std::string n = std::to_string(team.asked);
    EXPECT_EQ(LineStarting(check.out, std::string(team.label) + ":"),
              std::string(team.label) + ": " + n + " players, " + n + " at once, 0 stuck, 0 crowded, 0 at 0 0 0");
  }
}

INSTANTIATE_TEST_SUITE_P(Room, FillRule, testing::ValuesIn(kRuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Asked for more than the rules let in: nothing is written, and the line
// says how many fit; asking for that many then succeeds.
struct RoomCase {
  const char* name;
  std::vector<std::string> blocks;
  int ct, t;
  const char* line;   // of the team without room
  int fits;           // players at one round start with the room found
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

const RoomCase kRoomCases[] = {
    {"LedgeTop",
     {SpotBlock({"CT", "232 32 64"}), Wall("600 400 -100")},
     16, -1,
     "CT, 16 asked: 1 player, 1 at once, 0 stuck -> no room: 12 of the 15 spots needed fit, 13 at once at most",
     13},
    {"Pen",
     {SpotBlock({"CT", "-400 -400 36"}), Wall("256 0 0"), Wall("0 256 0"), Wall("256 256 0")},
     20, -1,
     "CT, 20 asked: 1 player, 1 at once, 0 stuck -> no room: 8 of the 19 spots needed fit, 9 at once at most",
     9},
    {"TheRoomsOwnZones",
     {SpotBlock({"CT", "-400 -400 36"}), SpotBlock({"CT", "-400 -300 36"}), SpotBlock({"T", "400 400 36"}),
      SpotBlock({"T", "300 400 36"}), Zone(1, "2"), Zone(2, "1")},
     -1, 16,
     "T, 16 asked: 2 players, 2 at once, 0 stuck -> no room: 13 of the 14 spots needed fit, 15 at once at most",
     15},
    {"NoSpotToWalkFrom",
     {SpotBlock({"T", "400 400 36"})},
     2, -1,
     "CT, 2 asked: 0 players, 0 at once, 0 stuck -> no room: 0 of the 2 spots needed fit, 0 at once at most "
     "(the team has no spot to walk from)",
     0},
    // The one spot is in the wall: it serves nobody, and no player stands
    // there to walk from.
    {"OnlyAStuckSpot",
     {SpotBlock({"CT", "520 0 36"})},
     2, -1,
     "CT, 2 asked: 1 player, 0 at once, 1 stuck -> no room: 0 of the 2 spots needed fit, 0 at once at most",
     0},
};

class FillRoom : public testing::TestWithParam<RoomCase> {};

TEST_P(FillRoom, SaysHowManyFitAndWritesNothing) {
  const RoomCase& c = GetParam();
  TempDir dir;
  const Filled f = FillRoomWith(dir, c.blocks, c.ct, c.t);
  EXPECT_EQ(f.run.status, 1) << f.run.out << f.run.err;
  EXPECT_EQ(f.run.err, "");
  EXPECT_EQ(LineOf(f.run, 1), c.line) << f.run.out;
  EXPECT_EQ(LineStarting(f.run.out, "nothing written:"), "nothing written: a team has no room for the players asked");
  EXPECT_FALSE(f.written);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "a temporary file is left";
  const Filled fit = FillRoomWith(dir, c.blocks, c.ct >= 0 ? c.fits : -1, c.t >= 0 ? c.fits : -1);
  EXPECT_EQ(fit.run.status, 0) << fit.run.out << fit.run.err;
  EXPECT_EQ(Faults(fit.judgement), "");
}

INSTANTIATE_TEST_SUITE_P(Room, FillRoom, testing::ValuesIn(kRoomCases),
                         [](const testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

// A stuck spot takes a player but serves none: the fill gives the team the
// players it asks who can move.
TEST(Fill, FillsPastAStuckSpot) {
  TempDir dir;
  const Filled f = FillRoomWith(dir, {SpotBlock({"CT", "-400 -400 36"}), SpotBlock({"CT", "520 0 36"})}, 3, -1);
  ASSERT_EQ(f.run.status, 0) << f.run.out << f.run.err;
  EXPECT_EQ(LineOf(f.run, 1),
            "CT, 3 asked: 2 players, 1 at once, 1 stuck -> 4 players, 3 at once, 1 stuck, 2 spots added");
  EXPECT_EQ(f.judgement.added.size(), 2u);
  EXPECT_EQ(Faults(f.judgement), "");
  EXPECT_EQ(LineStarting(RunTool({"check", dir.File("filled.bsp")}).out, "CT:"),
            "CT: 4 players, 3 at once, 1 stuck, 0 crowded, 0 at 0 0 0");
}

// Spares beyond the players asked, where room allows: a quarter of them
// rounded up unless --spare says how many; missing spares are no failure.
// The bundled map's counter-terrorists have two spots and room for 13 more
// in their buy zone.
struct SpareCase {
  const char* name;
  int ct;
  std::vector<std::string> options;
  const char* teamLine;
  int status;
};

void PrintTo(const SpareCase& c, std::ostream* os) { *os << c.name; }

const SpareCase kSpareCases[] = {
    {"AQuarterByDefault", 6, {},
     "CT, 6 asked: 2 players, 2 at once, 0 stuck -> 8 players, 8 at once, 0 stuck, 6 spots added (2 of 2 spares)", 0},
    {"AsManyAsAsked", 6, {"--spare", "1"},
     "CT, 6 asked: 2 players, 2 at once, 0 stuck -> 7 players, 7 at once, 0 stuck, 5 spots added (1 of 1 spare)", 0},
    {"NoneAsked", 6, {"--spare", "0"},
     "CT, 6 asked: 2 players, 2 at once, 0 stuck -> 6 players, 6 at once, 0 stuck, 4 spots added", 0},
    {"ShortOfSpares", 14, {},
     "CT, 14 asked: 2 players, 2 at once, 0 stuck -> 15 players, 15 at once, 0 stuck, 13 spots added (1 of 4 spares)", 0},
    {"ForATeamThatServesItsPlayers", 2, {},
     "CT, 2 asked: 2 players, 2 at once, 0 stuck -> 3 players, 3 at once, 0 stuck, 1 spot added (1 of 1 spare)", 0},
    // Short of the players asked: what fits goes in with --most, else nothing.
    {"TheMostThatFits", 16, {"--most"},
     "CT, 16 asked: 2 players, 2 at once, 0 stuck -> 15 players, 15 at once, 0 stuck, 13 spots added: 13 of the 14 "
     "spots needed fit",
     0},
    {"NotTheMostWithout", 16, {},
     "CT, 16 asked: 2 players, 2 at once, 0 stuck -> no room: 13 of the 14 spots needed fit, 15 at once at most", 1},
    {"TheMostWithNoneNeeded", 2, {"--most", "--spare", "0"},
     "CT, 2 asked: 2 players, 2 at once, 0 stuck -> 2 players, 2 at once, 0 stuck, 0 spots added", 0},
};

class FillSpares : public testing::TestWithParam<SpareCase> {};

TEST_P(FillSpares, AddedWhereRoomAllows) {
  const SpareCase& c = GetParam();
  TempDir dir;
  const Filled f = RunFill(BundledMap(), c.ct, -1, dir.File("filled.bsp"), c.options);
  EXPECT_EQ(f.run.status, c.status) << f.run.out << f.run.err;
  EXPECT_EQ(LineOf(f.run, 1), c.teamLine) << f.run.out;
  EXPECT_EQ(f.written, c.status == 0);
  if (!f.written) return;
  EXPECT_EQ(Faults(f.judgement), "");
  // "..., K spots added ...": the spots the written map has after the original's.
  const std::string line = c.teamLine;
  EXPECT_EQ(f.judgement.added.size(), static_cast<size_t>(std::stoi(line.substr(line.rfind(", ") + 2))));
}

INSTANTIATE_TEST_SUITE_P(Box, FillSpares, testing::ValuesIn(kSpareCases),
                         [](const testing::TestParamInfo<SpareCase>& info) { return std::string(info.param.name); });

// With --most the run writes when any team got a spot, and nothing when
// no team has room for one it needs.
TEST(Fill, TheMostOfTwoTeams) {
  TempDir dir;
  // The counter-terrorists' one spot is in the wall: no room for any.
  const std::string map = Room(dir, "room.bsp", {SpotBlock({"CT", "520 0 36"}), SpotBlock({"T", "400 400 36"})});
  const Filled both = RunFill(map, 2, 3, dir.File("both.bsp"), {"--most"});
  EXPECT_EQ(both.run.status, 0) << both.run.out;
  EXPECT_EQ(LineOf(both.run, 1), "CT, 2 asked: 1 player, 0 at once, 1 stuck -> no room: 0 of the 2 spots needed fit, 0 "
                                 "at once at most");
  EXPECT_EQ(LineOf(both.run, 2), "T, 3 asked: 1 player, 1 at once, 0 stuck -> 4 players, 4 at once, 0 stuck, 3 spots "
                                 "added (1 of 1 spare)");
  EXPECT_EQ(Faults(both.judgement), "");
  const Filled none = RunFill(map, 2, -1, dir.File("none.bsp"), {"--most"});
  EXPECT_EQ(none.run.status, 1) << none.run.out;
  EXPECT_EQ(LineStarting(none.run.out, "nothing written:"), "nothing written: no team has room for a spot it needs");
  EXPECT_FALSE(none.written);
}

// --repair mends the teams' spots first, then fills: the same map as a
// repair, then a fill of what it wrote.
TEST(Fill, RepairFirstIsARepairThenAFill) {
  TempDir dir;
  const std::string map = Room(dir, "room.bsp", {SpotBlock({"CT", "-400 -400 36"}), SpotBlock({"CT", "520 0 36"}),
                                                 SpotBlock({"CT", "-360 -400 36"}), SpotBlock({"T", "400 400 20"})});
  const Filled f = RunFill(map, 6, 2, dir.File("filled.bsp"), {"--repair"});
  ASSERT_EQ(f.run.status, 0) << f.run.out << f.run.err;
  EXPECT_EQ(Lines(f.run.out),
            (std::vector<std::string>{
                "map: " + map,
                "CT block 3 at 520 0 36: stuck -> moved to 494 0 36 (26 units)",
                "CT block 4 at -360 -400 36: crowds block 2 at -400 -400 36 -> moved to -318 -400 36 (42 units)",
                "T block 5 at 400 400 20: stuck -> moved to 400 400 36 (0 units)",
                "CT, 6 asked: 3 players, 1 at once, 1 stuck -> 8 players, 8 at once, 0 stuck, 5 spots added (2 of 2 "
                "spares)",
                "T, 2 asked: 1 player, 0 at once, 1 stuck -> 3 players, 3 at once, 0 stuck, 2 spots added (1 of 1 "
                "spare)",
                "written: " + dir.File("filled.bsp") + " (12 entity blocks, 3 moved, 7 added)",
                "verdict: players who have " + map + " can join a server running " + dir.File("filled.bsp") +
                    " (same checksum 66e6bd71)"}));
  const ToolRun repair = RunTool({"repair", map, "-o", dir.File("repaired.bsp")});
  ASSERT_EQ(repair.status, 0) << repair.out;
  EXPECT_EQ(JudgeRepair(map, dir.File("repaired.bsp"), 64).faults, std::vector<std::string>{});
  const Filled then = RunFill(dir.File("repaired.bsp"), 6, 2, dir.File("then.bsp"), {});
  ASSERT_EQ(then.run.status, 0) << then.run.out;
  EXPECT_EQ(Faults(then.judgement), "");
  EXPECT_EQ(ReadBytes(dir.File("filled.bsp")), ReadBytes(dir.File("then.bsp")));
}

// The margin is the fill's own: the game takes a spot touching the wall.
TEST(Fill, TheGameWouldTakeTheSpotTheMarginRefuses) {
  TempDir dir;
  const ToolRun check = RunTool({"check", BoxWith(dir, "touch.bsp", {{"CT", "-496 0 36"}})});
  EXPECT_EQ(LineStarting(check.out, "CT:"), "CT: 1 player, 1 at once, 0 stuck, 0 crowded, 0 at 0 0 0");
}

// The lattice runs from the team's first spot: next to it first.
TEST(Fill, FirstSpotIsTheLatticeNeighbourUnlessTheOtherTeamStandsThere) {
  TempDir dir;
  const std::string alone = Room(dir, "alone.bsp", {SpotBlock({"CT", "-400 -400 36"})});
  const Filled f = RunFill(alone, 2, -1, dir.File("alone-filled.bsp"));
  ASSERT_EQ(f.judgement.added.size(), 1u) << f.run.out << f.run.err;
  EXPECT_EQ(Origin(f.judgement.added[0]), "-318 -400 36");
  const std::string shared = Room(dir, "shared.bsp", {SpotBlock({"CT", "-400 -400 36"}), SpotBlock({"T", "-318 -400 36"})});
  const Filled g = RunFill(shared, 2, -1, dir.File("shared-filled.bsp"));
  ASSERT_EQ(g.judgement.added.size(), 1u) << g.run.out << g.run.err;
  EXPECT_NE(Origin(g.judgement.added[0]), "-318 -400 36");
  EXPECT_EQ(Faults(g.judgement), "");
}

// The written map is what the plugin's own save of the same blocks gives,
// and the other verbs show its new spots as any others.
TEST(Fill, WrittenMapIsTheEditorsSaveOfTheBlocks) {
  TempDir dir;
  const std::string out = dir.File("filled.bsp");
  const Filled f = RunFill(BundledMap(), 6, 5, out);
  ASSERT_EQ(f.run.status, 0) << f.run.out << f.run.err;
  EXPECT_EQ(Faults(f.judgement), "");
  ASSERT_EQ(f.judgement.added.size(), 7u);
  EXPECT_EQ(Lines(f.run.out),
            (std::vector<std::string>{
                "map: " + BundledMap(),
                "CT, 6 asked: 2 players, 2 at once, 0 stuck -> 6 players, 6 at once, 0 stuck, 4 spots added",
                "T, 5 asked: 2 players, 2 at once, 0 stuck -> 5 players, 5 at once, 0 stuck, 3 spots added",
                "written: " + out + " (21 entity blocks, 7 added)",
                "verdict: players who have " + BundledMap() + " can join a server running " + out +
                    " (same checksum 66e6bd71)"}));
  std::vector<std::string> blocks;
  for (const AddedSpot& s : f.judgement.added)
    blocks.push_back("{\n\"origin\" \"" + Origin(s) + "\"\n\"angles\" \"0 " + std::to_string(int(s.yaw)) +
                     " 0\"\n\"classname\" \"" + s.classname + "\"\n}\n");
  const std::string saved = dir.File("saved.bsp");
  ASSERT_TRUE(SaveEditedCopy(BundledMap(), blocks, saved));
  const Bytes a = ReadBytes(out), b = ReadBytes(saved);
  for (int lump = 0; lump < bsp::kLumpCount; ++lump) {
    const int32_t la = DirectoryField(a, lump, 1), lb = DirectoryField(b, lump, 1);
    ASSERT_EQ(la, lb) << bsp::LumpName(lump);
    EXPECT_TRUE(std::equal(a.begin() + DirectoryField(a, lump, 0), a.begin() + DirectoryField(a, lump, 0) + la,
                           b.begin() + DirectoryField(b, lump, 0)))
        << bsp::LumpName(lump);
  }

  const ToolRun check = RunTool({"check", out});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(LineStarting(check.out, "CT:"), "CT: 6 players, 6 at once, 0 stuck, 0 crowded, 0 at 0 0 0");
  EXPECT_EQ(LineStarting(check.out, "T:"), "T: 5 players, 5 at once, 0 stuck, 0 crowded, 0 at 0 0 0");
  const ToolRun diff = RunTool({"diff", BundledMap(), out});
  ASSERT_EQ(diff.status, 0) << diff.err;
  EXPECT_EQ(LineStarting(diff.out, "entity blocks:"), "entity blocks: 0 removed, 7 added");
  for (size_t k = 0; k < f.judgement.added.size(); ++k) {
    const AddedSpot& s = f.judgement.added[k];
    const std::string line = "+ added block " + std::to_string(15 + k) + " (" + s.classname + "), origin " +
                             Origin(s) + ":";
    EXPECT_EQ(LineStarting(diff.out, line), line) << diff.out;
  }
  EXPECT_EQ(LineStarting(diff.out, "  CT:"), "  CT: 2 players, 2 at once, 0 stuck -> 6 players, 6 at once, 0 stuck");
  EXPECT_EQ(LineStarting(diff.out, "verdict:"), LineStarting(f.run.out, "verdict:"));
  const std::string svg = dir.File("filled.svg");
  ASSERT_EQ(RunTool({"plot", BundledMap(), out, "-o", svg}).status, 0);
  const SvgFacts facts = CheckSvg(svg);
  ASSERT_TRUE(facts.wellFormed);
  EXPECT_EQ(Count(facts, "added"), 7);
  EXPECT_EQ(Count(facts, "spawn-ct"), 6);
  EXPECT_EQ(Count(facts, "spawn-t"), 5);
  EXPECT_EQ(Count(facts, "crowded"), 0);
}

// A team that serves the players asked already gets nothing new; the map is
// still written, with the same text.
TEST(Fill, TeamWithEnoughGetsNothing) {
  TempDir dir;
  const std::string out = dir.File("same.bsp");
  const Filled f = RunFill(BundledMap(), 2, -1, out);
  ASSERT_EQ(f.run.status, 0) << f.run.err;
  EXPECT_EQ(LineOf(f.run, 1), "CT, 2 asked: 2 players, 2 at once, 0 stuck -> 2 players, 2 at once, 0 stuck, 0 spots added");
  EXPECT_TRUE(f.judgement.added.empty());
  EXPECT_EQ(Faults(f.judgement), "");
}

// A map whose text has no newline after its last block, and whose lumps
// stand in index order with the entities first: the blocks follow at once,
// and every other lump keeps its bytes.
TEST(Fill, TextWithoutFinalNewlineAndEntitiesFirst) {
  TempDir dir;
  Bytes box = ReadBytes(BundledMap());
  const std::string text = std::string(kWorld) + SpotBlock({"CT", "-400 -400 36"});
  box = WithEntityText(box, text.substr(0, text.size() - 1));
  const std::string map = dir.File("tight.bsp"), out = dir.File("tight-filled.bsp");
  WriteBytes(map, box);
  const Filled f = RunFill(map, 3, -1, out);
  ASSERT_EQ(f.run.status, 0) << f.run.out << f.run.err;
  EXPECT_EQ(Faults(f.judgement), "");
  EXPECT_EQ(f.judgement.added.size(), 2u);
}

TEST(Fill, ArgumentsTheVerbRefuses) {
  TempDir dir;
  const std::string out = dir.File("out.bsp"), map = BundledMap();
  const std::vector<std::vector<std::string>> cases = {
      {"fill"},
      {"fill", map},
      {"fill", map, "-o", out},                        // no team
      {"fill", map, "--ct", "4"},                      // no output
      {"fill", map, "--ct", "-1", "-o", out},
      {"fill", map, "--ct", "four", "-o", out},
      {"fill", map, "--ct", "4", "--ct", "5", "-o", out},
      {"fill", map, "--t", "513", "-o", out},
      {"fill", map, "--t", "4", "-j", "0", "-o", out},
      {"fill", map, "--t", "4", "-j", "-o", out},
      {"fill", map, "--t", "4", "-o", out, "-o", out},
      {"fill", map, "--vip", "1", "-o", out},
      {"fill", map, "--t"},
      {"fill", map, "--ct", "4", "--spare", "-1", "-o", out},
      {"fill", map, "--ct", "4", "--spare", "x", "-o", out},
      {"fill", map, "--ct", "4", "--spare", "65", "-o", out},
      {"fill", map, "--ct", "4", "--spare", "1", "--spare", "1", "-o", out},
      {"fill", map, "--ct", "4", "--spare", "-o", out},
      {"fill", map, "--ct", "4", "--most", "--most", "-o", out},
      {"fill", map, "--ct", "4", "--repair", "--repair", "-o", out},
      {"fill", map, "--most", "-o", out},   // no team
      {"fill", map, "--ct", "4", "--radius", "10", "-o", out},
  };
  ExpectUsageErrors(cases, out);
}

// The map is never written over, by its own name or another.
TEST(Fill, NeverOverTheMapItself) {
  TempDir dir;
  const std::string map = dir.File("map.bsp");
  WriteBytes(map, ReadBytes(BundledMap()));
  ASSERT_EQ(symlink("map.bsp", dir.File("symlink.bsp").c_str()), 0);
  ASSERT_EQ(link(map.c_str(), dir.File("hardlink.bsp").c_str()), 0);
  for (const std::string& out : {map, dir.File("symlink.bsp"), dir.File("hardlink.bsp"), dir.Path() + "/./map.bsp"}) {
    const ToolRun run = RunTool({"fill", map, "--ct", "4", "-o", out});
    EXPECT_EQ(run.status, 2) << out;
    EXPECT_EQ(run.err, "tessary-map: " + out + " is the map itself: write the filled map to another file\n");
    EXPECT_EQ(ReadBytes(map), ReadBytes(BundledMap())) << out;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
}

// An existing output is replaced whole, or left as it was when the fill
// cannot be done.
TEST(Fill, OutputReplacedWholeOrNotAtAll) {
  TempDir dir;
  const std::string out = dir.File("out.bsp");
  WriteBytes(out, Bytes(200000, 0x5A));
  Filled f = RunFill(BundledMap(), 16, -1, out);
  EXPECT_EQ(f.run.status, 1);
  EXPECT_EQ(ReadBytes(out), Bytes(200000, 0x5A));
  f = RunFill(BundledMap(), 4, -1, out);
  EXPECT_EQ(f.run.status, 0) << f.run.err;
  EXPECT_EQ(Faults(f.judgement), "");
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~[] { const mode_t m = umask(0); umask(m); return m; }());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "a temporary file is left";
  const ToolRun run = RunTool({"fill", BundledMap(), "--ct", "4", "-o", dir.File("missing/out.bsp")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("tessary-map: cannot create a file beside " + dir.File("missing/out.bsp") + ": ", 0), 0u)
      << run.err;
}

TEST(Fill, MapsItCannotRead) {
  TempDir dir;
  const std::string text = dir.File("text.bsp"), damaged = dir.File("damaged.bsp"), out = dir.File("out.bsp");
  WriteBytes(text, Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  WriteBytes(damaged, WithLumpGrownTo(ReadBytes(BundledMap()), bsp::kClipnodes, 7));
  struct Case { std::string map, error; };
  const Case cases[] = {
      {dir.File("missing.bsp"), "tessary-map: cannot open " + dir.File("missing.bsp") + ": No such file or directory\n"},
      {text, "tessary-map: " + text + ": not a BSP version 30 map: "},
      {damaged, "tessary-map: " + damaged + ": damaged map data: "},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool({"fill", c.map, "--t", "4", "-o", out});
    EXPECT_EQ(run.status, 2) << c.map;
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_FALSE(FileExists(out));
  }
}

// The box has no slopes: frozen_city's snowy hillside has slopes too steep
// to stand on between flat ground, and a CT spot placed above them.
TEST(FillSharedMaps, HillsideKeepsToWalkableGround) {
  const std::string path = SharedMapsDir() + "/frozen_city.bsp";
  if (!FileExists(path)) GTEST_SKIP() << path << " is absent; the shared maps are not on this machine";
  TempDir dir;
  bsp::Geometry g;
  std::string error;
  ASSERT_TRUE(bsp::LoadGeometryFile(path, &g, &error)) << error;
  const std::string map = dir.File("hill.bsp"), out = dir.File("hill-filled.bsp");
  WriteBytes(map, WithEntityText(ReadBytes(path), g.entities + SpotBlock({"CT", "-540 860 -50"})));
  const Filled f = RunFill(map, 12, -1, out);
  ASSERT_EQ(f.run.status, 0) << f.run.out << f.run.err;
  EXPECT_EQ(f.judgement.added.size(), 11u);
  EXPECT_EQ(Faults(f.judgement), "");
}

// What a team line says: "N of the M spots needed fit, K at once at most".
int FitsAtOnce(const std::string& line) {
  const size_t at = line.find(" at once at most");
  if (at == std::string::npos) return -1;
  const size_t start = line.rfind(' ', at - 1);
  return std::stoi(line.substr(start + 1, at - start - 1));
}

// Every shared map: both teams to 16, or each team to what the tool says
// fits; every map written is judged and checked.
TEST(FillSharedMaps, EveryMapFilledOrToldItsRoom) {
  if (!FileExists(SharedMapsDir())) GTEST_SKIP() << SharedMapsDir() << " is absent; the shared maps are not here";
  const std::vector<std::string> maps = SharedMapPaths();
  ASSERT_FALSE(maps.empty());
  TempDir dir;
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    const std::string out = dir.File("filled.bsp");
    std::remove(out.c_str());
    const Filled both = RunFill(map, 16, 16, out, {});
    ASSERT_TRUE(both.run.status == 0 || both.run.status == 1) << both.run.out << both.run.err;
    EXPECT_EQ(both.written, both.run.status == 0);
    const std::vector<std::string> lines = Lines(both.run.out);
    ASSERT_GE(lines.size(), 4u);
    for (int team = 0; team < 2; ++team) {
      const std::string& line = lines[1 + team];
      const bool ct = team == 0;
      ASSERT_EQ(line.rfind(ct ? "CT, 16 asked: " : "T, 16 asked: ", 0), 0u) << line;
      // Each team alone: to 16, or to what its line says fits.
      int players = 16;
      if (line.find("-> no room: ") != std::string::npos) players = FitsAtOnce(line);
      std::remove(out.c_str());
      const Filled one = RunFill(map, ct ? players : -1, ct ? -1 : players, out);
      ASSERT_EQ(one.run.status, 0) << one.run.out << one.run.err;
      EXPECT_EQ(Faults(one.judgement), "");
      const ToolRun check = RunTool({"check", out});
      ASSERT_NE(check.status, 2) << check.err;
      int spots = 0, atOnce = 0;
      ASSERT_EQ(std::sscanf(LineStarting(check.out, ct ? "CT:" : "T:").c_str() + (ct ? 4 : 3),
                            "%d players, %d at once", &spots, &atOnce),
                2)
          << check.out;
      EXPECT_GE(atOnce, players);
    }
    if (both.written) {
      EXPECT_EQ(Faults(both.judgement), "");
      EXPECT_EQ(LineStarting(both.run.out, "verdict:").find("cannot"), std::string::npos);
    }
  }
}

// Every shared map filled with --repair, both teams to 16: what it writes
// is a repair judged sound, then a fill judged sound.
TEST(FillSharedMaps, EveryMapRepairedAndFilledSoundly) {
  if (!FileExists(SharedMapsDir())) GTEST_SKIP() << SharedMapsDir() << " is absent; the shared maps are not here";
  const std::vector<std::string> maps = SharedMapPaths();
  TempDir dir;
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    for (const char* name : {"filled.bsp", "repaired.bsp", "then.bsp"}) std::remove(dir.File(name).c_str());
    const Filled f = RunFill(map, 16, 16, dir.File("filled.bsp"), {"--repair", "--most"});
    ASSERT_TRUE(f.run.status == 0 || f.run.status == 1) << f.run.out << f.run.err;
    const ToolRun repair = RunTool({"repair", map, "-o", dir.File("repaired.bsp")});
    ASSERT_TRUE(repair.status == 0 || repair.status == 1) << repair.out << repair.err;
    // A repair that mends nothing writes nothing: the fill then reads the map itself.
    const std::string repaired = FileExists(dir.File("repaired.bsp")) ? dir.File("repaired.bsp") : map;
    if (repaired != map) {
      EXPECT_EQ(JudgeRepair(map, repaired, 64).faults, std::vector<std::string>{});
    }
    const Filled then = RunFill(repaired, 16, 16, dir.File("then.bsp"), {"--most"});
    EXPECT_EQ(then.run.status, f.run.status) << then.run.out;
    EXPECT_EQ(f.written, then.written);
    if (!f.written) continue;
    EXPECT_EQ(Faults(then.judgement), "");
    // The same text; the lumps of a map written twice may lie elsewhere.
    bsp::Geometry once, twice;
    std::string error;
    ASSERT_TRUE(bsp::LoadGeometryFile(dir.File("filled.bsp"), &once, &error)) << error;
    ASSERT_TRUE(bsp::LoadGeometryFile(dir.File("then.bsp"), &twice, &error)) << error;
    EXPECT_EQ(once.entities, twice.entities);
    EXPECT_EQ(LineStarting(f.run.out, "verdict:").find("cannot"), std::string::npos);
  }
}

}  // namespace
}  // namespace maptest
