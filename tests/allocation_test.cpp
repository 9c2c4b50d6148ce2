// The plugin's own code never allocates on the heap: every hook runs in the
// simulated server with the test program's allocator watched, and each
// allocation made while plugin code is on the stack is judged by the code
// nearest to it (tests/support/alloc_ledger.h).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/alloc_interpose.h"
#include "tests/support/alloc_ledger.h"
#include "tests/support/bsp_fixture.h"
#include "tests/support/harness.h"

namespace {

using alloc::Place;
using alloc::Verdict;

// Runs action with the allocator watched and returns what it allocated.
alloc::Tally Watched(const char* step, const std::function<void()>& action) {
  // The watch is installed and the step opened before Arm, and Disarm comes before EndStep, so
  // nothing but the action runs between Arm and Disarm.
  alloc::InstallAllocatorWatch();
  alloc::BeginStep(step);
  alloc::Arm(TESSARY_PLUGIN_PATH);
  action();
  alloc::Disarm();
  return alloc::EndStep();
}

// Fails on the plugin's allocations, with their stacks; prints the ones the C
// library made inside fopen for the plugin's files.
void ExpectNoPluginAllocation(const alloc::Tally& t, const std::string& step) {
  // Kept allocations split in two: those with the verdict Plugin go to own, which the failure text
  // shows, and those with another verdict go to opens, which is printed only if fileOpen is above
  // 0.
  std::string own, opens;
  for (const alloc::Allocation& a : t.kept) (a.verdict == Verdict::Plugin ? own : opens) += alloc::Describe(a);
  // EXPECT does not end the test, so a test with several steps still runs the later ones and
  // reports the stacks of each.
  EXPECT_EQ(t.plugin, 0) << "heap allocations made by the plugin's code in \"" << step << "\":\n" << own;
  if (t.fileOpen > 0)
    std::printf("[  fopen   ] %s: %ld allocation(s) by the C library inside fopen, not counted\n%s", step.c_str(),
                t.fileOpen, opens.c_str());
}

// Watched has returned by the time the report's body runs, so the strings the report builds are
// made with the watch disarmed.
void WatchAndExpectNone(const char* step, const std::function<void()>& action) {
  ExpectNoPluginAllocation(Watched(step, action), step);
}

// --- the rule itself --------------------------------------------------------

struct JudgeCase {
  const char* what;
  // A call chain as Judge gets it: element 0 is the code that called the allocator, and later
  // elements are its callers.
  std::vector<Place> stack;   // innermost first
  // Handed to Judge beside the stack. With Plugin as the nearest judged place, true turns the
  // verdict from Plugin into PluginFileOpen.
  bool inPluginFileOpen;
  Verdict verdict;
};

// Watch and Library places are passed over, and the first other place decides. In {Watch, Library,
// Program, Plugin, Program} that place is Program, and since a Plugin stands further out the
// verdict is EngineUnderPlugin. With the same start but no Plugin further out it is Elsewhere, as
// it is when nothing but Watch and Library is on the stack.
const JudgeCase kJudgeCases[] = {
  {"the plugin allocates", {Place::Watch, Place::Plugin, Place::Program}, false, Verdict::Plugin},
  {"a C library call of the plugin allocates",
   {Place::Watch, Place::Library, Place::Library, Place::Plugin, Place::Program}, false, Verdict::Plugin},
  {"the C library opens a file for the plugin",
   {Place::Watch, Place::Library, Place::Watch, Place::Plugin, Place::Program}, true, Verdict::PluginFileOpen},
  {"an engine function called by the plugin allocates",
   {Place::Watch, Place::Library, Place::Program, Place::Plugin, Place::Program}, false, Verdict::EngineUnderPlugin},
  {"an engine function called by the plugin opens a file",
   {Place::Watch, Place::Library, Place::Watch, Place::Program, Place::Plugin}, false, Verdict::EngineUnderPlugin},
  {"the test's own code allocates", {Place::Watch, Place::Library, Place::Program, Place::Program}, false,
   Verdict::Elsewhere},
  {"only libraries on the stack", {Place::Watch, Place::Library}, false, Verdict::Elsewhere},
};

TEST(AllocationWatch, JudgesByTheNearestCodeThatIsNotALibrary) {
  for (const JudgeCase& c : kJudgeCases) {
    EXPECT_EQ(alloc::Judge(c.stack.data(), (int)c.stack.size(), c.inPluginFileOpen), c.verdict) << c.what;
  }
}

// For a function at 0x1000 this gives 0x1001, and the lookup one byte lower lands on 0x1000, the
// function's first byte. Without the 1 it would look at 0x0fff, which may belong to other code.
uintptr_t AddressOf(void* function) {
  // Places are looked up one byte before a return address.
  return reinterpret_cast<uintptr_t>(function) + 1;
}

TEST(AllocationWatch, TellsThePluginFromTheProgramAndTheLibraries) {
  std::unique_ptr<sim::Server> s = harness::StartServer();
  // Prepare stands in for Arm here: addresses are looked up directly and no allocation is watched.
  // The server is started first because the plugin must be loaded before its symbols can be asked
  // for.
  alloc::Prepare(TESSARY_PLUGIN_PATH);
  // The plugin is tried by two routes, a symbol looked up by name and a function taken from its
  // hook table.
  EXPECT_EQ(alloc::PlaceOf(AddressOf(s->Host().Symbol("Meta_Query"))), Place::Plugin);
  EXPECT_EQ(alloc::PlaceOf(AddressOf(s->Host().DllHook(hlabi::dll::pfnStartFrame))), Place::Plugin);
  EXPECT_EQ(alloc::PlaceOf(AddressOf(reinterpret_cast<void*>(&harness::StartServer))), Place::Program);
  EXPECT_EQ(alloc::PlaceOf(AddressOf(dlsym(RTLD_DEFAULT, "qsort"))), Place::Library);
  // Watch has to be told apart from Program, since Judge passes over the one and stops at the
  // other.
  EXPECT_EQ(alloc::PlaceOf(AddressOf(reinterpret_cast<void*>(&alloc::detail::Note))), Place::Watch);
}

// --- the hooks --------------------------------------------------------------

TEST(Allocation, EntryPointsMapStartAndConnections) {
  // These live outside the action because the checks after it and the second step use them. The
  // server itself is started inside the action, so that loading the plugin is watched too.
  std::unique_ptr<sim::Server> s;
  sim::ConnectResult admin, guest;
  int bot = 0;
  const char* step = "plugin load, map start, connections, a bot";
  alloc::Tally t = Watched(step, [&] {
    s = harness::StartServer();
    s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
    s->LoadMap("tessary_box");
    admin = s->Connect("host", "loopback");
    guest = s->Connect("guest", "203.0.113.9:27005");
    bot = s->CreateBot("bot");
  });
  // The results show that the step went through both an admitted connection and refused ones.
  // Without them, a step in which nobody was refused could pass as well.
  EXPECT_TRUE(admin.admitted);
  EXPECT_FALSE(guest.admitted);
  EXPECT_EQ(bot, -1);
  ExpectNoPluginAllocation(t, step);
  // The engine's file loader allocated under ServerActivate and was told
  // apart from the plugin: the watch saw the plugin's frames.
  EXPECT_GT(t.engine, 0);

  // Leaving and joining again is a step of its own, with its own tally. The new result replaces
  // the old one, as the check below must judge the second connection.
  WatchAndExpectNone("the administrator leaves and comes back", [&] {
    s->Disconnect(admin.index);
    admin = s->Connect("host", "loopback");
  });
  EXPECT_TRUE(admin.admitted);
}

struct FrameCase {
  // Names the watched step and also marks the failure messages of the row.
  const char* kind;
  // Seconds handed to RunFrame.
  float dt;
  bool menu;      // the frame sends the menu
  bool overlay;   // the frame draws boxes and the banner
};

// The order of the rows matters, because one session runs them all and each frame depends on those
// before it. The same 0.1 s step sends a menu in the second row and nothing in the third, and the
// 1.0 s step brings the overlay back.
const FrameCase kFrameCases[] = {
  {"first frame: menu and overlay", 0.1f, true, true},
  {"menu frame", 0.1f, true, false},
  {"idle frame", 0.1f, false, false},
  {"overlay frame", 1.0f, false, true},
  {"menu frame after the overlay", 0.1f, true, false},
  {"idle frame again", 0.1f, false, false},
};

void RunFrameCases(harness::Session& session, const FrameCase* cases, size_t count) {
  sim::Server& s = session.s();
  for (size_t i = 0; i < count; i++) {
    const FrameCase& c = cases[i];
    // What the frame before sent must go first, or an idle frame would seem to have sent a menu.
    s.Messages().Clear();
    WatchAndExpectNone(c.kind, [&] { s.RunFrame(c.dt); });
    // Compared for equality, so a row fails both when an expected menu is missing and when an
    // unexpected one is sent. The overlay is checked the same way.
    EXPECT_EQ(!s.Messages().UserMessages("ShowMenu", session.admin).empty(), c.menu) << c.kind;
    EXPECT_EQ(!s.Messages().TempEntities(-1, session.admin).empty(), c.overlay) << c.kind;
  }
}

TEST(Allocation, EveryFrameKind) {
  harness::Session session = harness::StartSession();
  RunFrameCases(session, kFrameCases, sizeof(kFrameCases) / sizeof(kFrameCases[0]));
}

const FrameCase kSelectionFrameCases[] = {
  {"confirm-removal menu frame", 0.1f, true, false},
  {"overlay frame with the selection's box", 1.0f, false, true},
  {"confirm-removal menu frame after the overlay", 0.1f, true, false},
};

TEST(Allocation, FramesWithASelection) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  // These two frames are the same as the first two rows of kFrameCases, after which a 0.1 s frame
  // is idle. The menu that the first selection row expects is therefore owed to slot4.
  s.RunFrame(0.1f);
  s.RunFrame(0.1f);
  s.ClientCommand(session.admin, {"slot4"});
  RunFrameCases(session, kSelectionFrameCases, sizeof(kSelectionFrameCases) / sizeof(kSelectionFrameCases[0]));
  std::vector<std::string> menus = harness::MenusShown(s, session.admin);
  // Fatal, because back() on an empty vector is undefined. The messages were cleared before the
  // last row, so these menus come from that row's frame alone.
  ASSERT_FALSE(menus.empty());
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(menus.back().rfind("Remove entity:\n", 0), 0u) << menus.back();
}

