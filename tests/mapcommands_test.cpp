// Commands on the map as a whole: listing the spawn points, restarting the
// map, saving it under the configured name.
#include <cstdint>

#include "bsptools/bsp.h"
#include "tests/support/editing_session.h"

namespace {

using editing::Listener;
using editing::PointEntity;
using editing::Press;

// A file that cannot be read as a map is reported here and yields 0. Two such files would compare
// equal, but the test has failed by then.
uint32_t Checksum(const sim::Bytes& file) {
  uint32_t crc = 0;
  std::string error;
  EXPECT_TRUE(bsp::MapChecksum(file.data(), file.size(), &crc, &error)) << error;
  return crc;
}

std::string SavedLine(const std::string& path) { return "Map saved to \"" + path + "\" !\n"; }
// The argument is a full path when the write itself failed, and the bare file name when the name
// or path did not fit its buffer.
std::string SaveErrorLine(const std::string& what) { return "Error saving map to \"" + what + "\" !\n"; }

// Files in the game's maps folder other than the map being played.
std::vector<std::string> SavedFiles(const sim::Server& s, const std::vector<std::string>& candidates) {
  // Only the candidates passed in are looked up. An empty result says that none of these exist,
  // not that the folder holds nothing else.
  std::vector<std::string> found;
  for (const std::string& c : candidates)
    if (s.GameFileExists("maps/" + c)) found.push_back(c);
  return found;
}

TEST(MapCommands, ListCountsEachTypeFromTheGame) {
  // The fractions are multiples of one eighth, which a float holds exactly, so the printed lines
  // below can be compared as text.
  const std::string text = editing::BoxWorldspawn() + PointEntity("info_player_start", "-400 -400 36") +
                           PointEntity("info_vip_start", "116.5 -32.25 40") +
                           PointEntity("info_player_start", "-400.125 -300 36");
  harness::Session session = editing::Start(text);
  sim::Server& s = session.s();
  // The listener is created just before the key press, so that it hears this command's output
  // alone.
  Listener heard(s, session.admin);
  Press(s, session.admin, {2});
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{
                              "==== SPAWN POINTS TOTALS ====\n",
                              "Map has 2 type 1 (info_player_start) spawn points\n",
                              "Map has 0 type 2 (info_player_deathmatch) spawn points\n",
                              "Map has 1 type 3 (info_vip_start) spawn points\n",
                              "Map has 1 type 4 (info_vip_start) spawn points\n",
                          }));
  // Numbering starts again at #0 for each type. Types 3 and 4 both name info_vip_start in their
  // default settings, so the one entity is counted and listed under each.
  EXPECT_EQ(heard.Console(), (std::vector<std::string>{
                                 "info_player_start #0 at -400.000000, -400.000000, 36.000000\n",
                                 "info_player_start #1 at -400.125000, -300.000000, 36.000000\n",
                                 "info_vip_start #0 at 116.500000, -32.250000, 40.000000\n",
                                 "info_vip_start #0 at 116.500000, -32.250000, 40.000000\n",
                             }));
  EXPECT_TRUE(heard.Cues().empty());
  EXPECT_EQ(editing::NextMenu(s, session.admin), harness::kMainMenu);
}

// A spawn point the game made itself is in the game but not in the text:
// the listing counts what the game holds.
TEST(MapCommands, ListIncludesAnEntityWithoutABlock) {
  harness::Session session = editing::Start("", {{"spawnpoint_checks", "0"}});
  sim::Server& s = session.s();
  // Printed with %f, 1e30 has 31 digits before the point. The whole line comes to 143 characters,
  // which makes this a test of line length as well as of counting.
  s.CreateEntity("info_player_start", {1e30f, 1e30f, 1e30f});
  // Proves the premise: the new entity has left the entity text untouched.
  ASSERT_EQ(editing::EntityText(s, session.admin), editing::BoxText());

  Listener heard(s, session.admin);
  Press(s, session.admin, {2});
  ASSERT_EQ(heard.Chat().size(), 5u);
  // Two points come from the map and one from CreateEntity. Type 1 is listed first, so the third
  // console line is the created one, with index #2.
  EXPECT_EQ(heard.Chat()[1], "Map has 3 type 1 (info_player_start) spawn points\n");
  char line[512];
  snprintf(line, sizeof line, "info_player_start #2 at %f, %f, %f\n", 1e30f, 1e30f, 1e30f);
  ASSERT_GE(heard.Console().size(), 3u);
  EXPECT_EQ(heard.Console()[2], line);
}

