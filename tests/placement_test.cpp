// Adding spawn points and armoury items: the entity in the game, its block
// in the entity text, the report and the cue.
#include <cmath>

#include "tests/support/editing_session.h"

namespace {

using editing::Listener;
using editing::Press;

// The tests compare chat lines whole, so the space before the exclamation mark and the line break
// at the end count.
const char kGroundLine[] = "Entity must be created on the ground !\n";

// The spawn point is put 5 units above the administrator's origin and then on whole numbers:
// 100.6, -20.2, 36 gives 101, -20, 41. The entity must stand at the rounded point, because the
// text can hold nothing finer and the map would otherwise load differently from what was seen
// while editing.
TEST(Placement, SpawnPointAboveTheAdministratorFacingTheirWay) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {100.6f, -20.2f, 36.0f}, {-12.4f, 190.6f, 3.2f});
  // Listed before the add, so that NewOfClass can tell the new entity from those of the class that
  // were there already.
  std::vector<int> before = s.FindByClass("info_player_deathmatch");
  Listener heard(s, admin);
  editing::AddSpawnPoint(s, admin, 2);

  std::vector<int> added = editing::NewOfClass(s, "info_player_deathmatch", before);
  ASSERT_EQ(added.size(), 1u);
  sim::Entity e = s.Ent(added[0]);
  EXPECT_EQ(e.Origin(), (sim::Vec3{101.0f, -20.0f, 41.0f})) << "where its block says it is";
  EXPECT_EQ(e.Angles(), (sim::Vec3{0.0f, 190.6f, 0.0f})) << "the yaw only: players start level";
  EXPECT_EQ(e.Model(), "models/player/terror/terror.mdl");
  EXPECT_EQ(e.Rendermode(), hlabi::kRenderTransAlpha);
  EXPECT_FLOAT_EQ(e.Renderamt(), 150.0f);
  EXPECT_EQ(heard.Chat(),
            (std::vector<std::string>{"Spawn point created at 101.0, -20.0, 41.0 (info_player_deathmatch)...\n"}));
  EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kPlacedCue}));
  EXPECT_EQ(editing::NextMenu(s, admin), harness::kMainMenu);
  // The block rounds the yaw to 191 while the entity keeps 190.6. The new block follows the text
  // the map came with, which must stay as it was.
  EXPECT_EQ(editing::EntityText(s, admin),
            editing::BoxText() +
                "{\n\"origin\" \"101 -20 41\"\n\"angles\" \"0 191 0\"\n\"classname\" \"info_player_deathmatch\"\n}\n");
}

TEST(Placement, NoNegativeZeroInTheText) {
  // Values that "%.0f" alone writes as "-0".
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  // With the 5 units added, z becomes -0.2, and x and y are -0.3 and -0.5; "%.0f" rounds a tie to
  // the even neighbour, so -0.5 gives "-0" as well. The yaw of -0.4 covers the angles, and the
  // pitch and roll must not reach the block at all.
  s.SetView(session.admin, {-0.3f, -0.5f, -5.2f}, {20.0f, -0.4f, -7.0f});
  editing::AddSpawnPoint(s, session.admin, 1);
  // Here -0.25 rounds to negative zero and z is one from the start, while 100 shows that ordinary
  // numbers pass unchanged.
  editing::QueueGround(s, {-0.25f, 100.0f, -0.0f});
  editing::AddItem(s, session.admin, 3);
  std::string text = editing::EntityText(s, session.admin);
  // Cuts off the map's own text by its length, which leaves the two new blocks in the order they
  // were added.
  std::string added = text.substr(editing::BoxText().size());
  EXPECT_EQ(added, "{\n\"origin\" \"0 0 0\"\n\"angles\" \"0 0 0\"\n\"classname\" \"info_player_start\"\n}\n"
                   "{\n\"origin\" \"0 100 0\"\n\"angles\" \"0 0 0\"\n\"count\" \"2\"\n\"item\" \"14\"\n"
                   "\"classname\" \"armoury_entity\"\n}\n");
}