TEST(Allocation, FramesWhileTheAdministratorSpectates) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  s.SetFlags(session.admin, hlabi::FL_SPECTATOR);
  s.Messages().Clear();
  // The two steps are the lengths that bring a menu and an overlay in kFrameCases.
  WatchAndExpectNone("frames while spectating", [&] {
    s.RunFrame(0.1f);
    s.RunFrame(1.0f);
  });
  EXPECT_TRUE(s.Messages().All().empty()) << "a spectating administrator gets nothing";
}

// What a command left for the administrator to see: "" when it did what it
// should, else what was missing.
using Check = std::function<std::string(sim::Server&, int admin)>;

// The text is captured by copy, since the returned check is called after the parameter is gone.
// Chat lines and then menus are joined without a separator, so a text sent over several lines can
// still be found.
Check Told(const std::string& text) {
  return [text](sim::Server& s, int admin) -> std::string {
    std::string seen;
    for (const std::string& line : harness::ChatLines(s, admin)) seen += line;
    for (const std::string& menu : harness::MenusShown(s, admin)) seen += menu;
    return seen.find(text) != std::string::npos ? "" : "\"" + text + "\" not among:\n" + seen;
  };
}

// Looks at commands the server has executed, not at queued ones, so a frame must run between the
// key and this check.
Check Restarted() {
  return [](sim::Server& s, int) -> std::string {
    for (const std::string& c : s.ExecutedServerCommands())
      if (c.find("restart") != std::string::npos) return "";
    return "no restart ran";
  };
}