TEST(MapCommands, ReloadDiscardsTheEdits) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  const int admin = session.admin;
  // Counted before any edit, as the number the restart has to bring back.
  const size_t starts = s.FindByClass("info_player_start").size();
  s.SetView(admin, {0, 0, 36}, {0, 0, 0});
  editing::AddSpawnPoint(s, admin, 1);
  s.SetView(admin, {0, -200, 8}, {0, 0, 0});
  editing::RemoveNearest(s, admin);
  s.RunFrame(0.01f);
  // One addition and one removal are now pending, so the restart has to undo both kinds of edit.
  ASSERT_EQ(s.FindByClass("info_player_start").size(), starts + 1);
  ASSERT_EQ(s.FindByClass("armoury_entity").size(), 2u);

  Press(s, admin, {5, 2});   // cancelled: nothing happens
  EXPECT_TRUE(s.ServerCommands().empty());

  // Counts the ClientConnect calls recorded so far. The record also holds the connection made at
  // the start, so only the difference across the restart tells anything.
  auto connects = [&s]() {
    size_t n = 0;
    for (const sim::HookOutcome& o : s.HookOutcomes()) n += o.hook == "ClientConnect" ? 1 : 0;
    return n;
  };
  const size_t connected = connects();
  Listener heard(s, admin);
  Press(s, admin, {5});
  EXPECT_EQ(editing::NextMenu(s, admin), "Discard changes and reload map ?\n\n1 - OK\n2 - Cancel\n");
  Press(s, admin, {1});
  // The command is queued once, with its line break, though the menu was opened twice. The
  // cancelled round must not add a second one.
  EXPECT_EQ(s.ServerCommands(), (std::vector<std::string>{"restart\n"}));
  EXPECT_TRUE(heard.Chat().empty());
  EXPECT_TRUE(heard.Cues().empty());

  // Fetching the menu lets a frame run, and the queued command is carried out at its end. That is
  // why the executed list is checked only after this line.
  EXPECT_EQ(editing::NextMenu(s, admin), harness::kMainMenu) << "the restart runs after this frame";
  EXPECT_EQ(s.ExecutedServerCommands(), (std::vector<std::string>{"restart"}));
  EXPECT_EQ(connects(), connected + 1) << "the administrator connects again";
  EXPECT_EQ(s.FindByClass("info_player_start").size(), starts);
  EXPECT_EQ(s.FindByClass("armoury_entity").size(), 3u);
  EXPECT_EQ(editing::NextMenu(s, admin), harness::kMainMenu);
  // The entity text is the map file's own again, so the edits are gone from the plugin as well as
  // from the game.
  EXPECT_EQ(editing::EntityText(s, admin), editing::BoxText());
}

struct SaveNameCase {
  const char* setting;
  const char* file;
};

TEST(MapCommands, SaveNameTable) {
  // An empty setting falls back to new_map.bsp. Otherwise ".bsp" is added unless the name already
  // contains ".bsp" or ".BSP", in exactly that case and at any place. So "de_test.Bsp" gains a
  // second extension, while "old.bsp.backup" is left as it is.
  const SaveNameCase cases[] = {
    {"", "new_map.bsp"},
    {"de_test", "de_test.bsp"},
    {"de_test.BSP", "de_test.BSP"},
    {"de_test.bsp", "de_test.bsp"},
    {"de_test.Bsp", "de_test.Bsp.bsp"},
    {"old.bsp.backup", "old.bsp.backup"},
  };
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  // Nothing is edited in this test, so each saved file must give the checksum of the box map.
  const uint32_t crc = Checksum(editing::BoxBytes());
  for (const SaveNameCase& c : cases) {
    SCOPED_TRACE(std::string("map_save_name \"") + c.setting + "\"");
    s.SetCvar("map_save_name", c.setting);
    Listener heard(s, session.admin);
    editing::SaveMap(s, session.admin);
    EXPECT_EQ(heard.Chat(), (std::vector<std::string>{SavedLine(std::string("cstrike/maps/") + c.file)}));
    EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kSavedCue}));
    const sim::Bytes saved = s.ReadGameFile(std::string("maps/") + c.file);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(Checksum(saved), crc);
  }
  // These names would exist if the extension were added twice or the temporary file were left
  // behind.
  EXPECT_EQ(SavedFiles(s, {"de_test.BSP.bsp", "de_test.bsp.bsp", "old.bsp.backup.bsp", "new_map.bsp.tmp"}),
            std::vector<std::string>());
}

