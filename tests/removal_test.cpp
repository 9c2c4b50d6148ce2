// Choosing the nearest removable entity and cutting it out of the game and
// of the entity text.
#include <algorithm>
#include <cmath>

#include "bsptools/bsp.h"
#include "tests/support/editing_session.h"

namespace {

using editing::Listener;
using editing::PointEntity;
using editing::Press;

const char kArmoury[] = "armoury_entity";
const char kNoneFound[] = "No removable entity found !\n";

std::string ParseLine(const std::string& cls) {
  return "Error parsing entdata: At least one " + cls + " entity can't be identified by origin!\n";
}

std::string NotFoundLine(const std::string& cls) {
  return "Error removing entity: No " + cls + " matching entity marked for removal in entdata!\n";
}

// The entity spawned from the n-th block (from 0) after the worldspawn.
int FixtureEntity(const sim::Server& s, int n) {
  std::vector<int> live = s.LiveEntities();
  int seen = 0;
  for (int i : live) {
    if (i <= s.MaxClients()) continue;
    if (seen++ == n) return i;
  }
  return -1;
}

// The menu after "remove nearest": the confirmation names the selection.
std::string SelectAndShow(sim::Server& s, int admin) {
  editing::SelectNearest(s, admin);
  return editing::NextMenu(s, admin);
}

struct Candidate {
  const char* classname;
  sim::Vec3 origin;
};

std::string Origin(const sim::Vec3& o) {
  char text[96];
  snprintf(text, sizeof text, "%g %g %g", o[0], o[1], o[2]);
  return text;
}

struct NearestCase {
  const char* what;
  std::vector<Candidate> entities;   // in the order of the text
  int chosen;
};

TEST(Removal, NearestRemovableIsSelected) {
  const NearestCase cases[] = {
    {"a nearer one later in the list", {{kArmoury, {100, 0, 0}}, {kArmoury, {50, 0, 0}}}, 1},
    {"a nearer one earlier in the list", {{kArmoury, {50, 0, 0}}, {kArmoury, {100, 0, 0}}}, 0},
    {"equal distance keeps the first met", {{kArmoury, {100, 0, 0}}, {kArmoury, {-100, 0, 0}}}, 0},
    {"equal distance, other order", {{kArmoury, {-100, 0, 0}}, {kArmoury, {100, 0, 0}}}, 0},
    {"an item nearer than a spawn point", {{"info_player_start", {80, 0, 0}}, {kArmoury, {0, 60, 0}}}, 1},
    {"a spawn point nearer than an item", {{kArmoury, {70, 0, 0}}, {"info_player_deathmatch", {0, 50, 0}}}, 1},
    {"a class of two rows", {{"info_vip_start", {30, 0, 0}}, {kArmoury, {0, 0, 40}}}, 0},
    {"other classes are passed over", {{"light", {5, 0, 0}}, {kArmoury, {90, 0, 0}}, {"info_target", {0, 1, 0}}}, 1},
  };
  for (const NearestCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = editing::BoxWorldspawn();
    for (const Candidate& e : c.entities) text += PointEntity(e.classname, Origin(e.origin));
    harness::Session session = editing::Start(text);
    sim::Server& s = session.s();
    s.SetView(session.admin, {0, 0, 0}, {0, 0, 0});
    const Candidate& chosen = c.entities[(size_t)c.chosen];
    EXPECT_EQ(SelectAndShow(s, session.admin), editing::ConfirmRemoveMenu(chosen.classname, chosen.origin));
  }
}

TEST(Removal, NothingInRangeIsReported) {
  harness::Session session = editing::Start(editing::BoxWorldspawn() + PointEntity(kArmoury, "20000 0 0"));
  sim::Server& s = session.s();
  s.SetView(session.admin, {0, 0, 0}, {0, 0, 0});
  Listener heard(s, session.admin);
  EXPECT_EQ(SelectAndShow(s, session.admin), harness::kMainMenu);
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{kNoneFound}));
  EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kErrorCue}));
}