TEST(Placement, EachSpawnPointTypeGetsItsClassAndModel) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  // Types 3 and 4 share a class and a model, yet both menu choices must work.
  const char* const classes[] = {"info_player_start", "info_player_deathmatch", "info_vip_start", "info_vip_start"};
  const char* const models[] = {"models/player/urban/urban.mdl", "models/player/terror/terror.mdl",
                                "models/player/vip/vip.mdl", "models/player/vip/vip.mdl"};
  // Grows by one block per type, so the single comparison at the end also checks the order of the
  // blocks and that no add disturbed an earlier one.
  std::string expected = editing::BoxText();
  for (int type = 1; type <= 4; type++) {
    SCOPED_TRACE("type " + std::to_string(type));
    // Each type gets its own place, 50 to 200 along x, so that a block written for the wrong turn
    // would show. The height of 0 becomes 5 in the block.
    const sim::Vec3 at = {type * 50.0f, 0, 0};
    s.SetView(session.admin, at, {0, 90, 0});
    // Taken anew in each turn: with one list from before the loop, the fourth turn would also find
    // the third turn's info_vip_start and count two.
    std::vector<int> before = s.FindByClass(classes[type - 1]);
    editing::AddSpawnPoint(s, session.admin, type);
    std::vector<int> added = editing::NewOfClass(s, classes[type - 1], before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(s.Ent(added[0]).Model(), models[type - 1]);
    expected += editing::SpawnPointBlock({at[0], 0, 5}, {0, 90, 0}, classes[type - 1]);
  }
  EXPECT_EQ(editing::EntityText(s, session.admin), expected);
}

// Sends choices on both sides of the valid range to both add menus, then checks that entities,
// chat, cues, sight lines and text are untouched.
TEST(Placement, TypeOutsideOneToFourDoesNothing) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  s.SetView(session.admin, {0, 0, 36}, {0, 0, 0});
  const size_t entities = s.LiveEntities().size();
  // A trace result left waiting on purpose. If a bad item type were traced after all, it would use
  // this one up and the count of queued traces would fall to 0.
  editing::QueueGround(s, {64, 0, 0});
  Listener heard(s, session.admin);
  for (const char* choice : {"0", "5", "-1", "6"}) {
    for (int menu : {1, 3}) {
      // The add menu is opened again before every choice. Otherwise a choice such as 6 would go to
      // the main menu, where it asks about saving the map.
      Press(s, session.admin, {menu});
      // Sent as a raw command, so that words such as "-1" reach the plugin as they are.
      s.ClientCommand(session.admin, {"menuselect", choice});
    }
  }
  EXPECT_EQ(s.LiveEntities().size(), entities);
  EXPECT_TRUE(heard.Chat().empty());
  EXPECT_TRUE(heard.Cues().empty());
  EXPECT_TRUE(s.Traces().empty()) << "no sight line is traced for an item type that does not exist";
  EXPECT_EQ(s.QueuedTraces(), 1u);
  EXPECT_EQ(editing::EntityText(s, session.admin), editing::BoxText());
}

// One surface under the sight line, and whether an item may be placed on it.
struct GroundCase {
  const char* what;
  sim::Vec3 normal;
  bool placed;
};