TEST(MapCommands, SaveIntoAFolderBelowMaps) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  s.SetCvar("map_save_name", "sub/de_test");
  Listener missing(s, session.admin);
  editing::SaveMap(s, session.admin);
  // The name itself is accepted here and the write fails, so the error shows the full path with
  // the extension.
  EXPECT_EQ(missing.Chat(), (std::vector<std::string>{SaveErrorLine("cstrike/maps/sub/de_test.bsp")}));
  EXPECT_EQ(missing.Cues(), (std::vector<std::string>{harness::kErrorCue}));
  EXPECT_FALSE(s.GameFileExists("maps/sub")) << "the folder is not created";

  // Adding a file is what brings the folder into being. The same setting then saves without any
  // other change.
  s.AddGameFile("maps/sub/readme.txt", sim::Bytes{'x'});
  Listener present(s, session.admin);
  editing::SaveMap(s, session.admin);
  EXPECT_EQ(present.Chat(), (std::vector<std::string>{SavedLine("cstrike/maps/sub/de_test.bsp")}));
  EXPECT_EQ(present.Cues(), (std::vector<std::string>{harness::kSavedCue}));
  EXPECT_EQ(Checksum(s.ReadGameFile("maps/sub/de_test.bsp")), Checksum(editing::BoxBytes()));
}

// A name that could lead out of the maps folder is refused, on every
// system, before anything is written.
TEST(MapCommands, ASaveNameOutsideTheMapsFolderIsRefused) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  // With the folder in place, the refusal of "sub\x" cannot be put down to a missing folder.
  s.AddGameFile("maps/sub/readme.txt", sim::Bytes{'x'});
  // The names cover a step upwards with either slash, an absolute path, a step upwards hidden
  // behind a folder, and a drive letter. The last one would stay inside maps on Windows, yet it is
  // refused too: a backslash is not accepted as a separator.
  for (const char* name : {"../x", "..\\x", "/tmp/x", "sub/../../x", "c:x", "sub\\x"}) {
    SCOPED_TRACE(name);
    s.SetCvar("map_save_name", name);
    std::string shown = name;
    // The message shows the name after the extension was added, so "../x" is reported as
    // "../x.bsp".
    if (shown.find(".bsp") == std::string::npos) shown += ".bsp";
    Listener heard(s, session.admin);
    editing::SaveMap(s, session.admin);
    EXPECT_EQ(heard.Chat(), (std::vector<std::string>{"Error saving map: \"" + shown + "\" is outside the maps folder !\n"}));
    EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kErrorCue}));
  }
  // From the maps folder, "../x" and "sub/../../x" both lead to this place.
  EXPECT_FALSE(s.GameFileExists("x.bsp"));
  EXPECT_FALSE(s.RootFileExists("x.bsp"));
  EXPECT_FALSE(s.GameFileExists("maps/sub/x.bsp"));
  // Two dots count as a step upwards only when they make up a whole path component, not when a
  // name merely begins with them.
  s.SetCvar("map_save_name", "sub/..x");
  Listener named(s, session.admin);
  editing::SaveMap(s, session.admin);
  EXPECT_EQ(named.Chat(), (std::vector<std::string>{SavedLine("cstrike/maps/sub/..x.bsp")})) << "\"..x\" is a name";
}

