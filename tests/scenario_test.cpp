// A whole editing session through the built plugin, key by key and frame by
// frame, on real maps: add, list, place, refuse, remove, dump, save, restart,
// and the saved file loaded back.
#include <algorithm>
#include <cmath>
#include <map>

#include "bsptools/bsp.h"
#include "tests/support/bsp_fixture.h"
#include "tests/support/menu_driver.h"

namespace {

using menu::Command;
using menu::Editor;
using menu::Received;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Indexed by the menu key, 1 to 4, so row 0 is only filler. Keys 3 and 4 both make info_vip_start,
// which means a count by class gives types 3 and 4 the same number.
const char* const kSpawnClasses[] = {"", "info_player_start", "info_player_deathmatch", "info_vip_start",
                                     "info_vip_start"};
struct ItemRow { const char* name; const char* count; const char* item; };
// Same indexing as the spawn classes: row 0 is filler and the row number is the key pressed. The
// numbers stay text because they are compared with key values and written into expected blocks as
// they are.
const ItemRow kItems[] = {{"", "", ""}, {"AWP", "2", "10"}, {"MP5 Navy", "2", "0"}, {"Flashbang", "2", "14"},
                          {"HE Grenade", "2", "15"}};
// Bare name, without folder or extension: the cvar and LoadMap take it like this, while the file
// path and the chat line add "maps/" and ".bsp" around it.
const char kSaveName[] = "tessary_scenario";

// Entity blocks as a sorted list: a multiset that keeps each block's pairs in order.
std::vector<Pairs> BlocksOf(const std::string& text) {
  std::vector<Pairs> blocks;
  for (const bsp::EntityBlock& b : bsp::ParseEntities(text)) blocks.push_back(b.pairs);
  // Sorting makes two texts compare equal whatever the order of their blocks. Pairs inside a block
  // are not sorted, so an expected block must list its keys in the order the plugin writes them.
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

size_t CountClass(const std::vector<Pairs>& blocks, const std::string& classname) {
  size_t n = 0;
  for (const Pairs& b : blocks)
    for (const auto& kv : b)
      if (kv.first == "classname" && kv.second == classname) n++;
  return n;
}

bool IsRemovableClass(const std::string& classname) {
  // Starts at 1 so that the empty filler row can't match an entity whose class name is empty.
  for (int t = 1; t <= 4; t++)
    if (classname == kSpawnClasses[t]) return true;
  return classname == "armoury_entity";
}

// What the engine's MakeVectors gives as the forward direction.
sim::Vec3 Forward(float pitch, float yaw) {
  // Angles come in degrees. A positive pitch looks down: pitch 89 gives z = -sin(89) = -0.9998,
  // and yaw 90 at pitch 0 points along +y. The result has length 1, so the length given to Along
  // is a distance in map units.
  const float toRad = static_cast<float>(M_PI / 180.0);
  float sp = sinf(pitch * toRad), cp = cosf(pitch * toRad), sy = sinf(yaw * toRad), cy = cosf(yaw * toRad);
  return {cp * cy, cp * sy, -sp};
}

sim::Vec3 Along(const sim::Vec3& from, const sim::Vec3& dir, float length) {
  return {from[0] + dir[0] * length, from[1] + dir[1] * length, from[2] + dir[2] * length};
}

sim::Vec3 Plus(const sim::Vec3& a, const sim::Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

struct Look { float pitch, yaw; };
// One look for each item type, read as type - 1. The steep pitches keep the hit close to the
// stand: over a level floor, pitch 60 lands about 0.58 of the eye height away, pitch 89 about
// 0.02. Each has its own yaw, so the four items land on different sides.
const Look kFloorLooks[4] = {{89, 0}, {80, 90}, {70, 180}, {60, 270}};

// Where the administrator stands: a spawn point of the map in open space,
// from which every look of kFloorLooks meets a floor and one level look
// meets a wall, and which no other removable entity shares.
struct Stand {
  // Stays false in the Stand that ChooseStand returns when no spawn point qualifies; the other
  // fields mean nothing then.
  bool found = false;
  std::string classname;
  sim::Vec3 origin{};
  // The first multiple of 45 degrees at which a level look from the eye meets a wall; used later
  // for the refused placement.
  float wallYaw = 0;
};

// A fraction below 1 means the line hit something within 9999 units, and startSolid rules out an
// eye inside a solid. A normal with z above 0.7 accepts slopes up to about 45 degrees.
bool MeetsFloor(const bsp::Geometry& g, const sim::Vec3& eye, Look look) {
  bsp::TraceHit hit = bsp::TraceLine(g, eye, Along(eye, Forward(look.pitch, look.yaw), 9999.0f));
  return hit.fraction < 1.0f && !hit.startSolid && hit.planeNormal[2] > 0.7f;
}

// The look is level, and the normal may tilt less than 0.1 up or down, about 6 degrees from
// upright. Taking the absolute value lets the surface lean either way.
bool MeetsWall(const bsp::Geometry& g, const sim::Vec3& eye, float yaw) {
  bsp::TraceHit hit = bsp::TraceLine(g, eye, Along(eye, Forward(0, yaw), 9999.0f));
  return hit.fraction < 1.0f && !hit.startSolid && std::fabs(hit.planeNormal[2]) < 0.1f;
}

// The list includes self, which counts itself once, so only a count above 1 means company. This
// holds because self is of a removable class and has an origin, which ChooseStand checks before
// calling.
bool SharedWithAnother(const std::vector<bsp::EntityBlock>& blocks, const bsp::EntityBlock& self) {
  int near = 0;
  sim::Vec3 p = bsp::ParseVec3(self.Get("origin"));
  for (const bsp::EntityBlock& b : blocks) {
    if (!IsRemovableClass(b.Get("classname")) || !b.Has("origin")) continue;
    sim::Vec3 q = bsp::ParseVec3(b.Get("origin"));
    // Near means less than one unit apart on every axis: half a unit counts as shared, a full unit
    // on any one axis does not.
    if (std::fabs(p[0] - q[0]) < 1 && std::fabs(p[1] - q[1]) < 1 && std::fabs(p[2] - q[2]) < 1) near++;
  }
  return near > 1;
}

// Takes the first spawn point in the order of the map's text that passes every check, so the same
// map gives the same stand each run. The removal step depends on the unshared origin: there the
// nearest entity has to be this very spawn point.
Stand ChooseStand(const bsp::Geometry& g, const sim::Vec3& viewOffset) {
  std::vector<bsp::EntityBlock> blocks = bsp::ParseEntities(g.entities);
  for (const bsp::EntityBlock& b : blocks) {
    std::string cls = b.Get("classname");
    if ((cls != "info_player_start" && cls != "info_player_deathmatch") || !b.Has("origin")) continue;
    Stand s;
    s.classname = cls;
    s.origin = bsp::ParseVec3(b.Get("origin"));
    // Checks run from the eye, not the origin, because the plugin's sight line starts there too.
    sim::Vec3 eye = Plus(s.origin, viewOffset);
    if (bsp::PointContents(g, eye) != bsp::kContentsEmpty || SharedWithAnother(blocks, b)) continue;
    bool floors = true;
    // Once one look misses the floor, the && skips the traces for the rest.
    for (Look look : kFloorLooks) floors = floors && MeetsFloor(g, eye, look);
    if (!floors) continue;
    // Tries yaw 0, 45 and so on to 315, stopping at the first wall. With none found, the outer
    // loop goes on to the next spawn point.
    for (int k = 0; k < 8 && !s.found; k++) {
      if (MeetsWall(g, eye, 45.0f * k)) {
        s.wallYaw = 45.0f * k;
        s.found = true;
      }
    }
    if (s.found) return s;
  }
  return Stand();
}

// A whole number as the plugin writes it: "%.0f", but never "-0".
std::string Whole3(const sim::Vec3& v) {
  // Values from -0.5 to 0 would print as "-0": -0.3 becomes 0 here, while -0.6 still prints as
  // "-1".
  auto w = [](float x) { return x >= -0.5f && x <= 0.0f ? 0.0 : static_cast<double>(x); };
  return menu::Format("%.0f %.0f %.0f", w(v[0]), w(v[1]), w(v[2]));
}

// Built from the live entity, so the expected text follows from what the game holds. Keep the
// order origin, angles, classname: blocks compare pair by pair.
Pairs SpawnBlock(const sim::Entity& e) {
  return {{"origin", Whole3(e.Origin())}, {"angles", Whole3(e.Angles())}, {"classname", e.Classname()}};
}

// Position comes from the entity, count and item from the table, and the two keys must stay
// between angles and classname for the comparison to hold.
Pairs ItemBlock(const sim::Entity& e, const ItemRow& row) {
  return {{"origin", Whole3(e.Origin())},
          {"angles", Whole3(e.Angles())},
          {"count", row.count},
          {"item", row.item},
          {"classname", "armoury_entity"}};
}

// Compares entity indexes only, so the earlier list has to be taken right before the command under
// test. Anything else created in between would be reported as well.
std::vector<int> NewEntities(sim::Server& s, const std::vector<int>& before) {
  std::vector<int> added;
  for (int i : s.LiveEntities())
    if (std::find(before.begin(), before.end(), i) == before.end()) added.push_back(i);
  return added;
}

// Compares the floats exactly, which suits origins parsed from the map's text. Returns -1 when
// nothing matches, so callers test the sign.
int EntityAt(sim::Server& s, const std::string& classname, const sim::Vec3& origin) {
  for (int i : s.FindByClass(classname))
    if (s.Ent(i).Origin() == origin) return i;
  return -1;
}

// Checks the command's whole reply on the way, then returns the file's text for the caller to
// compare. The checks are EXPECTs because a fatal assertion can't be used in a function that
// returns a value.
std::string DumpedText(Editor& ed) {
  Command c = ed.Send({"dumpent"});
  EXPECT_EQ(c.mres, hlabi::MRES_SUPERCEDE);
  EXPECT_FALSE(c.gameRan);
  EXPECT_EQ(c.got.chat, std::vector<std::string>{"Map entity data dumped to file & console.\n"});
  EXPECT_TRUE(c.got.cues.empty());
  std::string console;
  for (const std::string& line : c.got.console) console += line;
  std::string file = ed.s().ReadRootText("tessary_mm-cur.txt");
  // The console lines are joined first, since the dump may be split over several prints. Apart
  // from its heading, the console copy must equal the file.
  EXPECT_EQ(console, "Map entity data:\n" + file);
  return file;
}

// A key whose menu comes on the next frame, within the overlay's second.
std::vector<std::string> PressForMenu(Editor& ed, const std::string& key) {
  // The key itself must bring no message at all; the menu is read from the frame after it. That
  // frame is used up here, so a caller must not step another one to look for the menu.
  Command c = ed.Send({key});
  EXPECT_EQ(c.mres, hlabi::MRES_IGNORED);
  EXPECT_TRUE(c.got.Nothing()) << key << " only moves the menu";
  Received next = ed.Frame();
  EXPECT_TRUE(next.hud.empty() && next.boxes.empty()) << "no overlay is due yet";
  return next.menus;
}

// Steps one frame, like PressForMenu, and so also clears the pending menu before the next step of
// the session reads its own messages.
void ExpectMainMenuNext(Editor& ed) {
  Received next = ed.Frame();
  EXPECT_EQ(next.menus, std::vector<std::string>{menu::kMain});
  EXPECT_TRUE(next.hud.empty()) << "no overlay is due yet";
}

class Scenario : public ::testing::TestWithParam<const char*> {};

TEST_P(Scenario, WholeSession) {
  const std::string file = GetParam();
  const std::string path = file == "tessary_box.bsp" ? harness::BundledMap(file) : harness::SharedMap(file);
  // The box map is bundled; the other maps are looked up in a shared folder that may be absent.
  // The skip leaves the test body at once, so nothing below runs with an empty path.
  if (path.empty()) GTEST_SKIP() << "../shared/maps/" << file << " is not on this machine";
  const sim::Bytes original = harness::ReadFile(path);
  const std::string originalText = fixture::EntitiesOf(original);
  const std::vector<Pairs> originalBlocks = BlocksOf(originalText);
  // The test's own reading of the map, separate from the server's. It serves to choose the stand
  // and later to check where the plugin's sight line ended.
  bsp::Geometry geometry;
  std::string error;
  ASSERT_TRUE(bsp::LoadGeometry(original.data(), original.size(), &geometry, &error)) << error;

  // The host's client connects and the main menu arrives with the overlay.
  Editor ed = menu::StartEditor(path);
  sim::Server& s = ed.s();
  // The session places spawn points side by side; the spawn checks, which
  // would speak of that, have tests of their own.
  s.SetCvar("spawnpoint_checks", "0");
  const int admin = ed.admin();
  ASSERT_GE(admin, 1);
  const sim::Vec3 viewOffset = s.Ent(admin).ViewOfs();
  const Stand stand = ChooseStand(geometry, viewOffset);
  ASSERT_TRUE(stand.found) << "no spawn point of " << file << " stands in open space over a floor";
  s.SetView(admin, stand.origin, {0, 0, 0});
  // Kept for the whole edit, as the zones must still be drawn the same after the removal.
  const std::vector<menu::Box> zones = menu::ZoneBoxes(s, admin);
  Received first = ed.Overlay(0.25f);
  EXPECT_EQ(first.menus, std::vector<std::string>{menu::kMain});
  EXPECT_EQ(first.zones, zones);
  EXPECT_TRUE(first.boxes.empty());
  EXPECT_EQ(first.hud, std::vector<std::string>{harness::kBanner});
  // Searching backwards from position 0 is a test for a prefix. On a map without zones the banner
  // follows the menu directly, hence the other prefix.
  EXPECT_EQ(first.order.rfind(zones.empty() ? "mh" : "mz", 0), 0u) << "the menu, then the zones: " << first.order;
  ExpectMainMenuNext(ed);

  // The expected block of each entity as it is made; the totals and the final comparison both
  // build on this list.
  std::vector<Pairs> added;

  // A spawn point of each type, each a little aside.
  for (int type = 1; type <= 4; type++) {
    SCOPED_TRACE("spawn point type " + std::to_string(type));
    // Offsets of 16, 32, 48 and 64 units along x keep every new point off the stand's own origin,
    // where the removal step must find the map's spawn point.
    const sim::Vec3 at = Plus(stand.origin, {16.0f * type, 0, 0});
    const sim::Vec3 angles = {0, 45.0f * type, 0};
    s.SetView(admin, at, angles);
    EXPECT_EQ(PressForMenu(ed, "slot1"), std::vector<std::string>{menu::kAddSpawn});
    // Taken after the menu key and just before the choice, so that the difference shows what the
    // choice alone created.
    std::vector<int> before = s.LiveEntities();
    Command c = ed.Send({"slot" + std::to_string(type)});
    std::vector<int> made = NewEntities(s, before);
    ASSERT_EQ(made.size(), 1u);
    sim::Entity e = s.Ent(made[0]);
    EXPECT_EQ(e.Classname(), kSpawnClasses[type]);
    // The new point is placed 5 units above the administrator's origin, with the view angles
    // unchanged.
    EXPECT_EQ(e.Origin(), Plus(at, {0, 0, 5}));
    EXPECT_EQ(e.Angles(), angles);
    EXPECT_EQ(c.got.chat, std::vector<std::string>{"Spawn point created at " + menu::Tenths(e.Origin()) + " (" +
                                                   kSpawnClasses[type] + ")...\n"});
    EXPECT_EQ(c.got.cues, std::vector<std::string>{harness::kPlacedCue});
    added.push_back(SpawnBlock(e));
    ExpectMainMenuNext(ed);
  }

  // The totals count the map's spawn points and the new ones.
  {
    std::vector<Pairs> now = originalBlocks;
    now.insert(now.end(), added.begin(), added.end());
    Command c = ed.Send({"slot2"});
    std::vector<std::string> expected = {"==== SPAWN POINTS TOTALS ====\n"};
    size_t listed = 0;
    for (int type = 1; type <= 4; type++) {
      size_t n = CountClass(now, kSpawnClasses[type]);
      // The sum takes info_vip_start twice, under type 3 and again under type 4. The four new
      // points alone therefore add 1 + 1 + 2 + 2 = 6 console lines.
      listed += n;
      expected.push_back("Map has " + std::to_string(n) + " type " + std::to_string(type) + " (" +
                         kSpawnClasses[type] + ") spawn points\n");
    }
    EXPECT_EQ(c.got.chat, expected);
    EXPECT_TRUE(c.got.cues.empty());
    EXPECT_EQ(c.got.console.size(), listed) << "a console line for each spawn point";
    ExpectMainMenuNext(ed);
  }

  // Each item type where the sight line meets the floor.
  for (int type = 1; type <= 4; type++) {
    SCOPED_TRACE("item type " + std::to_string(type));
    const Look look = kFloorLooks[type - 1];
    const sim::Vec3 angles = {look.pitch, look.yaw, 0};
    s.SetView(admin, stand.origin, angles);
    EXPECT_EQ(PressForMenu(ed, "slot3"), std::vector<std::string>{menu::kAddItem});
    std::vector<int> before = s.LiveEntities();
    size_t traces = s.Traces().size();
    Command c = ed.Send({"slot" + std::to_string(type)});
    // Exactly one new trace, which is what makes the last entry of the log this command's own.
    ASSERT_EQ(s.Traces().size(), traces + 1);
    const sim::TraceCall& t = s.Traces().back();
    EXPECT_FALSE(t.scripted) << "traced through the map itself";
    const sim::Vec3 eye = Plus(stand.origin, viewOffset);
    EXPECT_EQ(t.start, eye);
    const sim::Vec3 end = Along(eye, Forward(look.pitch, look.yaw), 9999.0f);
    // Half a unit is allowed because a tiny rounding difference in the angles grows over 9999
    // units. The hit point below is much closer to the eye and gets a tighter 0.05.
    for (int axis = 0; axis < 3; axis++) EXPECT_NEAR(t.end[axis], end[axis], 0.5f);
    EXPECT_EQ(t.noMonsters, 1);
    EXPECT_EQ(t.skip, admin);
    bsp::TraceHit floor = bsp::TraceLine(geometry, eye, end);
    for (int axis = 0; axis < 3; axis++) EXPECT_NEAR(t.endPos[axis], floor.endPos[axis], 0.05f);
    std::vector<int> made = NewEntities(s, before);
    ASSERT_EQ(made.size(), 1u);
    sim::Entity e = s.Ent(made[0]);
    EXPECT_EQ(e.Classname(), "armoury_entity");
    EXPECT_EQ(e.Origin(), harness::Rounded(t.endPos)) << "where the sight line meets the floor, as its block holds it";
    // Only the yaw is kept: the second look, pitch 80 and yaw 90, gives angles 0 90 0.
    EXPECT_EQ(e.Angles(), (sim::Vec3{0, angles[1], 0})) << "lying level, facing the administrator's way";
    EXPECT_EQ(s.Game().KeyValue(made[0], "count"), kItems[type].count);
    EXPECT_EQ(s.Game().KeyValue(made[0], "item"), kItems[type].item);
    EXPECT_EQ(c.got.chat, std::vector<std::string>{std::string(kItems[type].name) + " created at " +
                                                   menu::Tenths(e.Origin()) + " (armoury_entity)...\n"});
    EXPECT_EQ(c.got.cues, std::vector<std::string>{harness::kPlacedCue});
    added.push_back(ItemBlock(e, kItems[type]));
    ExpectMainMenuNext(ed);
  }

  // A look at a wall is refused.
  {
    s.SetView(admin, stand.origin, {0, stand.wallYaw, 0});
    EXPECT_EQ(PressForMenu(ed, "slot3"), std::vector<std::string>{menu::kAddItem});
    // The refusal must leave no entity behind, not even one made and then dropped from the text,
    // so the live list is compared and not only the chat.
    std::vector<int> before = s.LiveEntities();
    Command c = ed.Send({"slot1"});
    EXPECT_TRUE(NewEntities(s, before).empty());
    EXPECT_EQ(c.got.chat, std::vector<std::string>{"Entity must be created on the ground !\n"});
    EXPECT_EQ(c.got.cues, std::vector<std::string>{harness::kErrorCue});
    ExpectMainMenuNext(ed);
  }

  // The nearest entity, the map's own spawn point underfoot: once cancelled,
  // then removed. The overlay outlines it in white meanwhile.
  s.SetView(admin, stand.origin, {0, 0, 0});
  const int target = EntityAt(s, stand.classname, stand.origin);
  ASSERT_GE(target, 0);
  const std::string confirm = menu::ConfirmRemove(stand.classname, menu::Whole(stand.origin));
  // Expected in two overlays, while the question is open and after it is cancelled; after the
  // removal the list of boxes must be empty.
  const std::vector<menu::Box> withSelection = {menu::SelectionBox(s.Ent(target))};
  EXPECT_EQ(PressForMenu(ed, "slot4"), std::vector<std::string>{confirm});
  {
    Received overlay = ed.Overlay(1.0f);
    EXPECT_TRUE(overlay.menus.empty());
    EXPECT_EQ(overlay.boxes, withSelection);
    EXPECT_EQ(overlay.hud, std::vector<std::string>{harness::kBanner});
    EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{confirm}) << "the overlay sends the menu again";
  }
  {
    Command cancel = ed.Send({"slot2"});
    EXPECT_TRUE(cancel.got.Nothing());
    ExpectMainMenuNext(ed);
    Received overlay = ed.Overlay(1.0f);
    EXPECT_EQ(overlay.boxes, withSelection) << "a cancel keeps the selection";
    EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::kMain});
  }
  {
    EXPECT_EQ(PressForMenu(ed, "slot4"), std::vector<std::string>{confirm});
    Command removal = ed.Send({"slot1"});
    EXPECT_EQ(removal.got.chat, std::vector<std::string>{"Removed " + stand.classname + " at " +
                                                         menu::Tenths(stand.origin) + "...\n"});
    EXPECT_EQ(removal.got.cues, std::vector<std::string>{harness::kRemovedCue});
    ExpectMainMenuNext(ed);
    // It leaves the game through the engine's free, as the game's own
    // removals do: the game takes it out of its class table then.
    EXPECT_TRUE(s.Ent(target).Free() || (s.Ent(target).Flags() & hlabi::FL_KILLME));
    // Right after the removal an entity merely marked for killing is accepted; once this overlay
    // has run, it must really be free.
    Received overlay = ed.Overlay(1.0f);
    EXPECT_TRUE(s.Ent(target).Free());
    EXPECT_TRUE(overlay.boxes.empty()) << "no selection any more";
    EXPECT_EQ(overlay.zones, zones);
    // Takes up the menu that is sent again after an overlay. Left pending, it would break the
    // check after the dump that a frame brings nothing.
    ed.Frame();
  }

