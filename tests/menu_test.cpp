// The administrator's commands: which reach the game, how a key becomes a
// choice, the state machine and the text of every menu.
#include <cstdio>
#include <set>

#include "bsptools/bsp.h"
#include "tests/support/bsp_fixture.h"
#include "tests/support/menu_driver.h"

namespace {

using menu::Command;
using menu::Editor;
using menu::Received;

// Right beside the first CT spawn of the bundled map, (-400, -400, 36), which
// is then the nearest removable entity by far; the floor is straight below.
const sim::Vec3 kStand = {-390, -390, 36};
// A pitch of 89 degrees aims almost straight at the floor. Adding an item needs that: with a level
// view at a wall the plugin answers that the entity must be created on the ground.
const sim::Vec3 kLookDown = {89, 0, 0};
// Class and origin of the entity that the remove and move menus pick while the administrator
// stands at kStand. MenuOf repeats the origin as text, so the two must change together.
const char kSelectedClass[] = "info_player_start";
const sim::Vec3 kSelectedOrigin = {-400, -400, 36};

// Indexed by the type number of the menu, 1 to 4; entry 0 is padding. Types 3 and 4 share a class
// here, so a mix-up of those two does not show through this table; EachTypeKeyAddsItsOwnType
// configures four distinct classes for that.
const char* const kSpawnClasses[] = {"", "info_player_start", "info_player_deathmatch", "info_vip_start",
                                     "info_vip_start"};
// `name` is what the chat line calls the item; `count` and `item` are key values, held as text
// because they are compared with the strings the game was given.
struct ItemRow { const char* name; const char* count; const char* item; };
// Indexed by item type like kSpawnClasses, with entry 0 as padding.
const ItemRow kItems[] = {{"", "", ""}, {"AWP", "2", "10"}, {"MP5 Navy", "2", "0"}, {"Flashbang", "2", "14"},
                          {"HE Grenade", "2", "15"}};

const char kDumped[] = "Map entity data dumped to file & console.\n";

// The menu is the subject here: the spawn checks, which speak up beside the
// spawn point, are off.
Editor StartAtStand() {
  Editor ed = menu::StartEditor();
  ed.s().SetCvar("spawnpoint_checks", "0");
  ed.s().SetView(ed.admin(), kStand, kLookDown);
  // The tests expect exactly one menu from the frame after a key, so whatever the start still has
  // to send must be out of the way before an editor is handed to them.
  ed.Settle();
  return ed;
}

// Finds a kSelectedClass entity by its exact origin and returns its index, or -1 if none stands
// there. The class alone does not decide it, since the bundled map has two of them.
int SelectedIndexAt(sim::Server& s, const sim::Vec3& at) {
  for (int i : s.FindByClass(kSelectedClass))
    if (s.Ent(i).Origin() == at) return i;
  return -1;
}

// Looks at the original place, so it still finds an entity that is marked for deletion but not yet
// freed, and gives -1 once the entity was moved.
int SelectedIndex(sim::Server& s) { return SelectedIndexAt(s, kSelectedOrigin); }

// The text each state should show. The removal and move texts assume the selection made from
// kStand, and the save text assumes the unchanged map_save_name. A state without a case falls
// through to the main menu's text, so a new state needs its own case or its rows would be compared
// with the wrong menu.
std::string MenuOf(int state) {
  switch (state) {
    case menu::kAddSpawnState: return menu::kAddSpawn;
    case menu::kAddItemState: return menu::kAddItem;
    case menu::kConfirmRemoveState: return menu::ConfirmRemove(kSelectedClass, "-400, -400, 36");
    case menu::kConfirmReloadState: return menu::kConfirmReload;
    case menu::kConfirmSaveState: return menu::ConfirmSave("new_map.bsp");
    case menu::kFillState: return menu::FillMenu(16);   // half of the server's 32 slots
    case menu::kMoreState: return menu::kMore;
    case menu::kConfirmMoveState: return menu::ConfirmMove(kSelectedClass, "-400, -400, 36");
    default: return menu::kMain;
  }
}

// Quotes each word so that blanks and empty arguments show in a failure trace: {"slot1 ", "5"}
// becomes "slot1 " "5", {""} becomes a pair of quotes, and a command without words becomes (no
// words).
std::string Words(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + ("\"" + w + "\"");
  return text.empty() ? "(no words)" : text;
}

// What an operation leaves behind, to tell which one ran.
struct Snapshot {
  // Entity indices, compared by Added. Take the snapshot directly before the command and compare
  // before the next frame: an index that was freed and used again in between would look like an
  // old entity.
  std::vector<int> live;
  // A position in the server's command list: entries from here on were issued after the snapshot.
  size_t serverCommands = 0;
  bool saved = false;
};

Snapshot SnapshotOf(sim::Server& s) {
  return Snapshot{s.LiveEntities(), s.ServerCommands().size(), s.GameFileExists("maps/new_map.bsp")};
}

// Live indices that were not in the snapshot, in the order LiveEntities gives them. Entities that
// have gone since are not reported.
std::vector<int> Added(sim::Server& s, const Snapshot& before) {
  std::set<int> old(before.live.begin(), before.live.end());
  std::vector<int> added;
  for (int i : s.LiveEntities())
    if (!old.count(i)) added.push_back(i);
  return added;
}

// Removal sets FL_KILLME and the entity stays in the live list until the frame ends, so a removal
// shows as this flag and not as a missing index.
bool AnyMarkedForDeletion(sim::Server& s) {
  for (int i : s.LiveEntities())
    if (s.Ent(i).Flags() & hlabi::FL_KILLME) return true;
  return false;
}

// What a key is expected to do. None and Select look alike at the time of the command; a selection
// shows itself in the confirmation menu that the next frame brings.
enum class Act { None, List, Spawn, Item, Select, Remove, Reload, Save, Undo, Fill, Move, Visit, Repair };

// Checks that exactly the expected operation ran during the command.
void ExpectOperation(Act act, int type, sim::Server& s, int admin, const Snapshot& before, const Command& c) {
  // The checks ahead of the switch rule out side effects that do not belong to the act; the switch
  // then checks what the act itself must leave. All of it has to run before the next frame, which
  // would send the menus and free the entities marked for deletion.
  std::vector<int> added = Added(s, before);
  // The tail of the command list past the snapshot. With 3 commands before and 4 now, it holds
  // just the fourth.
  std::vector<std::string> newCommands(s.ServerCommands().begin() + (long)before.serverCommands,
                                       s.ServerCommands().end());
  const Received& got = c.got;
  // Move is deliberately absent from this list of creating acts: a moved spawn point must keep its
  // entity, so a new index during a move is a failure.
  if (act != Act::Spawn && act != Act::Item && act != Act::Fill) {
    EXPECT_TRUE(added.empty()) << "no entity is created";
  }
  if (act != Act::Reload) {
    EXPECT_TRUE(newCommands.empty()) << "no server command";
  }
  // This holds for Move and Undo as well, so neither may pass by deleting an entity.
  if (act != Act::Remove) {
    EXPECT_FALSE(AnyMarkedForDeletion(s)) << "nothing is removed";
  }

  // Compared with the earlier state instead of with false, so the check reports a file that
  // appeared or vanished during the command, whatever was there at the start.
  if (act != Act::Save) {
    EXPECT_EQ(s.GameFileExists("maps/new_map.bsp"), before.saved) << "nothing is saved";
  }
  EXPECT_TRUE(got.menus.empty() && got.boxes.empty() && got.hud.empty()) << "menus wait for the frame";
  switch (act) {
    // Selecting is silent: no chat and no cue. Which entity was chosen is checked by the caller
    // through the text of the confirmation menu.
    case Act::None:
    case Act::Select:
      EXPECT_TRUE(got.chat.empty()) << (got.chat.empty() ? "" : got.chat[0]);
      EXPECT_TRUE(got.cues.empty());
      break;
    // One heading and one line for each type. Types 3 and 4 name the same class and are still
    // listed separately here, unlike in the repair report.
    case Act::List:
      ASSERT_EQ(got.chat.size(), 5u);
      EXPECT_EQ(got.chat[0], "==== SPAWN POINTS TOTALS ====\n");
      EXPECT_EQ(got.chat[1], "Map has 2 type 1 (info_player_start) spawn points\n");
      EXPECT_EQ(got.chat[2], "Map has 2 type 2 (info_player_deathmatch) spawn points\n");
      EXPECT_EQ(got.chat[3], "Map has 0 type 3 (info_vip_start) spawn points\n");
      EXPECT_EQ(got.chat[4], "Map has 0 type 4 (info_vip_start) spawn points\n");
      EXPECT_TRUE(got.cues.empty());
      break;
    // The spawn point is created at the administrator's own origin raised by 5 units, not at the
    // point aimed at: z 36 becomes 41, which the chat line shows with one decimal.
    case Act::Spawn: {
      ASSERT_EQ(added.size(), 1u);
      sim::Entity e = s.Ent(added[0]);
      EXPECT_EQ(e.Classname(), kSpawnClasses[type]);
      EXPECT_EQ(e.Origin(), (sim::Vec3{kStand[0], kStand[1], kStand[2] + 5}));
      EXPECT_EQ(got.chat, std::vector<std::string>{"Spawn point created at -390.0, -390.0, 41.0 (" +
                                                   std::string(kSpawnClasses[type]) + ")...\n"});
      EXPECT_EQ(got.cues, std::vector<std::string>{harness::kPlacedCue});
      break;
    }
    // The landing point depends on the aim, so no fixed origin is expected; instead the chat line
    // must agree with the origin the entity really has.
    case Act::Item: {
      ASSERT_EQ(added.size(), 1u);
      sim::Entity e = s.Ent(added[0]);
      EXPECT_EQ(e.Classname(), "armoury_entity");
      EXPECT_EQ(s.Game().KeyValue(added[0], "count"), kItems[type].count);
      EXPECT_EQ(s.Game().KeyValue(added[0], "item"), kItems[type].item);
      EXPECT_EQ(got.chat, std::vector<std::string>{std::string(kItems[type].name) + " created at " +
                                                   menu::Tenths(e.Origin()) + " (armoury_entity)...\n"});
      EXPECT_EQ(got.cues, std::vector<std::string>{harness::kPlacedCue});
      break;
    }
    case Act::Remove: {
      // The map's own spawn point goes through the engine's free at the
      // frame's end, as every removed entity does.
      ASSERT_GE(SelectedIndex(s), 0);
      // The entity is still found at its old origin because it is freed later; what the command
      // itself leaves is the flag.
      EXPECT_NE(s.Ent(SelectedIndex(s)).Flags() & hlabi::FL_KILLME, 0) << "marked for deletion";
      EXPECT_EQ(got.chat, std::vector<std::string>{"Removed info_player_start at -400.0, -400.0, 36.0...\n"});
      EXPECT_EQ(got.cues, std::vector<std::string>{harness::kRemovedCue});
      break;
    }
    // Each row of the table starts its own session, and entering the main menu changes nothing
    // that could be undone, so the answer is the refusal with the error cue.
    case Act::Undo:
      EXPECT_EQ(got.chat, std::vector<std::string>{"Nothing to undo !\n"});
      EXPECT_EQ(got.cues, std::vector<std::string>{harness::kErrorCue});
      break;
    case Act::Fill: {
      // The bundled map's teams have two spots each: the fill is asked for 16.
      ASSERT_FALSE(got.chat.empty());
      // The number of spots that fit is left open. A line may report what was added or that there
      // was room for fewer, but no other kind of line is accepted.
      for (const std::string& line : got.chat)
        EXPECT_TRUE(line.rfind("Spawn points added: ", 0) == 0 || line.rfind("Room for only ", 0) == 0) << line;
      // Both player classes are accepted, since the three fill choices share this act; the VIP
      // class is not.
      for (int e : added) EXPECT_EQ(s.Ent(e).Classname().rfind("info_player_", 0), 0u);
      break;
    }
    // The target follows the same rule as a new spawn point, the administrator's origin raised by
    // 5, so the entity is looked up at -390, -390, 41 and no longer at its old place.
    case Act::Move:
      EXPECT_EQ(s.Ent(SelectedIndexAt(s, {kStand[0], kStand[1], kStand[2] + 5})).Classname(), kSelectedClass);
      EXPECT_EQ(got.chat, std::vector<std::string>{"Moved info_player_start to -390.0, -390.0, 41.0...\n"});
      EXPECT_EQ(got.cues, std::vector<std::string>{harness::kPlacedCue});
      break;
    // Here the administrator moves and the entity does not: the player ends one unit above the
    // spot's origin, 37 over 36. The spots are numbered from 0 in the chat line.
    case Act::Visit:
      EXPECT_EQ(s.Ent(admin).Origin(), (sim::Vec3{-400, -400, 37})) << "on the spot's spawn position";
      EXPECT_EQ(got.chat, std::vector<std::string>{"info_player_start #0 of 2 at -400, -400, 36\n"});
      EXPECT_TRUE(got.cues.empty());
      break;
    // Three lines for four types: types 3 and 4 name the same class, which is reported once.
    case Act::Repair:
      // The bundled map's spawn points are sound: nothing moves, nothing sounds.
      EXPECT_EQ(got.chat, (std::vector<std::string>{"Every info_player_start spawn point is sound.\n",
                                                    "Every info_player_deathmatch spawn point is sound.\n",
                                                    "Every info_vip_start spawn point is sound.\n"}));
      EXPECT_TRUE(got.cues.empty());
      break;
    // The reload is a server command, written with its line end, and the plugin itself says
    // nothing in chat.
    case Act::Reload:
      EXPECT_EQ(newCommands, std::vector<std::string>{"restart\n"});
      EXPECT_TRUE(got.chat.empty());
      EXPECT_TRUE(got.cues.empty());
      break;
    case Act::Save:
      EXPECT_TRUE(s.GameFileExists("maps/new_map.bsp"));
      EXPECT_EQ(got.chat, std::vector<std::string>{"Map saved to \"cstrike/maps/new_map.bsp\" !\n"});
      EXPECT_EQ(got.cues, std::vector<std::string>{harness::kSavedCue});
      break;
  }
}

// One row of the state table: in state `from`, the words in `key` must run `act` and lead to state
// `to`.
struct Transition {
  int from;
  // The command as the client sends it, name first and then its arguments.
  std::vector<std::string> key;
  Act act;
  int type;   // the spawn point or item type of Spawn and Item
  // Checked by the text of the menu that the next frame sends, as MenuOf gives it for this state.
  int to;
};

// In a submenu, a key that is no choice there acts as a cancel and is not passed on to the main
// menu: slot6 in the spawn point menu leads back to the main menu and not to the save
// confirmation. The More menu differs in two rows, since moving asks for confirmation and visiting
// stays in the menu so that the next spot is one key away. A new choice or state needs its rows
// here.
const Transition kTransitions[] = {
  {menu::kMainState, {"slot1"}, Act::None, 0, menu::kAddSpawnState},
  {menu::kMainState, {"menuselect", "2"}, Act::List, 0, menu::kMainState},
  {menu::kMainState, {"slot3"}, Act::None, 0, menu::kAddItemState},
  {menu::kMainState, {"slot4"}, Act::Select, 0, menu::kConfirmRemoveState},
  {menu::kMainState, {"slot5"}, Act::None, 0, menu::kConfirmReloadState},
  {menu::kMainState, {"menuselect", "6"}, Act::None, 0, menu::kConfirmSaveState},
  {menu::kMainState, {"slot7"}, Act::None, 0, menu::kFillState},
  {menu::kMainState, {"menuselect", "8"}, Act::Undo, 0, menu::kMainState},
  {menu::kMainState, {"slot9"}, Act::None, 0, menu::kMoreState},
  {menu::kMainState, {"slot10"}, Act::None, 0, menu::kMainState},
  {menu::kMainState, {"menuselect", "-1"}, Act::None, 0, menu::kMainState},

  {menu::kAddSpawnState, {"slot1"}, Act::Spawn, 1, menu::kMainState},
  {menu::kAddSpawnState, {"menuselect", "1"}, Act::Spawn, 1, menu::kMainState},
  {menu::kAddSpawnState, {"slot2"}, Act::Spawn, 2, menu::kMainState},
  {menu::kAddSpawnState, {"slot3"}, Act::Spawn, 3, menu::kMainState},
  {menu::kAddSpawnState, {"menuselect", "4"}, Act::Spawn, 4, menu::kMainState},
  {menu::kAddSpawnState, {"slot5"}, Act::None, 0, menu::kMainState},
  {menu::kAddSpawnState, {"slot6"}, Act::None, 0, menu::kMainState},
  {menu::kAddSpawnState, {"slot10"}, Act::None, 0, menu::kMainState},
  {menu::kAddSpawnState, {"menuselect"}, Act::None, 0, menu::kMainState},

  {menu::kAddItemState, {"slot1"}, Act::Item, 1, menu::kMainState},
  {menu::kAddItemState, {"menuselect", "2"}, Act::Item, 2, menu::kMainState},
  {menu::kAddItemState, {"slot3"}, Act::Item, 3, menu::kMainState},
  {menu::kAddItemState, {"slot4"}, Act::Item, 4, menu::kMainState},
  {menu::kAddItemState, {"slot5"}, Act::None, 0, menu::kMainState},
  {menu::kAddItemState, {"slot9"}, Act::None, 0, menu::kMainState},
  {menu::kAddItemState, {"slot10"}, Act::None, 0, menu::kMainState},

  {menu::kConfirmRemoveState, {"slot1"}, Act::Remove, 0, menu::kMainState},
  {menu::kConfirmRemoveState, {"slot2"}, Act::None, 0, menu::kMainState},
  {menu::kConfirmRemoveState, {"slot4"}, Act::None, 0, menu::kMainState},
  {menu::kConfirmRemoveState, {"slot10"}, Act::None, 0, menu::kMainState},

  {menu::kConfirmReloadState, {"slot1"}, Act::Reload, 0, menu::kMainState},
  {menu::kConfirmReloadState, {"slot2"}, Act::None, 0, menu::kMainState},
  {menu::kConfirmReloadState, {"slot5"}, Act::None, 0, menu::kMainState},
  {menu::kConfirmReloadState, {"slot10"}, Act::None, 0, menu::kMainState},

  {menu::kConfirmSaveState, {"menuselect", "1"}, Act::Save, 0, menu::kMainState},
  {menu::kConfirmSaveState, {"slot2"}, Act::None, 0, menu::kMainState},
  {menu::kConfirmSaveState, {"slot6"}, Act::None, 0, menu::kMainState},
  {menu::kConfirmSaveState, {"slot10"}, Act::None, 0, menu::kMainState},

  {menu::kFillState, {"slot1"}, Act::Fill, 0, menu::kMainState},
  {menu::kFillState, {"slot2"}, Act::Fill, 0, menu::kMainState},
  {menu::kFillState, {"menuselect", "3"}, Act::Fill, 0, menu::kMainState},
  {menu::kFillState, {"slot4"}, Act::None, 0, menu::kMainState},
  {menu::kFillState, {"slot5"}, Act::None, 0, menu::kMainState},
  {menu::kFillState, {"slot10"}, Act::None, 0, menu::kMainState},

  {menu::kMoreState, {"slot1"}, Act::Select, 0, menu::kConfirmMoveState},
  {menu::kMoreState, {"menuselect", "2"}, Act::Visit, 0, menu::kMoreState},
  {menu::kMoreState, {"slot3"}, Act::Repair, 0, menu::kMainState},
  {menu::kMoreState, {"slot4"}, Act::None, 0, menu::kMainState},
  {menu::kMoreState, {"slot5"}, Act::None, 0, menu::kMainState},
  {menu::kMoreState, {"slot10"}, Act::None, 0, menu::kMainState},

  {menu::kConfirmMoveState, {"slot1"}, Act::Move, 0, menu::kMainState},
  {menu::kConfirmMoveState, {"slot2"}, Act::None, 0, menu::kMainState},
  {menu::kConfirmMoveState, {"slot10"}, Act::None, 0, menu::kMainState},
};

// Runs each row of kTransitions in two steps: the command, after which the operation is done but
// no menu is out, and then one frame, which must send the menu of the new state.
TEST(MenuStateMachine, EveryStateAndChoice) {
  for (const Transition& t : kTransitions) {
    SCOPED_TRACE("state " + std::to_string(t.from) + ", key " + Words(t.key));
    // A server for each row, so that a saved file, a moved spawn point or something to undo cannot
    // carry over into the next row.
    Editor ed = StartAtStand();
    // Entering the state comes before the snapshot so that whatever it takes to get there is not
    // counted as an effect of the key under test.
    ed.Enter(t.from);
    Snapshot before = SnapshotOf(ed.s());
    Command c = ed.Send(t.key);
    // MRES_IGNORED tells Metamod that the plugin leaves the call alone, so the game's own
    // ClientCommand runs too and must receive the same words.
    EXPECT_EQ(c.mres, hlabi::MRES_IGNORED);
    EXPECT_TRUE(c.gameRan) << "a handled key goes on to the game";
    EXPECT_EQ(c.gameGot, std::vector<std::vector<std::string>>{t.key});
    ExpectOperation(t.act, t.type, ed.s(), ed.admin(), before, c);
    Received next = ed.Frame();
    // Exactly one menu is due even where `to` equals `from`: a key sends the menu again although
    // the state did not change.
    EXPECT_EQ(next.menus, std::vector<std::string>{MenuOf(t.to)});
    EXPECT_EQ(next.toOthers, 0u);
  }
}

TEST(MenuStateMachine, EachTypeKeyAddsItsOwnType) {
  // Four distinct spawn point classes, so that type 4 cannot pass for type 3.
  const char* const classes[] = {"", "info_player_start", "info_player_deathmatch", "info_vip_start",
                                 "info_player_coop"};
  for (int type = 1; type <= 4; type++) {
    SCOPED_TRACE("type " + std::to_string(type));
    auto s = harness::StartServer();
    // Set before the map is loaded, because the type names are taken up at the map start. That is
    // also why this test builds its server by hand instead of calling StartAtStand.
    s->SetCvar("spawnpoint_type_4", "info_player_coop;models/player/gign/gign.mdl");
    s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
    s->LoadMap("tessary_box");
    int admin = s->Connect("host", "loopback").index;
    // The editor takes over the server and `s` is empty from here on, so the administrator's index
    // had to be read first and later calls go through ed.s().
    Editor ed = menu::EditorOf(std::move(s), admin);
    ed.s().SetView(ed.admin(), kStand, kLookDown);
    ed.Settle();

    ed.Enter(menu::kAddSpawnState);
    Snapshot before = SnapshotOf(ed.s());
    ed.Send({"slot" + std::to_string(type)});
    std::vector<int> added = Added(ed.s(), before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(ed.s().Ent(added[0]).Classname(), classes[type]);

    ed.Enter(menu::kAddItemState);
    // Taken afresh: measured against the first snapshot, the spawn point just created would count
    // as added too and the size check would find 2.
    before = SnapshotOf(ed.s());
    Command c = ed.Send({"menuselect", std::to_string(type)});
    added = Added(ed.s(), before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(ed.s().Game().KeyValue(added[0], "item"), kItems[type].item);
    ASSERT_EQ(c.got.chat.size(), 1u);
    EXPECT_EQ(c.got.chat[0].rfind(std::string(kItems[type].name) + " created at ", 0), 0u) << c.got.chat[0];
  }
}

TEST(MenuStateMachine, FailedOperationsStillReturnToTheMainMenu) {
  {
    SCOPED_TRACE("the game cannot create the spawn point");
    Editor ed = StartAtStand();
    // The game no longer knows the class, so creation fails inside the game although the
    // configured type itself is valid.
    ed.s().Game().ForgetClass("info_player_start");
    ed.Enter(menu::kAddSpawnState);
    Command c = ed.Send({"menuselect", "1"});
    EXPECT_EQ(c.got.chat, std::vector<std::string>{
                              "Error creating spawn point: the game has no entity class \"info_player_start\" !\n"});
    EXPECT_EQ(c.got.cues, std::vector<std::string>{harness::kErrorCue});
    EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::kMain});
  }
  {
    SCOPED_TRACE("an item aimed at a wall");
    Editor ed = StartAtStand();
    // Pitch 0 is a level view, so the aim meets a wall instead of the floor.
    ed.s().SetView(ed.admin(), kStand, {0, 180, 0});
    ed.Enter(menu::kAddItemState);
    Command c = ed.Send({"slot2"});
    EXPECT_EQ(c.got.chat, std::vector<std::string>{"Entity must be created on the ground !\n"});
    EXPECT_EQ(c.got.cues, std::vector<std::string>{harness::kErrorCue});
    EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::kMain});
  }
  {
    SCOPED_TRACE("nothing to remove");
    auto s = harness::StartServer();
    sim::Bytes box = harness::ReadFile(harness::BundledMap("tessary_box.bsp"));
    // The world itself is the map's single entity and does not count as removable, so the
    // selection finds nothing.
    const std::string worldOnly = "{\n\"classname\" \"worldspawn\"\n}\n";
    s->AddMapBytes("empty_box", fixture::WithEntities(box, worldOnly));
    s->LoadMap("empty_box");
    int admin = s->Connect("host", "loopback").index;
    Editor ed = menu::EditorOf(std::move(s), admin);
    ed.Settle();
    Command c = ed.Send({"slot4"});
    EXPECT_EQ(c.mres, hlabi::MRES_IGNORED);
    EXPECT_EQ(c.got.chat, std::vector<std::string>{"No removable entity found !\n"});
    EXPECT_EQ(c.got.cues, std::vector<std::string>{harness::kErrorCue});
    // A failed selection must not open the confirmation: the main menu comes again, with no entity
    // left hanging for a later key to remove.
    EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::kMain});
  }
}