// The plugin refuses a map file whose entity lump exceeds its store; the
// simulated engine still runs it, so there is no map to save.
TEST(MapCommands, SaveRefusedWithoutALoadedMap) {
  std::string text = editing::BoxText();
  // Adds 524288 null bytes. The lump grows past the limit, while the text up to the first null
  // stays that of the box map.
  text += std::string(0x80000, '\0');
  harness::Session session = editing::Start(text);
  sim::Server& s = session.s();
  s.SetCvar("map_save_name", "nothing");
  Listener heard(s, session.admin);
  editing::SaveMap(s, session.admin);
  // This error carries no name, unlike the others, because the save is given up for want of a map
  // whatever the setting says.
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{"Error saving map: no map file is loaded !\n"}));
  EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kErrorCue}));
  EXPECT_FALSE(s.GameFileExists("maps/nothing.bsp"));
}

// An unsaved case with an empty reported name leaves the quoted name open; only the beginning of
// its error line is then checked.
struct BoundCase {
  const char* what;
  size_t gameDirLength;
  std::string setting;
  bool saved;
  std::string reported;   // the name in the error line
};

// The name is held in 128 bytes and the path in 256; what does not fit is
// refused, never cut.
TEST(MapCommands, SaveNameAndPathBounds) {
  // A name of 123 plus ".bsp" is 127 characters, which with the closing null fills 128 bytes; 124
  // is one too many. With a folder of 130, "/maps/" adds 6 and 115 plus ".bsp" adds 119, giving
  // 255, the longest path that fits in 256 bytes. With 116 it no longer fits, although the name
  // alone would.
  const std::string n123(123, 'n'), n124(124, 'n'), n115(115, 'p'), n116(116, 'p');
  // The error shows what was at hand when the limit was met: a name that is too long appears
  // without its extension, one that fails on the path appears with it.
  const BoundCase cases[] = {
    {"a name of 127 with its extension", 7, n123, true, ""},
    {"a name of 128 with its extension", 7, n124, false, n124},
    {"a path of 255", 130, n115, true, ""},
    {"a path of 256", 130, n116, false, n116 + ".bsp"},
    {"a setting of 128 characters", 7, std::string(128, 'n'), false, ""},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::ServerOptions options;
    // Length 7 stands for the usual "cstrike"; any other length gets a made-up folder name of that
    // many letters.
    options.gameDir = c.gameDirLength == 7 ? "cstrike" : std::string(c.gameDirLength, 'g');
    harness::Session session = editing::Start("", {}, options);
    sim::Server& s = session.s();
    s.SetCvar("map_save_name", c.setting);
    Listener heard(s, session.admin);
    editing::SaveMap(s, session.admin);
    const std::string file = c.setting + ".bsp";
    const std::string path = options.gameDir + "/maps/" + file;
    if (c.saved) {
      EXPECT_LE(path.size(), 255u);
      // A chat line is cut to what one message carries, its line break kept.
      std::string line = SavedLine(path);
      // The 255 character path makes a line of 273, so 189 characters and the line break are
      // expected. The 127 character name under cstrike gives 158 and arrives whole.
      EXPECT_EQ(heard.Chat(), (std::vector<std::string>{line.size() > 190 ? line.substr(0, 189) + "\n" : line}));
      EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kSavedCue}));
      EXPECT_TRUE(s.GameFileExists("maps/" + file));
    } else if (c.reported.empty()) {
      ASSERT_EQ(heard.Chat().size(), 1u);
      EXPECT_EQ(heard.Chat()[0].rfind("Error saving map to \"", 0), 0u) << heard.Chat()[0];
      EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kErrorCue}));
      // The two names a cut could produce: the first 127 characters as they stand, or the first
      // 123 with the extension added.
      EXPECT_FALSE(s.GameFileExists("maps/" + c.setting.substr(0, 127))) << "nor under a cut name";
      EXPECT_FALSE(s.GameFileExists("maps/" + c.setting.substr(0, 123) + ".bsp"));
    } else {
      EXPECT_EQ(heard.Chat(), (std::vector<std::string>{SaveErrorLine(c.reported)}));
      EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kErrorCue}));
      EXPECT_FALSE(s.GameFileExists("maps/" + file));
      // Losing the last character would leave a file ending in ".bs", which is looked for here.
      EXPECT_FALSE(s.GameFileExists("maps/" + file.substr(0, file.size() - 1))) << "nor under a cut name";
    }
  }
}