  // What the saved map must hold: the map's blocks less the removed one,
  // and the new ones.
  std::vector<Pairs> expected = originalBlocks;
  {
    auto removed = std::find_if(expected.begin(), expected.end(), [&](const Pairs& b) {
      bsp::EntityBlock block{b};
      return block.Get("classname") == stand.classname && bsp::ParseVec3(block.Get("origin")) == stand.origin;
    });
    // Guards the erase, which must not be given the end iterator. Erasing comes before the insert
    // because growing the vector could invalidate the iterator.
    ASSERT_NE(removed, expected.end());
    expected.erase(removed);
    expected.insert(expected.end(), added.begin(), added.end());
    // The new blocks were appended at the end, and BlocksOf returns sorted lists, so the list has
    // to be sorted again before any comparison.
    std::sort(expected.begin(), expected.end());
  }

  // The dump holds exactly the edits; the menu does not move.
  EXPECT_EQ(BlocksOf(DumpedText(ed)), expected);
  EXPECT_TRUE(ed.Frame().Nothing());

  // Saved under a chosen name.
  s.SetCvar("map_save_name", kSaveName);
  EXPECT_EQ(PressForMenu(ed, "slot6"), std::vector<std::string>{menu::ConfirmSave(kSaveName)});
  {
    Command save = ed.Send({"slot1"});
    EXPECT_EQ(save.got.chat,
              std::vector<std::string>{std::string("Map saved to \"cstrike/maps/") + kSaveName + ".bsp\" !\n"});
    EXPECT_EQ(save.got.cues, std::vector<std::string>{harness::kSavedCue});
    ExpectMainMenuNext(ed);
  }
  const std::string savedFile = std::string("maps/") + kSaveName + ".bsp";
  ASSERT_TRUE(s.GameFileExists(savedFile));
  const sim::Bytes saved = s.ReadGameFile(savedFile);
  EXPECT_EQ(BlocksOf(fixture::EntitiesOf(saved)), expected);
  uint32_t savedSum = 0, originalSum = 0;
  // The entity texts differ by one block removed and eight added, so equal sums mean that the
  // checksum passes over the entities and that what it does cover was written unchanged.
  ASSERT_TRUE(bsp::MapChecksum(saved.data(), saved.size(), &savedSum, &error)) << error;
  ASSERT_TRUE(bsp::MapChecksum(original.data(), original.size(), &originalSum, &error)) << error;
  EXPECT_EQ(savedSum, originalSum) << "only the entities changed";

