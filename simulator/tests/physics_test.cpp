// The engine's own movement: tossed entities fall and rest, pfnDropToFloor.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"

namespace {

using namespace simtest;

// Checks how entities come to rest, both by the toss movement that runs with each frame and by a
// direct call to pfnDropToFloor. The helper makes a box with toss movement, and the tests then
// compare its height, its on-ground flag and, for the map's items, the entity it rests on. A box
// that starts inside solid stays where it is in either case.
constexpr int kOnGround = 1 << 9;
constexpr int kToss = 6;

// An armoury-sized box with toss movement, as the game's armoury spawn makes one.
int TossedBox(sim::Server& s, const sim::Vec3& origin) {
  int e = s.CreateEntity("tessary_box_item", origin);
  sim::Entity ent = s.Ent(e);
  // The bottom of the box is at the origin's height, so a box lying on the floor at 0 has its
  // origin close to 0.
  ent.SetVec(hlabi::entvars::mins, {-16, -16, 0});
  ent.SetVec(hlabi::entvars::maxs, {16, 16, 16});
  ent.Set<int32_t>(hlabi::entvars::movetype, kToss);
  return e;
}

// The game's spawn leaves an item where its block puts it (z 8); the
// engine's settling frames of the activation (SV_ActivateServer) let it fall.
TEST(Toss, TheBundledMapsItemsLieOnTheFloorOnceTheMapIsLoaded) {
  sim::Server s;
  LoadBox(s);
  std::vector<int> items = s.FindByClass("armoury_entity");
  ASSERT_EQ(items.size(), 3u);
  for (int i : items) {
    EXPECT_NEAR(s.Ent(i).Origin()[2], 0.0f, 0.05f);
    EXPECT_EQ(s.Ent(i).AbsMin()[2], s.Ent(i).Origin()[2] - 1.0f) << "linked where it lies";
    EXPECT_NE(s.Ent(i).Flags() & kOnGround, 0);
    EXPECT_EQ(s.Ent(i).Get<void*>(hlabi::entvars::groundentity), s.EdictPointer(0));
  }
}

TEST(Toss, AnEntityFallsOnlyWhenTossedAndFreeToFall) {
  struct Case {
    const char* what;
    sim::Vec3 origin;
    bool tossed;
    float z;            // where it is after a frame
    bool resting;
  };
  // A landed box stays 1/32 of a unit, 0.03125, above the floor. The wall row lies beyond the
  // room's edge at -512, so the box starts in solid and keeps its height of 8.
  const Case cases[] = {
      {"high in the room", {100, 100, 200}, true, 0.03125f, true},
      {"on the floor already", {100, 100, 0.03125f}, true, 0.03125f, true},
      {"in the wall", {-520, 0, 8}, true, 8.0f, false},
      {"not tossed", {100, 100, 200}, false, 200.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Server s;
    LoadBox(s);
    int e = TossedBox(s, c.origin);
    if (!c.tossed) s.Ent(e).Set<int32_t>(hlabi::entvars::movetype, 0);
    s.RunFrame(0.1f);
    // The second frame shows that a box at rest stays put and does not sink or creep.
    s.RunFrame(0.1f);
    EXPECT_NEAR(s.Ent(e).Origin()[2], c.z, 0.001f);
    EXPECT_EQ(s.Ent(e).Origin()[0], c.origin[0]);
    EXPECT_EQ((s.Ent(e).Flags() & kOnGround) != 0, c.resting);
  }
}

TEST(DropToFloor, LandsWithinReachAndRefusesABoxInSolid) {
  sim::Server s;
  LoadBox(s);
  auto drop = Eng<int (*)(void*)>(s, hlabi::eng::pfnDropToFloor);
  int high = TossedBox(s, {100, 100, 100});
  // No frame is run before this check, so the call itself must move the box and set the flag. It
  // returns 1 on landing and -1 for a box in solid.
  EXPECT_EQ(drop(s.EdictPointer(high)), 1);
  EXPECT_NEAR(s.Ent(high).Origin()[2], 0.0f, 0.05f);
  EXPECT_NE(s.Ent(high).Flags() & kOnGround, 0);
  int walled = TossedBox(s, {-520, 0, 8});
  EXPECT_EQ(drop(s.EdictPointer(walled)), -1);
  EXPECT_EQ(s.Ent(walled).Origin()[2], 8.0f);
}

}  // namespace