TEST(Placement, ItemNeedsUpwardGroundUnderTheSightLine) {
  // The limit is strict: a normal z of 0.51 passes and 0.5 does not. As 0.5 is exact in a float,
  // the boundary case is not blurred by rounding.
  const GroundCase cases[] = {
    {"floor", {0, 0, 1}, true},
    {"slope with normal z 0.51", {0.86f, 0, 0.51f}, true},
    {"slope with normal z exactly 0.5", {0.866f, 0, 0.5f}, false},
    {"wall", {1, 0, 0}, false},
    {"ceiling", {0, 0, -1}, false},
  };
  for (const GroundCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new session per case keeps the trace list at one entry and the entity text at the map's
    // own, as the checks below expect.
    harness::Session session = editing::Start();
    sim::Server& s = session.s();
    s.SetView(session.admin, {10, 20, 30}, {30, 90, 0});
    std::vector<int> before = s.FindByClass("armoury_entity");
    // Off the whole numbers on all three axes, so that rounding is seen: the item must lie at 12,
    // 120, 0.
    const sim::Vec3 hit = {12.4f, 120.3f, 0.03125f};
    editing::QueueGround(s, hit, c.normal);
    // Loading the map may already have passed key values to the game, so a refusal is checked
    // against this count and not against zero.
    const size_t keyValues = s.Game().CallCount("KeyValue");
    Listener heard(s, session.admin);
    editing::AddItem(s, session.admin, 1);

    std::vector<int> added = editing::NewOfClass(s, "armoury_entity", before);
    if (c.placed) {
      ASSERT_EQ(added.size(), 1u);
      EXPECT_EQ(s.Ent(added[0]).Origin(), harness::Rounded(hit)) << "where the sight line meets the surface, as its block holds it";
      EXPECT_EQ(s.Ent(added[0]).Angles(), (sim::Vec3{0, 90, 0})) << "lying level, whatever the pitch";
      EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kPlacedCue}));
    } else {
      EXPECT_TRUE(added.empty());
      EXPECT_EQ(heard.Chat(), (std::vector<std::string>{kGroundLine}));
      EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kErrorCue}));
      EXPECT_EQ(s.Game().CallCount("KeyValue"), keyValues);
      EXPECT_EQ(editing::EntityText(s, session.admin), editing::BoxText());
    }

    // The sight line runs from the eyes along the view, 9999 units long.
    ASSERT_EQ(s.Traces().size(), 1u);
    const sim::TraceCall& t = s.Traces()[0];
    // The player's origin is not at the eyes: the view offset has to be added to its height.
    const sim::Vec3 eye = {10, 20, 30 + s.Ent(session.admin).ViewOfs()[2]};
    const float pitch = 30.0f * 3.14159265f / 180.0f;
    // A yaw of 90 looks along y, and a positive pitch looks down, hence the minus sign. At 30
    // degrees the direction is about 0, 0.866, -0.5.
    const sim::Vec3 forward = {0, std::cos(pitch), -std::sin(pitch)};
    for (int axis = 0; axis < 3; axis++) {
      EXPECT_FLOAT_EQ(t.start[axis], eye[axis]);
      // A tiny error in the direction grows with the length: 0.000001 becomes about 0.01 after
      // 9999 units. The end therefore gets a tolerance, while the start is compared as closely as
      // floats allow.
      EXPECT_NEAR(t.end[axis], eye[axis] + forward[axis] * 9999.0f, 0.05f);
    }
    EXPECT_EQ(t.noMonsters, 1);
    // The line starts at the administrator's own eyes, so their entity must not be what it hits.
    EXPECT_EQ(t.skip, session.admin);
  }
}

// No trace result is queued here, so the simulator works out the hit from the map itself. This
// ties the scripted cases to real floors and ceilings.
TEST(Placement, ItemThroughTheMapGeometry) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  s.SetView(session.admin, {0, 0, 36}, {60, 0, 0});   // looking down at the floor
  std::vector<int> before = s.FindByClass("armoury_entity");
  editing::AddItem(s, session.admin, 2);
  std::vector<int> added = editing::NewOfClass(s, "armoury_entity", before);
  ASSERT_EQ(added.size(), 1u);
  ASSERT_EQ(s.Traces().size(), 1u);
  EXPECT_FALSE(s.Traces()[0].scripted);
  // The expected place comes from the recorded trace, so the test does not depend on the floor's
  // height in the map.
  EXPECT_EQ(s.Ent(added[0]).Origin(), harness::Rounded(s.Traces()[0].endPos));
  EXPECT_GT(s.Traces()[0].planeNormal[2], 0.5f);

  s.SetView(session.admin, {0, 0, 36}, {-89, 0, 0});   // the ceiling
  // Made after the first placement, so its success line is not among the lines heard here.
  Listener heard(s, session.admin);
  editing::AddItem(s, session.admin, 2);
  // Still compared with the list from before the first add: a size of 1 means that the first item
  // is there and the second was refused.
  EXPECT_EQ(editing::NewOfClass(s, "armoury_entity", before).size(), 1u);
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{kGroundLine}));
}

