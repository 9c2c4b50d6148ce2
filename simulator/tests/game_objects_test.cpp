// The game's objects in the edicts' private data, and how the engine frees
// them: the game's OnFreeEntPrivateData through the host first, then what
// the edict still holds.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"
#include "simulator/tests/fake_control.h"

namespace {

using namespace simtest;

// Reads the second pointer-sized word of the object: offset 4 in a 32-bit build, 8 in a 64-bit
// one. The object must not be null.
void* PevOfObject(const void* object) { return sim::LoadPtr(object, sizeof(void*)); }

void* PrivateData(const sim::Server& s, int e) { return sim::LoadPtr(s.EdictPointer(e), hlabi::edict::pvPrivateData); }

// Needs the plugin loaded first, as the symbol is looked up by name. The cast is unchecked: the
// tests and the plugin have to agree on the layout of fake::Control.
fake::Control* Control(sim::Server& s) { return static_cast<fake::Control*>(s.Host().Symbol("fake_control")); }

// The fake plugin loaded, the box map running, a counter-terrorist on the
// first spot (the team's last one); the spots in *ct.
fake::Control* OnFirstStart(sim::Server& s, std::vector<int>* ct) {
  // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and do
  // not compile in a function that returns one.
  EXPECT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  LoadBox(s);
  *ct = s.FindByClass("info_player_start");
  // Joining the team spawns the player, and that spawn is what gives the game a last spot to
  // remember.
  EXPECT_TRUE(s.JoinTeam(s.Connect("a", "loopback").index, sim::kTeamCounterTerrorists));
  EXPECT_EQ(s.Game().LastSpawn(sim::kTeamCounterTerrorists), ct->at(0));
  return Control(s);
}

// Creates the entity through the engine's function table, as a plugin does. A null edict becomes
// -1, since 0 is the index of the world.
int CreateNamed(sim::Server& s, const std::string& cls) {
  void* e = Eng<void* (*)(int)>(s, hlabi::eng::pfnCreateNamedEntity)(s.AllocString(cls));
  return e == nullptr ? -1 : s.IndexOf(e);
}

TEST(GameObjects, EveryEntityTheGameGivesAClassHasOneHoldingItsPev) {
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  // Comes after the first client is in: from here a new client stays in its sign-on until
  // FinishSignOn is called, so the next one is connected but not yet in the game.
  s.SetSignOnFrames(-1);
  int signingOn = s.Connect("late", "10.0.0.5:27005").index;
  std::vector<int> owners = {0, client, CreateNamed(s, "info_target"), s.CreateEntity("info_player_start", {0, 0, 36})};
  for (int e : s.LiveEntities()) {
    // Leaves out the world, already in the list, and the client slots, because the client still
    // signing on has no object yet. An entity listed twice is merely checked twice.
    if (e > s.MaxClients()) owners.push_back(e);
  }
  for (int e : owners) {
    SCOPED_TRACE(s.Ent(e).Classname() + " #" + std::to_string(e));
    void* object = s.Game().Object(e);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(PevOfObject(object), s.Ent(e).Vars()) << "it holds the entity's pev";
  }
  EXPECT_EQ(s.Game().Object(signingOn), nullptr) << "a client has one once it is put in the server";
  s.FinishSignOn(signingOn);
  EXPECT_NE(s.Game().Object(signingOn), nullptr);
}

TEST(GameObjects, AClassTheGameLacksGetsNoEntity) {
  sim::Server s;
  s.Game().ForgetClass("info_target");
  // The unknown class stands first in the map, so its slot is given up before info_player_start
  // asks for one. That reuse is what the serial of 1 shows, as a slot never freed has 0.
  LoadBoxWith(s, Point("info_target", "0 0 40") + Point("info_player_start", "0 0 36"));
  EXPECT_TRUE(s.FindByClass("info_target").empty());
  EXPECT_EQ(s.EngineNotes().back(), "Can't init info_target");
  int start = s.FindByClass("info_player_start").at(0);
  EXPECT_EQ(s.Ent(start).Serial(), 1) << "the slot the engine gave up again";
  int before = s.EdictCount();
  EXPECT_EQ(CreateNamed(s, "info_target"), -1);
  EXPECT_EQ(s.EngineNotes().back(), "Can't create entity: info_target");
  EXPECT_EQ(s.EdictCount(), before);
}

// How an entity goes, each way the engine frees one.
struct FreeWay {
  const char* what;
  // A plain function pointer, so the lambdas in the table can capture nothing and work on what
  // they are passed.
  void (*free)(sim::Server& s, int e);
};

const FreeWay kFreeWays[] = {
    {"freed by the engine", [](sim::Server& s, int e) { s.FreeEntity(e); }},
    {"FL_KILLME, at the end of the frame", [](sim::Server& s, int e) {
       s.KillEntity(e);
       // KillEntity alone leaves the entity in place; the frame has to run before the checks can
       // find it gone.
       s.RunFrame(0.1f);
     }},
    {"pfnRemoveEntity", [](sim::Server& s, int e) {
       Eng<void (*)(void*)>(s, hlabi::eng::pfnRemoveEntity)(s.EdictPointer(e));
     }},
    {"the map changes", [](sim::Server& s, int) { s.LoadMap("tessary_box"); }},
};

TEST(GameObjects, TheGameFreesThroughTheHostAndTheEngineFreesWhatIsLeft) {
  for (const FreeWay& way : kFreeWays) {
    SCOPED_TRACE(way.what);
    sim::Server s;
    ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
    LoadBox(s);
    fake::Control* c = Control(s);
    ASSERT_NE(s.Host().NewDllPostHook(hlabi::newdll::pfnOnFreeEntPrivateData), nullptr) << "from the _Post getter";
    int spot = s.FindByClass("info_player_start").at(0);
    // MRES_HANDLED lets the game's own function run, where MRES_SUPERCEDE would skip it, and it
    // gives the post hook a definite status to report.
    c->onFreeMres = hlabi::MRES_HANDLED;
    s.Game().ClearCalls();
    way.free(s, spot);
    // At least one, not exactly one: a map change frees the other entities of the old level too.
    // For the same reason the spot is searched for among the recorded calls below.
    EXPECT_GE(c->onFreeCalls, 1);
    EXPECT_EQ(c->onFreePostCalls, c->onFreeCalls) << "the post hook after each";
    EXPECT_EQ(c->onFreePostStatus, hlabi::MRES_HANDLED) << "told what the pre hook answered";
    std::vector<sim::GameCall> calls = s.Game().Calls("OnFreeEntPrivateData");
    bool gameSawIt = false;
    for (const sim::GameCall& call : calls) gameSawIt = gameSawIt || call.edict == spot;
    EXPECT_TRUE(gameSawIt) << "the game's own OnFreeEntPrivateData";
    // After a map change the new level's entities fill the slots again, so the edict's state says
    // nothing about the free. In the other cases one of the box's two spots is left.
    if (std::string(way.what) != "the map changes") {
      EXPECT_TRUE(s.Ent(spot).Free());
      EXPECT_EQ(PrivateData(s, spot), nullptr);
      EXPECT_EQ(s.Game().FindByClass("info_player_start").size(), 1u) << "out of the class table";
    }
  }
}

TEST(GameObjects, WhatTheEdictNoLongerHoldsIsNotFreed) {
  sim::Server s;
  std::vector<int> ct;
  fake::Control* c = OnFirstStart(s, &ct);
  // Set before the free, because the plugin's hook acts in the middle of it: the edict is left
  // without its object, and the engine finds nothing to free.
  c->keepObjectOf = ct[0];
  s.FreeEntity(ct[0]);
  EXPECT_EQ(PrivateData(s, ct[0]), nullptr);
  // The private data is null after an ordinary free as well, so this is the check that tells a
  // kept object from a freed one.
  EXPECT_FALSE(s.Game().LastSpawnFreed(sim::kTeamCounterTerrorists)) << "the game's pointer still reads its object";
  EXPECT_EQ(s.Game().LastSpawn(sim::kTeamCounterTerrorists), ct[0]) << "whose pev leads to the freed edict";
  EXPECT_EQ(s.Game().FindByClass("info_player_start"), (std::vector<int>{ct[1]})) << "the game took it out";
}

TEST(GameObjects, APreHookThatSupersedesKeepsTheGameFromIt) {
  sim::Server s;
  std::vector<int> ct;
  fake::Control* c = OnFirstStart(s, &ct);
  c->onFreeMres = hlabi::MRES_SUPERCEDE;
  s.Game().ClearCalls();
  s.FreeEntity(ct[0]);
  EXPECT_EQ(s.Game().CallCount("OnFreeEntPrivateData"), 0u);
  EXPECT_EQ(c->onFreePostStatus, hlabi::MRES_SUPERCEDE);
  EXPECT_TRUE(s.Game().LastSpawnFreed(sim::kTeamCounterTerrorists)) << "the engine freed the object all the same";
  // With its function skipped, the game never unlinks ct[0] from the class chain. The live ct[1]
  // behind it is then out of reach too, where the test above still finds it.
  EXPECT_TRUE(s.Game().FindByClass("info_player_start").empty())
      << "the freed edict still heads its chain: the search ends at it";
}

TEST(EdictFree, TheRestIsAsReHldsFreesAnEdict) {
  sim::Server s;
  LoadBox(s);
  int e = s.FindByClass("info_player_start").at(0);
  sim::Entity ent = s.Ent(e);
  int serial = ent.Serial();
  s.FreeEntity(e);
  EXPECT_TRUE(ent.Free());
  EXPECT_EQ(ent.Serial(), serial + 1);
  EXPECT_EQ(ent.Origin(), (sim::Vec3{0, 0, 0}));
  EXPECT_EQ(ent.Angles(), (sim::Vec3{0, 0, 0}));
  EXPECT_EQ(ent.Classname(), "info_player_start") << "the class name stays readable";
  EXPECT_EQ(ent.Get<void*>(hlabi::entvars::pContainingEntity), s.EdictPointer(e)) << "it still names its edict";
  // Cleared by hand so that the later check proves the pointer is written on reuse; otherwise the
  // value left from before the free would pass.
  ent.Set<void*>(hlabi::entvars::pContainingEntity, nullptr);
  int again = s.CreateEntity("info_target", {0, 0, 0});
  ASSERT_EQ(again, e) << "an early free slot is given out again";
  EXPECT_EQ(ent.Get<void*>(hlabi::entvars::pContainingEntity), s.EdictPointer(e)) << "set again when reused";
  // The free raised the serial and the reuse does not, so a serial saved before the free no longer
  // matches the slot.
  EXPECT_EQ(ent.Serial(), serial + 1);
}

}  // namespace