// A cancelled selection stays and competes with every later candidate.
TEST(Removal, CancelledSelectionGivesWayOnlyToANearerOne) {
  const sim::Vec3 b = {0, 100, 0}, a = {100, 0, 0};
  harness::Session session =
      editing::Start(editing::BoxWorldspawn() + PointEntity(kArmoury, Origin(b)) + PointEntity(kArmoury, Origin(a)));
  sim::Server& s = session.s();
  const int admin = session.admin;
  const std::string menuA = editing::ConfirmRemoveMenu(kArmoury, a), menuB = editing::ConfirmRemoveMenu(kArmoury, b);

  s.SetView(admin, {90, 0, 0}, {0, 0, 0});
  EXPECT_EQ(SelectAndShow(s, admin), menuA);
  Press(s, admin, {2});
  s.SetView(admin, {0, 0, 0}, {0, 0, 0});   // both at 100; b is met first
  EXPECT_EQ(SelectAndShow(s, admin), menuA) << "an equal rival does not replace the kept selection";
  Press(s, admin, {2});
  s.SetView(admin, {0, 90, 0}, {0, 0, 0});
  EXPECT_EQ(SelectAndShow(s, admin), menuB) << "a strictly nearer rival does";
  Press(s, admin, {2});

  s.SetView(admin, {30000, 0, 0}, {0, 0, 0});
  Listener heard(s, admin);
  EXPECT_EQ(SelectAndShow(s, admin), menuB) << "with nothing in range the kept selection is offered again";
  EXPECT_TRUE(heard.Chat().empty());
  EXPECT_TRUE(heard.Cues().empty());
}

TEST(Removal, RemovalCutsTheBlockAndMarksTheEntity) {
  const std::string light = editing::Block({{"origin", "0 0 200"}, {"classname", "light"}});
  const std::string item = PointEntity(kArmoury, "40 -30 8");
  harness::Session session = editing::Start(editing::BoxWorldspawn() + item + light);
  sim::Server& s = session.s();
  const int admin = session.admin;
  const int e = FixtureEntity(s, 0);
  s.SetView(admin, {0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(SelectAndShow(s, admin), editing::ConfirmRemoveMenu(kArmoury, {40, -30, 8}));
  std::vector<sim::NetMessage> boxes = s.Messages().TempEntities(hlabi::TE_BOX, admin);
  ASSERT_FALSE(boxes.empty()) << "the selection is outlined";
  EXPECT_EQ(boxes.back().Int(7), 10);
  EXPECT_EQ(boxes.back().Int(8), 255);

  Listener heard(s, admin);
  Press(s, admin, {1});
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{"Removed armoury_entity at 40.0, -30.0, 8.0...\n"}));
  EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kRemovedCue}));
  EXPECT_NE(s.Ent(e).Flags() & hlabi::FL_KILLME, 0);
  EXPECT_FALSE(s.Ent(e).Free()) << "the engine frees it after the frame";
  EXPECT_EQ(editing::NextMenu(s, admin), harness::kMainMenu);
  EXPECT_TRUE(s.Ent(e).Free());
  EXPECT_TRUE(s.FindByClass(kArmoury).empty());
  EXPECT_EQ(editing::EntityText(s, admin), editing::BoxWorldspawn() + light);

  Listener again(s, admin);
  EXPECT_EQ(SelectAndShow(s, admin), harness::kMainMenu) << "the selection went with the entity";
  EXPECT_EQ(again.Chat(), (std::vector<std::string>{kNoneFound}));
}

struct OriginCase {
  sim::Vec3 entity;
  bool matches;
};

// An entity that keeps no block of its own, made by the game after the map
// loaded, in place of the map's item, which the game freed.
int GameMadeInPlaceOf(sim::Server& s, int mapEntity, const std::string& classname, const sim::Vec3& at) {
  s.FreeEntity(mapEntity);
  s.SetTime(s.Time() + 1.0f);   // past the engine's wait before it gives a slot out again
  return s.CreateEntity(classname, at);
}