// A setting and what must come of it: the name goes to the chat line, the count and item to the
// game and the block.
struct ItemKeysCase {
  const char* setting;   // customitem_type_1, or "" for the default
  std::string name, count, item;
  std::string model;     // what the game makes of the item number
};

TEST(Placement, ItemKeysGoToTheGameAndIntoTheBlock) {
  // The second row uses words where numbers are usual. They must arrive as written, even with a
  // blank inside, since the plugin passes the values on as text; the model expected is then the
  // MP5's.
  const ItemKeysCase cases[] = {
    {"", "AWP", "2", "10", "models/w_awp.mdl"},
    {"Odd;two;x y", "Odd", "two", "x y", "models/w_mp5.mdl"},
  };
  for (const ItemKeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    editing::Pairs settings;
    // An empty string stands for no setting at all: nothing is passed to the session, so the
    // default item applies.
    if (c.setting[0] != '\0') settings.push_back({"customitem_type_1", c.setting});
    harness::Session session = editing::Start("", settings);
    sim::Server& s = session.s();
    s.SetView(session.admin, {0, 0, 36}, {45, 90, 0});
    std::vector<int> before = s.FindByClass("armoury_entity");
    // Counts the key values that went through the host's hooks. The reading before the add covers
    // those from loading the map.
    auto dispatched = [&s]() {
      size_t n = 0;
      for (const sim::HookOutcome& o : s.HookOutcomes()) n += o.hook == "KeyValue" ? 1 : 0;
      return n;
    };
    const size_t hostKeyValues = dispatched();
    editing::QueueGround(s, {12.4f, -7.6f, 0.03125f});
    Listener heard(s, session.admin);
    editing::AddItem(s, session.admin, 1);

    std::vector<int> added = editing::NewOfClass(s, "armoury_entity", before);
    ASSERT_EQ(added.size(), 1u);
    std::vector<sim::KeyValueRecord> kv = s.Game().KeyValues(added[0]);
    // Exactly two: origin and angles are in the block but must not come to the game as key values
    // here.
    ASSERT_EQ(kv.size(), 2u);
    EXPECT_EQ(kv[0].className, "armoury_entity");
    EXPECT_EQ(kv[0].key, "count");
    EXPECT_EQ(kv[0].value, c.count);
    EXPECT_EQ(kv[1].className, "armoury_entity");
    EXPECT_EQ(kv[1].key, "item");
    EXPECT_EQ(kv[1].value, c.item);
    EXPECT_EQ(dispatched(), hostKeyValues) << "the game's own handler, not the host's chain";

    sim::Entity e = s.Ent(added[0]);
    EXPECT_EQ(e.Classname(), "armoury_entity");
    EXPECT_EQ(e.Model(), c.model) << "the game's own spawn gave it its world model; no spawn point visual";
    EXPECT_EQ(e.Rendermode(), hlabi::kRenderNormal);
    // The chat line gives the rounded place with one decimal: 12.4, -7.6, 0.03125 is told as 12.0,
    // -8.0, 0.0, in agreement with the entity and the block.
    EXPECT_EQ(heard.Chat(), (std::vector<std::string>{c.name + " created at 12.0, -8.0, 0.0 (armoury_entity)...\n"}));
    EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kPlacedCue}));
    EXPECT_EQ(editing::EntityText(s, session.admin),
              editing::BoxText() + "{\n\"origin\" \"12 -8 0\"\n\"angles\" \"0 90 0\"\n\"count\" \"" + c.count +
                  "\"\n\"item\" \"" + c.item + "\"\n\"classname\" \"armoury_entity\"\n}\n");
  }
}