// Needs three things: the hook was dispatched, the game's own handler did not run, and no chat
// line reached the administrator. Menus are not looked at, since the frame run after the command
// may send one.
Check SwallowedSilently() {
  return [](sim::Server& s, int admin) -> std::string {
    const sim::HookOutcome* o = s.LastOutcome("ClientCommand");
    if (o == nullptr) return "ClientCommand never dispatched";
    if (o->originalRan) return "the game's handler ran";
    return harness::ChatLines(s, admin).empty() ? "" : "the administrator was told something";
  };
}

Check PassedToTheGame() {
  return [](sim::Server& s, int admin) -> std::string {
    const sim::HookOutcome* o = s.LastOutcome("ClientCommand");
    // The null test comes first, so a command that was never dispatched fails here like one the
    // game did not get.
    if (o == nullptr || !o->originalRan) return "the game's handler did not run";
    return harness::ChatLines(s, admin).empty() ? "" : "the administrator was told something";
  };
}

using Setup = std::function<void(sim::Server&, int admin)>;

// Scripts what a trace will hit. A fraction below 1 means it was stopped on its way, and the
// normal tells floor from wall: {0, 0, 1} points straight up, {1, 0, 0} points sideways.
void QueueTrace(sim::Server& s, const sim::Vec3& at, const sim::Vec3& normal) {
  sim::TraceScript t;
  t.fraction = 0.25f;
  t.endPos = at;
  t.planeNormal = normal;
  s.QueueTrace(t);
}