TEST(MenuStateMachine, StateSurvivesTheAdministratorLeaving) {
  Editor ed = StartAtStand();
  ed.Enter(menu::kAddItemState);
  ed.Send({"slot5"});   // back to the main menu, still to be sent
  ed.Send({"slot3"});   // and on into the item menu: pending when the seat empties
  ed.s().Disconnect(ed.admin());
  // A whole second passes with the seat empty. The pending menu must neither be sent nor be
  // dropped in that time.
  EXPECT_TRUE(ed.Frame(1.0f).Nothing()) << "nobody to send to";
  sim::ConnectResult back = ed.s().Connect("host", "loopback");
  ASSERT_TRUE(back.admitted);
  // The editor keeps addressing the administrator by the index it was given at the start, so the
  // rest of the test depends on getting the same one back.
  ASSERT_EQ(back.index, ed.admin());
  ed.s().SetView(ed.admin(), kStand, kLookDown);
  Received first = ed.Frame();
  EXPECT_EQ(first.menus, std::vector<std::string>{menu::kAddItem}) << "the pending menu, in the state it had";
  // The menu text alone could be right by chance; that key 1 creates the first item type shows
  // that the state behind it survived too.
  Command c = ed.Send({"slot1"});
  ASSERT_EQ(c.got.chat.size(), 1u);
  EXPECT_EQ(c.got.chat[0].rfind("AWP created at ", 0), 0u) << c.got.chat[0];
}