TEST(Placement, EntityTheGameCannotCreateIsReported) {
  // The class taken from the game, the add menu that would create it, and the exact line the
  // administrator must read.
  struct Case {
    const char* forgotten;
    int menu;
    const char* line;
  };
  const Case cases[] = {
    // The engine gives no entity for a class the game has no code for.
    {"info_player_start", 1, "Error creating spawn point: the game has no entity class \"info_player_start\" !\n"},
    {"armoury_entity", 3, "Error creating entity: the game has no entity class \"armoury_entity\" !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    harness::Session session = editing::Start();
    sim::Server& s = session.s();
    s.Game().ForgetClass(c.forgotten);
    s.SetView(session.admin, {0, 0, 36}, {0, 0, 0});
    const size_t entities = s.LiveEntities().size();
    const size_t keyValues = s.Game().CallCount("KeyValue");
    // Ground for the item case: without a floor under the sight line it could be refused for that
    // and never get as far as creating the entity. The spawn point case has no use for it.
    editing::QueueGround(s, {64, 0, 0});
    Listener heard(s, session.admin);
    Press(s, session.admin, {c.menu, 1});
    EXPECT_EQ(s.LiveEntities().size(), entities);
    // No key value may be sent when there is no entity to receive it.
    EXPECT_EQ(s.Game().CallCount("KeyValue"), keyValues);
    EXPECT_EQ(heard.Chat(), (std::vector<std::string>{c.line}));
    EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kErrorCue}));
    EXPECT_EQ(editing::EntityText(s, session.admin), editing::BoxText());
  }
}

// A block is composed in a 256-character buffer: 255 characters fit, one
// more is refused like an append without room, and nothing is appended.
TEST(Placement, BlockTooLongForItsBufferIsRefused) {
  const float far = 1e30f;   // "%.0f" writes 31 digits
  // One block on either side of the limit, with the length of the one part that is stretched to
  // reach it.
  struct Case {
    const char* what;
    bool item;
    // Length of the classname for a spawn point, of the item value for an armoury entity. The rest
    // of a spawn point block takes 143 characters here, so 112 makes 255 and 113 makes 256; the
    // rest of an armoury block takes 239, so 16 and 17 do the same.
    size_t classOrItemLength;
    size_t blockLength;
  };
  const Case cases[] = {
    {"spawn point block of 255", false, 112, 255},
    {"spawn point block of 256", false, 113, 256},
    {"armoury block of 255", true, 16, 255},
    {"armoury block of 256", true, 17, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cls(c.classOrItemLength, 'c');
    const std::string count(31, '7'), item(c.classOrItemLength, '9');
    // The 5 units added for a spawn point vanish at this size: a float of 1e30 plus 5 is the same
    // float, so the block still holds these coordinates.
    const sim::Vec3 at = {far, far, far};
    // The item's yaw is written with 31 digits too, which helps to fill its longer block without a
    // very long item value.
    const sim::Vec3 angles = c.item ? sim::Vec3{0, far, 0} : sim::Vec3{0, 0, 0};
    const std::string block = c.item ? editing::ArmouryBlock(at, angles, count, item)
                                     : editing::SpawnPointBlock(at, angles, cls);
    // Checks the test's own sums first: if the block format changes, this fails here and not as a
    // puzzling refusal below.
    ASSERT_EQ(block.size(), c.blockLength);

    // Both settings are given in every case, but the menu choice below uses just one of them.
    harness::Session session = editing::Start("", {{"spawnpoint_type_1", cls + ";models/player/urban/urban.mdl"},
                                                   {"customitem_type_1", "Long;" + count + ";" + item}});
    sim::Server& s = session.s();
    s.SetView(session.admin, at, angles);
    const std::string classname = c.item ? "armoury_entity" : cls;
    std::vector<int> before = s.FindByClass(classname);
    if (c.item) editing::QueueGround(s, at);
    Listener heard(s, session.admin);
    Press(s, session.admin, {c.item ? 3 : 1, 1});

    std::vector<int> added = editing::NewOfClass(s, classname, before);
    // Holds for the refused blocks too: the entity is created before its block is found too long,
    // and is still there until the next frame.
    ASSERT_EQ(added.size(), 1u);
    if (c.blockLength < 256) {
      std::string text = editing::EntityText(s, session.admin);
      EXPECT_EQ(text, editing::BoxText() + block);
      EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kPlacedCue}));
      continue;
    }
    EXPECT_EQ(heard.Chat()[0], c.item ? "Error creating entity: Too much entity data in map !\n"
                                      : "Error creating spawn point: Too much entity data in map !\n");
    EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kErrorCue}));
    // An entity no text holds would be counted and chosen, and never removed:
    // it leaves the game again.
    sim::Entity e = s.Ent(added[0]);
    // The engine frees an entity with this flag when a frame runs, not at once, so the flag is
    // checked now and the absence after RunFrame.
    EXPECT_NE(e.Flags() & hlabi::FL_KILLME, 0);
    EXPECT_EQ(e.Model(), "") << "no visual without a block";
    for (const sim::GameCall& call : s.Game().Calls("Spawn")) EXPECT_NE(call.edict, added[0]) << "the game spawned it";
    EXPECT_EQ(editing::EntityText(s, session.admin), editing::BoxText());
    s.RunFrame(0.1f);
    EXPECT_TRUE(editing::NewOfClass(s, classname, before).empty()) << "gone after the frame";
  }
}

