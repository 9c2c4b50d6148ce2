// Taking changes back (main menu 8): the entity text as it was, byte for
// byte, and the game's entities with it; how deep the history goes and when
// it is forgotten.
#include <algorithm>
#include <cmath>
#include <functional>

#include "bsptools/bsp.h"
#include "tests/support/editing_session.h"
#include "tests/support/menu_driver.h"

namespace {

using editing::Listener;
using editing::PointEntity;
using editing::Press;

// The whole chat line with its newline. Tests compare against it exactly, and the loop in
// SixtyFourInARowAndTheOldestForgotten takes it as the sign that the history is empty.
const char kNothing[] = "Nothing to undo !\n";

// Key 8 means undo just in the main menu, so the administrator has to be back there first; from
// the "More commands" menu, for instance, key 5 has to come before it.
void Undo(sim::Server& s, int admin) { Press(s, admin, {8}); }

// The removable entities the game has, as class and whole-number origin,
// against those the text's blocks describe: after every undo they agree.
std::vector<std::string> Described(const std::vector<std::string>& classes, const std::string& text) {
  std::vector<std::string> out;
  std::vector<bsp::EntityBlock> blocks = bsp::ParseEntities(text);
  // Block 0 is the worldspawn, which stands for the map itself and is no removable entity.
  for (size_t i = 1; i < blocks.size(); i++) {
    std::string cls = blocks[i].Get("classname");
    if (std::find(classes.begin(), classes.end(), cls) == classes.end()) continue;
    bsp::Vec3 o = bsp::ParseVec3(blocks[i].Get("origin"));
    char line[160];
    // Both this and InTheGame must write the same format, class and then the origin rounded to
    // whole numbers, or equal entities would compare as different.
    snprintf(line, sizeof line, "%s %.0f %.0f %.0f", cls.c_str(), o[0], o[1], o[2]);
    out.push_back(line);
  }
  // Text order and the engine's search order need not agree, above all once an undo has made an
  // entity anew in another slot, so both lists are sorted before they are compared.
  std::sort(out.begin(), out.end());
  return out;
}

// The game's half of the comparison, in the line format of Described. Equal lines are merged here
// but not there, so a text used with both must not hold two blocks of one class at the same
// rounded origin.
std::vector<std::string> InTheGame(sim::Server& s, const std::vector<std::string>& classes) {
  std::vector<std::string> out;
  for (const std::string& cls : classes) {
    for (int e : s.FindByClass(cls)) {
      sim::Vec3 o = s.Ent(e).Origin();
      char line[160];
      snprintf(line, sizeof line, "%s %.0f %.0f %.0f", cls.c_str(), o[0], o[1], o[2]);
      out.push_back(line);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The light of MiddleText is left out on purpose: it can't be removed through the menu, and
// Described skips classes that are not listed.
const std::vector<std::string> kRemovable = {"info_player_start", "info_player_deathmatch", "armoury_entity", "func_wall"};

// A text whose middle blocks are what the changes act on; a func_wall is a
// spawn point type here (without a model to show), so that it can be removed.
std::string MiddleText() {
  // The light comes last so that each removable block has another one after it. An undo that
  // appended a removed block at the end, instead of putting it back in its old place, would fail
  // the byte comparison.
  return editing::BoxWorldspawn() + PointEntity("info_player_start", "-400 -400 36") +
         PointEntity("armoury_entity", "-200 100 0") +
         editing::Block({{"model", "*1"}, {"origin", "0 0 300"}, {"targetname", "w"}, {"classname", "func_wall"}}) +
         PointEntity("info_player_deathmatch", "400 400 36") +
         editing::Block({{"origin", "0 0 200"}, {"classname", "light"}});
}

// Type 4 makes func_wall a spawn point class and so removable. The checks are off because the
// tests expect the change's own line to be the whole chat.
const editing::Pairs kSettings = {{"spawnpoint_type_4", "func_wall;models/none.mdl"}, {"spawnpoint_checks", "0"}};

// One kind of change and the message it gives. The undo is expected to repeat that message behind
// "Undone: ".
struct ChangeCase {
  const char* what;
  std::function<void(sim::Server&, int)> change;
  // Without the final newline, which the check adds itself.
  std::string line;   // what the change said first
  // Runs ahead of the snapshot, so its effect belongs to the state the undo must return to. Its
  // own change stays in the history, which is why a case that has one skips the check for an empty
  // history at the end.
  std::function<void(sim::Server&, int)> before = nullptr;   // what went before it
};

TEST(Undo, EachKindOfChangeComesBackByteForByte) {
  const ChangeCase cases[] = {
    {"a placed spawn point",
     [](sim::Server& s, int admin) {
       // A spawn point is placed where the administrator stands, 5 units higher: 36 becomes the
       // 41.0 of the message.
       s.SetView(admin, {-200, 200, 36}, {0, 90, 0});
       editing::AddSpawnPoint(s, admin, 2);
     },
     "Spawn point created at -200.0, 200.0, 41.0 (info_player_deathmatch)..."},
    {"a placed item",
     [](sim::Server& s, int admin) {
       // An item goes to the point where the line of sight hits the ground, not to the
       // administrator's own position. The queued hit at -200 260 0 is therefore what the message
       // names.
       s.SetView(admin, {-200, 200, 36}, {0, 90, 0});
       editing::QueueGround(s, {-200, 260, 0});
       editing::AddItem(s, admin, 3);
     },
     "Flashbang created at -200.0, 260.0, 0.0 (armoury_entity)..."},
    {"the map's spawn point, taken out of the game's searches",
     [](sim::Server& s, int admin) {
       // Removal takes the nearest entity, so the view is set 10 units from the one wanted, far
       // from the others.
       s.SetView(admin, {-390, -400, 36}, {0, 0, 0});
       editing::RemoveNearest(s, admin);
     },
     "Removed info_player_start at -400.0, -400.0, 36.0..."},
    {"the map's item in the middle of the text, freed",
     [](sim::Server& s, int admin) {
       // Standing 10 units from the item selects it. The frame after the removal lets the engine
       // free the entity, so the undo has to create a new one instead of bringing the old one
       // back.
       s.SetView(admin, {-200, 90, 0}, {0, 0, 0});
       editing::RemoveNearest(s, admin);
       s.RunFrame(0.1f);
     },
     "Removed armoury_entity at -200.0, 100.0, 0.0..."},
    {"a brush entity",
     [](sim::Server& s, int admin) {
       s.SetView(admin, {0, 0, 300}, {0, 0, 0});
       editing::RemoveNearest(s, admin);
     },
     "Removed func_wall at 0.0, 0.0, 300.0..."},
    {"a placed spawn point removed and freed",
     [](sim::Server& s, int admin) {
       // The view still stands where the earlier step left it, 5 units below the spawn point just
       // placed at 200 200 41, so that one is the nearest.
       editing::RemoveNearest(s, admin);
       s.RunFrame(0.1f);
     },
     "Removed info_player_start at 200.0, 200.0, 41.0...",
     [](sim::Server& s, int admin) {
       s.SetView(admin, {200, 200, 36}, {0, 0, 0});
       editing::AddSpawnPoint(s, admin, 1);
     }},
    {"a moved spawn point",
     [](sim::Server& s, int admin) {
       // The entity is chosen by where the administrator stands at keys 9 and 1, the destination
       // by where he stands at the confirming 1. The view has to change between the two presses.
       s.SetView(admin, {-390, -400, 36}, {0, 0, 0});
       Press(s, admin, {9, 1});
       s.SetView(admin, {-100, -300, 36}, {0, 45, 0});
       Press(s, admin, {1});
     },
     "Moved info_player_start to -100.0, -300.0, 41.0..."},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session session = editing::Start(MiddleText(), kSettings);
    sim::Server& s = session.s();
    const int admin = session.admin;
    // Has to come before the text and the entities are recorded, or the single undo below would be
    // expected to take back two changes.
    if (c.before) c.before(s, admin);
    s.RunFrame(0.1f);
    const std::string before = editing::EntityText(s, admin);
    const std::vector<std::string> game = InTheGame(s, kRemovable);
    // With game and text in agreement at the start, finding each equal to its own snapshot after
    // the undo shows that they agree again.
    ASSERT_EQ(game, Described(kRemovable, before));
    const std::vector<int> wall = s.FindByClass("func_wall");
    ASSERT_EQ(wall.size(), 1u);
    // The wall is listed as a spawn point type with a model of its own, so an undo could bring it
    // back dressed as a spawn point. Its brush model and solidity are kept here to show that it
    // returns as the map had it.
    const std::string wallModel = s.Ent(wall[0]).Model();
    const int wallSolid = s.Ent(wall[0]).Get<int32_t>(hlabi::entvars::solid);

    c.change(s, admin);
    // Without this a change that did nothing would let the comparison after the undo succeed for
    // no reason.
    ASSERT_NE(editing::EntityText(s, admin), before);
    // Created after the change, so that it hears the undo alone and not the message of the change.
    Listener heard(s, admin);
    Undo(s, admin);
    EXPECT_EQ(heard.Chat(), std::vector<std::string>{"Undone: " + c.line + "\n"});
    EXPECT_EQ(heard.Cues(), std::vector<std::string>{harness::kPlacedCue});
    // The message and cue are due at once; the entities are compared after a frame, when whatever
    // was marked for removal is gone from the searches.
    s.RunFrame(0.1f);
    EXPECT_EQ(editing::EntityText(s, admin), before);
    EXPECT_EQ(InTheGame(s, kRemovable), game) << "the game's entities as the text has them";
    // Each is what the game had: the player model of a spawn point, the wall's own brush.
    for (int e : s.FindByClass("info_player_start")) EXPECT_EQ(s.Ent(e).Model(), "models/player/urban/urban.mdl");
    // An entity with this bit set is not drawn, so a spawn point brought back with it would exist
    // but stay invisible.
    for (int e : s.FindByClass("info_player_start")) EXPECT_EQ(s.Ent(e).Effects() & hlabi::EF_NODRAW, 0);
    ASSERT_EQ(s.FindByClass("func_wall").size(), 1u);
    EXPECT_EQ(s.Ent(s.FindByClass("func_wall")[0]).Model(), wallModel);
    EXPECT_EQ(s.Ent(s.FindByClass("func_wall")[0]).Get<int32_t>(hlabi::entvars::solid), wallSolid);
    // Here the placement made by `before` is still in the history, and a second undo would take
    // that back instead of reporting nothing.
    if (c.before) continue;
    Listener again(s, admin);
    // The second undo finds nothing, which shows that the first used up its entry and was not
    // itself recorded as a change.
    Undo(s, admin);
    EXPECT_EQ(again.Chat(), std::vector<std::string>{kNothing});
    EXPECT_EQ(again.Cues(), std::vector<std::string>{harness::kErrorCue});
  }
}

// A fill, of one team or both, is one step.
TEST(Undo, AFillIsOneStep) {
  // The bundled map's counter-terrorist buy zone has room for 8.
  harness::Session session = editing::Start("", {{"spawnpoint_checks", "0"}, {"spawnpoint_fill_count", "8"}});
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {-200, 200, 36}, {0, 90, 0});
  // Gives the history an entry older than the fill, which the last undo of this test must reach.
  editing::AddSpawnPoint(s, admin, 2);
  const std::string before = editing::EntityText(s, admin);
  const size_t cts = s.FindByClass("info_player_start").size();
  Listener filled(s, admin);
  Press(s, admin, {7, 1});
  ASSERT_EQ(filled.Chat().size(), 1u);
  // rfind with position 0 looks at the start of the string alone, so a result of 0 means "starts
  // with". The count in the message is left open.
  ASSERT_EQ(filled.Chat()[0].rfind("Spawn points added: ", 0), 0u) << filled.Chat()[0];
  // At least one point must have been added, or taking the fill back would prove nothing.
  ASSERT_GT(s.FindByClass("info_player_start").size(), cts);
  Listener heard(s, admin);
  Undo(s, admin);
  std::string line = filled.Chat()[0];
  // The line was taken from the chat and still has its newline, so none is added here, unlike with
  // ChangeCase.
  EXPECT_EQ(heard.Chat(), std::vector<std::string>{"Undone: " + line});
  s.RunFrame(0.1f);
  EXPECT_EQ(editing::EntityText(s, admin), before);
  EXPECT_EQ(s.FindByClass("info_player_start").size(), cts);
  Listener next(s, admin);
  Undo(s, admin);
  ASSERT_EQ(next.Chat().size(), 1u);
  // If the fill had left one entry per spawn point, this second undo would name the fill or one of
  // its points instead of the earlier placement.
  EXPECT_EQ(next.Chat()[0].rfind("Undone: Spawn point created at ", 0), 0u) << "the change before the fill";
}

// A fill of both teams names both teams' lines when it is taken back.
TEST(Undo, AFillOfBothTeamsNamesBoth) {
  harness::Session session = editing::Start("", {{"spawnpoint_checks", "0"}, {"spawnpoint_fill_count", "4"}});
  sim::Server& s = session.s();
  const int admin = session.admin;
  Listener filled(s, admin);
  Press(s, admin, {7, 3});
  // Must stop the test on failure, because both lines are indexed below.
  ASSERT_EQ(filled.Chat().size(), 2u);
  Listener heard(s, admin);
  Undo(s, admin);
  // One key press gives back both lines, in the order in which the fill reported them.
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{"Undone: " + filled.Chat()[0], "Undone: " + filled.Chat()[1]}));
}

// Whatever the order of placements, removals, fills, moves and undos, and
// however often an entity is made anew, the game's spawn points and items
// are exactly the text's blocks after every step. Items fall to the floor in
// the game: they are compared from above.
std::string EntityLine(const std::string& cls, const sim::Vec3& o) {
  char line[160];
  // The height is dropped for items: one at -200 100 0 becomes "armoury_entity -200 100", whatever
  // height it has settled at by the time it is read.
  if (cls == "armoury_entity")
    snprintf(line, sizeof line, "%s %.0f %.0f", cls.c_str(), o[0], o[1]);
  else
    snprintf(line, sizeof line, "%s %.0f %.0f %.0f", cls.c_str(), o[0], o[1], o[2]);
  return line;
}

// Equal lines are kept, unlike in InTheGame, so a second entity left behind on the same spot makes
// the list longer than that of the text and is noticed.
std::vector<std::string> GameEntities(sim::Server& s) {
  std::vector<std::string> out;
  for (const char* cls : {"info_player_start", "info_player_deathmatch", "armoury_entity"}) {
    for (int e : s.FindByClass(cls)) out.push_back(EntityLine(cls, s.Ent(e).Origin()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The text's half of the comparison. It goes through EntityLine like GameEntities, so rounding and
// the dropped item height are the same on both sides.
std::vector<std::string> TextEntities(const std::string& text) {
  std::vector<std::string> out;
  std::vector<bsp::EntityBlock> blocks = bsp::ParseEntities(text);
  for (size_t i = 1; i < blocks.size(); i++) {
    std::string cls = blocks[i].Get("classname");
    if (cls != "info_player_start" && cls != "info_player_deathmatch" && cls != "armoury_entity") continue;
    bsp::Vec3 o = bsp::ParseVec3(blocks[i].Get("origin"));
    out.push_back(EntityLine(cls, {o[0], o[1], o[2]}));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Undo, RandomChangesKeepTheGameAndTheTextInStep) {
  harness::Session session = editing::Start("", {{"spawnpoint_checks", "0"}, {"spawnpoint_fill_count", "3"}});
  sim::Server& s = session.s();
  const int admin = session.admin;
  // A fixed start value gives the same 600 steps on each run, so a failure can be repeated. It
  // must not be zero, since the shifts and XORs below would then yield zero forever.
  uint64_t state = 0x2545F4914F6CDD1Dull;
  auto next = [&state](int n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Gives 0 to n - 1, so n must be positive. The low 11 bits are dropped before the remainder is
    // taken.
    return (int)((state >> 11) % (uint64_t)n);
  };
  // Standing anywhere in the box, looking down at its floor.
  auto standSomewhere = [&]() {
    // x and y are whole numbers from -450 to 449. The draws stand in a braced list, which is
    // evaluated left to right; as plain function arguments their order, and with it the sequence,
    // could differ between compilers.
    sim::Vec3 at = {(float)(next(900) - 450), (float)(next(900) - 450), 36.0f};
    s.SetView(admin, at, {89.0f, (float)next(360), 0.0f});
  };
  // Indexed by the mapped `kind`, so the order must match the cases of the switch.
  const char* const kinds[] = {"place spawn point", "place item", "remove", "move", "fill", "undo"};
  std::string done;
  for (int step = 0; step < 600; step++) {
    int kind = next(10);
    // Weights the ten draws: 0-1 place a spawn point, 2 an item, 3-4 remove, 5 moves, 6 fills and
    // 7-9 undo. A draw of 5 fails the tests for 2, 3 and 5, passes the one for 6 and becomes kind
    // 3. Undo gets three in ten, so the history is often walked back several steps before new
    // changes go on top.
    kind = kind < 2 ? 0 : kind < 3 ? 1 : kind < 5 ? 2 : kind < 6 ? 3 : kind < 7 ? 4 : 5;
    standSomewhere();
    switch (kind) {
      case 0: editing::AddSpawnPoint(s, admin, 1 + next(2)); break;
      case 1: editing::AddItem(s, admin, 1 + next(4)); break;
      case 2: editing::RemoveNearest(s, admin); break;
      // Chooses the nearest entity and confirms without changing the view, so it moves to the spot
      // the administrator stands on or looks at.
      case 3: Press(s, admin, {9, 1, 1}); break;
      // Keys 1 to 3 of the fill menu: one team, the other, or both.
      case 4: Press(s, admin, {7, 1 + next(3)}); break;
      default: Undo(s, admin); break;
    }
    // Freed entities have to be gone before the comparison, or the game would still list what the
    // text has already lost.
    s.RunFrame(0.1f);
    done += std::string(kinds[kind]) + "; ";
    // Checked after each step, so a failure names the step that broke the agreement. The message
    // shows at most the last 600 characters of the steps, and the size test keeps the subtraction
    // from wrapping while the list is shorter.
    ASSERT_EQ(GameEntities(s), TextEntities(editing::EntityText(s, admin)))
        << "after step " << step << " (" << kinds[kind] << "), following: " << done.substr(done.size() > 600 ? done.size() - 600 : 0);
  }
}

// An item that came back is the game's again: its keys, its model.
TEST(Undo, AFreedItemIsMadeAgainThroughTheGame) {
  harness::Session session = editing::Start(MiddleText(), kSettings);
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {-200, 90, 0}, {0, 0, 0});
  editing::RemoveNearest(s, admin);
  s.RunFrame(0.1f);
  // Makes sure the entity is really gone, so that what the undo brings back can only be a new one.
  ASSERT_TRUE(s.FindByClass("armoury_entity").empty());
  Undo(s, admin);
  std::vector<int> items = s.FindByClass("armoury_entity");
  ASSERT_EQ(items.size(), 1u);
  sim::Entity item = s.Ent(items[0]);
  EXPECT_EQ(item.Origin(), (sim::Vec3{-200, 100, 0})) << "where it was";
  EXPECT_EQ(item.Model(), "models/w_mp5.mdl") << "the game's spawn gave it its world model";
  // The key must have reached the game's own key handling with the text's value, as it does when a
  // map is loaded.
  EXPECT_EQ(s.Game().KeyValue(items[0], "origin"), "-200 100 0");
  // Removed again, the block it got back goes with it.
  editing::RemoveNearest(s, admin);
  // Just the item's block is missing from the text, so the new entity was tied to the restored
  // block and not to a neighbour's.
  EXPECT_EQ(editing::EntityText(s, admin), editing::BoxWorldspawn() + PointEntity("info_player_start", "-400 -400 36") +
                                               editing::Block({{"model", "*1"}, {"origin", "0 0 300"},
                                                               {"targetname", "w"}, {"classname", "func_wall"}}) +
                                               PointEntity("info_player_deathmatch", "400 400 36") +
                                               editing::Block({{"origin", "0 0 200"}, {"classname", "light"}}));
}

// Latest first, at least 64 deep; a save is no change; the oldest are
// forgotten when the history is full.
TEST(Undo, SixtyFourInARowAndTheOldestForgotten) {
  harness::Session session = editing::Start("", {{"spawnpoint_checks", "0"}});
  sim::Server& s = session.s();
  const int admin = session.admin;
  // texts[n] is the entity text after n placements, with the untouched map at index 0.
  std::vector<std::string> texts = {editing::EntityText(s, admin)};
  for (int i = 0; i < 200; i++) {
    // Steps of 4.8 units take x from -480 to about 475, so each placement has its own spot and
    // each text differs from the one before.
    s.SetView(admin, {-480.0f + 4.8f * i, 0, 36}, {0, 0, 0});
    editing::AddSpawnPoint(s, admin, 1 + i % 2);
    // Saves once, after the 101st placement. An entry for the save would show up below as an undo
    // with another message or an unchanged text.
    if (i == 100) editing::SaveMap(s, admin);
    texts.push_back(editing::EntityText(s, admin));
  }
  int undone = 0;
  for (;; undone++) {
    Listener heard(s, admin);
    Undo(s, admin);
    if (heard.Chat() == std::vector<std::string>{kNothing}) break;
    ASSERT_EQ(heard.Chat().size(), 1u);
    ASSERT_EQ(heard.Chat()[0].rfind("Undone: Spawn point created at ", 0), 0u);
    // texts holds 201 entries. The first undo must give texts[199], the state before the last
    // placement, and the 64th must give texts[136].
    ASSERT_EQ(editing::EntityText(s, admin), texts[texts.size() - 2 - undone]) << "undo " << undone + 1;
  }
  EXPECT_GE(undone, 64);
  EXPECT_LT(undone, 200) << "the history is fixed storage: the oldest were forgotten";
  s.RunFrame(0.1f);
  // The map's own 4 spawn points and the 200 placed ones, less those taken back: after 64 undos,
  // for example, 140 would be left. The forgotten changes can't be undone but stay in the map.
  EXPECT_EQ(s.FindByClass("info_player_start").size() + s.FindByClass("info_player_deathmatch").size(),
            4u + 200u - (size_t)undone);
}

TEST(Undo, AMapStartForgetsEveryChange) {
  // Both ways to a new map start are covered. An entry that outlived it would be applied to a text
  // and to entities it was not recorded against.
  for (bool restart : {true, false}) {
    SCOPED_TRACE(restart ? "a reload from the menu" : "the game changes map");
    harness::Session session = editing::Start();
    sim::Server& s = session.s();
    const int admin = session.admin;
    s.SetView(admin, {-200, 200, 36}, {0, 90, 0});
    editing::AddSpawnPoint(s, admin, 1);
    if (restart) {
      Press(s, admin, {5, 1});
      s.RunFrame(0.1f);
    } else {
      s.LoadMap("tessary_box");
    }
    Listener heard(s, admin);
    Undo(s, admin);
    EXPECT_EQ(heard.Chat(), std::vector<std::string>{kNothing});
  }
}

// --- moving ------------------------------------------------------------------------

struct MoveCase {
  const char* what;
  std::string block;      // the map's block of the spawn point at 300 300 36
  std::string expected;   // after the move to 100 -200 41, facing 90
  // Also decides where the administrator stands to choose it, what the confirmation shows and
  // where the undo must put it back.
  sim::Vec3 from = {300, 300, 36};   // where the game has it
};

TEST(Move, OnlyTheOriginAndAnglesValuesChange) {
  const MoveCase cases[] = {
    {"with angles", editing::Block({{"angles", "0 180 0"}, {"spawnflags", "1"}, {"origin", "300 300 36"},
                                    {"classname", "info_player_start"}, {"targetname", "a"}}),
     editing::Block({{"angles", "0 90 0"}, {"spawnflags", "1"}, {"origin", "100 -200 41"},
                     {"classname", "info_player_start"}, {"targetname", "a"}})},
    {"without angles: added last, where it outweighs an angle key",
     editing::Block({{"origin", "300 300 36"}, {"angle", "180"}, {"classname", "info_player_start"}}),
     editing::Block({{"origin", "100 -200 41"}, {"angle", "180"}, {"classname", "info_player_start"}, {"angles", "0 90 0"}})},
    {"CR line ends", "{\r\"classname\" \"info_player_start\"\r\"origin\" \"300 300 36\"\r}\r",
     "{\r\"classname\" \"info_player_start\"\r\"origin\" \"100 -200 41\"\r\"angles\" \"0 90 0\"\r}\r"},
    {"the keys in another case, which the game reads all the same",
     editing::Block({{"Origin", "300 300 36"}, {"ANGLES", "0 180 0"}, {"classname", "info_player_start"}}),
     editing::Block({{"Origin", "100 -200 41"}, {"ANGLES", "0 90 0"}, {"classname", "info_player_start"}})},
    {"no origin: the game has it at 0 0 0, and the move adds one",
     editing::Block({{"classname", "info_player_start"}}),
     editing::Block({{"classname", "info_player_start"}, {"origin", "100 -200 41"}, {"angles", "0 90 0"}}),
     {0, 0, 0}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Blocks on both sides of the moved one show that nothing around it is touched. The other
    // spawn point stands far enough away not to be the nearest.
    const std::string head = editing::BoxWorldspawn() + PointEntity("info_player_deathmatch", "400 -400 36");
    const std::string tail = editing::Block({{"origin", "0 0 200"}, {"classname", "light"}});
    harness::Session session = editing::Start(head + c.block + tail, {{"spawnpoint_checks", "0"}});
    sim::Server& s = session.s();
    const int admin = session.admin;
    // 10 units from the spawn point in y. In the case without an origin the height differs by 36
    // as well, about 37 units in all, which is still far nearer than the other one.
    s.SetView(admin, {c.from[0], c.from[1] - 10, 36}, {0, 0, 0});
    Press(s, admin, {9, 1});
    EXPECT_EQ(editing::NextMenu(s, admin), menu::ConfirmMove("info_player_start", menu::Whole(c.from)));
    // The index is kept across the move and the undo: both must act on this same entity and not
    // replace it.
    const int spot = s.FindByClass("info_player_start").front();
    // Position and yaw at the moment of confirming become the new values: height 36 + 5 gives 41,
    // and yaw 90 gives the angles "0 90 0".
    s.SetView(admin, {100, -200, 36}, {0, 90, 0});
    Listener heard(s, admin);
    Press(s, admin, {1});
    EXPECT_EQ(heard.Chat(), std::vector<std::string>{"Moved info_player_start to 100.0, -200.0, 41.0...\n"});
    EXPECT_EQ(heard.Cues(), std::vector<std::string>{harness::kPlacedCue});
    EXPECT_EQ(editing::EntityText(s, admin), head + c.expected + tail);
    // No frame has run since the key press.
    EXPECT_EQ(s.Ent(spot).Origin(), (sim::Vec3{100, -200, 41})) << "it moves in the game at once";
    EXPECT_EQ(s.Ent(spot).Angles(), (sim::Vec3{0, 90, 0}));
    Undo(s, admin);
    // Keys that the move added must vanish again, and line ends and the case of keys must be as
    // they were.
    EXPECT_EQ(editing::EntityText(s, admin), head + c.block + tail);
    EXPECT_EQ(s.Ent(spot).Origin(), c.from);
  }
}

TEST(Move, AnItemGoesWhereTheSightMeetsTheFloor) {
  harness::Session session = editing::Start(editing::BoxWorldspawn() + PointEntity("armoury_entity", "-200 100 0"));
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {-200, 90, 36}, {0, 30, 0});
  Press(s, admin, {9, 1});
  // A surface normal pointing straight up marks the hit as floor.
  editing::QueueGround(s, {50, 60, 0}, {0, 0, 1});
  Listener heard(s, admin);
  Press(s, admin, {1});
  EXPECT_EQ(heard.Chat(), std::vector<std::string>{"Moved armoury_entity to 50.0, 60.0, 0.0...\n"});
  // The block had no angles, so the key is added at its end, with the yaw of 30 from the view.
  EXPECT_EQ(editing::EntityText(s, admin),
            editing::BoxWorldspawn() + editing::Block({{"origin", "50 60 0"}, {"classname", "armoury_entity"},
                                                       {"angles", "0 30 0"}}));
  // Aimed at a wall: nothing moves.
  Press(s, admin, {9, 1});
  // This normal is horizontal, as on a wall, so the spot is refused although the hit itself has a
  // position.
  editing::QueueGround(s, {50, 60, 30}, {1, 0, 0});
  Listener wall(s, admin);
  Press(s, admin, {1});
  EXPECT_EQ(wall.Chat(), std::vector<std::string>{"Entity must be created on the ground !\n"});
  EXPECT_EQ(wall.Cues(), std::vector<std::string>{harness::kErrorCue});
}

TEST(Move, ASelectionWhoseEntityWentIsDroppedSilently) {
  harness::Session session = editing::Start(editing::BoxWorldspawn() + PointEntity("armoury_entity", "10 0 0"));
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {0, 0, 0}, {0, 0, 0});
  Press(s, admin, {9, 1});
  const std::string before = editing::EntityText(s, admin);
  // The entity goes away between being chosen and being confirmed, as can happen when the game
  // removes it by itself.
  s.FreeEntity(s.FindByClass("armoury_entity").front());
  Listener heard(s, admin);
  Press(s, admin, {1});
  EXPECT_TRUE(heard.Chat().empty());
  EXPECT_TRUE(heard.Cues().empty());
  // The block stays in the text: an entity that the game removed is no change made by the
  // administrator.
  EXPECT_EQ(editing::EntityText(s, admin), before);
  EXPECT_EQ(editing::NextMenu(s, admin), harness::kMainMenu);
}

// --- visiting -----------------------------------------------------------------------

TEST(Visit, EachSpawnPointInEntityOrderRound) {
  // The two info_player_start blocks are kept apart by others, so a visit in entity order can be
  // told from one that goes class by class. The light is no spawn point and must be passed over.
  const std::string text =
      editing::BoxWorldspawn() + editing::Block({{"origin", "-400 -400 36"}, {"angles", "0 45 0"}, {"classname", "info_player_start"}}) +
      PointEntity("info_player_deathmatch", "400 400 36") + PointEntity("light", "0 0 200") +
      editing::Block({{"origin", "-300 -400 36"}, {"angles", "0 135 0"}, {"classname", "info_player_start"}}) +
      PointEntity("info_vip_start", "505 0 36");   // in a wall: its check line follows
  harness::Session session = editing::Start(text);
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {0, 0, 36}, {0, 0, 0});
  // Opens "More commands" once. The menu stays open after each visit, so the loop needs to press
  // just 2.
  Press(s, admin, {9});
  struct Stop {
    std::vector<std::string> chat;
    sim::Vec3 origin, angles;
  };
  const std::string stuck = "Spawn check: stuck in the world, a player spawning here cannot move !\n";
  // The number counts from 0 within the class, while the order runs through all classes. The
  // administrator is put 1 unit above the spot, 36 becoming 37, and the fifth stop shows the round
  // beginning again.
  const Stop stops[] = {
    {{"info_player_start #0 of 2 at -400, -400, 36\n"}, {-400, -400, 37}, {0, 45, 0}},
    {{"info_player_deathmatch #0 of 1 at 400, 400, 36\n"}, {400, 400, 37}, {0, 0, 0}},
    {{"info_player_start #1 of 2 at -300, -400, 36\n"}, {-300, -400, 37}, {0, 135, 0}},
    {{"info_vip_start #0 of 1 at 505, 0, 36\n", stuck}, {505, 0, 37}, {0, 0, 0}},
    {{"info_player_start #0 of 2 at -400, -400, 36\n"}, {-400, -400, 37}, {0, 45, 0}},
  };
  const std::string textBefore = editing::EntityText(s, admin);
  for (const Stop& stop : stops) {
    Listener heard(s, admin);
    Press(s, admin, {2});
    EXPECT_EQ(heard.Chat(), stop.chat);
    sim::Entity a = s.Ent(admin);
    EXPECT_EQ(a.Origin(), stop.origin) << "the spot's spawn position";
    EXPECT_EQ(a.Angles(), stop.angles);
    EXPECT_EQ(a.VAngle(), stop.angles) << "the view turned too";
    // With fixangle at 1 the engine makes the client take over the new angles; without it the
    // player's own view would win.
    EXPECT_EQ(a.Get<int32_t>(hlabi::entvars::fixangle), 1);
    // Speed from before the visit would carry the administrator away from the spot.
    EXPECT_EQ(a.GetVec(hlabi::entvars::velocity), (sim::Vec3{0, 0, 0}));
    EXPECT_EQ(editing::NextMenu(s, admin).rfind("More commands:\n", 0), 0u) << "2 again goes on";
  }
  EXPECT_EQ(editing::EntityText(s, admin), textBefore) << "a visit changes nothing in the text";
  Listener undo(s, admin);
  // Key 5 leaves "More commands" for the main menu, where 8 is undo.
  Press(s, admin, {5, 8});
  EXPECT_EQ(undo.Chat(), std::vector<std::string>{kNothing}) << "and is no change";

  // A spawn point removed since the map started is passed over.
  s.SetView(admin, {-290, -400, 36}, {0, 0, 0});
  // Removes the start at -300 -400, the nearest at 10 units.
  editing::RemoveNearest(s, admin);
  Press(s, admin, {9});
  std::vector<std::string> seen;
  for (int i = 0; i < 3; i++) {
    Listener heard(s, admin);
    Press(s, admin, {2});
    // Takes the first line alone, so the check line that follows at the spot in the wall does not
    // matter here.
    seen.push_back(heard.Chat()[0]);
  }
  // The round goes on from the last visited spot, the start at -400 -400, although the
  // administrator has been moved since. The class now counts "of 1".
  EXPECT_EQ(seen, (std::vector<std::string>{"info_player_deathmatch #0 of 1 at 400, 400, 36\n",
                                            "info_vip_start #0 of 1 at 505, 0, 36\n",
                                            "info_player_start #0 of 1 at -400, -400, 36\n"}));
}

}  // namespace