// The block says 101 -20 41; an entity without a block of its own is taken
// for the block's when its origin lies within a unit of it on every axis.
TEST(Removal, AnEntityWithoutABlockOfItsOwnIsMatchedByOrigin) {
  const OriginCase cases[] = {
    {{100.6f, -20.2f, 41.0f}, true},   {{101.99f, -19.01f, 40.01f}, true},
    {{100.0f, -20.0f, 41.0f}, false},  {{101.0f, -19.0f, 41.0f}, false},
    {{101.0f, -20.0f, 42.0f}, false},  {{102.0f, -20.0f, 41.0f}, false},
    {{101.0f, -21.0f, 41.0f}, false},  {{101.0f, -20.0f, 40.0f}, false},
  };
  const std::string item = PointEntity(kArmoury, "101 -20 41");
  for (const OriginCase& c : cases) {
    SCOPED_TRACE(Origin(c.entity));
    harness::Session session = editing::Start(editing::BoxWorldspawn() + item);
    sim::Server& s = session.s();
    const int e = GameMadeInPlaceOf(s, FixtureEntity(s, 0), kArmoury, c.entity);
    s.SetView(session.admin, c.entity, {0, 0, 0});
    Listener heard(s, session.admin);
    editing::RemoveNearest(s, session.admin);
    const std::vector<std::string> chat = heard.Chat(), cues = heard.Cues();
    std::string text = editing::EntityText(s, session.admin);
    if (c.matches) {
      char line[128];
      snprintf(line, sizeof line, "Removed armoury_entity at %.1f, %.1f, %.1f...\n", c.entity[0], c.entity[1],
               c.entity[2]);
      EXPECT_EQ(chat, (std::vector<std::string>{line}));
      EXPECT_EQ(cues, (std::vector<std::string>{harness::kRemovedCue}));
      EXPECT_NE(s.Ent(e).Flags() & hlabi::FL_KILLME, 0);
      EXPECT_EQ(text, editing::BoxWorldspawn());
    } else {
      EXPECT_EQ(chat, (std::vector<std::string>{NotFoundLine(kArmoury)}));
      EXPECT_EQ(cues, (std::vector<std::string>{harness::kErrorCue}));
      EXPECT_EQ(s.Ent(e).Flags() & hlabi::FL_KILLME, 0);
      EXPECT_EQ(text, editing::BoxWorldspawn() + item);
    }
  }
}

// The map's items stand above the floor in the text and fall in the game;
// each entity keeps the block it came with, wherever it has moved.
TEST(Removal, AnEntityTakesItsOwnBlockWhereverItMoved) {
  const std::string first = PointEntity(kArmoury, "40 -30 8"), second = PointEntity(kArmoury, "-200 100 8");
  const sim::Vec3 moves[] = {{40, -30, 0}, {300, 300, 0}, {-200, 100, 0}};
  for (const sim::Vec3& to : moves) {
    SCOPED_TRACE(Origin(to));
    harness::Session session = editing::Start(editing::BoxWorldspawn() + first + second);
    sim::Server& s = session.s();
    const int e = FixtureEntity(s, 0);
    s.SetOrigin(e, to);   // even onto the other item's spot: its block stays
    s.SetOrigin(FixtureEntity(s, 1), {-200, 100, 0});
    s.SetView(session.admin, to, {0, 0, 0});
    Listener heard(s, session.admin);
    editing::RemoveNearest(s, session.admin);
    EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kRemovedCue})) << testing::PrintToString(heard.Chat());
    EXPECT_NE(s.Ent(e).Flags() & hlabi::FL_KILLME, 0);
    EXPECT_EQ(editing::EntityText(s, session.admin), editing::BoxWorldspawn() + second);
  }
}

// An item placed on the very spot of a map item: each removal takes the
// removed entity's own block, never the other's.
TEST(Removal, APlacedItemOnAMapItemTakesItsOwnBlock) {
  const std::string mapItem = PointEntity(kArmoury, "64 0 0");
  for (bool placedFirst : {true, false}) {
    SCOPED_TRACE(placedFirst ? "the placed one removed first" : "the map's removed first");
    harness::Session session = editing::Start(editing::BoxWorldspawn() + mapItem);
    sim::Server& s = session.s();
    const int admin = session.admin;
    const int own = FixtureEntity(s, 0);
    s.SetView(admin, {64, 0, 0}, {0, 0, 0});
    editing::QueueGround(s, {64, 0, 0});
    editing::AddItem(s, admin, 1);
    std::vector<int> items = s.FindByClass(kArmoury);
    ASSERT_EQ(items.size(), 2u);
    const int placed = items[0] == own ? items[1] : items[0];
    const std::string placedBlock = editing::ArmouryBlock({64, 0, 0}, {0, 0, 0}, "2", "10");
    // The nearer of the two is chosen: move the other away a little.
    s.SetOrigin(placedFirst ? own : placed, {64, 0, 10});
    editing::RemoveNearest(s, admin);
    EXPECT_NE(s.Ent(placedFirst ? placed : own).Flags() & hlabi::FL_KILLME, 0);
    EXPECT_EQ(editing::EntityText(s, admin), editing::BoxWorldspawn() + (placedFirst ? mapItem : placedBlock));
  }
}