// A crouching player's origin lies 18 units below a standing one's: a spawn
// point placed crouching still serves standing players.
TEST(Placement, ACrouchingAdministratorPlacesAtStandingHeight) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  const int admin = session.admin;
  // Crouching at 18 must give the same height as standing at 36: 18 + 18 + 5 = 41. Without the
  // correction the point would land at 23.
  s.SetView(admin, {-200, 200, 18}, {0, 90, 0});
  const int kDucking = 1 << 14;   // the engine's FL_DUCKING
  // Adds the flag to those the player already has, so that nothing else about them changes.
  s.SetFlags(admin, s.Ent(admin).Flags() | kDucking);
  std::vector<int> before = s.FindByClass("info_player_start");
  Listener heard(s, admin);
  editing::AddSpawnPoint(s, admin, 1);
  std::vector<int> added = editing::NewOfClass(s, "info_player_start", before);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(s.Ent(added[0]).Origin(), (sim::Vec3{-200, 200, 41}));
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{"Spawn point created at -200.0, 200.0, 41.0 (info_player_start)...\n"}))
      << "standing height: not stuck in the floor";
}

// The classname the engine keeps is its own copy: it reads back right and
// lies in the engine's string pool, not in the plugin.
TEST(Placement, ClassnameIsTheEnginesOwnCopy) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  s.SetView(session.admin, {0, 0, 36}, {0, 0, 0});
  std::vector<int> spawnsBefore = s.FindByClass("info_player_deathmatch");
  std::vector<int> itemsBefore = s.FindByClass("armoury_entity");
  editing::AddSpawnPoint(s, session.admin, 2);
  editing::QueueGround(s, {64, 0, 0});
  editing::AddItem(s, session.admin, 4);
  std::vector<int> spawn = editing::NewOfClass(s, "info_player_deathmatch", spawnsBefore);
  std::vector<int> item = editing::NewOfClass(s, "armoury_entity", itemsBefore);
  ASSERT_EQ(spawn.size(), 1u);
  ASSERT_EQ(item.size(), 1u);
  // Both ways of creating an entity are checked, as spawn points and items take different paths
  // through the plugin.
  for (int i : {spawn[0], item[0]}) {
    // The address of the string, not its text: a string of the plugin's own would read back just
    // as well, but would dangle once the plugin is unloaded.
    const uintptr_t address = s.Ent(i).StringAddress(hlabi::entvars::classname);
    EXPECT_TRUE(s.InStringPool(address));
    EXPECT_FALSE(s.Host().Contains(address));
  }
  EXPECT_EQ(s.Ent(spawn[0]).Classname(), "info_player_deathmatch");
  EXPECT_EQ(s.Ent(item[0]).Classname(), "armoury_entity");
  for (const sim::EngineString& es : s.EngineStrings()) {
    // The engine is handed strings in other places too; here just the names given when creating an
    // entity matter.
    if (es.where != "CreateNamedEntity") continue;
    EXPECT_TRUE(es.text == "info_player_deathmatch" || es.text == "armoury_entity") << es.text;
  }
}