// --- how a command becomes a choice ---------------------------------------

struct ChoiceCase {
  std::vector<std::string> words;
  int to;   // the state the choice leads to from the main menu
};

// Each case starts from the main menu, where the valid choices lead to different menus, so the
// next menu tells which number was understood.
TEST(MenuChoices, KeyCommandsAndTheirArguments) {
  // Long enough to take a command name well past 256 characters.
  const std::string pad(400, 'x');
  // The argument is read as a decimal number in the manner of atoi: leading blanks and a sign are
  // accepted and reading stops at the first other character. So "3.9" and "3abc" give 3, "0x3"
  // gives 0 and "12abc" gives 12. A number that is no choice leaves the main menu in place. The
  // two padded names of 251 and 252 characters come to 255 and 256 with "slot" in front. "slot1"
  // followed by padding is not the key slot1, so its argument decides.
  const ChoiceCase cases[] = {
    {{"slot3"}, menu::kAddItemState},
    {{"menuselect", "3"}, menu::kAddItemState},
    {{"menuselect", " 3"}, menu::kAddItemState},
    {{"menuselect", "\t5"}, menu::kConfirmReloadState},
    {{"menuselect", "+3"}, menu::kAddItemState},
    {{"menuselect", "03"}, menu::kAddItemState},
    {{"menuselect", "3abc"}, menu::kAddItemState},
    {{"menuselect", "3.9"}, menu::kAddItemState},
    {{"menuselect", "3", "5"}, menu::kAddItemState},
    {{"menuselect", "12abc"}, menu::kMainState},   // 12, not 1
    {{"menuselect", "16"}, menu::kMainState},
    {{"menuselect", "-6"}, menu::kMainState},
    {{"menuselect", "abc"}, menu::kMainState},
    {{"menuselect", "0x3"}, menu::kMainState},
    {{"menuselect", ""}, menu::kMainState},
    {{"menuselect"}, menu::kMainState},
    // The ten key names win over any argument.
    {{"slot1", "3"}, menu::kAddSpawnState},
    {{"slot10", "3"}, menu::kMainState},
    // Other names that begin with "slot" take argument 1.
    {{"slot0"}, menu::kMainState},
    {{"slot0", "3"}, menu::kAddItemState},
    {{"slot11"}, menu::kMainState},
    {{"slot11", "1"}, menu::kAddSpawnState},
    {{"slotx", "6"}, menu::kConfirmSaveState},
    {{"slot", "5"}, menu::kConfirmReloadState},
    {{"slot01", "3"}, menu::kAddItemState},
    {{"slot1 ", "5"}, menu::kConfirmReloadState},
    // Long names: only the beginning counts.
    {{"slot" + pad.substr(0, 251), "3"}, menu::kAddItemState},
    {{"slot" + pad.substr(0, 252), "3"}, menu::kAddItemState},
    {{"slot" + pad, "3"}, menu::kAddItemState},
    {{"slot1" + pad}, menu::kMainState},
    {{"slot1" + pad, "6"}, menu::kConfirmSaveState},
  };
  for (const ChoiceCase& c : cases) {
    // Cut to 80 characters so that the padded names do not flood a failure message.
    SCOPED_TRACE(Words(c.words).substr(0, 80));
    Editor ed = StartAtStand();
    Command sent = ed.Send(c.words);
    EXPECT_EQ(sent.mres, hlabi::MRES_IGNORED);
    EXPECT_TRUE(sent.gameRan);
    EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{MenuOf(c.to)});
  }
}

