// Which brush entities the game makes solid for players, and where the map
// tools take them to stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bsptools/bsp.h"

namespace {

// One row of the class table: `solid` is the answer expected of bsp::SolidForPlayers for this
// exact class name and these flags.
struct ClassCase {
  const char* classname;
  int spawnflags;
  bool solid;
};

// googletest finds this overload by argument-dependent lookup and uses it to name the failing row;
// without it the row would be printed as raw bytes.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.classname << " " << c.spawnflags; }

// Every class the game makes solid, each with the flag that makes it
// passable where it has one; and classes players walk through.
const ClassCase kClasses[] = {
    {"func_wall", 0, true},
    {"func_wall", 1, true},
    {"func_conveyor", 3, true},
    {"func_wall_toggle", 0, true},
    {"func_wall_toggle", 1, false},
    {"func_wall_toggle", 2, true},
    {"func_door", 0, true},
    {"func_door", 33, true},
    {"func_door_rotating", 0, true},
    {"momentary_door", 0, true},
    {"momentary_door", 8, false},
    {"momentary_door", 7, true},
    {"func_breakable", 0, true},
    {"func_breakable", 1, false},
    {"func_breakable", 256, true},
    {"func_breakable", 257, false},
    {"func_pushable", 0, true},
    {"func_rotating", 0, true},
    {"func_rotating", 1, true},
    {"func_rotating", 64, false},
    {"func_rotating", 65, false},
    {"func_pendulum", 0, true},
    {"func_pendulum", 8, false},
    {"func_pendulum", 193, true},
    {"func_button", 0, true},
    {"func_rot_button", 0, true},
    {"momentary_rot_button", 0, true},
    {"button_target", 0, true},
    {"func_plat", 0, true},
    {"func_platrot", 0, true},
    {"func_train", 0, true},
    {"func_tracktrain", 0, true},
    {"func_trackchange", 0, true},
    {"func_trackautochange", 0, true},
    {"func_guntarget", 0, true},
    {"func_tank", 0, true},
    {"func_tanklaser", 0, true},
    {"func_tankrocket", 0, true},
    {"func_tankmortar", 0, true},
    {"func_vehicle", 0, true},
    {"func_recharge", 0, true},
    {"func_healthcharger", 0, true},
    {"func_illusionary", 0, false},
    {"func_water", 0, false},
    {"func_monsterclip", 0, false},
    {"func_ladder", 0, false},
    {"trigger_multiple", 0, false},
    {"trigger_hurt", 0, false},
    {"func_buyzone", 0, false},
    {"func_bomb_target", 0, false},
    {"func_hostage_rescue", 0, false},
    {"func_vip_safetyzone", 0, false},
    {"func_escapezone", 0, false},
    {"func_friction", 0, false},
    {"info_location", 0, false},
    {"worldspawn", 0, false},
    {"", 0, false},
    {"FUNC_WALL", 0, false},    // the game's class names are case-sensitive
    {"func_wall ", 0, false},
};

// The fixture holds no state; it exists to carry ClassCase as the parameter type, which TEST_P
// needs.
class SolidClass : public testing::TestWithParam<ClassCase> {};

TEST_P(SolidClass, AsTheGameMakesIt) {
  const ClassCase& c = GetParam();
  EXPECT_EQ(bsp::SolidForPlayers(c.classname, c.spawnflags), c.solid);
}

// ValuesIn turns each row into a test of its own, so one wrong class fails alone and the remaining
// rows still run.
INSTANTIATE_TEST_SUITE_P(Classes, SolidClass, testing::ValuesIn(kClasses));

// The whole text must be one star and then digits, with no sign, blank or trailing letter;
// anything else gives -1. "*0" still parses to 0 here, so turning away the world's own model is
// left to SolidBrushes. "*99999999999" does not fit a 32-bit int and must give -1, not a wrapped
// index.
TEST(BrushModelIndex, ReadsOnlyStarAndDigits) {
  struct Case {
    const char* text;
    int index;
  };
  for (const Case& c : {Case{"*1", 1}, Case{"*12", 12}, Case{"*0", 0}, Case{"*", -1}, Case{"1", -1},
                        Case{"*-1", -1}, Case{"*+1", -1}, Case{"*1a", -1}, Case{"* 1", -1}, Case{"*1 ", -1},
                        Case{"", -1}, Case{"models/w_awp.mdl", -1}, Case{"*99999999999", -1}})
    EXPECT_EQ(bsp::BrushModelIndex(c.text), c.index) << '"' << c.text << '"';
}

// Keeps the pairs in the order given, duplicates included, because the cases below depend on both:
// a classname that comes last, and a key given twice.
bsp::EntityBlock Block(std::vector<std::pair<std::string, std::string>> pairs) {
  bsp::EntityBlock b;
  b.pairs = std::move(pairs);
  return b;
}

TEST(SolidBrushes, TakesSolidClassesWithAModelOfTheMapAtTheirOrigin) {
  bsp::Geometry g;
  // Four models make 0 to 3 the indexes that exist, so "*3" is the last usable one and "*4" the
  // first past the end.
  g.models.resize(4);
  const std::vector<bsp::EntityBlock> blocks = {
      // The world's block is never an entity's brush, whatever it says.
      Block({{"classname", "func_wall"}, {"model", "*1"}}),
      Block({{"classname", "func_wall"}, {"model", "*1"}}),
      Block({{"model", "*2"}, {"origin", "10 -20 30.5"}, {"classname", "func_door"}}),
      Block({{"classname", "func_illusionary"}, {"model", "*3"}}),
      Block({{"classname", "func_breakable"}, {"spawnflags", "1"}, {"model", "*3"}}),
      Block({{"classname", "func_breakable"}, {"spawnflags", "256"}, {"model", "*3"}}),
      Block({{"classname", "func_rotating"}, {"spawnflags", "65"}, {"model", "*2"}}),
      Block({{"classname", "func_rotating"}, {"spawnflags", " 2"}, {"model", "*2"}, {"origin", "1 2 3"}}),
      Block({{"classname", "func_wall"}, {"model", "*0"}}),     // the world's own model
      Block({{"classname", "func_wall"}, {"model", "*4"}}),     // past the map's models
      Block({{"classname", "func_wall"}, {"model", "*x"}}),
      Block({{"classname", "func_wall"}}),
      Block({{"classname", "func_wall"}, {"model", "*2"}, {"origin", "nan 5 5"}}),
      // The first value of a key counts, as everywhere in the tools.
      Block({{"classname", "func_wall"}, {"model", "*1"}, {"model", "*3"}, {"origin", "0 0 8"}, {"origin", "9"}}),
  };
  struct Want {
    int model;
    bsp::Vec3 origin;
  };
  // One entry per accepted entity, in block order, so a model may repeat. Counting blocks from 0,
  // these come from blocks 1, 2, 5, 7, 12 and 13. Block 7 shows that a blank before the flags is
  // tolerated, and block 12 that an origin with "nan" becomes all zeros: the brush is kept, the
  // two 5s are not.
  const std::vector<Want> want = {{1, {0, 0, 0}}, {2, {10, -20, 30.5f}}, {3, {0, 0, 0}},
                                  {2, {1, 2, 3}}, {2, {0, 0, 0}},        {1, {0, 0, 8}}};
  const std::vector<bsp::SolidBrush> got = bsp::SolidBrushes(blocks, g);
  // Must be an ASSERT: with a shorter result the loop below would index past the end of `got`.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].model, want[i].model) << i;
    // Exact comparison works because 30.5 and the small whole numbers have exact float values.
    EXPECT_EQ(got[i].origin, want[i].origin) << i;
  }
}

TEST(SolidBrushes, BundledMapHasNone) {
  // Its only brush entities are its two buy zones.
  bsp::Geometry g;
  std::string error;
  // Stops here when the map cannot be read, since the checks below would only describe an empty
  // geometry.
  ASSERT_TRUE(bsp::LoadGeometryFile(std::string(TESSARY_BUNDLED_MAPS) + "/tessary_box.bsp", &g, &error)) << error;
  // The world's model and one for each buy zone, so the empty result below does not come from a
  // map without brush models.
  EXPECT_EQ(g.models.size(), 3u);
  EXPECT_TRUE(bsp::SolidBrushes(bsp::ParseEntities(g.entities), g).empty());
}

}  // namespace