// A second add at the same place is neither refused nor merged with the first: it makes its own
// entity and its own block.
TEST(Placement, TwoAddsInPlaceGiveTwoIdenticalBlocks) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  s.SetView(session.admin, {-50.2f, 75.7f, 36.0f}, {0, 270, 0});
  std::vector<int> before = s.FindByClass("info_player_start");
  editing::AddSpawnPoint(s, session.admin, 1);
  editing::AddSpawnPoint(s, session.admin, 1);
  std::vector<int> added = editing::NewOfClass(s, "info_player_start", before);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(s.Ent(added[0]).Origin(), s.Ent(added[1]).Origin());
  const std::string block = "{\n\"origin\" \"-50 76 41\"\n\"angles\" \"0 270 0\"\n\"classname\" \"info_player_start\"\n}\n";
  EXPECT_EQ(editing::EntityText(s, session.admin), editing::BoxText() + block + block);
}

}  // namespace

namespace {

// A placed item goes through the game's own spawn: it lies there with its
// world model and can be picked up. Nothing the map did not precache while
// it loaded reaches the engine, which would stop the server.
TEST(Placement, APlacedItemIsSpawnedByTheGame) {
  // A game with or without its weapon models loaded, the item type to place, and the model the
  // entity must then show.
  struct Case {
    const char* what;
    bool gamePrecachesWeapons;
    int type;                   // AWP (10), MP5 Navy (0), Flashbang (14), HE Grenade (15)
    const char* model;          // "" when held back
  };
  const Case cases[] = {
    {"a game that precaches every weapon", true, 1, "models/w_awp.mdl"},
    {"a game that precaches none, an item the map has", false, 4, "models/w_hegrenade.mdl"},
    {"a game that precaches none, an item the map lacks", false, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::ServerOptions options;
    // Decides whether the weapon models are on the engine's list before the item spawns. With
    // false, a model is there only if the map itself brought it in.
    options.gamePrecachesWeapons = c.gamePrecachesWeapons;
    harness::Session session = editing::Start("", {}, options);
    sim::Server& s = session.s();
    s.SetView(session.admin, {-200, 200, 36}, {30, 90, 0});
    std::vector<int> before = s.FindByClass("armoury_entity");
    editing::QueueGround(s, {-200, 260, 0});
    Listener heard(s, session.admin);
    editing::AddItem(s, session.admin, c.type);
    std::vector<int> added = editing::NewOfClass(s, "armoury_entity", before);
    ASSERT_EQ(added.size(), 1u);
    sim::Entity e = s.Ent(added[0]);
    EXPECT_EQ(e.Model(), c.model);
    EXPECT_EQ(e.Mins(), (sim::Vec3{-16, -16, 0})) << "the game's pick-up box";
    EXPECT_EQ(e.Maxs(), (sim::Vec3{16, 16, 16}));
    EXPECT_EQ(e.Get<int32_t>(hlabi::entvars::solid), 1) << "a trigger";
    // The item's spawn must be the last one the game ran, so placing it set off no further spawns.
    EXPECT_EQ(s.Game().Calls("Spawn").back().edict, added[0]);
    // Knows just the two types the table uses; a row with another type needs its name added here.
    const std::string name = c.type == 1 ? "AWP" : "HE Grenade";
    std::vector<std::string> told = {name + " created at -200.0, 260.0, 0.0 (armoury_entity)...\n"};
    // A held back model does not undo the placement: the item stays and the success cue still
    // plays, but a second line tells the administrator why nothing is seen.
    if (c.model[0] == '\0') told.push_back(name + " shows no model until the saved map is loaded.\n");
    EXPECT_EQ(heard.Chat(), told);
    EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kPlacedCue}));
    if (c.model[0] != '\0') continue;

    // Loaded from the saved map, the item precaches its model as the map loads.
    s.SetCvar("map_save_name", "with_awp");
    // The block is in the text although the model was held back, so the saved map carries the item
    // to the next load.
    editing::SaveMap(s, session.admin);
    s.LoadMap("with_awp");
    bool shown = false;
    // Entity numbers from before the load mean nothing in the new map, so the item is looked for
    // by class and model.
    for (int i : s.FindByClass("armoury_entity")) shown = shown || s.Ent(i).Model() == "models/w_awp.mdl";
    EXPECT_TRUE(shown);
  }
}

}  // namespace