struct CommandCase {
  const char* name;
  // Each inner list is one command with its arguments: {{"slot1"}, {"slot2"}} is two commands,
  // {{"menuselect", "2"}} is one.
  std::vector<std::vector<std::string>> commands;
  Check check;
  // Runs before the messages are cleared and the watch is armed, so neither its output nor its
  // allocations count. It may be empty.
  Setup prepare;
};

std::vector<CommandCase> CommandCases() {
  using Words = std::vector<std::vector<std::string>>;
  // An empty function. Calling it would throw std::bad_function_call, so EveryCommand tests it
  // first.
  Setup none;
  return {
    {"1, 2: add a spawn point", Words{{"slot1"}, {"slot2"}}, Told("Spawn point created at "), none},
    {"1, 1: a spawn point beside another", Words{{"slot1"}, {"slot1"}}, Told("Spawn check: too close to "),
     [](sim::Server& s, int admin) { s.SetView(admin, {-380, -400, 31}, {0, 0, 0}); }},
    {"1, 2: a spawn point in a wall", Words{{"slot1"}, {"slot2"}}, Told("Spawn check: stuck in the world"),
     [](sim::Server& s, int admin) { s.SetView(admin, {505, 0, 36}, {0, 0, 0}); }},
    {"2: list with a team that cannot all spawn", Words{{"slot2"}}, Told("Spawn check: CT (info_player_start) takes 2 players now, 3 once"),
     [](sim::Server& s, int admin) {
       // Adds a point from the view at which the row "a spawn point beside another" is told "too
       // close to", so the list has a crowded team to report.
       s.SetView(admin, {-380, -400, 31}, {0, 0, 0});
       s.ClientCommand(admin, {"slot1"});
       s.ClientCommand(admin, {"slot1"});
     }},
    {"1, 5: leave the spawn point menu", Words{{"slot1"}, {"slot5"}}, Told(harness::kMainMenu), none},
    {"2: list the spawn points", Words{{"slot2"}}, Told("==== SPAWN POINTS TOTALS ====\n"), none},
    {"3, 1: add an item on the ground", Words{{"slot3"}, {"slot1"}}, Told("AWP created at "),
     [](sim::Server& s, int) { QueueTrace(s, {64, 0, 0}, {0, 0, 1}); }},
    {"3, 2: add an item against a wall", Words{{"slot3"}, {"slot2"}}, Told("Entity must be created on the ground !\n"),
     [](sim::Server& s, int) { QueueTrace(s, {64, 0, 32}, {1, 0, 0}); }},
    {"4: choose the nearest entity", Words{{"slot4"}}, Told("Remove entity:\n"), none},
    {"4, 1: remove it", Words{{"slot4"}, {"slot1"}}, Told("Removed "), none},
    {"4, 2: keep it", Words{{"slot4"}, {"slot2"}}, Told(harness::kMainMenu), none},
    {"5, 1: reload the map", Words{{"slot5"}, {"slot1"}}, Restarted(), none},
    {"5, 2: keep the map", Words{{"slot5"}, {"slot2"}}, Told(harness::kMainMenu), none},
    {"6, 1: save", Words{{"slot6"}, {"slot1"}}, Told("Map saved to \"cstrike/maps/new_map.bsp\" !\n"), none},
    {"6, 1: save, its companion files with it", Words{{"slot6"}, {"slot1"}},
     Told("Companion files of new_map: .nav, .txt written.\n"),
     [](sim::Server& s, int) {
       // The companions carry the loaded map's name, tessary_box, and have to exist before the
       // save that writes them under new_map.
       s.AddGameFile("maps/tessary_box.nav", sim::Bytes{0xce, 0xfa, 0xed, 0xfe, 5, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0});
       s.AddGameFile("maps/tessary_box.txt", sim::Bytes{'h', 'i', '\n'});
     }},
    {"6, 1: save where no file can be made", Words{{"slot6"}, {"slot1"}}, Told("Error saving map to "),
     [](sim::Server& s, int) { s.SetCvar("map_save_name", "no_such_folder/x.bsp"); }},
    {"6, 2: don't save", Words{{"slot6"}, {"slot2"}}, Told(harness::kMainMenu), none},
    {"menuselect 2", Words{{"menuselect", "2"}}, Told("==== SPAWN POINTS TOTALS ====\n"), none},
    {"slot10 in the main menu", Words{{"slot10"}}, Told(harness::kMainMenu), none},
    {"7: the fill menu", Words{{"slot7"}}, Told("Fill spawn points to 16 per team:\n"), none},
    {"7, 3: fill both teams", Words{{"slot7"}, {"slot3"}}, Told("info_player_deathmatch"), none},
    {"8: nothing to undo", Words{{"slot8"}}, Told("Nothing to undo !\n"), none},
    {"8: undo a placement", Words{{"slot8"}}, Told("Undone: Spawn point created at "),
     [](sim::Server& s, int admin) {
       // The first key opens the spawn point menu and the second places the point. Done here, the
       // placement stays out of the watched part, which is the undo alone.
       s.ClientCommand(admin, {"slot1"});
       s.ClientCommand(admin, {"slot1"});
     }},
    {"8: undo a removal", Words{{"slot8"}}, Told("Undone: Removed "),
     [](sim::Server& s, int admin) {
       s.ClientCommand(admin, {"slot4"});
       s.ClientCommand(admin, {"slot1"});
       s.RunFrame(0.1f);   // the entity is freed: the undo makes it again
     }},
    {"9, 1, 1: move the nearest entity here", Words{{"slot9"}, {"slot1"}, {"slot1"}}, Told("Moved "),
     [](sim::Server& s, int admin) { s.SetView(admin, {-390, -390, 36}, {0, 0, 0}); }},
    {"8: undo a move", Words{{"slot8"}}, Told("Undone: Moved "),
     [](sim::Server& s, int admin) {
       s.SetView(admin, {-390, -390, 36}, {0, 0, 0});
       // The same three keys as in the move row above, so that slot8 has a move to undo.
       for (const char* key : {"slot9", "slot1", "slot1"}) s.ClientCommand(admin, {key});
     }},
    {"9, 2: go to the next spawn point", Words{{"slot9"}, {"slot2"}}, Told(" #0 of "), none},
    {"dumpent", Words{{"dumpent"}}, Told("Map entity data dumped to file & console.\n"), none},
    {"another command", Words{{"say", "hello"}}, SwallowedSilently(), none},
    {"a key while spectating", Words{{"slot2"}}, PassedToTheGame(),
     [](sim::Server& s, int admin) { s.SetFlags(admin, hlabi::FL_SPECTATOR); }},
  };
}