// The game keeps a pointer to the spawn point it used last and reads the
// entity behind it at the next spawn: a spawn point that came with the map
// is never freed. It leaves the game's searches (another class, no model,
// not drawn) and its block is cut; the map's end takes it. A placed one,
// which the game never used, is freed.
TEST(Removal, AMapSpawnPointIsFreedThroughTheEngine) {
  const std::string text = editing::BoxWorldspawn() + PointEntity("info_player_start", "-400 -400 36") +
                           PointEntity("info_player_start", "-100 -400 36");
  harness::Session session = editing::Start(text);
  sim::Server& s = session.s();
  const int admin = session.admin;
  const int spot = FixtureEntity(s, 0);
  s.SetView(admin, {-400, -390, 36}, {0, 0, 0});
  Listener heard(s, admin);
  editing::RemoveNearest(s, admin);
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{"Removed info_player_start at -400.0, -400.0, 36.0...\n"}));
  EXPECT_NE(s.Ent(spot).Flags() & hlabi::FL_KILLME, 0);
  s.RunFrame(0.1f);
  EXPECT_TRUE(s.Ent(spot).Free());
  EXPECT_EQ(s.FindByClass("info_player_start").size(), 1u);
  EXPECT_EQ(editing::EntityText(s, admin), editing::BoxWorldspawn() + PointEntity("info_player_start", "-100 -400 36"));
  editing::SelectNearest(s, admin);
  EXPECT_EQ(editing::NextMenu(s, admin), editing::ConfirmRemoveMenu("info_player_start", {-100, -400, 36}))
      << "it is no candidate for a removal any more";
  Press(s, admin, {2});
}

// The engine spawns no entity marked "not in deathmatch" on a multiplayer
// server, nor one whose spawn refused it: their blocks belong to no entity,
// and a removal cuts the block of the entity it removes. In a single-player
// game the same block spawns and is the first point's.
TEST(Removal, BlocksTheEngineLeftOutBelongToNoEntity) {
  const std::string leftOut = editing::Block({{"origin", "-400 -400 36"}, {"spawnflags", "2048"},
                                              {"classname", "info_player_start"}});
  const std::string refused = editing::Block({{"origin", "0 0 0"}, {"classname", "info_null"}});
  const std::string spot = PointEntity("info_player_start", "-100 -400 36");
  const std::string last = PointEntity("info_player_start", "300 -400 36");
  const std::string text = editing::BoxWorldspawn() + leftOut + spot + refused + last;
  for (int maxClients : {32, 1}) {
    SCOPED_TRACE(maxClients == 1 ? "single player" : "multiplayer");
    sim::ServerOptions options;
    options.maxClients = maxClients;
    harness::Session session = editing::Start(text, {{"spawnpoint_checks", "0"}}, options);
    sim::Server& s = session.s();
    const int admin = session.admin;
    ASSERT_EQ(s.FindByClass("info_player_start").size(), maxClients == 1 ? 3u : 2u);
    s.SetView(admin, {-110, -400, 36}, {0, 0, 0});
    editing::RemoveNearest(s, admin);
    s.SetView(admin, {310, -400, 36}, {0, 0, 0});
    editing::RemoveNearest(s, admin);
    EXPECT_EQ(editing::EntityText(s, admin), editing::BoxWorldspawn() + leftOut + refused)
        << "the removed points' own blocks are cut";
  }
}

// Placement puts an entity where its whole-numbered block says.
TEST(Removal, PlacedEntitiesAreFoundAgain) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {100.6f, -20.2f, 500.4f}, {0, 0, 0});
  editing::AddSpawnPoint(s, admin, 1);
  editing::QueueGround(s, {-120.5f, 340.49f, 600.5f});
  editing::AddItem(s, admin, 3);

  Listener heard(s, admin);
  editing::RemoveNearest(s, admin);
  s.SetView(admin, {-120.5f, 340.49f, 600.5f}, {0, 0, 0});
  editing::RemoveNearest(s, admin);
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{"Removed info_player_start at 101.0, -20.0, 505.0...\n",
                                                    "Removed armoury_entity at -120.0, 340.0, 600.0...\n"}));
  EXPECT_EQ(editing::EntityText(s, admin), editing::BoxText());
}

// A block that holds the class in another key's value, at the same origin:
// an entity's own block is cut all the same, and an entity without one never
// takes a block another entity of the game owns.
TEST(Removal, ClassNameInsideAnotherValue) {
  const std::string other = editing::Block({{"origin", "10 0 0"}, {"message", kArmoury}, {"classname", "info_target"}});
  const std::string own = PointEntity(kArmoury, "10 0 0");
  for (bool gameMade : {false, true}) {
    SCOPED_TRACE(gameMade ? "an item without a block of its own" : "the map's item");
    harness::Session session = editing::Start(editing::BoxWorldspawn() + other + own);
    sim::Server& s = session.s();
    int item = FixtureEntity(s, 1);
    if (gameMade) item = GameMadeInPlaceOf(s, item, kArmoury, {10, 0, 0});
    s.SetView(session.admin, {0, 0, 0}, {0, 0, 0});
    Listener heard(s, session.admin);
    editing::RemoveNearest(s, session.admin);
    EXPECT_EQ(heard.Chat(), (std::vector<std::string>{"Removed armoury_entity at 10.0, 0.0, 0.0...\n"}));
    EXPECT_NE(s.Ent(item).Flags() & hlabi::FL_KILLME, 0);
    EXPECT_EQ(editing::EntityText(s, session.admin), editing::BoxWorldspawn() + other);
  }
}

