// Engine services where the plugin relies on the engine's exact behaviour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"
#include "simulator/tests/fake_control.h"

namespace {

using namespace simtest;

// The parts of a trace record that these tests compare, copied out so that they outlive the buffer
// in TraceFrom.
struct Trace {
  float fraction;
  sim::Vec3 endPos, normal;
  void* hit;
};

// Calls the engine through the plugin's table with no-monsters set to 1 and no entity to skip. The
// call log is checked for that 1 below.
Trace TraceFrom(const sim::Server& s, sim::Vec3 a, sim::Vec3 b) {
  unsigned char tr[hlabi::trace::kSize];
  Eng<void (*)(const float*, const float*, int, void*, void*)>(s, hlabi::eng::pfnTraceLine)(a.data(), b.data(), 1,
                                                                                             nullptr, tr);
  return Trace{sim::Load<float>(tr, hlabi::trace::flFraction), sim::LoadVec(tr, hlabi::trace::vecEndPos),
               sim::LoadVec(tr, hlabi::trace::vecPlaneNormal), sim::LoadPtr(tr, hlabi::trace::pHit)};
}

TEST(LineTrace, FollowsTheMapsGeometryUntilAScriptedResultIsQueued) {
  sim::Server s;
  LoadBox(s);
  // Straight down from z 100 to -100: the floor at 0 stops it, the normal points up, and the
  // entity hit is the world, edict 0.
  Trace down = TraceFrom(s, {-300, -300, 100}, {-300, -300, -100});
  EXPECT_NEAR(down.endPos[2], 0.0f, 0.05f);
  EXPECT_EQ(down.normal, (sim::Vec3{0, 0, 1}));
  EXPECT_EQ(down.hit, s.EdictPointer(0));
  Trace wall = TraceFrom(s, {-300, -300, 100}, {-700, -300, 100});
  EXPECT_EQ(wall.normal, (sim::Vec3{1, 0, 0}));
  EXPECT_NEAR(wall.endPos[0], -512.0f, 0.05f);
  // Only 50 units through open room. A line that meets nothing has fraction 1 and a null hit, not
  // the world.
  Trace open = TraceFrom(s, {-300, -300, 100}, {-300, -250, 100});
  EXPECT_EQ(open.fraction, 1.0f);
  EXPECT_EQ(open.hit, nullptr);

  sim::TraceScript script;
  script.fraction = 0.25f;
  script.endPos = {1, 2, 3};
  script.planeNormal = {0, 0.6f, 0.8f};
  // A queued script answers one trace in place of the geometry and is then used up: the queue is
  // empty afterwards, and the same line meets the floor again.
  s.QueueTrace(script);
  Trace scripted = TraceFrom(s, {-300, -300, 100}, {-300, -300, -100});
  EXPECT_EQ(scripted.fraction, 0.25f);
  EXPECT_EQ(scripted.endPos, (sim::Vec3{1, 2, 3}));
  EXPECT_EQ(scripted.normal, (sim::Vec3{0, 0.6f, 0.8f}));
  EXPECT_EQ(s.QueuedTraces(), 0u);
  EXPECT_EQ(TraceFrom(s, {-300, -300, 100}, {-300, -300, -100}).normal, (sim::Vec3{0, 0, 1}));
  // The log holds geometry and scripted traces together in call order: down, wall, open, scripted,
  // down. Index 3 is therefore the scripted one.
  ASSERT_EQ(s.Traces().size(), 5u);
  EXPECT_TRUE(s.Traces()[3].scripted);
  EXPECT_EQ(s.Traces()[3].noMonsters, 1);
}

TEST(PointContents, ReadsTheWorldsPointHull) {
  sim::Server s;
  LoadBox(s);
  auto contents = Eng<int (*)(const float*)>(s, hlabi::eng::pfnPointContents);
  // The wall point is at x -520, 8 units behind the room's face at -512. The engine's contents
  // codes are -1 for empty space and -2 for solid.
  sim::Vec3 open{-300, -300, 100}, wall{-520, 0, 100}, block{0, 0, 20};
  EXPECT_EQ(contents(open.data()), -1);
  EXPECT_EQ(contents(wall.data()), -2);
  EXPECT_EQ(contents(block.data()), -2) << "the block in the middle of the room";
}

TEST(FileLoader, HandsOutNulTerminatedCopiesAndCountsThem) {
  sim::Server s;
  s.AddGameFile("maps/small.bsp", sim::Bytes{'a', 'b', 'c'});
  // Starts at a value no loaded file could have, so the 3 below must have been written by the
  // call.
  int length = -1;
  auto load = Eng<unsigned char* (*)(const char*, int*)>(s, hlabi::eng::pfnLoadFileForMe);
  unsigned char* data = load("maps/small.bsp", &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(memcmp(data, "abc", 4), 0);   // the trailing NUL included
  EXPECT_EQ(s.OutstandingFileLoads(), 1);
  // What the engine loaded goes back through the engine's own free call, which is also what brings
  // the outstanding count down to 0.
  Eng<void (*)(void*)>(s, hlabi::eng::pfnFreeFile)(data);
  EXPECT_EQ(s.OutstandingFileLoads(), 0);
  // A missing file gives null and is still logged, with found set to false. The size call reports
  // it as -1, which keeps it apart from an empty file.
  EXPECT_EQ(load("maps/missing.bsp", &length), nullptr);
  EXPECT_FALSE(s.FileLoads().back().found);
  auto size = Eng<int (*)(const char*)>(s, hlabi::eng::pfnGetFileSize);
  EXPECT_EQ(size("maps/small.bsp"), 3);
  EXPECT_EQ(size("maps/missing.bsp"), -1);
}

// One way of reporting the game directory. The root differs from server to server, so withRoot
// says whether it must be put before the suffix when the expected text is built.
struct GameDirCase {
  sim::GameDirForm form;
  const char* gameDir;
  const char* suffix;    // what pfnGetGameDir writes after the root ("" when the name alone)
  bool withRoot;
};

TEST(GameDirectory, IsReportedInTheFormTheTestChose) {
  const GameDirCase cases[] = {
      {sim::GameDirForm::Name, "cstrike", "cstrike", false},
      {sim::GameDirForm::NameWithSlash, "cstrike", "cstrike/", false},
      {sim::GameDirForm::Name, "valve", "valve", false},
      {sim::GameDirForm::FullPath, "cstrike", "/cstrike", true},
      {sim::GameDirForm::FullPathWithSlash, "cstrike", "/cstrike/", true},
      {sim::GameDirForm::FullPathBackslash, "cstrike", "\\cstrike\\", true},
  };
  for (const GameDirCase& k : cases) {
    sim::ServerOptions o;
    o.gameDir = k.gameDir;
    // The form is a construction option, so it has to be set before the server is made.
    o.gameDirForm = k.form;
    sim::Server s(o);
    char out[300] = {};
    Eng<void (*)(char*)>(s, hlabi::eng::pfnGetGameDir)(out);
    EXPECT_EQ(std::string(out), (k.withRoot ? s.Root() : std::string()) + k.suffix);
    // The form changes just the reported text; the game's files are found whichever one is chosen.
    EXPECT_TRUE(s.GameFileExists("models/player/urban/urban.mdl"));
  }
}

TEST(GameDirectory, TheRootIsTheCurrentDirectoryWhileTheServerExists) {
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  std::string root;
  {
    // The inner scope matters: constructing the server moves the process into its root, and
    // destroying it is what the checks after the scope are about.
    sim::Server s;
    root = s.Root();
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    std::string cwd = now;
#if defined(_WIN32)
    std::replace(cwd.begin(), cwd.end(), '\\', '/');   // Root() is written with forward slashes
#endif
    EXPECT_EQ(cwd, root);
    // Opened by a path relative to the current directory, as plugin code would do it. The server
    // then finds the same file under its game directory, cstrike.
    FILE* f = fopen("cstrike/maps/new_map.bsp", "wb");
    ASSERT_NE(f, nullptr);
    fputs("x", f);
    fclose(f);
    EXPECT_EQ(s.ReadGameFile("maps/new_map.bsp"), sim::Bytes{'x'});
  }
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  // With the server gone, the process is back where it started and the root directory no longer
  // exists.
  EXPECT_STREQ(after, before);
  EXPECT_NE(access(root.c_str(), F_OK), 0);
}

TEST(Cvars, TheHostKeepsItsOwnCopyOfARegisteredCvar) {
  sim::Server s;
  // The record holds pointers to these arrays and not their text, so they are static to stay valid
  // for as long as the record might be read.
  static char name[] = "map_save_name";
  static char value[] = "new_map.bsp";
  unsigned char record[hlabi::cvar::kSize] = {};
  sim::StorePtr(record, hlabi::cvar::name, name);
  sim::StorePtr(record, hlabi::cvar::string, value);
  sim::Store<int32_t>(record, hlabi::cvar::flags, hlabi::FCVAR_EXTDLL);
  Eng<void (*)(void*)>(s, hlabi::eng::pfnCVarRegister)(record);
  auto getString = Eng<const char* (*)(const char*)>(s, hlabi::eng::pfnCVarGetString);
  auto getFloat = Eng<float (*)(const char*)>(s, hlabi::eng::pfnCVarGetFloat);
  EXPECT_STREQ(getString("map_save_name"), "new_map.bsp");
  // Changes the host's copy. The record still points at the plugin's own value array, which the
  // comparison of addresses below checks.
  s.SetCvar("map_save_name", "de_test");
  EXPECT_STREQ(getString("map_save_name"), "de_test");
  EXPECT_EQ(sim::LoadPtr(record, hlabi::cvar::string), value);   // never written back
  // An unknown cvar reads as an empty string and as 0, never as a null pointer.
  EXPECT_STREQ(getString("no_such_cvar"), "");
  EXPECT_EQ(getFloat("no_such_cvar"), 0.0f);
  s.SetCvar("developer", "1.5");
  EXPECT_EQ(getFloat("developer"), 1.5f);
  ASSERT_EQ(s.CvarRegistrations().size(), 1u);
  EXPECT_EQ(s.CvarRegistrations()[0].record, record);
  EXPECT_EQ(s.CvarRegistrations()[0].defaultValue, "new_map.bsp");
  EXPECT_EQ(s.CvarRegistrations()[0].flags, hlabi::FCVAR_EXTDLL);
}

TEST(Frames, QueuedRestartReloadsTheMapAndKilledEntitiesAreFreed) {
  sim::Server s;
  LoadBox(s);
  int item = s.FindByClass("armoury_entity").at(0);
  // Setting the flag frees nothing yet; the next frame does that. The map has three armoury
  // entities, so two are left.
  s.SetFlags(item, hlabi::FL_KILLME);
  s.RunFrame(0.5f);
  // A new map's clock stands at 1, and the half-second frame takes it to 1.5.
  EXPECT_FLOAT_EQ(s.Time(), 1.5f);
  EXPECT_TRUE(s.Ent(item).Free());
  EXPECT_EQ(s.FindByClass("armoury_entity").size(), 2u);

  // The command waits for the next frame. Running it reloads the map, which brings the freed
  // entity back and makes the count three again; the log keeps the command without its newline.
  Eng<void (*)(const char*)>(s, hlabi::eng::pfnServerCommand)("restart\n");
  EXPECT_EQ(s.Game().CallCount("ServerActivate"), 1u);   // queued, not run at once
  s.RunFrame(0.1f);
  EXPECT_EQ(s.Game().CallCount("ServerActivate"), 2u);
  EXPECT_EQ(s.FindByClass("armoury_entity").size(), 3u);
  EXPECT_EQ(s.ExecutedServerCommands(), (std::vector<std::string>{"restart"}));
}

TEST(EntitySearch, FindsByStringFieldAndWithinASphere) {
  sim::Server s;
  LoadBox(s);
  auto find = Eng<void* (*)(void*, const char*, const char*)>(s, hlabi::eng::pfnFindEntityByString);
  std::vector<int> found;
  // Each search goes on after the edict passed in, starting from null, and null ends the loop. The
  // two spellings of the field name show that its case doesn't matter.
  for (void* e = find(nullptr, "ClassName", "armoury_entity"); e != nullptr; e = find(e, "classname", "armoury_entity")) {
    found.push_back(s.IndexOf(e));
  }
  EXPECT_EQ(found, s.FindByClass("armoury_entity"));
  // origin is a vector and not a string field, so searching by it finds nothing.
  EXPECT_EQ(find(nullptr, "origin", "0 0 0"), nullptr);
  EXPECT_NE(find(nullptr, "targetname", "ct_lamp"), nullptr);

  auto sphere = Eng<void* (*)(void*, const float*, float)>(s, hlabi::eng::pfnFindEntityInSphere);
  sim::Vec3 at{0, -200, 8};
  void* first = sphere(nullptr, at.data(), 1.0f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(s.Ent(s.IndexOf(first)).Classname(), "armoury_entity");
  // Continuing from the first match gives null, so just one entity lies within 1 unit of the
  // point.
  EXPECT_EQ(sphere(first, at.data(), 1.0f), nullptr);
}

TEST(EntityCreation, ANamedEntityIsCreatedButNotSpawned) {
  sim::Server s;
  LoadBox(s);
  auto create = Eng<void* (*)(int)>(s, hlabi::eng::pfnCreateNamedEntity);
  // Counted beforehand because loading the map may already have spawned entities; the count must
  // not move when one is created by name.
  size_t spawns = s.Game().CallCount("Spawn");
  void* e = create(s.AllocString("armoury_entity"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(s.Ent(s.IndexOf(e)).Classname(), "armoury_entity");
  EXPECT_EQ(s.Game().CallCount("Spawn"), spawns);
  // Once the game doesn't know a class, creating an entity of that name gives null.
  s.Game().ForgetClass("info_nothing");
  EXPECT_EQ(create(s.AllocString("info_nothing")), nullptr);

  auto setModel = Eng<void (*)(void*, const char*)>(s, hlabi::eng::pfnSetModel);
  // A name such as *1 stands for a brush model inside the map, and setting it also gives the
  // entity that model's bounds.
  setModel(e, "*1");
  EXPECT_EQ(s.Ent(s.IndexOf(e)).Maxs(), (sim::Vec3{-240, -240, 128}));
  setModel(e, sim::kPlayerModels[1]);
  EXPECT_EQ(s.Ent(s.IndexOf(e)).Model(), sim::kPlayerModels[1]);
  // The log keeps the very address the caller passed, so a test can tell which string was used and
  // not just what it said.
  EXPECT_EQ(s.SetModelCalls().back().pointer, reinterpret_cast<uintptr_t>(sim::kPlayerModels[1]));
}

TEST(ClientCommandWords, AreVisibleThroughCmdArgvOnlyDuringTheCommand) {
  sim::Server s;
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  auto* c = static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
  int client = s.Connect("host", "loopback").index;
  s.ClientCommand(client, {"menuselect", "3", "x"});
  EXPECT_STREQ(c->argv0, "menuselect");
  EXPECT_STREQ(c->argv1, "3");
  // Cmd_Args leaves out the command word itself, while argc below counts it: three words, two of
  // them arguments.
  EXPECT_STREQ(c->args, "3 x");
  EXPECT_EQ(c->argc, 3);
  // After the command has ended the words are gone: argument 0 is an empty string, not null, and
  // the count is 0.
  EXPECT_STREQ(Eng<const char* (*)(int)>(s, hlabi::eng::pfnCmd_Argv)(0), "");
  EXPECT_EQ(Eng<int (*)()>(s, hlabi::eng::pfnCmd_Argc)(), 0);
}

}  // namespace