  // A restart discards every edit, in the game and in the text.
  EXPECT_EQ(PressForMenu(ed, "slot5"), std::vector<std::string>{menu::kConfirmReload});
  {
    // Confirming only queues the command, with its newline; the next frame executes it. Counting
    // first shows that exactly one command was queued.
    size_t commands = s.ServerCommands().size();
    Command reload = ed.Send({"slot1"});
    EXPECT_TRUE(reload.got.Nothing());
    ASSERT_EQ(s.ServerCommands().size(), commands + 1);
    EXPECT_EQ(s.ServerCommands().back(), "restart\n");
    Received restartFrame = ed.Frame();   // the menu, then the engine restarts the map
    EXPECT_EQ(restartFrame.menus, std::vector<std::string>{menu::kMain});
    EXPECT_EQ(s.ExecutedServerCommands().back(), "restart");
  }
  for (const char* cls : {"info_player_start", "info_player_deathmatch", "info_vip_start", "armoury_entity"})
    EXPECT_EQ(s.FindByClass(cls).size(), CountClass(originalBlocks, cls)) << cls;
  EXPECT_GE(EntityAt(s, stand.classname, stand.origin), 0) << "the removed spawn point is back";
  {
    Received restarted = ed.Overlay(0.25f);
    EXPECT_EQ(restarted.menus, std::vector<std::string>{menu::kMain});
    EXPECT_EQ(restarted.zones, menu::ZoneBoxes(s, admin));
    EXPECT_EQ(restarted.hud, std::vector<std::string>{harness::kBanner});
    ed.Frame();
  }
  // Compares the raw text, stricter than the sorted blocks used elsewhere: after a restart even
  // the order and spacing must be the map's own.
  EXPECT_EQ(DumpedText(ed), originalText);