TEST(MenuChoices, SlotKeyAndMenuselectAreTheSameChoice) {
  for (int n = 1; n <= 10; n++) {
    SCOPED_TRACE("key " + std::to_string(n));
    std::vector<std::string> byName = {"slot" + std::to_string(n)};
    // The tenth key corresponds to number 0: 10 % 10 is 0, while 1 to 9 stay as they are.
    std::vector<std::string> byNumber = {"menuselect", std::to_string(n % 10)};
    // One server at a time: each way of pressing gets its own session.
    Received results[2];
    const std::vector<std::string>* ways[2] = {&byName, &byNumber};
    for (int w = 0; w < 2; w++) {
      Editor ed = StartAtStand();
      results[w] = ed.Send(*ways[w]).got;
      Received next = ed.Frame();
      // Send returns before any menu is out, so the frame's menus are put into the same record and
      // both steps can be compared together.
      results[w].menus = next.menus;
    }
    EXPECT_EQ(results[0].chat, results[1].chat);
    EXPECT_EQ(results[0].cues, results[1].cues);
    EXPECT_EQ(results[0].menus, results[1].menus);
    // Without this, two ways that both sent no menu would count as equal.
    EXPECT_EQ(results[0].menus.size(), 1u);
  }
}

TEST(MenuChoices, BeforeTheFirstMapAKeyChangesNothing) {
  // No map has been activated: the menu state is still 0.
  auto s = harness::StartServer();
  sim::ConnectResult admin = s->Connect("host", "loopback");
  ASSERT_TRUE(admin.admitted);
  // Settle is left out on purpose: what the very first frame sends is part of this test.
  Editor ed = menu::EditorOf(std::move(s), admin.index);
  // The order would show a state that moves. Were the main menu active, slot1 would open the spawn
  // point menu and slot4 would then create a type 4 spawn point with a chat line, so the second
  // key would already fail the check below.
  const std::vector<std::vector<std::string>> keys = {{"slot1"}, {"slot4"}, {"menuselect", "6"}, {"slot5"},
                                                      {"slot1"}, {"slot10"}, {"menuselect", "2"}};
  for (const std::vector<std::string>& key : keys) {
    SCOPED_TRACE(Words(key));
    Command c = ed.Send(key);
    EXPECT_EQ(c.mres, hlabi::MRES_IGNORED);
    EXPECT_TRUE(c.gameRan);
    EXPECT_TRUE(c.got.Nothing()) << (c.got.chat.empty() ? "" : c.got.chat[0]);
  }
  EXPECT_EQ(ed.s().ServerCommands().size(), 0u);
  EXPECT_FALSE(ed.s().GameFileExists("maps/new_map.bsp"));
  // Nothing was marked dirty: the first frame sends no menu, only the
  // overlay, whose mark then brings the main menu.
  Received first = ed.Frame(0.25f);
  EXPECT_TRUE(first.menus.empty());
  EXPECT_EQ(first.hud.size(), 1u);
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::kMain});
}