// A block without an origin: its own entity (at 0 0 0) takes it with it; an
// entity without a block of its own passes over it with the parse line.
TEST(Removal, BlockWithoutOriginIsPassedOver) {
  const std::string bare = editing::Block({{"classname", kArmoury}});   // spawns at 0 0 0
  const std::string placed = PointEntity(kArmoury, "50 0 0");
  struct Case {
    const char* what;
    sim::Vec3 admin;
    bool gameMade;   // the 50 0 0 item is made again by the game, without a block
    std::vector<std::string> chat;
    const char* cue;
    std::string text;
  };
  const Case cases[] = {
    {"the item at 50", {60, 0, 0}, false, {"Removed armoury_entity at 50.0, 0.0, 0.0...\n"}, harness::kRemovedCue,
     editing::BoxWorldspawn() + bare},
    {"the item without an origin", {-10, 0, 0}, false, {"Removed armoury_entity at 0.0, 0.0, 0.0...\n"},
     harness::kRemovedCue, editing::BoxWorldspawn() + placed},
    {"a later block matches", {60, 0, 0}, true, {ParseLine(kArmoury), "Removed armoury_entity at 50.0, 0.0, 0.0...\n"},
     harness::kRemovedCue, editing::BoxWorldspawn() + bare},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session session = editing::Start(editing::BoxWorldspawn() + bare + placed);
    sim::Server& s = session.s();
    if (c.gameMade) GameMadeInPlaceOf(s, FixtureEntity(s, 1), kArmoury, {50, 0, 0});
    s.SetView(session.admin, c.admin, {0, 0, 0});
    Listener heard(s, session.admin);
    editing::RemoveNearest(s, session.admin);
    EXPECT_EQ(heard.Chat(), c.chat);
    EXPECT_EQ(heard.Cues(), (std::vector<std::string>{c.cue})) << "the parse line plays no cue";
    EXPECT_EQ(editing::EntityText(s, session.admin), c.text);
  }
}

// The selected edict no longer holds a removable class when the removal is
// confirmed (the test renames it, as a reused edict would be).
TEST(Removal, SelectedClassThatIsNotRemovable) {
  const std::string item = PointEntity(kArmoury, "10 0 0");
  const std::string light = editing::Block({{"origin", "10 0 0"}, {"classname", "light"}});
  harness::Session session = editing::Start(editing::BoxWorldspawn() + item + light);
  sim::Server& s = session.s();
  const int e = FixtureEntity(s, 0);
  s.SetView(session.admin, {0, 0, 0}, {0, 0, 0});
  editing::SelectNearest(s, session.admin);
  s.Ent(e).Set<int32_t>(hlabi::entvars::classname, s.AllocString("light"));
  Listener heard(s, session.admin);
  Press(s, session.admin, {1});
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{NotFoundLine("light")}));
  EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kErrorCue}));
  EXPECT_EQ(s.Ent(e).Flags() & hlabi::FL_KILLME, 0);
  EXPECT_EQ(editing::EntityText(s, session.admin), editing::BoxWorldspawn() + item + light);

  s.SetView(session.admin, {30000, 0, 0}, {0, 0, 0});
  Listener after(s, session.admin);
  editing::SelectNearest(s, session.admin);
  EXPECT_EQ(after.Chat(), (std::vector<std::string>{kNoneFound})) << "the selection was dropped";
}

