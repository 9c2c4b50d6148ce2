// Which brush entities the game makes solid for players, and where the map
// tools take them to stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bsptools/bsp.h"

namespace {

struct ClassCase {
  const char* classname;
  int spawnflags;
  int skin;
  bool solid;
};

void PrintTo(const ClassCase& c, std::ostream* os) {
  *os << c.classname << " spawnflags " << c.spawnflags << " skin " << c.skin;
}

// What each class's spawn in the game library sets pev->solid to.
const ClassCase kClasses[] = {
    // CFuncWall::Spawn: always SOLID_BSP.
    {"func_wall", 0, 0, true},
    {"func_wall", 1, 0, true},
    {"func_wall", 0, -3, true},
    // CFuncConveyor::Spawn: not solid with SF_CONVEYOR_NOTSOLID (2) only.
    {"func_conveyor", 0, 0, true},
    {"func_conveyor", 1, 0, true},
    {"func_conveyor", 2, 0, false},
    {"func_conveyor", 3, 0, false},
    // CFuncWallToggle::Spawn: off with 1 (starts off), not solid with 8.
    {"func_wall_toggle", 0, 0, true},
    {"func_wall_toggle", 1, 0, false},
    {"func_wall_toggle", 2, 0, true},
    {"func_wall_toggle", 8, 0, false},
    // CBaseDoor::Spawn (func_door, func_water): a nonzero skin is special
    // contents, never solid; else solid unless SF_DOOR_PASSABLE (8).
    {"func_door", 0, 0, true},
    {"func_door", 1, 0, true},
    {"func_door", 33, 0, true},
    {"func_door", 8, 0, false},
    {"func_door", 9, 0, false},
    {"func_door", 0, -3, false},
    {"func_door", 0, 1, false},
    {"func_water", 0, -3, false},
    {"func_water", 0, 0, true},
    {"func_water", 8, 0, false},
    // CRotDoor::Spawn: the skin is not looked at.
    {"func_door_rotating", 0, 0, true},
    {"func_door_rotating", 0, -3, true},
    {"func_door_rotating", 8, 0, false},
    {"func_door_rotating", 194, 0, true},
    // CMomentaryDoor::Spawn: always SOLID_BSP.
    {"momentary_door", 0, 0, true},
    {"momentary_door", 8, 0, true},
    {"momentary_door", 7, 0, true},
    // CBreakable::Spawn: always SOLID_BSP; trigger only (1) only stops its damage.
    {"func_breakable", 0, 0, true},
    {"func_breakable", 1, 0, true},
    {"func_breakable", 256, 0, true},
    {"func_breakable", 257, 0, true},
    // CPushable::Spawn: SOLID_BBOX.
    {"func_pushable", 0, 0, true},
    {"func_pushable", 128, 0, true},
    // CFuncRotating::Spawn: not solid with SF_BRUSH_ROTATE_NOT_SOLID (64).
    {"func_rotating", 0, 0, true},
    {"func_rotating", 1, 0, true},
    {"func_rotating", 64, 0, false},
    {"func_rotating", 65, 0, false},
    // CPendulum::Spawn: not solid with SF_PENDULUM_PASSABLE (8).
    {"func_pendulum", 0, 0, true},
    {"func_pendulum", 8, 0, false},
    {"func_pendulum", 193, 0, true},
    // CBaseButton::Spawn: always; CRotButton::Spawn: not with
    // SF_ROTBUTTON_NOTSOLID (1); CMomentaryRotButton::Spawn: solid only with
    // SF_MOMENTARY_DOOR (1); CButtonTarget::Spawn: always.
    {"func_button", 0, 0, true},
    {"func_button", 1, 0, true},
    {"func_rot_button", 0, 0, true},
    {"func_rot_button", 1, 0, false},
    {"func_rot_button", 98, 0, true},
    {"momentary_rot_button", 0, 0, false},
    {"momentary_rot_button", 144, 0, false},
    {"momentary_rot_button", 1, 0, true},
    {"button_target", 0, 0, true},
    // CFuncPlat::Setup, CFuncTrackChange::Spawn, CGunTarget::Spawn: always.
    {"func_plat", 0, 0, true},
    {"func_platrot", 0, 0, true},
    {"func_trackchange", 0, 0, true},
    {"func_trackautochange", 8, 0, true},
    {"func_guntarget", 0, 0, true},
    // CFuncTrain / CFuncTrackTrain / CFuncVehicle::Spawn: not with 8 (passable).
    {"func_train", 0, 0, true},
    {"func_train", 8, 0, false},
    {"func_tracktrain", 2, 0, true},
    {"func_tracktrain", 10, 0, false},
    {"func_vehicle", 0, 0, true},
    {"func_vehicle", 8, 0, false},
    // CFuncTank::Spawn, CRecharge::Spawn, CWallHealth::Spawn: always.
    {"func_tank", 32, 0, true},
    {"func_tanklaser", 0, 0, true},
    {"func_tankrocket", 0, 0, true},
    {"func_tankmortar", 0, 0, true},
    {"func_recharge", 0, 0, true},
    {"func_healthcharger", 0, 0, true},
    // Not solid, or triggers (SOLID_TRIGGER): players pass through.
    {"func_illusionary", 0, 0, false},
    {"func_monsterclip", 0, 0, false},
    {"func_ladder", 0, 0, false},
    {"func_tankcontrols", 0, 0, false},
    {"func_traincontrols", 0, 0, false},
    {"func_vehiclecontrols", 0, 0, false},
    {"trigger_multiple", 0, 0, false},
    {"trigger_hurt", 0, 0, false},
    {"func_buyzone", 0, 0, false},
    {"func_bomb_target", 0, 0, false},
    {"func_hostage_rescue", 0, 0, false},
    {"func_vip_safetyzone", 0, 0, false},
    {"func_escapezone", 0, 0, false},
    {"func_friction", 0, 0, false},
    {"info_location", 0, 0, false},
    {"worldspawn", 0, 0, false},
    {"", 0, 0, false},
    {"FUNC_WALL", 0, 0, false},    // the game's class names are case-sensitive
    {"func_wall ", 0, 0, false},
};

// The fixture holds no state; it exists to carry ClassCase as the parameter type, which TEST_P
// needs.
class SolidClass : public testing::TestWithParam<ClassCase> {};

TEST_P(SolidClass, AsTheGameMakesIt) {
  const ClassCase& c = GetParam();
  EXPECT_EQ(bsp::SpawnLeavesSolid(c.classname, c.spawnflags, c.skin), c.solid);
  // The same through an entity's values.
  bsp::Geometry g;
  g.models.resize(2);
  const std::string flags = std::to_string(c.spawnflags), skin = std::to_string(c.skin);
  bsp::BrushKeys keys;
  keys.classname = c.classname;
  keys.spawnflags = flags;
  keys.skin = skin;
  keys.model = "*1";
  bsp::SolidBrush b;
  EXPECT_EQ(bsp::SolidBrushOf(keys, g, &b), c.solid);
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
  g.models.resize(4);
  const std::vector<bsp::EntityBlock> blocks = {
      // The world's block is never an entity's brush, whatever it says.
      Block({{"classname", "func_wall"}, {"model", "*1"}}),
      Block({{"classname", "func_wall"}, {"model", "*1"}}),
      Block({{"model", "*2"}, {"origin", "10 -20 30.5"}, {"classname", "func_door"}}),
      Block({{"classname", "func_illusionary"}, {"model", "*3"}}),
      Block({{"classname", "func_breakable"}, {"spawnflags", "1"}, {"model", "*3"}}),
      Block({{"classname", "func_breakable"}, {"spawnflags", "256"}, {"model", "*3"}}),
      Block({{"classname", "func_door"}, {"skin", "-3"}, {"model", "*3"}}),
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
  const std::vector<Want> want = {{1, {0, 0, 0}}, {2, {10, -20, 30.5f}}, {3, {0, 0, 0}}, {3, {0, 0, 0}},
                                  {2, {1, 2, 3}}, {2, {0, 0, 0}},        {1, {0, 0, 8}}};
  const std::vector<bsp::SolidBrush> got = bsp::SolidBrushes(blocks, g);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].model, want[i].model) << i;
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

// Where the game's spawn leaves a brush, for a model 64 x 16 x 128 (mins
// -32 -8 0) placed at 100 200 300: each want worked out by hand from the
// class's spawn (CBaseDoor, CMomentaryDoor, CRotDoor, CFuncPlat,
// CFuncPlatRot, CFuncTrackChange, CBreakable, CFuncWall, CFuncRotating).
struct PlaceCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> pairs;   // model and origin added
  bsp::Vec3 origin, angles;
  bool box;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

const PlaceCase kPlaces[] = {
    {"DoorClosedIsNotTurned", {{"classname", "func_door"}, {"angles", "0 90 0"}}, {100, 200, 300}, {}, false},
    // Open: along the move direction by the size less 2 less the lip.
    {"DoorOpenAlongItsYaw", {{"classname", "func_door"}, {"spawnflags", "1"}, {"angles", "0 90 0"}, {"lip", "8"}},
     {100, 206, 300}, {}, false},
    {"DoorOpenEast", {{"classname", "func_door"}, {"spawnflags", "1"}}, {162, 200, 300}, {}, false},
    {"DoorOpenDiagonal", {{"classname", "func_door"}, {"spawnflags", "33"}, {"angles", "0 45 0"}},
     {138, 238, 300}, {}, false},
    {"DoorOpenNegativeLip", {{"classname", "func_door"}, {"spawnflags", "1"}, {"lip", "-10"}}, {172, 200, 300}, {},
     false},
    // The special yaws move straight up and down.
    {"DoorOpenUp", {{"classname", "func_door"}, {"spawnflags", "1"}, {"angles", "0 -1 0"}}, {100, 200, 426}, {},
     false},
    {"DoorOpenDown", {{"classname", "func_door"}, {"spawnflags", "1"}, {"angles", "0 -2 0"}}, {100, 200, 174}, {},
     false},
    // The engine turns "angle" -1 into pitch -90 (up), any other negative into 90 (down).
    {"DoorOpenUpByAngle", {{"classname", "func_door"}, {"spawnflags", "1"}, {"angle", "-1"}}, {100, 200, 426}, {},
     false},
    {"DoorOpenDownByAngle", {{"classname", "func_door"}, {"spawnflags", "1"}, {"angle", "-2"}}, {100, 200, 174}, {},
     false},
    {"DoorOpenByAngleYaw", {{"classname", "func_door"}, {"spawnflags", "1"}, {"angle", "180"}}, {38, 200, 300}, {},
     false},
    {"AnglesBeforeAngle", {{"classname", "func_door"}, {"spawnflags", "1"}, {"angles", "0 0 0"}, {"angle", "90"}},
     {162, 200, 300}, {}, false},
    {"WaterOfNoContentsOpens", {{"classname", "func_water"}, {"spawnflags", "1"}, {"angles", "0 270 0"}},
     {100, 186, 300}, {}, false},
    {"MomentaryDoorOpens", {{"classname", "momentary_door"}, {"spawnflags", "1"}, {"lip", "4"}}, {158, 200, 300}, {},
     false},
    // Rotating doors turn open by "distance" about their axis.
    {"RotatingDoorClosedKeepsItsAngles", {{"classname", "func_door_rotating"}, {"angles", "0 30 0"}, {"distance", "90"}},
     {100, 200, 300}, {0, 30, 0}, false},
    {"RotatingDoorOpensAboutY", {{"classname", "func_door_rotating"}, {"spawnflags", "1"}, {"angles", "0 30 0"},
      {"distance", "90"}},
     {100, 200, 300}, {0, 120, 0}, false},
    {"RotatingDoorOpensBackwards", {{"classname", "func_door_rotating"}, {"spawnflags", "3"}, {"distance", "90"}},
     {100, 200, 300}, {0, -90, 0}, false},
    {"RotatingDoorOpensAboutZ", {{"classname", "func_door_rotating"}, {"spawnflags", "65"}, {"distance", "45"}},
     {100, 200, 300}, {0, 0, 45}, false},
    {"RotatingDoorOpensAboutX", {{"classname", "func_door_rotating"}, {"spawnflags", "129"}, {"distance", "45"}},
     {100, 200, 300}, {45, 0, 0}, false},
    // Which classes keep the angles they were given.
    {"WallIsNotTurned", {{"classname", "func_wall"}, {"angles", "0 45 0"}}, {100, 200, 300}, {}, false},
    {"RotatingIsTurned", {{"classname", "func_rotating"}, {"angles", "0 45 0"}}, {100, 200, 300}, {0, 45, 0}, false},
    {"PendulumIsTurned", {{"classname", "func_pendulum"}, {"angle", "60"}}, {100, 200, 300}, {0, 60, 0}, false},
    {"BreakableLosesItsYaw", {{"classname", "func_breakable"}, {"angles", "10 20 30"}}, {100, 200, 300},
     {10, 0, 30}, false},
    {"PushableIsABox", {{"classname", "func_pushable"}, {"angles", "0 45 0"}}, {100, 200, 300}, {0, 45, 0}, true},
    // Plats stand at the bottom unless something targets them.
    {"PlatAtTheBottom", {{"classname", "func_plat"}}, {100, 200, 180}, {}, false},
    {"PlatDownByItsHeight", {{"classname", "func_plat"}, {"height", "50"}}, {100, 200, 250}, {}, false},
    {"PlatTargetedAtTheTop", {{"classname", "func_plat"}, {"targetname", "lift"}}, {100, 200, 300}, {}, false},
    {"PlatRotTurnedAtTheTop", {{"classname", "func_platrot"}, {"targetname", "lift"}, {"rotation", "90"}},
     {100, 200, 300}, {0, 90, 0}, false},
    {"PlatRotUnturnedAtTheBottom", {{"classname", "func_platrot"}, {"rotation", "90"}}, {100, 200, 180}, {}, false},
    {"TrackChangeTurnedAtTheTop", {{"classname", "func_trackchange"}, {"rotation", "45"}}, {100, 200, 300},
     {0, 45, 0}, false},
    {"TrackChangeAtTheBottom", {{"classname", "func_trackchange"}, {"spawnflags", "8"}, {"rotation", "45"}},
     {100, 200, 180}, {}, false},
    {"TrackChangeThatDoesNotMove", {{"classname", "func_trackautochange"}, {"spawnflags", "24"}}, {100, 200, 300}, {},
     false},
};

class SpawnedPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(SpawnedPlace, AsTheClassSpawnLeavesIt) {
  const PlaceCase& c = GetParam();
  bsp::Geometry g;
  g.models.resize(2);
  g.models[1].mins = {-32, -8, 0};
  g.models[1].maxs = {32, 8, 128};
  bsp::EntityBlock block;
  block.pairs = c.pairs;
  block.pairs.emplace_back("model", "*1");
  block.pairs.emplace_back("origin", "100 200 300");
  bsp::SolidBrush b;
  ASSERT_TRUE(bsp::SolidBrushOf(bsp::BrushKeysOf(block), g, &b));
  EXPECT_EQ(b.model, 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(b.origin[k], c.origin[k], 0.001f) << "origin " << k;
    EXPECT_NEAR(b.angles[k], c.angles[k], 0.001f) << "angles " << k;
  }
  EXPECT_EQ(b.box, c.box);
}

INSTANTIATE_TEST_SUITE_P(Spawns, SpawnedPlace, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

}  // namespace