// --- routing ----------------------------------------------------------------

// A guest beside the administrator. The plugin refuses every connection but
// the administrator's, so the guest came in before the plugin was loaded.
struct GuestServer {
  // Owned here until a test moves it into an editor; `guest` is a plain index and stays usable
  // after that.
  std::unique_ptr<sim::Server> s;
  int guest = -1;
};

// The order matters: both clients connect first, then the plugin is loaded, then the map start is
// replayed for it, and at last the early client leaves. The result has a guest in the game and no
// administrator; a test that needs one connects it afterwards.
GuestServer StartWithGuest() {
  GuestServer out;
  out.s = std::make_unique<sim::Server>();
  sim::Server& s = *out.s;
  s.AddMapFile(harness::BundledMap("tessary_box.bsp"));
  s.LoadMap("tessary_box");
  int early = s.Connect("early", "loopback").index;
  out.guest = s.Connect("guest", "10.1.2.3:27005").index;
  EXPECT_TRUE(s.LoadPlugin(TESSARY_PLUGIN_PATH)) << s.Host().Error();
  // The map start that the plugin missed, handed over as the host would.
  auto activate = reinterpret_cast<void (*)(void*, int, int)>(s.Host().DllHook(hlabi::dll::pfnServerActivate));
  EXPECT_NE(activate, nullptr);
  // A failed EXPECT does not end the function, and ASSERT cannot be used in one that returns a
  // value, so the null case needs this check. The arguments are the world's edict, the number of
  // edicts and the client limit.
  if (activate) activate(s.EdictPointer(0), s.EdictCount(), s.MaxClients());
  s.Disconnect(early);
  return out;
}

