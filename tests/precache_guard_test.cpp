// The guard that keeps the game's late precaches (the spawn of a placed item)
// from stopping the engine: which names it lets through, and that it never
// outlives the map it was raised in.
#include <algorithm>

#include "tests/support/editing_session.h"

namespace {

using editing::Listener;

bool Listed(const sim::Server& s, sim::PrecacheKind kind, const std::string& name) {
  std::vector<std::string> list = s.Precached(kind);
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Places an AWP (item 10) where the administrator looks.
void PlaceAwp(sim::Server& s, int admin) {
  s.SetView(admin, {-200, 200, 36}, {30, 90, 0});
  editing::QueueGround(s, {-200, 260, 0});
  editing::AddItem(s, admin, 1);
}

const char kNoModel[] = "AWP shows no model until the saved map is loaded.\n";

// A game that precaches nothing of its weapons at world spawn: the item's
// spawn brings a model, an event and a generic file the map never loaded,
// each of which would stop the engine after the map started.
TEST(PrecacheGuard, NewNamesOfEveryKindAreHeldBack) {
  sim::ServerOptions options;
  options.gamePrecachesWeapons = false;
  harness::Session session = editing::Start("", {}, options);
  sim::Server& s = session.s();
  const std::vector<std::string> events = s.Precached(sim::PrecacheKind::Event);
  const std::vector<std::string> generic = s.Precached(sim::PrecacheKind::Generic);
  Listener heard(s, session.admin);
  PlaceAwp(s, session.admin);
  ASSERT_EQ(heard.Chat().size(), 2u);
  EXPECT_EQ(heard.Chat()[1], kNoModel);
  EXPECT_FALSE(Listed(s, sim::PrecacheKind::Model, "models/w_awp.mdl"));
  EXPECT_EQ(s.Precached(sim::PrecacheKind::Event), events) << "the AWP's event never reached the engine";
  EXPECT_EQ(s.Precached(sim::PrecacheKind::Generic), generic);
}

// The engine as commonly shipped compares model names with their case: a
// map that loaded "models/W_AWP.mdl" does not have "models/w_awp.mdl".
TEST(PrecacheGuard, ModelNamesAreComparedWithTheirCase) {
  sim::ServerOptions options;
  options.gamePrecachesWeapons = false;
  harness::Session session;
  session.server = harness::StartServer(options);
  sim::Server& s = session.s();
  s.AddGameFile("models/W_AWP.mdl", sim::Bytes{1, 2, 3});
  s.AddMapBytes(editing::kFixtureMap,
                fixture::WithEntities(editing::BoxBytes(),
                                      editing::BoxWorldspawn() +
                                          editing::Block({{"origin", "0 300 40"}, {"model", "models/W_AWP.mdl"},
                                                          {"classname", "cycler"}})));
  s.LoadMap(editing::kFixtureMap);
  session.admin = s.Connect("host", "loopback").index;
  ASSERT_TRUE(Listed(s, sim::PrecacheKind::Model, "models/W_AWP.mdl"));
  Listener heard(s, session.admin);
  PlaceAwp(s, session.admin);
  ASSERT_EQ(heard.Chat().size(), 2u) << "held back, not let through to stop the engine";
  EXPECT_EQ(heard.Chat()[1], kNoModel);
}

// A plugin loaded after the editor may answer a precache itself: the name
// is then not on the engine's list, and the guard must not take it for one.
TEST(PrecacheGuard, ANameCountsOnlyOnceTheEngineAnsweredIt) {
  harness::Session session;
  session.server = harness::StartServer();
  sim::Server& s = session.s();
  s.Game().LaterPluginAnswersPrecache("models/w_awp.mdl");
  s.AddMapFile(harness::BundledMap("tessary_box.bsp"));
  s.LoadMap("tessary_box");
  session.admin = s.Connect("host", "loopback").index;
  ASSERT_FALSE(Listed(s, sim::PrecacheKind::Model, "models/w_awp.mdl"));
  ASSERT_TRUE(Listed(s, sim::PrecacheKind::Model, "models/w_mp5.mdl"));
  Listener heard(s, session.admin);
  PlaceAwp(s, session.admin);
  ASSERT_EQ(heard.Chat().size(), 2u);
  EXPECT_EQ(heard.Chat()[1], kNoModel);
}

#if !defined(_WIN32)
// On a listen server an engine error leaves the game's spawn by a jump: the
// hold never ends there, and must end with the map, or the next map's own
// precaches would never reach the engine.
TEST(PrecacheGuard, AHoldEndsWithTheMapEvenWhenTheSpawnNeverReturned) {
  sim::ServerOptions options;
  options.gamePrecachesWeapons = false;
  harness::Session session = editing::Start("", {}, options);
  sim::Server& s = session.s();
  s.Game().FailNextSpawn();
  s.SetView(session.admin, {-200, 200, 36}, {30, 90, 0});
  editing::QueueGround(s, {-200, 260, 0});
  s.ClientCommand(session.admin, {"slot3"});
  EXPECT_FALSE(s.ClientCommand(session.admin, {"slot1"})) << "the engine error jumped out of the command";
  s.LoadMap("tessary_box");
  EXPECT_TRUE(Listed(s, sim::PrecacheKind::Model, "models/player/urban/urban.mdl"))
      << "the new map's world spawn precached what it needs";
}
#endif

// A spawn point model is looked for by its size alone: never read whole.
TEST(PrecacheGuard, ASpawnPointModelIsLookedForWithoutReadingIt) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  for (const sim::FileLoad& load : s.FileLoads())
    EXPECT_EQ(load.path.find("models/"), std::string::npos) << load.path << " was read";
  EXPECT_TRUE(Listed(s, sim::PrecacheKind::Model, "models/player/urban/urban.mdl"));
}

}  // namespace