TEST(MapCommands, SavingTwiceReplacesTheFile) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  s.SetCvar("map_save_name", "twice");
  editing::SaveMap(s, session.admin);
  // The first save is checked before the edit, so the comparison further down shows a real
  // replacement.
  ASSERT_EQ(fixture::EntitiesOf(s.ReadGameFile("maps/twice.bsp")), editing::BoxText());
  s.SetView(session.admin, {0, 0, 36}, {0, 0, 0});
  editing::AddSpawnPoint(s, session.admin, 1);
  editing::SaveMap(s, session.admin);
  const sim::Bytes saved = s.ReadGameFile("maps/twice.bsp");
  // The new block comes after all the original ones. A view at height 36 puts the point at 41,
  // five units higher.
  EXPECT_EQ(fixture::EntitiesOf(saved),
            editing::BoxText() + editing::SpawnPointBlock({0, 0, 41}, {0, 0, 0}, "info_player_start"));
  // The layout check returns its complaint as text, so an empty string means that it found nothing
  // wrong.
  EXPECT_EQ(fixture::CheckWrittenLayout(saved), "");
  EXPECT_FALSE(s.GameFileExists("maps/twice.bsp.tmp"));
}

TEST(MapCommands, FullGameDirectoryPathGivesItsLastComponent) {
  // The engine may hand over the game directory as a path in different spellings. Each has to come
  // down to "cstrike" in the chat line, with no part of the path before it.
  for (sim::GameDirForm form : {sim::GameDirForm::FullPath, sim::GameDirForm::FullPathWithSlash,
                                sim::GameDirForm::FullPathBackslash}) {
    SCOPED_TRACE(static_cast<int>(form));
    sim::ServerOptions options;
    options.gameDirForm = form;
    harness::Session session = editing::Start("", {}, options);
    sim::Server& s = session.s();
    s.SetCvar("map_save_name", "");
    Listener heard(s, session.admin);
    editing::SaveMap(s, session.admin);
    EXPECT_EQ(heard.Chat(), (std::vector<std::string>{SavedLine("cstrike/maps/new_map.bsp")}));
    EXPECT_TRUE(s.GameFileExists("maps/new_map.bsp"));
  }
}

// Every lump but the entities is written back unchanged, so the map's
// checksum stays and clients holding the original map can still join.
void ExpectSameGeometry(const sim::Bytes& saved, const sim::Bytes& original) {
  EXPECT_EQ(fixture::CheckWrittenLayout(saved), "");
  // Lump 0 holds the entities, the one part an edit may change, so the comparison starts at 1.
  for (int lump = 1; lump < fixture::kLumps; lump++)
    EXPECT_EQ(fixture::LumpOf(saved, lump), fixture::LumpOf(original, lump)) << "lump " << lump;
  EXPECT_EQ(Checksum(saved), Checksum(original));
}

