// `repair`: faulty spawn points of the box room moved to the nearest sound
// place, each rule shown by a fixture that needs it, every exit path, the
// written text against the original, and every shared map repaired. Every
// written map goes through the independent judge (fill_checker.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "bsptools/bsp.h"
#include "fill_checker.h"
#include "map_copies.h"
#include "spawn_repair.h"
#include "spawn_fixtures.h"
#include "tool_run.h"

namespace maptest {
namespace {

struct Repaired {
  ToolRun run;
  bool written = false;
  RepairJudgement judgement;   // of the written map
};

Repaired RunRepair(const std::string& map, const std::vector<std::string>& options, const std::string& output,
                   float radius = 64) {
  std::vector<std::string> args = {"repair", map};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-o", output});
  Repaired r;
  r.run = RunTool(args);
  r.written = FileExists(output);
  if (r.written) r.judgement = JudgeRepair(map, output, radius);
  return r;
}

// The lines between "map:" and the first team's figures: one per spot.
std::vector<std::string> SpotLines(const ToolRun& run) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(run.out))
    if (line.find(" block ") != std::string::npos) lines.push_back(line);
  return lines;
}

// A buy zone of the team the "team" line gives.
Brush Zone(int model, const char* teamLine) { return Brush{"func_buyzone", model, nullptr, nullptr, teamLine}; }
const char kForCT[] = "\"team\" \"2\"\n";
const char kForT[] = "\"team\" \"1\"\n";