// A mix of keys, a dump request and plain chat, so that both the menu and the dump would show it
// if one of these commands were taken from the wrong client.
const std::vector<std::vector<std::string>> kAssortedCommands = {
  {"slot1"}, {"menuselect", "3"}, {"slot4"}, {"dumpent"}, {"say", "hello"}, {"slot10"}};

// MRES_SUPERCEDE makes Metamod skip the game's own function, so the command must reach neither the
// game nor the menu, and nothing may be sent or printed in answer.
void ExpectSwallowed(sim::Server& s, menu::Recorder& watch, int client, const std::vector<std::string>& words) {
  SCOPED_TRACE(Words(words).substr(0, 80));
  Command c = menu::SendCommand(s, watch, client, words);
  EXPECT_EQ(c.mres, hlabi::MRES_SUPERCEDE);
  EXPECT_FALSE(c.gameRan);
  EXPECT_TRUE(c.gameGot.empty()) << "the game never gets it";
  EXPECT_TRUE(c.got.Nothing());
  EXPECT_TRUE(c.got.console.empty());
}

TEST(CommandRouting, WithoutAnAdministratorEverythingIsSwallowed) {
  GuestServer shared = StartWithGuest();
  sim::Server& s = *shared.s;
  menu::Recorder watch(s, shared.guest);
  for (const std::vector<std::string>& words : kAssortedCommands) ExpectSwallowed(s, watch, shared.guest, words);
  // The commands include dumpent, whose dump would have written this file.
  EXPECT_FALSE(s.RootFileExists("tessary_mm-cur.txt"));
}