  // The saved file loads back with exactly the edits.
  s.LoadMap(kSaveName);
  {
    Received loaded = ed.Overlay(0.25f);
    EXPECT_EQ(loaded.menus, std::vector<std::string>{menu::kMain});
    EXPECT_EQ(loaded.hud, std::vector<std::string>{harness::kBanner});
    ed.Frame();
  }
  // Against the original map this means two more info_vip_start and four more armoury_entity. The
  // other two classes gain one each, except that the stand's class also lost one and comes out
  // even.
  for (const char* cls : {"info_player_start", "info_player_deathmatch", "info_vip_start", "armoury_entity"})
    EXPECT_EQ(s.FindByClass(cls).size(), CountClass(expected, cls)) << cls;
  EXPECT_LT(EntityAt(s, stand.classname, stand.origin), 0) << "the removed spawn point stays removed";
  EXPECT_EQ(BlocksOf(DumpedText(ed)), expected);

  EXPECT_TRUE(s.Messages().NotTo(admin).empty()) << "everything went to the administrator alone";
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(s.HostErrors().empty()) << s.HostErrors().front();
}

// Drops the last four characters, the ".bsp", so "de_tw.bsp" becomes "de_tw". Any dot left inside
// the name turns into an underscore, because googletest does not accept dots in test names.
std::string MapTestName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  name = name.substr(0, name.size() - 4);
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Maps, Scenario,
                         ::testing::Values("tessary_box.bsp", "de_tw.bsp", "regamedll_test_map_v8.bsp"),
                         MapTestName);

}  // namespace