struct RuleCase {
  const char* name;
  std::vector<Spot> spots;
  std::vector<Brush> brushes;
  std::vector<std::string> options;
  std::vector<std::string> lines;   // one per spot mended or left
  int status;
  bool written;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

// In the standing hull the room's floor is at z 36, its walls at +-496
// (a point on the +x wall is in it), the middle crate's sides at +-80 and
// its top at 84. Model 1 is the CT zone's box, -496..-240 each way and 128
// high; model 2 the T zone's, 240..496.
const RuleCase kRules[] = {
    {"SunkInTheFloor", {{"CT", "-400 -400 20"}}, {}, {},
     {"CT block 2 at -400 -400 20: stuck -> moved to -400 -400 36 (0 units)"}, 0, true},
    // A unit into the +x wall: the hull keeps a unit from it, at x 494.
    {"IntoAPlusXWall", {{"CT", "497 0 36"}}, {}, {},
     {"CT block 2 at 497 0 36: stuck -> moved to 494 0 36 (3 units)"}, 0, true},
    // A wall brush moved 600 east stands from x 104: out of it by a unit at 86.
    {"IntoASolidBrushEntity", {{"CT", "110 -400 36"}}, {{"func_wall", 1, nullptr, "600 0 0"}}, {},
     {"CT block 2 at 110 -400 36: stuck -> moved to 86 -400 36 (24 units)"}, 0, true},
    // The later of the pair moves: 82 units from the other, where neither crowds.
    {"CrowdedPair", {{"CT", "-400 -400 36"}, {"CT", "-360 -400 36"}}, {}, {},
     {"CT block 3 at -360 -400 36: crowds block 2 at -400 -400 36 -> moved to -318 -400 36 (42 units)"}, 0, true},
    {"CrowdedPairOfTwoTeams", {{"CT", "-400 -400 36"}, {"T", "-360 -400 36"}}, {}, {},
     {"T block 3 at -360 -400 36: crowds block 2 at -400 -400 36 -> moved to -318 -400 36 (42 units)"}, 0, true},
    // Only the counter-terrorists mended: the terrorists' spot, the later, stays.
    {"CrowdedPairTheOtherTeamsToMend", {{"CT", "-400 -400 36"}, {"T", "-360 -400 36"}}, {}, {"--ct"}, {}, 0, true},
    // Inside the middle crate: its sides are 80 units off.
    {"NoRoomNearIt", {{"CT", "0 0 36"}}, {}, {},
     {"CT block 2 at 0 0 36: stuck: no sound place within 64 units, left"}, 1, false},
    {"NoRoomNearOneOfTwo", {{"CT", "0 0 36"}, {"CT", "520 0 36"}}, {}, {},
     {"CT block 2 at 0 0 36: stuck: no sound place within 64 units, left",
      "CT block 3 at 520 0 36: stuck -> moved to 494 0 36 (26 units)"},
     1, true},
    // On the crate's top, 10 apart: every place on it within reach crowds
    // the first, and the floor below is not reached on foot from it.
    {"CrowdedWithNoRoom", {{"CT", "0 0 84"}, {"CT", "10 0 84"}}, {}, {},
     {"CT block 3 at 10 0 84: crowds block 2 at 0 0 84: no sound place within 64 units, both left"}, 1, false},
    {"TheTeamsOnlySpotStuck", {{"CT", "520 0 36"}}, {}, {},
     {"CT block 2 at 520 0 36: stuck -> moved to 494 0 36 (26 units)"}, 0, true},
    // Sunk into the top of a wall brush 128 high: with no other spot it is
    // mended where it stood, on the top; with one on the floor, the top is
    // not reached on foot, and the floor is beyond reach.
    {"OnTopWhereItStood", {{"CT", "-400 -400 150"}}, {{"func_wall", 1, nullptr, nullptr}}, {},
     {"CT block 2 at -400 -400 150: stuck -> moved to -400 -400 164 (0 units)"}, 0, true},
    {"NotReachedOnFoot", {{"CT", "-100 100 36"}, {"CT", "-400 -400 150"}}, {{"func_wall", 1, nullptr, nullptr}}, {},
     {"CT block 3 at -400 -400 150: stuck: no sound place within 64 units, left"}, 1, false},
    // In the CT zone, in a wall brush whose nearest way out leaves the zone.
    {"StaysInItsBuyZone", {{"CT", "-226 -300 36"}}, {{"func_wall", 2, nullptr, "-700 -600 0"}, Zone(1, kForCT)}, {},
     {"CT block 2 at -226 -300 36: stuck: no sound place within 64 units, left"}, 1, false},
    {"WithoutTheZone", {{"CT", "-226 -300 36"}}, {{"func_wall", 2, nullptr, "-700 -600 0"}}, {},
     {"CT block 2 at -226 -300 36: stuck -> moved to -187 -300 36 (39 units)"}, 0, true},
    // The zone is the terrorists': the spot was in none of its team's.
    {"NotInAZoneOfItsTeam", {{"CT", "-226 -300 36"}}, {{"func_wall", 2, nullptr, "-700 -600 0"}, Zone(1, kForT)}, {},
     {"CT block 2 at -226 -300 36: stuck -> moved to -187 -300 36 (39 units)"}, 0, true},
    {"AVipStart", {{"VIP", "400 400 20"}}, {}, {},
     {"VIP block 2 at 400 400 20: stuck -> moved to 400 400 36 (0 units)"}, 0, true},
    {"RadiusTooShort", {{"CT", "110 -400 36"}}, {{"func_wall", 1, nullptr, "600 0 0"}}, {"--radius", "23"},
     {"CT block 2 at 110 -400 36: stuck: no sound place within 23 units, left"}, 1, false},
    {"RadiusJustLongEnough", {{"CT", "110 -400 36"}}, {{"func_wall", 1, nullptr, "600 0 0"}}, {"--radius", "24"},
     {"CT block 2 at 110 -400 36: stuck -> moved to 86 -400 36 (24 units)"}, 0, true},
    {"CounterTerroristsAndTheVip", {{"CT", "520 0 36"}, {"T", "400 400 20"}, {"VIP", "-400 400 20"}}, {}, {"--ct"},
     {"CT block 2 at 520 0 36: stuck -> moved to 494 0 36 (26 units)",
      "VIP block 4 at -400 400 20: stuck -> moved to -400 400 36 (0 units)"},
     0, true},
    {"TerroristsAlone", {{"CT", "520 0 36"}, {"T", "400 400 20"}, {"VIP", "-400 400 20"}}, {}, {"--t"},
     {"T block 3 at 400 400 20: stuck -> moved to 400 400 36 (0 units)"}, 0, true},
    {"NothingFaulty", {{"CT", "-400 -400 36"}, {"T", "400 400 36"}}, {}, {}, {}, 0, true},
};

class RepairRule : public testing::TestWithParam<RuleCase> {};

TEST_P(RepairRule, MovesWhatTheRulesAllowAndNothingElse) {
  const RuleCase& c = GetParam();
  TempDir dir;
  const std::string map = BoxWith(dir, "room.bsp", c.spots, c.brushes);
  const float radius = c.options.size() == 2 && c.options[0] == "--radius" ? std::stof(c.options[1]) : 64;
  const Repaired r = RunRepair(map, c.options, dir.File("repaired.bsp"), radius);
  EXPECT_EQ(r.run.status, c.status) << r.run.out << r.run.err;
  EXPECT_EQ(r.run.err, "");
  EXPECT_EQ(SpotLines(r.run), c.lines) << r.run.out;
  EXPECT_EQ(r.written, c.written) << r.run.out;
  EXPECT_EQ(LineStarting(r.run.out, "nothing written:"),
            c.written ? "" : "nothing written: no spawn point could be mended");
  if (!c.written) {
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "a temporary file is left";
    return;
  }
  EXPECT_EQ(Faults(r.judgement), "");
  size_t moved = 0;
  for (const std::string& line : c.lines) moved += line.find(" -> moved to ") != std::string::npos;
  EXPECT_EQ(r.judgement.moved.size(), moved);
  EXPECT_NE(LineStarting(r.run.out, "verdict:").find("(same checksum 66e6bd71)"), std::string::npos) << r.run.out;
  // Mended spots are no fault of `check` any more.
  const ToolRun check = RunTool({"check", dir.File("repaired.bsp")});
  for (const std::string& line : c.lines) {
    if (line.find(" -> moved to ") == std::string::npos) continue;
    const std::string spot = line.substr(0, line.find(" at "));
    EXPECT_EQ(LineStarting(check.out, "  " + spot + " "), "") << check.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Room, RepairRule, testing::ValuesIn(kRules),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// The whole report: the spots, each class's figures before and after, what
// was written and the checksum verdict.
TEST(Repair, ReportsFiguresBeforeAndAfter) {
  TempDir dir;
  const std::string map = BoxWith(dir, "room.bsp", {{"CT", "-400 -400 36"}, {"CT", "520 0 36"}, {"CT", "-360 -400 36"},
                                                    {"T", "400 400 20"}, {"VIP", "0 0 36"}});
  const std::string out = dir.File("repaired.bsp");
  const Repaired r = RunRepair(map, {}, out);
  EXPECT_EQ(r.run.status, 1) << r.run.err;
  EXPECT_EQ(Lines(r.run.out),
            (std::vector<std::string>{
                "map: " + map,
                "CT block 3 at 520 0 36: stuck -> moved to 494 0 36 (26 units)",
                "CT block 4 at -360 -400 36: crowds block 2 at -400 -400 36 -> moved to -318 -400 36 (42 units)",
                "T block 5 at 400 400 20: stuck -> moved to 400 400 36 (0 units)",
                "VIP block 6 at 0 0 36: stuck: no sound place within 64 units, left",
                "CT: 3 players, 1 at once, 1 stuck -> 3 players, 3 at once, 0 stuck",
                "T: 1 player, 0 at once, 1 stuck -> 1 player, 1 at once, 0 stuck",
                "VIP: 1 spot, 1 stuck -> 1 spot, 1 stuck",
                "written: " + out + " (6 entity blocks, 3 moved)",
                "verdict: players who have " + map + " can join a server running " + out + " (same checksum 66e6bd71)"}));
  EXPECT_EQ(Faults(r.judgement), "");
  EXPECT_EQ(r.judgement.moved.size(), 3u);
}

// Only the value of "origin" changes: the block's place, its other keys and
// their order, and its own line ends (CR LF here) stay.
TEST(Repair, ChangesOnlyTheOriginInPlace) {
  TempDir dir;
  const std::string head = "{\r\n\"classname\" \"worldspawn\"\r\n\"wad\" \"tessary_test.wad\"\r\n}\r\n";
  const std::string tail = "{\r\n\"classname\" \"info_player_deathmatch\"\r\n\"origin\" \"400 400 36\"\r\n}\r\n";
  const std::string map = dir.File("crlf.bsp"), out = dir.File("repaired.bsp");
  WriteBytes(map, WithEntityText(ReadBytes(BundledMap()),
                                 head + "{\r\n\"angles\" \"0 90 0\"\r\n\"origin\" \"520 0 36\"\r\n\"target\" \"x\"\r\n"
                                        "\"classname\" \"info_player_start\"\r\n}\r\n" + tail));
  const Repaired r = RunRepair(map, {}, out);
  ASSERT_EQ(r.run.status, 0) << r.run.out << r.run.err;
  EXPECT_EQ(Faults(r.judgement), "");
  bsp::Geometry g;
  std::string error;
  ASSERT_TRUE(bsp::LoadGeometryFile(out, &g, &error)) << error;
  EXPECT_EQ(g.entities, head + "{\r\n\"angles\" \"0 90 0\"\r\n\"origin\" \"494 0 36\"\r\n\"target\" \"x\"\r\n"
                               "\"classname\" \"info_player_start\"\r\n}\r\n" + tail);
}

// A world of one floor, standing players resting at z 10, and nothing else.
void FlatFloor(const float start[3], const float end[3], FillTrace* out, void* /*context*/) {
  const float floor = 10.0f;
  *out = FillTrace{};
  out->fraction = 1.0f;
  for (int k = 0; k < 3; ++k) out->end[k] = end[k];
  if (start[2] < floor) {
    out->startSolid = out->allSolid = true;
    out->fraction = 0.0f;
    for (int k = 0; k < 3; ++k) out->end[k] = start[k];
  } else if (end[2] < floor) {
    out->fraction = (start[2] - floor) / (start[2] - end[2]);
    for (int k = 0; k < 3; ++k) out->end[k] = start[k] + out->fraction * (end[k] - start[k]);
    out->normal[2] = 1.0f;
  }
}

bool NoZone(const float*, int, void*) { return false; }

// A block without an origin, whose spot the game takes at 0 0 0, gains one
// on a line of its own in the block's line ends, after its last pair.
TEST(Repair, ABlockWithoutAnOriginGainsOne) {
  const std::string text = "{\n\"classname\" \"worldspawn\"\n}\n{\r\n\"classname\" \"info_player_start\"\r\n"
                           "\"angles\" \"0 90 0\"\r\n}\r\n";
  mapinspect::SpawnTeams teams;
  teams.spots[0].push_back(mapinspect::TeamSpot{1, SpawnSpot{{0, 0, 0}, true, false, true}});
  teams.counts[0] = 1;
  const FillWorld world = {FlatFloor, {false, false, false}, NoZone, nullptr};
  const mapinspect::MapRepair repair = mapinspect::RepairMap(text, teams, world, REPAIR_CT, 64);
  EXPECT_EQ(repair.lines, std::vector<std::string>{"CT block 2 at 0 0 0: stuck -> moved to 0 0 10 (0 units)"});
  EXPECT_EQ(repair.text, "{\n\"classname\" \"worldspawn\"\n}\n{\r\n\"classname\" \"info_player_start\"\r\n"
                         "\"angles\" \"0 90 0\"\r\n\"origin\" \"0 0 10\"\r\n}\r\n");
}

TEST(Repair, ArgumentsTheVerbRefuses) {
  TempDir dir;
  const std::string out = dir.File("out.bsp"), map = BundledMap();
  const std::vector<std::vector<std::string>> cases = {
      {"repair"},
      {"repair", map},                                   // no output
      {"repair", "-o", out},                             // no map
      {"repair", map, "-j", "0", "-o", out},
      {"repair", map, "-j", "-o", out},
      {"repair", map, "-o", out, "-o", out},
      {"repair", map, "--ct", "--ct", "-o", out},
      {"repair", map, "--t", "--t", "-o", out},
      {"repair", map, "--vip", "-o", out},
      {"repair", map, "--radius", "-o", out},
      {"repair", map, "--radius", "0", "-o", out},
      {"repair", map, "--radius", "129", "-o", out},
      {"repair", map, "--radius", "6.5", "-o", out},
      {"repair", map, "--radius", "64", "--radius", "64", "-o", out},
      {"repair", map, "-o"},
  };
  EXPECT_NE(LineStarting(RunTool({}).err, "usage:").find("repair MAPS... [--ct] [--t] [--radius R] [-j N] -o OUT"),
            std::string::npos);
  ExpectUsageErrors(cases, out);
}

TEST(Repair, MapsItCannotUse) {
  TempDir dir;
  const std::string text = dir.File("text.bsp"), damaged = dir.File("damaged.bsp"), out = dir.File("out.bsp");
  WriteBytes(text, Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  WriteBytes(damaged, WithLumpGrownTo(ReadBytes(BundledMap()), bsp::kClipnodes, 7));
  const std::string map = dir.File("map.bsp");
  WriteBytes(map, ReadBytes(BundledMap()));
  struct Case {
    std::string map, output, error;
  };
  const Case cases[] = {
      {dir.File("missing.bsp"), out, "tessary-map: cannot open " + dir.File("missing.bsp") + ": No such file or directory\n"},
      {text, out, "tessary-map: " + text + ": not a BSP version 30 map: "},
      {damaged, out, "tessary-map: " + damaged + ": damaged map data: "},
      {map, map, "tessary-map: " + map + " is the map itself: write the repaired map to another file\n"},
      {map, dir.File("missing/out.bsp"), "tessary-map: cannot create a file beside " + dir.File("missing/out.bsp") + ": "},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool({"repair", c.map, "-o", c.output});
    EXPECT_EQ(run.status, 2) << c.map;
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_FALSE(FileExists(out));
  }
  EXPECT_EQ(ReadBytes(map), ReadBytes(BundledMap()));
}

// The number of the first "block N" in a line from `from` on.
std::string BlockNumber(const std::string& line, size_t from) {
  const size_t at = line.find("block ", from) + 6;
  return line.substr(at, line.find(' ', at) - at);
}

// Every shared map: both teams and the VIP's starts repaired, what is
// written judged sound, and `check` then finds no fault but the spots left.
TEST(RepairSharedMaps, EveryMapRepairedSoundly) {
  if (!FileExists(SharedMapsDir())) GTEST_SKIP() << SharedMapsDir() << " is absent; the shared maps are not here";
  const std::vector<std::string> maps = SharedMapPaths();
  ASSERT_FALSE(maps.empty());
  TempDir dir;
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    const std::string out = dir.File("repaired.bsp");
    std::remove(out.c_str());
    const Repaired r = RunRepair(map, {}, out);
    ASSERT_TRUE(r.run.status == 0 || r.run.status == 1) << r.run.out << r.run.err;
    const std::vector<std::string> lines = SpotLines(r.run);
    const size_t left = static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find(" left") != std::string::npos; }));
    EXPECT_EQ(r.run.status, left > 0 ? 1 : 0) << r.run.out;
    EXPECT_EQ(r.written, left < lines.size() || lines.empty()) << r.run.out;
    if (!r.written) continue;
    EXPECT_EQ(Faults(r.judgement), "");
    EXPECT_EQ(r.judgement.moved.size(), lines.size() - left);
    EXPECT_EQ(LineStarting(r.run.out, "verdict:").find("cannot"), std::string::npos);
    // What check still finds are the spots left and the spots they crowd.
    std::set<std::string> named;
    for (const std::string& l : lines) {
      if (l.find(" left") == std::string::npos) continue;
      named.insert(BlockNumber(l, 0));
      if (l.find(": crowds block ") != std::string::npos) named.insert(BlockNumber(l, l.find(": crowds block ")));
    }
    const ToolRun check = RunTool({"check", out});
    ASSERT_NE(check.status, 2) << check.err;
    EXPECT_EQ(check.status, left > 0 ? 1 : 0) << check.out;
    for (const std::string& fault : Lines(check.out))
      if (fault.rfind("  ", 0) == 0) {
        EXPECT_EQ(named.count(BlockNumber(fault, 0)), 1u) << fault;
      }
  }
}

}  // namespace
}  // namespace maptest