// After a cut the length counts the text's NUL: the saved lump ends right
// behind the text, and the next block is appended there.
TEST(Removal, CutKeepsTheTextWhole) {
  const std::string head = editing::BoxWorldspawn() + editing::Block({{"origin", "0 0 200"}, {"classname", "light"}});
  struct Case {
    const char* what;
    std::string last;
  };
  const Case cases[] = {
    {"last block with a line break", PointEntity(kArmoury, "50 0 0")},
    {"last block without a line break", "{\n\"origin\" \"50 0 0\"\n\"classname\" \"armoury_entity\"\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session session = editing::Start(head + c.last);
    sim::Server& s = session.s();
    const int admin = session.admin;
    s.SetView(admin, {50, 0, 0}, {0, 0, 0});
    editing::RemoveNearest(s, admin);
    EXPECT_EQ(editing::EntityText(s, admin), head);

    s.SetCvar("map_save_name", "cut");
    editing::SaveMap(s, admin);
    fixture::Bytes lump = fixture::LumpOf(s.ReadGameFile("maps/cut.bsp"), 0);
    std::string expected = head;
    expected.push_back('\0');
    EXPECT_EQ(std::string(lump.begin(), lump.end()), expected);

    s.SetView(admin, {0, 0, 36}, {0, 0, 0});
    editing::AddSpawnPoint(s, admin, 1);
    EXPECT_EQ(editing::EntityText(s, admin), head + editing::SpawnPointBlock({0, 0, 41}, {0, 0, 0}, "info_player_start"));
  }
}

// The class name after the last block lies outside every block; the
// search for an entity without a block of its own must move past it to the
// block appended behind it.
TEST(Removal, ClassNameOutsideEveryBlockDoesNotStall) {
  const std::string text = editing::BoxWorldspawn() + editing::Block({{"origin", "0 0 200"}, {"classname", "light"}}) +
                           kArmoury + std::string("\n");
  struct Case {
    const char* what;
    sim::Vec3 moveTo;   // where the item without a block stands
    std::string line;
  };
  const Case cases[] = {
    {"the block behind it matches", {64, 0, 0}, "Removed armoury_entity at 64.0, 0.0, 0.0...\n"},
    {"no block matches", {70, 0, 0}, NotFoundLine(kArmoury)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session session = editing::Start(text);
    sim::Server& s = session.s();
    const int admin = session.admin;
    s.SetView(admin, {64, 0, 0}, {0, 0, 0});
    editing::QueueGround(s, {64, 0, 0});
    editing::AddItem(s, admin, 1);
    std::vector<int> items = s.FindByClass(kArmoury);
    ASSERT_EQ(items.size(), 1u);
    const std::string block = editing::ArmouryBlock({64, 0, 0}, {0, 0, 0}, "2", "10");
    ASSERT_EQ(editing::EntityText(s, admin), text + block);
    GameMadeInPlaceOf(s, items[0], kArmoury, c.moveTo);

    Listener heard(s, admin);
    editing::RemoveNearest(s, admin);
    EXPECT_EQ(heard.Chat(), (std::vector<std::string>{c.line}));
    EXPECT_EQ(editing::EntityText(s, admin), c.line == NotFoundLine(kArmoury) ? text + block : text);
  }
}

// A class name between two blocks belongs to neither: the block before it
// is never cut for it, even when its origin matches.
TEST(Removal, ClassNameBetweenBlocksNeverCutsTheBlockBeforeIt) {
  const std::string light = editing::Block({{"origin", "64 0 0"}, {"classname", "light"}});
  const std::string text = editing::BoxWorldspawn() + light + kArmoury + std::string("\n");
  harness::Session session = editing::Start(text);
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {64, 0, 0}, {0, 0, 0});
  editing::QueueGround(s, {64, 0, 0});
  editing::AddItem(s, admin, 1);
  Listener heard(s, admin);
  editing::RemoveNearest(s, admin);
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{"Removed armoury_entity at 64.0, 0.0, 0.0...\n"}));
  EXPECT_EQ(editing::EntityText(s, admin), text) << "the light stays; the item's own block went";
}

// The blocks of an entity text as the engine's parser reads them: "{",
// quoted key and value pairs, "}"; false at the first thing out of place.
bool EngineParses(const std::string& text, std::vector<std::string>* classnames) {
  size_t i = 0;
  auto token = [&](std::string* out) {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') i++;
    if (i >= text.size()) return false;
    if (text[i] == '"') {
      size_t end = text.find('"', i + 1);
      if (end == std::string::npos) return false;
      *out = text.substr(i + 1, end - i - 1);
      i = end + 1;
      return true;
    }
    if (text[i] == '{' || text[i] == '}') {
      *out = text.substr(i++, 1);
      return true;
    }
    size_t end = i;
    while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ') end++;
    *out = text.substr(i, end - i);
    i = end;
    return true;
  };
  std::string t, key, value;
  while (token(&t)) {
    if (t != "{") return false;   // "expected {"
    std::string cls;
    for (;;) {
      if (!token(&key)) return false;
      if (key == "}") break;
      if (!token(&value) || value == "}") return false;
      if (key == "classname") cls = value;
    }
    classnames->push_back(cls);
  }
  return true;
}