TEST(CommandRouting, OtherClientsAreSwallowed) {
  GuestServer shared = StartWithGuest();
  int admin = shared.s->Connect("host", "loopback").index;
  ASSERT_GE(admin, 1);
  ASSERT_NE(admin, shared.guest);
  Editor ed = menu::EditorOf(std::move(shared.s), admin);
  ed.Settle();
  for (const std::vector<std::string>& words : kAssortedCommands)
    ExpectSwallowed(ed.s(), ed.recorder(), shared.guest, words);
  EXPECT_FALSE(ed.s().RootFileExists("tessary_mm-cur.txt"));
  // Several of the swallowed words are menu keys; had one been taken, the state would be marked
  // and this frame would send a menu.
  EXPECT_TRUE(ed.Frame().Nothing()) << "the administrator's menu did not move";
  EXPECT_EQ(ed.CurrentMenu(), menu::kMain);
  // The administrator's own keys are taken. (The plugin never saw this
  // map's world spawn, so its type names are empty.)
  ed.Send({"slot1"});
  std::vector<std::string> shown = ed.Frame().menus;
  ASSERT_EQ(shown.size(), 1u);
  // Only the heading is compared, since the type names below it are empty in this setup.
  EXPECT_EQ(shown[0].rfind("Add spawn point\n", 0), 0u) << shown[0];
}

// Both conditions are tried one at a time. Hidden or spectating, the administrator is an ordinary
// player to the plugin: even say and dumpent, otherwise swallowed or answered by it, go on to the
// game.
TEST(CommandRouting, SpectatorOrHiddenAdministratorPassesEverythingOn) {
  struct Hide { const char* what; int flags; int effects; };
  for (Hide h : {Hide{"spectator", hlabi::FL_SPECTATOR, 0}, Hide{"not drawn", 0, hlabi::EF_NODRAW}}) {
    SCOPED_TRACE(h.what);
    Editor ed = StartAtStand();
    // In this menu slot1 would create an entity, so a key taken by mistake shows in the entity
    // count.
    ed.Enter(menu::kAddSpawnState);
    size_t before = ed.s().LiveEntities().size();
    int flags = ed.s().Ent(ed.admin()).Flags();
    // Added to the flags already set, so that the client keeps its others; the saved value is put
    // back below.
    ed.s().SetFlags(ed.admin(), flags | h.flags);
    ed.s().SetEffects(ed.admin(), h.effects);
    for (const std::vector<std::string>& words : kAssortedCommands) {
      SCOPED_TRACE(Words(words));
      Command c = ed.Send(words);
      EXPECT_EQ(c.mres, hlabi::MRES_IGNORED);
      EXPECT_TRUE(c.gameRan);
      EXPECT_EQ(c.gameGot, std::vector<std::vector<std::string>>{words});
      EXPECT_TRUE(c.got.Nothing());
    }
    EXPECT_FALSE(ed.s().RootFileExists("tessary_mm-cur.txt")) << "dumpent went to the game";
    EXPECT_EQ(ed.s().LiveEntities().size(), before);
    // The player must be visible again before the menu is looked at, since the test asks what the
    // menu shows once the plugin serves the administrator again.
    ed.s().SetFlags(ed.admin(), flags);
    ed.s().SetEffects(ed.admin(), 0);
    EXPECT_EQ(ed.CurrentMenu(), menu::kAddSpawn) << "the menu did not move";
  }
}

// The dump is taken by the plugin, which keeps the command from the game, and writes the entity
// text to both the file and the console without touching the menu.
TEST(CommandRouting, DumpentDumpsAndLeavesTheStateAlone) {
  const std::string mapText = fixture::EntitiesOf(harness::ReadFile(harness::BundledMap("tessary_box.bsp")));
  // Walks the states as consecutive numbers, from the main menu up to the save confirmation.
  for (int state = menu::kMainState; state <= menu::kConfirmSaveState; state++) {
    SCOPED_TRACE("state " + std::to_string(state));
    Editor ed = StartAtStand();
    ed.Enter(state);
    Command c = ed.Send({"dumpent"});
    EXPECT_EQ(c.mres, hlabi::MRES_SUPERCEDE);
    EXPECT_FALSE(c.gameRan);
    EXPECT_TRUE(c.gameGot.empty());
    EXPECT_EQ(c.got.chat, std::vector<std::string>{kDumped});
    EXPECT_TRUE(c.got.cues.empty());
    EXPECT_EQ(ed.s().ReadRootText("tessary_mm-cur.txt"), mapText);
    // The text may reach the console in several prints, so they are joined first and the
    // comparison does not depend on where it was split.
    std::string console;
    for (const std::string& line : c.got.console) console += line;
    EXPECT_EQ(console, "Map entity data:\n" + mapText);
    EXPECT_TRUE(ed.Frame().menus.empty()) << "the menu is not marked";
    EXPECT_EQ(ed.CurrentMenu(), MenuOf(state));
  }
}

