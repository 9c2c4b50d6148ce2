// Spawn points in the way of the brush entities the game makes solid: the
// spawn figures of `check` (the file's few lumps) and of `info`, `diff` and
// `plot` (the whole map) meet them where they stand, and pass through those
// players walk through.
#include <gtest/gtest.h>

#include "bsptools/bsp.h"
#include "map_copies.h"
#include "spawn_fixtures.h"
#include "tool_run.h"

namespace maptest {
namespace {

struct BrushCase {
  const char* name;
  Brush brush;
  const char* spot;   // a CT spot's origin
  bool stuck;
};

void PrintTo(const BrushCase& c, std::ostream* os) { *os << c.name; }

// Model 1 is the brush of the room's CT buy zone; in the standing hull it
// reaches x -224 and z 164.
const BrushCase kBrushCases[] = {
    {"InAWall", {"func_wall", 1, nullptr, nullptr}, "-400 -400 36", true},
    {"InAnIllusionary", {"func_illusionary", 1, nullptr, nullptr}, "-400 -400 36", false},
    {"InABreakable", {"func_breakable", 1, "0", nullptr}, "-400 -400 36", true},
    // Trigger only: it takes no damage but still blocks.
    {"InATriggerOnlyBreakable", {"func_breakable", 1, "1", nullptr}, "-400 -400 36", true},
    {"InADoor", {"func_door", 1, nullptr, nullptr}, "-400 -400 36", true},
    {"InAPassableDoor", {"func_door", 1, "8", nullptr}, "-400 -400 36", false},
    {"InADoorOfWater", {"func_door", 1, nullptr, nullptr, "\"skin\" \"-3\"\n"}, "-400 -400 36", false},
    {"InAPassableMomentaryDoor", {"momentary_door", 1, "8", nullptr}, "-400 -400 36", true},
    {"InAConveyor", {"func_conveyor", 1, "1", nullptr}, "-400 -400 36", true},
    {"InANotSolidConveyor", {"func_conveyor", 1, "2", nullptr}, "-400 -400 36", false},
    {"InAMomentaryRotButton", {"momentary_rot_button", 1, nullptr, nullptr}, "-400 -400 36", false},
    {"InAPushable", {"func_pushable", 1, nullptr, nullptr}, "-400 -400 36", true},
    // Open, a door stands its size less 2 along its direction, east here:
    // from x -242 to 14, reached by the standing hull from -258.
    {"WhereADoorStartingOpenWas", {"func_door", 1, "1", nullptr}, "-400 -400 36", false},
    {"WhereADoorStartingOpenStands", {"func_door", 1, "1", nullptr}, "-100 -400 36", true},
    {"WhereADoorOpenUpLeavesRoom", {"func_door", 1, "1", nullptr, "\"angles\" \"0 -1 0\"\n\"lip\" \"-20\"\n"},
     "-400 -400 36", false},
    // Half a turn about 0 0 0 takes a rotating door from the CT corner to the T corner.
    {"WhereARotatingDoorOpenWas", {"func_door_rotating", 1, "1", nullptr, "\"distance\" \"180\"\n"},
     "-400 -400 36", false},
    {"WhereARotatingDoorOpenStands", {"func_door_rotating", 1, "1", nullptr, "\"distance\" \"180\"\n"},
     "400 400 36", true},
    {"InATurnedRotating", {"func_rotating", 1, nullptr, nullptr, "\"angles\" \"0 90 0\"\n"}, "400 -400 36", true},
    {"WhereATurnedRotatingWas", {"func_rotating", 1, nullptr, nullptr, "\"angles\" \"0 90 0\"\n"}, "-400 -400 36",
     false},
    // A plat nobody targets stands at the bottom, 120 lower: 8 above the floor.
    {"AboveALoweredPlat", {"func_plat", 1, nullptr, nullptr}, "-400 -400 60", false},
    {"InALoweredPlat", {"func_plat", 1, nullptr, nullptr}, "-400 -400 36", true},
    {"InATargetedPlat", {"func_plat", 1, nullptr, nullptr, "\"targetname\" \"lift\"\n"}, "-400 -400 60", true},
    {"InARotating", {"func_rotating", 1, "1", nullptr}, "-400 -400 36", true},
    {"InANotSolidRotating", {"func_rotating", 1, "64", nullptr}, "-400 -400 36", false},
    {"InTheBuyZoneItWas", {"func_buyzone", 1, nullptr, nullptr}, "-400 -400 36", false},
    // Moved 600 east by its origin: from x 104 to 360.
    {"WhereAMovedWallWas", {"func_wall", 1, nullptr, "600 0 0"}, "-400 -400 36", false},
    {"WhereAMovedWallStands", {"func_wall", 1, nullptr, "600 0 0"}, "200 -400 36", true},
    // As at a wall of the world: the server frees a player only by a nudge 2
    // units aside of both axes, not of one.
    {"TouchingAWall", {"func_wall", 1, nullptr, nullptr}, "-224 -400 36", false},
    {"TwoUnitsIntoItsSide", {"func_wall", 1, nullptr, nullptr}, "-226 -400 36", true},
    {"JustBeyondTheNudgeAside", {"func_wall", 1, nullptr, nullptr}, "-227 -400 36", true},
    // At its outer corner one axis is enough, and that nudge comes early.
    {"IntoItsCorner", {"func_wall", 1, nullptr, nullptr}, "-225.5 -225.5 36", true},
    {"OnTopOfAWall", {"func_wall", 1, nullptr, nullptr}, "-400 -400 163", false},
};

class SpotAndBrush : public testing::TestWithParam<BrushCase> {};

TEST_P(SpotAndBrush, BothReadersMeetTheBrushAsTheGameDoes) {
  const BrushCase& c = GetParam();
  TempDir dir;
  const std::string map = BoxWith(dir, "brush.bsp", {{"CT", c.spot}}, {c.brush});
  // A stuck spot takes its player but does not serve him.
  const std::string figures = c.stuck ? "1 player, 0 at once, 1 stuck, 0 crowded, 0 at 0 0 0"
                                      : "1 player, 1 at once, 0 stuck, 0 crowded, 0 at 0 0 0";
  const ToolRun check = RunTool({"check", map});
  EXPECT_EQ(check.status, c.stuck ? 1 : 0) << check.out << check.err;
  EXPECT_EQ(LineStarting(check.out, "CT:"), "CT: " + figures);
  EXPECT_EQ(LineStarting(check.out, "  CT block"),
            c.stuck ? std::string("  CT block 2 at ") + c.spot + ": stuck" : std::string());
  const ToolRun info = RunTool({"info", map});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(LineStarting(info.out, "CT spawns:"), "CT spawns: " + figures);
}

INSTANTIATE_TEST_SUITE_P(Brushes, SpotAndBrush, testing::ValuesIn(kBrushCases),
                         [](const testing::TestParamInfo<BrushCase>& info) { return std::string(info.param.name); });

// The room's own spots, with its CT buy zone made a wall: both are in it.
TEST(SpotAndBrush, DiffAndPlotJudgeEachMapWithItsBrushes) {
  TempDir dir;
  const std::vector<Spot> spots = {{"CT", "-400 -400 36"}, {"CT", "-400 -300 36"}, {"T", "400 400 36"}};
  const std::string zone = BoxWith(dir, "zone.bsp", spots, {{"func_buyzone", 1, nullptr, nullptr}});
  const std::string wall = BoxWith(dir, "wall.bsp", spots, {{"func_wall", 1, nullptr, nullptr}});
  const ToolRun diff = RunTool({"diff", zone, wall});
  EXPECT_EQ(LineStarting(diff.out, "  CT:"), "  CT: 2 players, 2 at once, 0 stuck -> 2 players, 0 at once, 2 stuck")
      << diff.out << diff.err;
  EXPECT_EQ(LineStarting(diff.out, "  T:"), "  T: 1 player, 1 at once, 0 stuck (unchanged)");
  EXPECT_EQ(LineStarting(diff.out, "  trouble:"), "  trouble: none -> CT 0 of 2 at once, CT 2 stuck");
  const std::string svg = dir.File("wall.svg");
  ASSERT_EQ(RunTool({"plot", wall, "-o", svg}).status, 0);
  const ToolRun facts = RunPython("svg_check.py", {svg});
  EXPECT_EQ(LineStarting(facts.out, "class stuck "), "class stuck 2") << facts.out;
}

// Shared maps: a spot placed about one of their solid brush entities, met
// where the game's spawn puts it, then the same with a change to the entity.
struct SharedBrush {
  const char* map;
  size_t index;            // of the brush entity's block, from 0 (the tool numbers blocks from 1)
  const char* classname;   // as the map has it
  const char* model;
  const char* spot;        // a VIP start's origin
  bool stuck;              // the spot, with the brush as the map has it
  const char* key;         // a change to its block
  const char* value;
  bool stuckAfter;         // the spot, after the change
};

const SharedBrush kSharedBrushes[] = {
    // 88 x 144 x 88 units, from z -160 to -72: a unit below its middle.
    {"co_sava.bsp", 169, "func_wall", "*101", "-2500 392 -117", true, "classname", "func_illusionary", false},
    // A pane 14 units thick, 66 wide, 122 high: trigger only, it still blocks.
    {"de_tw.bsp", 154, "func_breakable", "*124", "-398 -615 87", true, "spawnflags", "1", true},
    // A door 14 x 66 x 122, passable with spawnflags 8 or as water.
    {"de_tw.bsp", 152, "func_door", "*122", "471 -615 87", true, "spawnflags", "8", false},
    {"de_tw.bsp", 152, "func_door", "*122", "471 -615 87", true, "skin", "-3", false},
    // Built round 0 0 0 (-64 to 64 each way), standing at its origin 2416 2400 3264.
    {"co_sava.bsp", 229, "func_rotating", "*134", "2416 2400 3263", true, "spawnflags", "64", false},
    // Starting open (spawnflags 1) at yaw 180, 70 units west of where it
    // was built (x -868 to -796): shut, it takes the spot in its middle.
    {"deathrun_waterlevel_final.bsp", 36, "func_door", "*34", "-832 200 -733", false, "spawnflags", "0", true},
    // A rotating door 2 thick, built along -y from its origin -1192 304 248
    // and starting open by a quarter turn: shut, it takes the spot.
    {"regamedll_test_map_v8.bsp", 43, "func_door_rotating", "*18", "-1192 276 247", false, "spawnflags", "0", true},
};

void PrintTo(const SharedBrush& c, std::ostream* os) {
  *os << c.map << " block index " << c.index << " " << c.key << " " << c.value;
}

void Set(bsp::EntityBlock* block, const std::string& key, const std::string& value) {
  for (auto& pair : block->pairs)
    if (pair.first == key) {
      pair.second = value;
      return;
    }
  block->pairs.emplace_back(key, value);
}

std::string TextOf(const std::vector<bsp::EntityBlock>& blocks) {
  std::string text;
  for (const bsp::EntityBlock& b : blocks) {
    text += "{\n";
    for (const auto& pair : b.pairs) text += "\"" + pair.first + "\" \"" + pair.second + "\"\n";
    text += "}\n";
  }
  return text;
}

class SharedMapBrush : public testing::TestWithParam<SharedBrush> {};

TEST_P(SharedMapBrush, SpotInItIsStuckUntilPlayersPassIt) {
  const SharedBrush& c = GetParam();
  const std::string path = SharedMapsDir() + "/" + c.map;
  if (!FileExists(path)) GTEST_SKIP() << path << " is absent; the shared maps are not on this machine";
  bsp::Geometry g;
  std::string error;
  ASSERT_TRUE(bsp::LoadGeometryFile(path, &g, &error)) << error;
  std::vector<bsp::EntityBlock> blocks = bsp::ParseEntities(g.entities);
  ASSERT_LT(c.index, blocks.size());
  ASSERT_EQ(blocks[c.index].Get("classname"), c.classname);
  ASSERT_EQ(blocks[c.index].Get("model"), c.model);
  bsp::EntityBlock vip;
  vip.pairs = {{"classname", "info_vip_start"}, {"origin", c.spot}};
  blocks.push_back(vip);
  const std::string added = std::to_string(blocks.size());   // numbered from 1
  TempDir dir;
  const std::string solid = dir.File("solid.bsp");
  WriteBytes(solid, WithEntityText(ReadBytes(path), TextOf(blocks)));
  Set(&blocks[c.index], c.key, c.value);
  const std::string passable = dir.File("changed.bsp");
  WriteBytes(passable, WithEntityText(ReadBytes(path), TextOf(blocks)));

  const struct {
    std::string map;
    bool stuck;
  } sides[] = {{solid, c.stuck}, {passable, c.stuckAfter}};
  for (const auto& side : sides) {
    SCOPED_TRACE(side.map);
    const std::string figures = side.stuck ? "1 stuck" : "0 stuck";
    const ToolRun check = RunTool({"check", side.map});
    // Some of the maps have trouble of their own: a free spot only reads.
    if (side.stuck)
      EXPECT_EQ(check.status, 1) << check.err;
    else
      EXPECT_NE(check.status, 2) << check.err;
    EXPECT_NE(LineStarting(check.out, "VIP:").find("spot"), std::string::npos) << check.out;
    EXPECT_EQ(LineStarting(check.out, "  VIP block " + added),
              side.stuck ? "  VIP block " + added + " at " + c.spot + ": stuck" : std::string());
    const std::string info = LineStarting(RunTool({"info", side.map}).out, "VIP spawns:");
    EXPECT_EQ(info.substr(info.find(", ") + 2), figures) << info;
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, SharedMapBrush, testing::ValuesIn(kSharedBrushes));

}  // namespace
}  // namespace maptest
