// Brush entities: the game's spawn makes them as solid as their class, and
// the engine's traces meet the solid ones at their origins.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"

namespace {

using namespace simtest;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The bundled map's first buy zone model (-496 -496 0 to -240 -240 128),
// moved by 200 200 0: a block from -296 to -40 in x and y, 128 high.
int Brush(sim::Server& s, const std::string& cls, const std::string& spawnflags = "0") {
  // PluginEntity hands these pairs to the game's KeyValue in this order and calls the game's Spawn
  // last, so the model, origin and spawnflags are already given when the class settles its
  // solidity.
  return PluginEntity(s, {{"classname", cls}, {"model", "*1"}, {"origin", "200 200 0"}, {"spawnflags", spawnflags}});
}

// Values copied out of a raw trace record, so a test can compare them after the helper's local
// buffer is gone. A fraction of 1 means the line ran its full length.
struct Hit {
  float fraction;
  sim::Vec3 endPos, normal;
  bool startSolid;
  void* entity;
};

// Reads the record by byte offset from the ABI layout. fStartSolid is a 32-bit int there, so it is
// loaded as one and turned into a bool by comparing with zero.
Hit Read(const unsigned char* tr) {
  return Hit{sim::Load<float>(tr, hlabi::trace::flFraction), sim::LoadVec(tr, hlabi::trace::vecEndPos),
             sim::LoadVec(tr, hlabi::trace::vecPlaneNormal), sim::Load<int32_t>(tr, hlabi::trace::fStartSolid) != 0,
             sim::LoadPtr(tr, hlabi::trace::pHit)};
}

// The 1 is the engine's no-monsters argument; solid brush entities are met all the same. skip is
// the entity the trace passes over, and null skips nothing.
Hit Line(const sim::Server& s, sim::Vec3 a, sim::Vec3 b, void* skip = nullptr) {
  unsigned char tr[hlabi::trace::kSize];
  Eng<void (*)(const float*, const float*, int, void*, void*)>(s, hlabi::eng::pfnTraceLine)(a.data(), b.data(), 1, skip, tr);
  return Read(tr);
}

// Traces with no-monsters off and nothing skipped. Passing the same point as a and b turns the
// trace into a fit test: startSolid then says whether the hull overlaps something solid there.
Hit HullAt(const sim::Server& s, int hull, sim::Vec3 a, sim::Vec3 b) {
  unsigned char tr[hlabi::trace::kSize];
  Eng<void (*)(const float*, const float*, int, int, void*, void*)>(s, hlabi::eng::pfnTraceHull)(a.data(), b.data(), 0,
                                                                                                   hull, nullptr, tr);
  return Read(tr);
}

// Here the edict names the one entity to trace against, where the other two helpers pass an entity
// to skip. The hull number comes before it in the argument list.
Hit ModelTrace(const sim::Server& s, int hull, int e, sim::Vec3 a, sim::Vec3 b) {
  unsigned char tr[hlabi::trace::kSize];
  Eng<void (*)(const float*, const float*, int, void*, void*)>(s, hlabi::eng::pfnTraceModel)(a.data(), b.data(), hull,
                                                                                               s.EdictPointer(e), tr);
  return Read(tr);
}

// One row of expectations for a class and its spawnflags. Of the solid values used here, a line
// trace meets 4 and passes through 0 and 1.
struct ClassCase {
  const char* classname;
  const char* spawnflags;
  int solid;          // what the game's spawn makes it
  bool hidden;        // EF_NODRAW
};

// func_breakable stands here twice because its spawnflags alone change the result from 4 to 0.
const ClassCase kClasses[] = {
    {"func_wall", "0", 4, false},
    {"func_breakable", "0", 4, false},
    {"func_breakable", "1", 0, false},   // trigger only
    {"func_wall_toggle", "1", 0, false}, // starts off
    {"func_illusionary", "0", 0, false},
    {"func_buyzone", "0", 1, true},
    {"trigger_multiple", "0", 1, true},
};

TEST(BrushEntities, TheGamesSpawnSetsTheModelAndMakesThemAsSolidAsTheirClass) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(std::string(c.classname) + " spawnflags " + c.spawnflags);
    // A new server for each row keeps an earlier row's block out of the way: they would all stand
    // in the same place, and the line below could meet the wrong one.
    sim::Server s;
    LoadBox(s);
    int e = Brush(s, c.classname, c.spawnflags);
    sim::Entity ent = s.Ent(e);
    EXPECT_EQ(ent.Model(), "*1");
    // mins stay in the model's own coordinates; the entity's origin is not added to them.
    EXPECT_EQ(ent.Mins(), (sim::Vec3{-496, -496, 0}));
    // The absolute box adds the origin and a margin of one unit: -496 + 200 - 1 = -297 in x and y,
    // and 0 + 0 - 1 = -1 in z.
    EXPECT_EQ(ent.AbsMin(), (sim::Vec3{-297, -297, -1}));
    EXPECT_EQ(ent.Get<int32_t>(hlabi::entvars::solid), c.solid);
    EXPECT_EQ((ent.Effects() & hlabi::EF_NODRAW) != 0, c.hidden);
    EXPECT_EQ(s.SetModelCalls().back().edict, e) << "through the engine";