TEST(CommandRouting, OtherCommandsOfTheAdministratorAreSwallowed) {
  // Near misses of the commands the plugin knows. Letter case counts, and menuselect and dumpent
  // must match as a whole, so a trailing blank or padding spoils them, whereas any name beginning
  // with "slot" is a key. The list also holds an empty name and a command with no words at all.
  const std::vector<std::vector<std::string>> others = {
    {"say", "hello"}, {"buy"}, {"slo", "1"}, {"menuselec", "1"}, {"menuselect2"}, {"menuselect ", "1"},
    {"dumpen"}, {"dumpentx"}, {"Dumpent"}, {"DUMPENT"}, {"Slot1"}, {"SLOT1"}, {"sLot1"}, {"MENUSELECT", "1"},
    {"MenuSelect", "1"}, {" slot1"}, {""}, {}, {"menuselect" + std::string(300, 'x'), "1"},
    {"dumpent" + std::string(300, 'x')},
  };
  Editor ed = StartAtStand();
  // Here the argument "1" would create a spawn point, so a near miss taken as menuselect would
  // change the entity count.
  ed.Enter(menu::kAddSpawnState);
  size_t before = ed.s().LiveEntities().size();
  for (const std::vector<std::string>& words : others) {
    SCOPED_TRACE(Words(words).substr(0, 80));
    Command c = ed.Send(words);
    EXPECT_EQ(c.mres, hlabi::MRES_SUPERCEDE);
    EXPECT_FALSE(c.gameRan);
    EXPECT_TRUE(c.gameGot.empty());
    EXPECT_TRUE(c.got.Nothing());
  }
  EXPECT_EQ(ed.s().LiveEntities().size(), before) << "no key was taken in the spawn point menu";
  EXPECT_FALSE(ed.s().RootFileExists("tessary_mm-cur.txt"));
  EXPECT_TRUE(ed.Frame().menus.empty());
  EXPECT_EQ(ed.CurrentMenu(), menu::kAddSpawn);
}

// --- menu texts ---------------------------------------------------------------

TEST(MenuTexts, TypeMenusShowTheConfiguredNames) {
  auto s = harness::StartServer();
  s->SetCvar("spawnpoint_type_1", "info_player_deathmatch;models/player/leet/leet.mdl");
  s->SetCvar("spawnpoint_type_2", "info_player_start");
  s->SetCvar("spawnpoint_type_3", "info_hostage_start;models/player/gign/gign.mdl");
  s->SetCvar("spawnpoint_type_4", "%s%d;models/player/sas/sas.mdl");
  s->SetCvar("customitem_type_1", "Kevlar + Helmet;1;32");
  s->SetCvar("customitem_type_2", "100% \"ammo\";3;2");
  s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
  s->LoadMap("tessary_box");
  int admin = s->Connect("host", "loopback").index;
  Editor ed = menu::EditorOf(std::move(s), admin);
  ed.Settle();
  ed.Send({"slot1"});
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{
      "Add spawn point\n\nSpawn point types:\n1 - info_player_deathmatch\n2 - info_player_start\n"
      "3 - info_hostage_start\n4 - %s%d\n\n5 - Cancel\n"});
  ed.Send({"slot5"});
  // Takes up the main menu that the cancel brings, so that the next frame holds the item menu
  // alone.
  ed.Frame();
  ed.Send({"slot3"});
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{
      "Add item\n\nItem types:\n1 - Kevlar + Helmet\n2 - 100% \"ammo\"\n3 - Flashbang\n4 - HE Grenade\n\n"
      "5 - Cancel\n"});
}

struct OriginCase {
  const char* key;     // the "origin" value in the map
  const char* shown;   // as the confirmation shows it
};

TEST(MenuTexts, RemovalConfirmationShowsTheSelectionWithoutDecimals) {
  const OriginCase cases[] = {
    {"10.6 -20.4 7.7", "11, -20, 8"},
    {"-10.6 20.5 -0.4", "-11, 20, -0"},
    {"1234.49 -0.5 99.5", "1234, -0, 100"},
  };
  sim::Bytes box = harness::ReadFile(harness::BundledMap("tessary_box.bsp"));
  for (const OriginCase& c : cases) {
    SCOPED_TRACE(c.key);
    auto s = harness::StartServer();
    // The item is appended to the map's own entities, so the selection still has to choose it
    // among the others.
    const std::string text = fixture::EntitiesOf(box) + "{\n\"origin\" \"" + c.key +
                             "\"\n\"count\" \"1\"\n\"item\" \"3\"\n\"classname\" \"armoury_entity\"\n}\n";
    s->AddMapBytes("odd_item", fixture::WithEntities(box, text));
    s->LoadMap("odd_item");
    int admin = s->Connect("host", "loopback").index;
    Editor ed = menu::EditorOf(std::move(s), admin);
    // Parsed from the same text as the map entry, which puts the administrator exactly on the
    // item.
    sim::Vec3 at = bsp::ParseVec3(c.key);
    ed.s().SetView(ed.admin(), at, {0, 0, 0});   // the new item is the nearest
    ed.Settle();
    ed.Send({"slot4"});
    EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::ConfirmRemove("armoury_entity", c.shown)});
  }
}

TEST(MenuTexts, SaveConfirmationShowsTheNameWhenSent) {
  Editor ed = StartAtStand();
  ed.Send({"slot6"});
  // Changed after the key and before the frame: the frame's value is shown.
  ed.s().SetCvar("map_save_name", "de_edit");
  EXPECT_EQ(ed.Frame().menus, std::vector<std::string>{menu::ConfirmSave("de_edit")}) << "no extension is added";
  // Shown just as typed: an empty name, one that already has an extension, one with a folder, and
  // ones with percent signs or a quote. The confirmation neither checks nor completes the name.
  const char* const names[] = {"", "de_edit.BSP", "sub/de_test", "%s%n%d", "quote\"d"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ed.s().SetCvar("map_save_name", name);
    // The state stays in the confirmation throughout; the text must follow the setting's present
    // value and not the one that was shown before.
    EXPECT_EQ(ed.CurrentMenu(), menu::ConfirmSave(name));
  }
  EXPECT_FALSE(ed.s().GameFileExists("maps/new_map.bsp")) << "showing the menu saves nothing";
}

}  // namespace