TEST(Removal, LastBlockWithoutALineBreakTakesNothingOfTheNext) {
  // A hand-edited text ending in "}": the next block is appended right behind it.
  const std::string last = "{\n\"origin\" \"50 0 36\"\n\"classname\" \"info_player_start\"\n}";
  harness::Session session = editing::Start(editing::BoxWorldspawn() + last);
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {-300, 0, 36}, {0, 90, 0});
  editing::AddSpawnPoint(s, admin, 2);
  s.SetView(admin, {50, 0, 36}, {0, 0, 0});
  Listener heard(s, admin);
  editing::RemoveNearest(s, admin);
  ASSERT_EQ(heard.Chat(), (std::vector<std::string>{"Removed info_player_start at 50.0, 0.0, 36.0...\n"}));
  s.SetCvar("map_save_name", "cut");
  editing::SaveMap(s, admin);
  fixture::Bytes lump = fixture::LumpOf(s.ReadGameFile("maps/cut.bsp"), 0);
  std::string saved(lump.begin(), std::find(lump.begin(), lump.end(), '\0'));
  std::vector<std::string> classes;
  EXPECT_TRUE(EngineParses(saved, &classes)) << saved;
  EXPECT_EQ(classes, (std::vector<std::string>{"worldspawn", "info_player_deathmatch"}));
  EXPECT_EQ(saved, editing::BoxWorldspawn() + editing::SpawnPointBlock({-300, 0, 41}, {0, 90, 0}, "info_player_deathmatch"));
}

// Two removals within one server frame: the first entity is only marked for
// deletion, so the second must choose another one, never the same again.
TEST(Removal, TwoRemovalsInOneFrameRemoveTwoEntities) {
  harness::Session session = editing::Start(editing::BoxWorldspawn());
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {100, 100, 36}, {0, 0, 0});
  editing::AddSpawnPoint(s, admin, 1);
  editing::AddSpawnPoint(s, admin, 1);   // the same spot, the same block
  ASSERT_EQ(s.FindByClass("info_player_start").size(), 2u);
  Listener heard(s, admin);
  Press(s, admin, {4, 1, 4, 1});        // one packet, no frame between
  EXPECT_EQ(heard.Chat(), std::vector<std::string>(2, "Removed info_player_start at 100.0, 100.0, 41.0...\n"));
  s.RunFrame(0.1f);
  EXPECT_TRUE(s.FindByClass("info_player_start").empty()) << "game and text stay in step";
  EXPECT_EQ(editing::EntityText(s, admin), editing::BoxWorldspawn());
}

// The game or another plugin frees the selected entity, or its slot is
// given to a new one: the selection is none for the menu, the box and OK.
TEST(Removal, ASelectionWhoseEntityWentIsNone) {
  const std::string text = editing::BoxWorldspawn() + PointEntity(kArmoury, "10 0 0");
  for (bool reused : {false, true}) {
    for (bool okFirst : {true, false}) {
      SCOPED_TRACE(std::string(reused ? "slot given to a new entity" : "entity freed") +
                   (okFirst ? ", OK pressed at once" : ", the next frame"));
      harness::Session session = editing::Start(text);
      sim::Server& s = session.s();
      const int admin = session.admin;
      const int e = FixtureEntity(s, 0);
      s.SetView(admin, {0, 0, 0}, {0, 0, 0});
      ASSERT_EQ(SelectAndShow(s, admin), editing::ConfirmRemoveMenu(kArmoury, {10, 0, 0}));
      s.FreeEntity(e);
      if (reused) {
        s.SetTime(s.Time() + 1.0f);   // past the engine's wait before it gives a slot out again
        ASSERT_EQ(s.CreateEntity("info_player_start", {10, 0, 0}), e) << "the new entity takes the slot";
      }
      const std::string before = editing::EntityText(s, admin);
      Listener heard(s, admin);
      s.Messages().Clear();
      if (okFirst) {
        s.ClientCommand(admin, {"slot1"});
        EXPECT_TRUE(heard.Chat().empty()) << heard.Chat()[0];
        EXPECT_EQ(editing::EntityText(s, admin), before);
        EXPECT_FALSE(s.Ent(e).Flags() & hlabi::FL_KILLME);
        continue;
      }
      s.RunFrame(1.5f);
      EXPECT_EQ(harness::MenusShown(s, admin), std::vector<std::string>{harness::kMainMenu})
          << "no confirmation of a gone entity";
      for (const sim::NetMessage& m : s.Messages().TempEntities(hlabi::TE_BOX, admin))
        EXPECT_NE(m.Int(7), 10) << "no white box";
    }
  }
}