    // A line through the block meets it only when it is solid, at its face.
    Hit h = Line(s, {-168, -400, 64}, {-168, 0, 64});
    if (c.solid == 4) {
      EXPECT_NEAR(h.endPos[1], -296.0f, 0.05f);
      EXPECT_EQ(h.normal, (sim::Vec3{0, -1, 0}));
      EXPECT_EQ(h.entity, s.EdictPointer(e));
    } else {
      EXPECT_EQ(h.fraction, 1.0f);
      EXPECT_EQ(h.entity, nullptr);
    }
  }
}

// An entity a plugin makes again through the game, key by key, is what the
// map's own was.
TEST(BrushEntities, AZoneMadeAgainThroughTheGameIsTheMapsOwn) {
  sim::Server s;
  LoadBox(s);
  int own = s.FindByClass("func_buyzone").at(0);
  // classname may come last, since PluginEntity looks through the pairs for it before it creates
  // the entity. No origin is given, so the zone stays at the model's own coordinates, as the
  // bounds below show: -496 - 1 = -497 and -240 + 1 = -239.
  int again = PluginEntity(s, {{"model", "*1"}, {"team", "2"}, {"classname", "func_buyzone"}});
  for (int e : {own, again}) {
    SCOPED_TRACE(e == own ? "the map's" : "made again");
    sim::Entity ent = s.Ent(e);
    EXPECT_EQ(ent.Model(), "*1");
    EXPECT_EQ(ent.Get<int32_t>(hlabi::entvars::solid), 1);
    EXPECT_EQ(ent.Get<int32_t>(hlabi::entvars::movetype), 0);
    // Compares the whole effects field, so an additional flag would fail here, unlike the masked
    // check in the test above.
    EXPECT_EQ(ent.Effects(), hlabi::EF_NODRAW);
    EXPECT_EQ(ent.AbsMin(), (sim::Vec3{-497, -497, -1}));
    EXPECT_EQ(ent.AbsMax(), (sim::Vec3{-239, -239, 129}));
    EXPECT_EQ(ent.Modelindex(), s.Ent(own).Modelindex());
  }
}

TEST(BrushTraces, HullTracesMeetASolidBrushButNotTheOnePassedOver) {
  sim::Server s;
  LoadBox(s);
  int wall = Brush(s, "func_wall");
  Hit inside = HullAt(s, 1, {-168, -168, 40}, {-168, -168, 40});
  EXPECT_TRUE(inside.startSolid);
  EXPECT_EQ(inside.entity, s.EdictPointer(wall));
  // The block's face is at y -296. From -305 the gap is 9, less than the hull's reach of 16, so it
  // overlaps; from -315 the gap is 19 and it is clear.
  Hit grown = HullAt(s, 1, {-168, -305, 40}, {-168, -305, 40});
  EXPECT_TRUE(grown.startSolid) << "9 units off its face: the standing hull reaches 16";
  EXPECT_FALSE(HullAt(s, 1, {-168, -315, 40}, {-168, -315, 40}).startSolid);
  Hit skipped = Line(s, {-168, -400, 64}, {-168, 0, 64}, s.EdictPointer(wall));
  EXPECT_EQ(skipped.fraction, 1.0f);
  // This line leads away from the block, so what stops it is the world, which is edict 0.
  Hit world = Line(s, {-168, -400, 64}, {-168, -600, 64});
  EXPECT_EQ(world.entity, s.EdictPointer(0)) << "the world's wall is the world's";
  s.FreeEntity(wall);
  EXPECT_FALSE(HullAt(s, 1, {-168, -168, 40}, {-168, -168, 40}).startSolid) << "a freed brush is gone";
}