TEST(Allocation, EveryCommand) {
  for (const CommandCase& c : CommandCases()) {
    SCOPED_TRACE(c.name);
    // A new session for each row, because commands leave things behind: added or removed entities,
    // an open menu, something to undo.
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    s.RunFrame(0.1f);
    s.RunFrame(0.1f);
    // Must come before Clear: otherwise a chat line from the preparation could satisfy the row's
    // check.
    if (c.prepare) c.prepare(s, session.admin);
    s.Messages().Clear();
    WatchAndExpectNone(c.name, [&] {
      // No frame runs between the keys, so the second one has to act on the menu the first one
      // chose.
      for (const std::vector<std::string>& words : c.commands) s.ClientCommand(session.admin, words);
      s.RunFrame(0.1f);   // the menu that follows, the queued restart
    });
    EXPECT_EQ(c.check(s, session.admin), "");
  }
}

TEST(Allocation, SpawnCheckOutlinesAndAnItemTheMapNeverPrecached) {
  sim::ServerOptions options;
  options.gamePrecachesWeapons = false;   // the AWP's model is new to this map
  harness::Session session = harness::StartSession(harness::BundledMap("tessary_box.bsp"), options);
  sim::Server& s = session.s();
  s.SetView(session.admin, {-380, -400, 31}, {0, 0, 0});
  s.RunFrame(0.1f);
  // Places a spawn point too near another, which gives the overlay something to outline.
  s.ClientCommand(session.admin, {"slot1"});
  s.ClientCommand(session.admin, {"slot1"});
  s.Messages().Clear();
  WatchAndExpectNone("overlays with spawn check outlines", [&] {
    s.RunFrame(1.5f);
    s.RunFrame(1.5f);
  });
  size_t outlines = 0;
  // The comparison adds 0 or 1, so this counts just the boxes with 10 in field 7 and not every box
  // of the overlay.
  for (const sim::NetMessage& m : s.Messages().TempEntities(hlabi::TE_BOX, session.admin)) outlines += m.Int(7) == 10;
  EXPECT_GT(outlines, 0u);
  // An upward normal makes the spot count as ground; against a wall the item would be refused
  // before its model matters.
  QueueTrace(s, {-200, 260, 0}, {0, 0, 1});
  WatchAndExpectNone("an item whose model is held back", [&] {
    s.ClientCommand(session.admin, {"slot3"});
    s.ClientCommand(session.admin, {"slot1"});
  });
  EXPECT_EQ(Told("AWP shows no model until the saved map is loaded.\n")(s, session.admin), "");
}