TEST(MapCommands, SavedMapLoadsAgainWithItsEdits) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  const int admin = session.admin;
  // The odd fractions test the rounding: 123.4 and 56.7 become 123 and 57, and the height 30
  // becomes 35. The yaw of 33 is used again by the item below, since the view has not moved in
  // between.
  s.SetView(admin, {123.4f, 56.7f, 30.0f}, {0, 33, 0});
  editing::AddSpawnPoint(s, admin, 2);
  editing::QueueGround(s, {-64.2f, 32.0f, 0.03125f});
  // Type 4 is set to "HE Grenade;2;15" by default, which is where the count of 2 and the item
  // number 15 checked at the end come from.
  editing::AddItem(s, admin, 4);
  s.SetView(admin, {0, 200, 8}, {0, 0, 0});
  // Takes away one of the three original items, so the saved map holds two of them and the new
  // one.
  editing::RemoveNearest(s, admin);
  s.SetCvar("map_save_name", "de_edited");
  editing::SaveMap(s, admin);

  const sim::Bytes saved = s.ReadGameFile("maps/de_edited.bsp");
  ExpectSameGeometry(saved, editing::BoxBytes());

  s.LoadMap("de_edited");
  EXPECT_EQ(editing::EntityText(s, admin), fixture::EntitiesOf(saved)) << "the plugin reads the saved file";
  std::vector<sim::Vec3> spawns, items;
  for (int i : s.FindByClass("info_player_deathmatch")) spawns.push_back(s.Ent(i).Origin());
  // The order counts as well: the new point comes after the map's own, as its block stands last in
  // the text.
  EXPECT_EQ(spawns, (std::vector<sim::Vec3>{{400, 400, 36}, {300, 400, 36}, {123, 57, 35}}));
  int added = -1;
  // Items fall to the floor (at 0) while the map loads: they are compared from above.
  for (int i : s.FindByClass("armoury_entity")) {
    sim::Vec3 o = s.Ent(i).Origin();
    EXPECT_NEAR(o[2], 0.0f, 0.05f);
    items.push_back({o[0], o[1], 0});
    // Comparing floats with == works because the position was rounded to whole numbers when the
    // item was placed.
    if (o[0] == -64 && o[1] == 32) added = i;
  }
  EXPECT_EQ(items, (std::vector<sim::Vec3>{{0, -200, 0}, {-200, 0, 0}, {-64, 32, 0}}));
  // Stops before -1 is used as an entity index.
  ASSERT_NE(added, -1);
  EXPECT_EQ(s.Game().KeyValue(added, "count"), "2");
  EXPECT_EQ(s.Game().KeyValue(added, "item"), "15");
  EXPECT_EQ(s.Ent(added).Angles(), (sim::Vec3{0, 33, 0}));
}

TEST(MapCommands, SavedRealMapKeepsItsChecksum) {
  std::vector<std::string> maps = harness::SharedMapFiles();
  // The maps are optional, so without them the test is reported as skipped rather than passed.
  if (maps.empty()) GTEST_SKIP() << "../shared/maps is absent";
  for (const std::string& path : maps) {
    SCOPED_TRACE(path);
    harness::Session session = harness::StartSession(path);
    sim::Server& s = session.s();
    const size_t before = s.FindByClass("info_player_start").size();
    s.SetView(session.admin, {1.0f, 2.0f, 3.0f}, {0, 90, 0});
    // One more block changes the length of the entity lump, so the file has to be laid out anew
    // while the other lumps keep their bytes.
    editing::AddSpawnPoint(s, session.admin, 1);
    s.SetCvar("map_save_name", "edited");
    editing::SaveMap(s, session.admin);
    const sim::Bytes saved = s.ReadGameFile("maps/edited.bsp");
    ExpectSameGeometry(saved, harness::ReadFile(path));
    s.LoadMap("edited");
    // Loading the saved file in the game shows that it is usable, and the added point must appear
    // exactly once.
    EXPECT_EQ(s.FindByClass("info_player_start").size(), before + 1);
  }
}

}  // namespace