// The selection names an entity of the map it was made in.
TEST(Removal, SelectionIsClearedAtMapActivation) {
  harness::Session session = editing::Start(editing::BoxWorldspawn() + PointEntity(kArmoury, "10 0 0"));
  sim::Server& s = session.s();
  const int admin = session.admin;
  auto whiteBoxes = [&s, admin]() {
    size_t n = 0;
    for (const sim::NetMessage& m : s.Messages().TempEntities(hlabi::TE_BOX, admin))
      n += m.Int(7) == 10 && m.Int(8) == 255 && m.Int(9) == 255 && m.Int(10) == 255 ? 1 : 0;
    return n;
  };
  s.SetView(admin, {0, 0, 0}, {0, 0, 0});
  ASSERT_EQ(SelectAndShow(s, admin), editing::ConfirmRemoveMenu(kArmoury, {10, 0, 0}));
  ASSERT_EQ(whiteBoxes(), 1u);

  s.LoadMap(editing::kFixtureMap);   // the new map's entity takes the same edict
  s.RunFrame(1.5f);
  EXPECT_EQ(whiteBoxes(), 1u) << "no box for a selection of the map that was left";
  s.SetView(admin, {30000, 0, 0}, {0, 0, 0});
  Listener heard(s, admin);
  EXPECT_EQ(SelectAndShow(s, admin), harness::kMainMenu);
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{kNoneFound}));
}

// The block that the engine's own text held for the spawn point, cut the
// way the removal cuts: from "{" to two characters after its "}".
std::string WithoutBlockOf(const std::string& text, const std::string& classname, const sim::Vec3& origin) {
  size_t open = 0;
  while ((open = text.find('{', open)) != std::string::npos) {
    size_t close = text.find('}', open);
    if (close == std::string::npos) break;
    std::vector<bsp::EntityBlock> parsed = bsp::ParseEntities(text.substr(open, close + 1 - open));
    if (parsed.size() == 1 && parsed[0].Get("classname") == classname) {
      bsp::Vec3 o = bsp::ParseVec3(parsed[0].Get("origin"));
      bool same = true;
      for (int k = 0; k < 3; k++) same = same && std::fabs(o[k] - origin[k]) < 1.0f;
      if (same) return text.substr(0, open) + text.substr(std::min(close + 2, text.size()));
    }
    open = close;
  }
  return text;
}

TEST(Removal, SpawnPointOfARealMapLeavesTheSavedFileOtherwiseUnchanged) {
  std::vector<std::string> maps = harness::SharedMapFiles();
  if (maps.empty()) GTEST_SKIP() << "../shared/maps is absent";
  int tried = 0;
  for (const std::string& path : maps) {
    SCOPED_TRACE(path);
    harness::Session session = harness::StartSession(path);
    sim::Server& s = session.s();
    const int admin = session.admin;
    std::string cls = "info_player_deathmatch";
    std::vector<int> spawns = s.FindByClass(cls);
    if (spawns.empty()) spawns = s.FindByClass(cls = "info_player_start");
    if (spawns.empty()) continue;
    tried++;
    const int chosen = spawns[spawns.size() / 2];
    const sim::Vec3 origin = s.Ent(chosen).Origin();
    s.SetView(admin, origin, {0, 0, 0});
    ASSERT_EQ(SelectAndShow(s, admin), editing::ConfirmRemoveMenu(cls, origin));
    Listener heard(s, admin);
    Press(s, admin, {1});
    ASSERT_EQ(heard.Cues(), (std::vector<std::string>{harness::kRemovedCue})) << testing::PrintToString(heard.Chat());
    s.SetCvar("map_save_name", "removed");
    editing::SaveMap(s, admin);

    const fixture::Bytes original = harness::ReadFile(path);
    const fixture::Bytes saved = s.ReadGameFile("maps/removed.bsp");
    ASSERT_EQ(fixture::CheckWrittenLayout(saved), "");
    const std::string expected = WithoutBlockOf(fixture::EntitiesOf(original), cls, origin);
    ASSERT_NE(expected, fixture::EntitiesOf(original));
    EXPECT_EQ(fixture::EntitiesOf(saved), expected);
    EXPECT_EQ(fixture::LumpOf(saved, 0).size(), expected.size() + 1);
    for (int lump = 1; lump < fixture::kLumps; lump++)
      EXPECT_EQ(fixture::LumpOf(saved, lump), fixture::LumpOf(original, lump)) << "lump " << lump;
  }
  EXPECT_GT(tried, 0) << "no shared map holds a spawn point";
}

}  // namespace