TEST(Allocation, DeveloperTraceFiles) {
  std::unique_ptr<sim::Server> s = harness::StartServer();
  // Set before the map is loaded, since the first trace file is expected from the map start
  // itself.
  s->SetCvar("developer", "2");
  s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
  WatchAndExpectNone("map start with developer 2", [&] { s->LoadMap("tessary_box"); });
  EXPECT_TRUE(s->RootFileExists("tessary_mm-in.txt"));
  // The same map is loaded a second time because the file checked next is expected only once a map
  // has been left.
  WatchAndExpectNone("map change with developer 2", [&] { s->LoadMap("tessary_box"); });
  EXPECT_TRUE(s->RootFileExists("tessary_mm-out.txt"));
}

TEST(Allocation, RealMaps) {
  std::vector<std::string> maps = harness::SharedMapFiles();
  if (maps.empty()) GTEST_SKIP() << "../shared/maps is absent: no real map to load";
  for (const std::string& path : maps) {
    SCOPED_TRACE(path);
    std::unique_ptr<sim::Server> s = harness::StartServer();
    s->AddMapFile(path);
    std::string start = "map start on " + harness::MapNameOf(path);
    WatchAndExpectNone(start.c_str(), [&] { s->LoadMap(harness::MapNameOf(path)); });
    sim::ConnectResult admin = s->Connect("host", "loopback");
    // Fatal, since the commands below use this index as the administrator's. It ends the test, so
    // maps later in the list are not tried.
    ASSERT_TRUE(admin.admitted);
    s->RunFrame(0.1f);
    s->Messages().Clear();
    std::string save = "save on " + harness::MapNameOf(path);
    WatchAndExpectNone(save.c_str(), [&] {
      s->ClientCommand(admin.index, {"slot6"});
      s->ClientCommand(admin.index, {"slot1"});
    });
    // No file name in the expected text, so the check does not depend on the name the save
    // chooses.
    EXPECT_EQ(Told("Map saved to ")(*s, admin.index), "");
  }
}

}  // namespace