namespace {

// The game changes map by itself (time limit, rounds, a vote): edits not
// saved go to maps/<map>-unsaved.bsp, and the administrator is told when next
// in the game. A reload the administrator confirmed discards them.
TEST(MapCommands, UnsavedEditsAreKeptWhenTheGameChangesMap) {
  // The name is made from the map being left, not from map_save_name.
  const std::string kept = "maps/tessary_box-unsaved.bsp";
  const std::string told = "Unsaved changes of tessary_box were kept in \"maps/tessary_box-unsaved.bsp\" !\n";
  struct Case {
    const char* what;
    std::vector<int> keys;   // after a spawn point is placed
    bool edited;             // place a spawn point first
    bool keptFile;
  };
  // What counts is whether the text differs from the one last loaded or saved, not whether
  // anything was ever edited. Undoing the only edit therefore leaves nothing to keep, and undoing
  // back to the saved state does the same. An edit made after a save counts again.
  const Case cases[] = {
    {"an edit not saved", {}, true, true},
    {"no edit", {}, false, false},
    {"an edit saved", {6, 1}, true, false},
    {"an edit, saved, then another", {6, 1, 1, 2}, true, true},
    {"an edit undone: the text is the map's again", {8}, true, false},
    {"an edit saved, another undone", {6, 1, 1, 2, 8}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session session = editing::Start();
    sim::Server& s = session.s();
    s.AddMapFile(harness::BundledMap("tessary_box.bsp"));   // the next map the game goes to
    s.SetView(session.admin, {-200, 200, 36}, {0, 90, 0});
    if (c.edited) editing::AddSpawnPoint(s, session.admin, 1);
    for (int key : c.keys) Press(s, session.admin, {key});
    // Read before the change of map, because afterwards the plugin holds the text of the newly
    // loaded one.
    const std::string text = editing::EntityText(s, session.admin);
    s.LoadMap("tessary_box");
    EXPECT_EQ(s.GameFileExists(kept), c.keptFile);
    Listener heard(s, session.admin);
    s.RunFrame(2.0f);   // a client put in takes the notices two seconds later at the latest
    if (!c.keptFile) {
      // The text after << is evaluated only when the check fails, so the index is never applied to
      // an empty list.
      EXPECT_TRUE(heard.Chat().empty()) << heard.Chat()[0];
      continue;
    }
    EXPECT_EQ(fixture::EntitiesOf(s.ReadGameFile(kept)), text) << "the edits as they stood";
    // The kept file is a full map with the original checksum, not just the entity text.
    EXPECT_EQ(Checksum(s.ReadGameFile(kept)), Checksum(harness::ReadFile(harness::BundledMap("tessary_box.bsp"))));
    EXPECT_EQ(heard.Chat(), std::vector<std::string>{told});
    EXPECT_EQ(heard.Cues(), std::vector<std::string>{harness::kErrorCue});
    // A fresh listener starts empty, so a repeated notice would show up here on its own.
    Listener later(s, session.admin);
    s.RunFrame(1.5f);
    EXPECT_TRUE(later.Chat().empty()) << "told once";
  }
}

TEST(MapCommands, AConfirmedReloadKeepsNothing) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  s.SetView(session.admin, {-200, 200, 36}, {0, 90, 0});
  editing::AddSpawnPoint(s, session.admin, 1);
  // Key 5 opens the question and key 1 confirms it; the restart itself waits for the frames below.
  Press(s, session.admin, {5, 1});
  s.RunFrame(0.1f);   // the restart
  s.RunFrame(0.1f);
  EXPECT_FALSE(s.GameFileExists("maps/tessary_box-unsaved.bsp"));
  // Edits after the reload are kept at the next change of map again.
  editing::AddSpawnPoint(s, session.admin, 1);
  // The consent to discard covers that one restart only. If it lingered, these later edits would
  // be lost without a word.
  s.LoadMap("tessary_box");
  EXPECT_TRUE(s.GameFileExists("maps/tessary_box-unsaved.bsp"));
}

// What cannot be written is said on the console, and the administrator is
// told nothing of a file that is not there.
TEST(MapCommands, UnsavedEditsThatCannotBeWrittenAreSaidOnTheConsole) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  s.SetView(session.admin, {-200, 200, 36}, {0, 90, 0});
  editing::AddSpawnPoint(s, session.admin, 1);
  // A folder where the file would go.
  s.AddGameFile("maps/tessary_box-unsaved.bsp/in_the_way", sim::Bytes{1});
  // The change of map sets off the attempt to write, which fails because a folder already has the
  // file's name.
  s.LoadMap("tessary_box");
  // The message names both the map and the full path, so the loss can be traced from the console
  // alone.
  EXPECT_NE(s.ServerPrintText().find(
                "Tessary: unsaved changes of tessary_box lost: \"cstrike/maps/tessary_box-unsaved.bsp\" could not be written\n"),
            std::string::npos)
      << s.ServerPrintText();
  Listener heard(s, session.admin);
  s.RunFrame(0.1f);
  EXPECT_TRUE(heard.Chat().empty());
}

}  // namespace