TEST(BrushTraces, TheEnginesOwnMovesMeetThemToo) {
  sim::Server s;
  LoadBox(s);
  int wall = Brush(s, "func_wall");
  int item = s.CreateEntity("tessary_item", {-168, -168, 200});
  // With mins z at 0 the item's origin is its underside, so at rest its origin height equals the
  // block's top, 128.
  s.Ent(item).SetVec(hlabi::entvars::mins, {-16, -16, 0});
  s.Ent(item).SetVec(hlabi::entvars::maxs, {16, 16, 16});
  s.Ent(item).Set<int32_t>(hlabi::entvars::movetype, 6);
  int p = s.Connect("p", "loopback").index;
  ASSERT_TRUE(s.JoinTeam(p, sim::kTeamCounterTerrorists));
  // The standing hull reaches 16 units from the origin, so at y -300 it extends to -284, past the
  // face at -296.
  s.SetOrigin(p, {-168, -300, 37});   // 4 units into the block's -y face
  EXPECT_FALSE(s.PlayerCanMove(p));
  s.RunFrame(0.1f);
  EXPECT_NEAR(s.Ent(item).Origin()[2], 128.0f, 0.05f) << "on top of the block";
  EXPECT_EQ(s.Ent(item).Get<void*>(hlabi::entvars::groundentity), s.EdictPointer(wall));
  // Six more seconds of frames must not push the player out of the block.
  for (int i = 0; i < 60; ++i) s.RunFrame(0.1f);
  EXPECT_FALSE(s.PlayerCanMove(p)) << "stuck for good";
}

// pfnTraceModel treats the one entity as solid whatever the game made it:
// a point in a buy zone's standing hull is a player inside it.
TEST(TraceModel, AgainstOneEntitysModelAsIfItWereSolid) {
  sim::Server s;
  LoadBox(s);
  int zone = s.FindByClass("func_buyzone").at(0);
  EXPECT_TRUE(ModelTrace(s, 1, zone, {-400, -400, 37}, {-400, -400, 37}).startSolid);
  // x and y of -100 lie 140 units beyond the zone's edge at -240, far more than the hull's reach.
  EXPECT_FALSE(ModelTrace(s, 1, zone, {-100, -100, 37}, {-100, -100, 37}).startSolid);
  // Hull 0 traces a bare point. Coming from x -100 towards -300, it enters through the +x face at
  // -240, so the normal points back along +x.
  Hit into = ModelTrace(s, 0, zone, {-100, -300, 64}, {-300, -300, 64});
  EXPECT_NEAR(into.endPos[0], -240.0f, 0.05f);
  EXPECT_EQ(into.normal, (sim::Vec3{1, 0, 0}));
  EXPECT_EQ(into.entity, s.EdictPointer(zone));
  EXPECT_EQ(Line(s, {-100, -300, 64}, {-300, -300, 64}).fraction, 1.0f) << "the engine's own traces pass it";

  // Any other model: the entity's box, grown by the hull.
  int p = s.Connect("p", "loopback").index;
  ASSERT_TRUE(s.JoinTeam(p, sim::kTeamCounterTerrorists));
  s.SetOrigin(p, {0, -300, 37});
  // The player stands at x 0 and is 16 units wide to either side, so a point coming from -100
  // stops at -16.
  Hit box = ModelTrace(s, 0, p, {-100, -300, 37}, {0, -300, 37});
  EXPECT_NEAR(box.endPos[0], -16.0f, 0.05f);
  EXPECT_EQ(box.normal, (sim::Vec3{-1, 0, 0}));
  // The player's 16 and the hull's 16 add up to 32, so x 30 is inside the grown box. With hull 0
  // the box ends at 16, and the line at x 30 below goes by it.
  EXPECT_TRUE(ModelTrace(s, 3, p, {30, -300, 37}, {30, -300, 37}).startSolid) << "crouching hull: 16 wider";
  EXPECT_EQ(ModelTrace(s, 0, p, {30, -300, 37}, {30, -200, 37}).fraction, 1.0f);
}

}  // namespace
