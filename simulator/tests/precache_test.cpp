// The engine's precache lists: which names are the same, which are new, and
// that a new one once the map has loaded stops the engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"
#include "simulator/tests/fake_control.h"

namespace {

using namespace simtest;

using PrecacheFn = int (*)(const char*);
using PrecacheEventFn = unsigned short (*)(int, const char*);

bool Holds(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// A name the map already has answers its index at any time; whether a name
// in other letters is that name depends on the list and the engine.
TEST(Precache, OnlyModelNamesKeepTheirCaseUnlessTheEngineFoldsThem) {
  struct Case {
    const char* what;
    bool foldModelCase;
    int slot;
    const char* loaded;   // what the game precached while the map loaded
    const char* asked;    // the same name in other letters, after the load
    bool answered;        // false: a new name, which stops the engine
  };
  const Case cases[] = {
      {"model, the engine as shipped", false, hlabi::eng::pfnPrecacheModel, "models/w_awp.mdl", "models/W_AWP.mdl", false},
      {"model, an engine that folds", true, hlabi::eng::pfnPrecacheModel, "models/w_awp.mdl", "models/W_AWP.mdl", true},
      {"sound", false, hlabi::eng::pfnPrecacheSound, sim::kPickupSound, "ITEMS/GunPickup2.wav", true},
      {"event", false, hlabi::eng::pfnPrecacheEvent, "events/awp.sc", "Events/AWP.sc", true},
      {"generic file", false, hlabi::eng::pfnPrecacheGeneric, "sprites/weapon_awp.txt", "SPRITES/weapon_awp.TXT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::ServerOptions options;
    options.foldModelCase = c.foldModelCase;
    sim::Server s(options);
    LoadBox(s);
    auto ask = [&](const char* name) {
      if (c.slot == hlabi::eng::pfnPrecacheEvent) return static_cast<int>(Eng<PrecacheEventFn>(s, c.slot)(1, name));
      return Eng<PrecacheFn>(s, c.slot)(name);
    };
    int index = ask(c.loaded);
    EXPECT_GT(index, 0);
    if (c.answered) {
      EXPECT_EQ(ask(c.asked), index);
    } else {
      EXPECT_DEATH(ask(c.asked), "Precache can only be done in spawn functions");
    }
  }
}

TEST(Precache, SetModelFindsAModelOnlyByItsOwnLettersOnTheEngineAsShipped) {
  for (bool fold : {false, true}) {
    SCOPED_TRACE(fold ? "folding engine" : "engine as shipped");
    sim::ServerOptions options;
    options.foldModelCase = fold;
    sim::Server s(options);
    LoadBox(s);
    int item = s.FindByClass("armoury_entity").at(0);
    auto setModel = Eng<void (*)(void*, const char*)>(s, hlabi::eng::pfnSetModel);
    if (fold) {
      setModel(s.EdictPointer(item), "models/W_AK47.mdl");
      EXPECT_EQ(s.Ent(item).Model(), "models/W_AK47.mdl");
    } else {
      EXPECT_DEATH(setModel(s.EdictPointer(item), "models/W_AK47.mdl"), "SetModel: no precache: models/W_AK47.mdl");
    }
  }
}

// Each list belongs to its map; the game's world spawn fills them again.
TEST(Precache, EventsAndGenericFilesAreListedPerMapAndNewOnesStopTheEngineAfterTheLoad) {
  sim::Server s;
  LoadBox(s);
  EXPECT_TRUE(Holds(s.Precached(sim::PrecacheKind::Event), "events/ak47.sc"));
  EXPECT_TRUE(Holds(s.Precached(sim::PrecacheKind::Generic), "sprites/weapon_ak47.txt"));
  EXPECT_TRUE(Holds(s.Precached(sim::PrecacheKind::Sound), sim::kPickupSound));
  size_t events = s.Precached(sim::PrecacheKind::Event).size();
  s.LoadMap("tessary_box");
  EXPECT_EQ(s.Precached(sim::PrecacheKind::Event).size(), events);
  EXPECT_DEATH(Eng<PrecacheEventFn>(s, hlabi::eng::pfnPrecacheEvent)(1, "events/late.sc"),
               "PF_precache_event_I: 'events/late.sc' Precache can only be done in spawn functions");
  EXPECT_DEATH(Eng<PrecacheFn>(s, hlabi::eng::pfnPrecacheGeneric)("sprites/late.txt"),
               "PF_precache_generic_I: 'sprites/late.txt' Precache can only be done in spawn functions");
}

// A game that precaches no weapon at world spawn: each armoury item of the
// map brings its own model, event and generic file while the map loads.
TEST(Precache, AnItemOfAGameThatPrecachesNoWeaponBringsItsOwnFiles) {
  sim::ServerOptions options;
  options.gamePrecachesWeapons = false;
  sim::Server s(options);
  LoadBox(s);
  std::vector<std::string> events = s.Precached(sim::PrecacheKind::Event);
  EXPECT_EQ(events, (std::vector<std::string>{"events/m4a1.sc", "events/ak47.sc", "events/hegrenade.sc"}));
  EXPECT_EQ(s.Precached(sim::PrecacheKind::Generic),
            (std::vector<std::string>{"sprites/weapon_m4a1.txt", "sprites/weapon_ak47.txt",
                                      "sprites/weapon_hegrenade.txt"}));
  EXPECT_FALSE(Holds(s.Precached(), "models/w_awp.mdl"));
}

// The game's precaches pass the host's engine hooks: a plugin may keep one
// from the engine.
TEST(Precache, TheGamesEventPrecachesPassThePluginsHook) {
  sim::ServerOptions options;
  options.gamePrecachesWeapons = false;
  sim::Server s(options);
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  auto* c = static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
  c->precacheEventMres = hlabi::MRES_SUPERCEDE;
  LoadBox(s);
  EXPECT_EQ(c->precacheEventCalls, 3);
  EXPECT_TRUE(s.Precached(sim::PrecacheKind::Event).empty());
  EXPECT_EQ(s.Precached(sim::PrecacheKind::Generic).size(), 3u);
}

TEST(Precache, AnEventScriptMissingFromTheGameDirectoryStopsTheLoad) {
  sim::Server s;
  s.RemoveGameFile(sim::WeaponEvent(10));
  s.AddMapFile(BundledMap("tessary_box.bsp"));
  EXPECT_DEATH(s.LoadMap("tessary_box"), "EV_Precache: file events/awp.sc missing from server");
}

}  // namespace
