// Hull traces: the clip hulls on hand-built trees, in the bundled box room
// (layout in room_trace_test.cpp) and on every real map.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bsptools/bsp.h"
#include "layered_world.h"
#include "map_files.h"

namespace {

using bsp::kContentsEmpty;
using bsp::kContentsSolid;
using bsp::kContentsWater;

// Sky stops a trace just as solid does, while water and the other contents let it pass.
bool Blocks(int contents) { return contents == kContentsSolid || contents == bsp::kContentsSky; }

// The point at fraction f of the way from a to b. From x = 300 to x = 800, f = 0.392 gives 496.
bsp::Vec3 Along(const bsp::Vec3& a, const bsp::Vec3& b, float f) {
  return {a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]), a[2] + f * (b[2] - a[2])};
}

// Height each hull's floor is grown to in the hand-built world.
constexpr float kFloor[bsp::kHullCount] = {0, 36, 32, 18};

// Hull 0 is the layered world solid below z = 0. Clip hull h is two
// clipnodes: 2h-2 splits at z = 100 (open above, clipnode 2h-1 below), 2h-1
// splits at z = kFloor[h] (open above, solid below). Its leafs are [solid,
// empty, solid], so reading a clip child as a leaf number would turn both
// contents around.
bsp::Geometry ClipFloors() {
  bsp::Geometry g = bsptest::LayeredWorld({kContentsEmpty, kContentsSolid});
  // Must land at index 1, because the upper clipnode of each clip hull names plane 1. The floor
  // planes then take indexes 2, 3 and 4.
  g.planes.push_back(bsp::Plane{{0, 0, 1}, 100, 2});
  for (int hull = 1; hull < bsp::kHullCount; ++hull) {
    const int floorPlane = static_cast<int>(g.planes.size());
    g.planes.push_back(bsp::Plane{{0, 0, 1}, kFloor[hull], 2});
    // Worked out from the hull number and not from the array size, so it holds only while the
    // clipnodes start empty and each turn adds exactly two. Hull 2 gets clipnodes 2 and 3, with 2
    // as its head.
    const int16_t floorNode = static_cast<int16_t>(2 * hull - 1);
    g.clipnodes.push_back(bsp::ClipNode{1, {kContentsEmpty, floorNode}});
    g.clipnodes.push_back(bsp::ClipNode{floorPlane, {kContentsEmpty, kContentsSolid}});
    g.models[0].headnode[hull] = 2 * hull - 2;
  }
  return g;
}

struct FloorCase {
  int hull;
  float floor;  // where the hull stands on the floor
};

class ClipFloor : public testing::TestWithParam<FloorCase> {};

TEST_P(ClipFloor, EachHullStandsOnItsOwnFloor) {
  const FloorCase& c = GetParam();
  const bsp::Geometry g = ClipFloors();
  // One unit to either side of the floor, then a point above z = 100, which in the clip hulls is
  // settled by the upper clipnode alone.
  EXPECT_EQ(bsp::HullPointContents(g, c.hull, {0, 0, c.floor + 1}), kContentsEmpty);
  EXPECT_EQ(bsp::HullPointContents(g, c.hull, {0, 0, c.floor - 1}), kContentsSolid);
  EXPECT_EQ(bsp::HullPointContents(g, c.hull, {0, 0, 150}), kContentsEmpty);

  const bsp::TraceHit hit = bsp::TraceHull(g, c.hull, {0, 0, 150}, {0, 0, -50});
  EXPECT_FALSE(hit.startSolid);
  // A trace stops 1/32 unit short of the surface. The standing hull ends at z = 36.03125, which is
  // (150 - 36.03125) / 200 = 0.56984 of the way.
  EXPECT_NEAR(hit.endPos[2], c.floor + 0.03125f, 0.001f);
  EXPECT_NEAR(hit.fraction, (150 - hit.endPos[2]) / 200, 1e-5f);
  EXPECT_EQ(hit.planeNormal, (bsp::Vec3{0, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Hulls, ClipFloor,
                         testing::Values(FloorCase{0, 0}, FloorCase{1, 36}, FloorCase{2, 32}, FloorCase{3, 18},
                                         FloorCase{4, 0}, FloorCase{-1, 0}),  // out of range: the point hull
                         [](const testing::TestParamInfo<FloorCase>& info) {
                           // A minus sign is not allowed in a gtest name, so hull -1 becomes
                           // hull_minus_1.
                           return "hull_" + std::string(info.param.hull < 0 ? "minus_" : "") +
                                  std::to_string(std::abs(info.param.hull));
                         });

TEST(ClipHead, NegativeHeadMakesTheWholeHullThatContents) {
  for (int contents : {kContentsEmpty, kContentsSolid, kContentsWater}) {
    bsp::Geometry g = ClipFloors();
    // A head of zero or more is a clipnode index; a negative one is itself the contents of all
    // space in that hull.
    g.models[0].headnode[bsp::kStandingHull] = contents;
    const bool solid = contents == kContentsSolid;
    // In the unchanged tree these two heights are solid and empty, so getting the same answer at
    // both shows that the tree is no longer walked.
    for (float z : {-50.0f, 150.0f}) {
      EXPECT_EQ(bsp::HullPointContents(g, bsp::kStandingHull, {0, 0, z}), contents) << contents << " at " << z;
      const bsp::TraceHit fit = bsp::TraceHull(g, bsp::kStandingHull, {0, 0, z}, {0, 0, z});
      EXPECT_EQ(fit.startSolid, solid) << contents;
      EXPECT_EQ(fit.allSolid, solid) << contents;
    }
    // With its usual tree the hull would stop at the floor near z = 36. Here it either cannot
    // leave the start or runs the full line, water included.
    const bsp::TraceHit down = bsp::TraceHull(g, bsp::kStandingHull, {0, 0, 150}, {0, 0, -50});
    EXPECT_EQ(down.fraction, solid ? 0.0f : 1.0f) << contents;
  }
}

// Clip trees that never went through the loader's checks: the walks stay in
// the arrays (ASan watches) and read the broken part as solid.
struct BrokenClipCase {
  const char* name;
  std::function<void(bsp::Geometry&)> breakIt;
};

void PrintTo(const BrokenClipCase& c, std::ostream* os) { *os << c.name; }

class BrokenClipHull : public testing::TestWithParam<BrokenClipCase> {};

TEST_P(BrokenClipHull, WalksStayInBoundsAndBlock) {
  // The line from z = 120 to 50 is open in the standing hull, and meets its
  // clipnode 1 only through the break.
  bsp::Geometry g = ClipFloors();
  // The break comes before the shrinking, so that an emptied or shortened array gives up its spare
  // memory and ASan can notice a read past the end.
  GetParam().breakIt(g);
  g.clipnodes.shrink_to_fit();
  g.planes.shrink_to_fit();

  const bsp::TraceHit hit = bsp::TraceHull(g, bsp::kStandingHull, {0, 0, 120}, {0, 0, 50});
  // Either outcome counts as blocked: a bad head can put the start itself in solid, while a break
  // lower down may let the line run in the open above z = 100 first.
  EXPECT_TRUE(hit.fraction < 1.0f || hit.startSolid) << "went through a broken tree";
  EXPECT_GE(hit.fraction, 0.0f);
  EXPECT_GE(hit.endPos[2], 50.0f);
  EXPECT_LE(hit.endPos[2], 120.0f);
  EXPECT_EQ(bsp::HullPointContents(g, bsp::kStandingHull, {0, 0, 50}), kContentsSolid);
}

// Clipnodes 0 and 1 are the standing hull's two, and ClipFloors makes six clipnodes in all, so 500
// is out of range. In the loop cases the point z = 50 lies below the split at 100 and above the
// one at 36, so it takes child 1 of clipnode 0 and then child 0 of clipnode 1, which leads back
// into the loop. Without a guard that walk would not end.
INSTANTIATE_TEST_SUITE_P(
    Breaks, BrokenClipHull,
    testing::Values(
        BrokenClipCase{"plane_past_the_planes", [](bsp::Geometry& g) { g.clipnodes[1].planenum = 99; }},
        BrokenClipCase{"negative_plane", [](bsp::Geometry& g) { g.clipnodes[1].planenum = INT_MIN; }},
        BrokenClipCase{"child_past_the_clipnodes", [](bsp::Geometry& g) { g.clipnodes[0].children[1] = 500; }},
        BrokenClipCase{"clipnode_points_at_itself", [](bsp::Geometry& g) { g.clipnodes[1].children[0] = 1; }},
        BrokenClipCase{"two_clipnode_cycle", [](bsp::Geometry& g) { g.clipnodes[1].children[0] = 0; }},
        BrokenClipCase{"head_past_the_clipnodes", [](bsp::Geometry& g) { g.models[0].headnode[1] = INT_MAX; }},
        BrokenClipCase{"no_clipnodes", [](bsp::Geometry& g) { g.clipnodes.clear(); }},
        BrokenClipCase{"no_models", [](bsp::Geometry& g) { g.models.clear(); }}),
    [](const testing::TestParamInfo<BrokenClipCase>& info) { return std::string(info.param.name); });

// The bundled box room, loaded once.
const bsp::Geometry* BoxRoom(std::string* error) {
  // The reason and the room are declared before the flag because the flag's initializer fills
  // both. It runs on the first call only, so a failed load is remembered too, and later calls
  // return null with the same reason.
  static std::string reason;
  static bsp::Geometry room;
  static const bool loaded = bsp::LoadGeometryFile(bsptest::BundledMap("tessary_box.bsp"), &room, &reason);
  *error = reason;
  return loaded ? &room : nullptr;
}

struct FitCase {
  const char* name;
  int hull;
  bsp::Vec3 at;
  bool fits;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class BoxRoomFit : public testing::TestWithParam<FitCase> {};

// The stuck test of a spawn point: start == end.
TEST_P(BoxRoomFit, HullFitsOnlyClearOfEverySurface) {
  const FitCase& c = GetParam();
  std::string error;
  const bsp::Geometry* room = BoxRoom(&error);
  ASSERT_NE(room, nullptr) << error;
  // The contents lookup and the zero-length trace below must agree on whether the hull fits.
  EXPECT_EQ(bsp::HullPointContents(*room, c.hull, c.at), c.fits ? kContentsEmpty : kContentsSolid);
  const bsp::TraceHit hit = bsp::TraceHull(*room, c.hull, c.at, c.at);
  EXPECT_EQ(hit.startSolid, !c.fits);
  EXPECT_EQ(hit.allSolid, !c.fits);
  EXPECT_EQ(hit.fraction, c.fits ? 1.0f : 0.0f);
  // Exact equality: a trace that goes nowhere must not be pulled back from a surface.
  EXPECT_EQ(hit.endPos, c.at);
}

// The points are the centre of the hull's box, which reaches 16 sideways and 36 up and down when
// standing, 16 and 18 when crouching, and 32 each way for the large hull. At z = 226 under the
// ceiling at 256, standing reaches 262 and is stuck, while crouching reaches 244 and fits. On the
// crate with its top at 48, standing at 85 has its feet at 49, and at 80 they are 4 units inside.
INSTANTIATE_TEST_SUITE_P(
    Points, BoxRoomFit,
    testing::Values(FitCase{"standing_in_the_open", bsp::kStandingHull, {-300, 300, 100}, true},
                    FitCase{"standing_on_the_floor", bsp::kStandingHull, {-300, 300, 36.5f}, true},
                    FitCase{"standing_six_into_the_floor", bsp::kStandingHull, {-300, 300, 30}, false},
                    FitCase{"crouching_at_that_height", bsp::kCrouchingHull, {-300, 300, 30}, true},
                    FitCase{"crouching_six_into_the_floor", bsp::kCrouchingHull, {-300, 300, 12}, false},
                    FitCase{"point_at_that_height", bsp::kPointHull, {-300, 300, 12}, true},
                    FitCase{"standing_ten_from_a_wall", bsp::kStandingHull, {-502, -300, 128}, false},
                    FitCase{"point_ten_from_a_wall", bsp::kPointHull, {-502, -300, 128}, true},
                    FitCase{"standing_twenty_from_a_wall", bsp::kStandingHull, {-492, -300, 128}, true},
                    FitCase{"large_twenty_from_a_wall", bsp::kLargeHull, {-492, -300, 128}, false},
                    FitCase{"standing_under_the_ceiling", bsp::kStandingHull, {-300, 300, 226}, false},
                    FitCase{"crouching_under_the_ceiling", bsp::kCrouchingHull, {-300, 300, 226}, true},
                    FitCase{"crouching_ten_from_a_crate", bsp::kCrouchingHull, {-74, 0, 24}, false},
                    FitCase{"standing_on_a_crate", bsp::kStandingHull, {0, 0, 85}, true},
                    FitCase{"standing_four_into_a_crate", bsp::kStandingHull, {0, 0, 80}, false},
                    FitCase{"standing_outside_the_room", bsp::kStandingHull, {2000, 0, 100}, false}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// Head-on approaches to a surface in the room.
struct Approach {
  bsp::Vec3 start, end;
  // Must lie along one axis, since the stop test picks its axis from the component that is not
  // zero.
  bsp::Vec3 normal;  // of the surface met; it also names the axis the surface is across
};
// Each of these lines starts clear of its surface and ends well beyond it, so a trace that reaches
// its end has missed the surface.
const Approach kEastWall{{300, 100, 100}, {800, 100, 100}, {-1, 0, 0}};     // x = 512
const Approach kRoomFloor{{-300, 300, 128}, {-300, 300, -100}, {0, 0, 1}};  // z = 0
const Approach kCeiling{{-300, 300, 100}, {-300, 300, 400}, {0, 0, -1}};    // z = 256
const Approach kCentreCrate{{0, 0, 150}, {0, 0, -100}, {0, 0, 1}};          // its top, z = 48

struct StopCase {
  const char* name;
  int hull;
  Approach line;
  // Leaves out the 1/32 gap. For the standing hull at the east wall it is 512 - 16 = 496.
  float stop;  // the axis coordinate where the hull's box touches the surface
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class BoxRoomStop : public testing::TestWithParam<StopCase> {};

TEST_P(BoxRoomStop, HullStopsWhereItsBoxTouches) {
  const StopCase& c = GetParam();
  std::string error;
  const bsp::Geometry* room = BoxRoom(&error);
  ASSERT_NE(room, nullptr) << error;
  const bsp::TraceHit hit = bsp::TraceHull(*room, c.hull, c.line.start, c.line.end);
  EXPECT_FALSE(hit.startSolid);
  // Fatal, since the checks of the normal and the stopping place mean nothing when no surface was
  // met.
  ASSERT_LT(hit.fraction, 1.0f);
  EXPECT_EQ(hit.planeNormal, c.line.normal);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(hit.endPos[i], Along(c.line.start, c.line.end, hit.fraction)[i], 0.01f) << "off the line, axis " << i;
  const int axis = c.line.normal[0] != 0 ? 0 : c.line.normal[1] != 0 ? 1 : 2;
  // Multiplying by the normal makes the gap positive on the open side whichever way the surface
  // faces. At the east wall, (495.96875 - 496) * -1 = 0.03125; a hull that sank into the wall
  // would give a negative number.
  EXPECT_NEAR((hit.endPos[axis] - c.stop) * c.line.normal[axis], 0.03125f, 0.001f);
}

INSTANTIATE_TEST_SUITE_P(Lines, BoxRoomStop,
                         testing::Values(StopCase{"point_at_the_east_wall", bsp::kPointHull, kEastWall, 512},
                                         StopCase{"standing_at_the_east_wall", bsp::kStandingHull, kEastWall, 496},
                                         StopCase{"large_at_the_east_wall", bsp::kLargeHull, kEastWall, 480},
                                         StopCase{"crouching_at_the_east_wall", bsp::kCrouchingHull, kEastWall, 496},
                                         StopCase{"point_onto_the_floor", bsp::kPointHull, kRoomFloor, 0},
                                         StopCase{"standing_onto_the_floor", bsp::kStandingHull, kRoomFloor, 36},
                                         StopCase{"large_onto_the_floor", bsp::kLargeHull, kRoomFloor, 32},
                                         StopCase{"crouching_onto_the_floor", bsp::kCrouchingHull, kRoomFloor, 18},
                                         StopCase{"standing_up_to_the_ceiling", bsp::kStandingHull, kCeiling, 220},
                                         StopCase{"standing_onto_a_crate", bsp::kStandingHull, kCentreCrate, 84}),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Every real map; the shared ones are skipped when their folder is absent.
struct MapCase {
  const char* file;
  bool bundled;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.file; }

// Loads one map per test and gathers the points the tests start from. gtest builds a new fixture
// object for each test, so the map is read again each time and no test sees another's changes.
class RealMapHulls : public testing::TestWithParam<MapCase> {
 protected:
  void SetUp() override {
    const MapCase& c = GetParam();
    // A skip here, like a fatal failure further down, keeps the test body from running, so the
    // bodies can rely on a loaded map.
    if (!c.bundled && !bsptest::SharedMapsPresent())
      GTEST_SKIP() << "shared maps folder " << TESSARY_SHARED_MAPS << " is absent";
    const std::string path = c.bundled ? bsptest::BundledMap(c.file) : bsptest::SharedMap(c.file);
    std::string error;
    ASSERT_TRUE(bsp::LoadGeometryFile(path, &g_, &error)) << error;
    for (const auto& b : bsp::ParseEntities(g_.entities)) {
      const std::string origin = b.Get("origin");
      if (!origin.empty()) origins_.push_back(bsp::ParseVec3(origin));
      const std::string cls = b.Get("classname");
      // A spawn point without an origin is tested at 0 0 0, which is what ParseVec3 gives for
      // empty text. It then appears in spawns_ but not in origins_.
      if (cls == "info_player_start" || cls == "info_player_deathmatch") spawns_.push_back(bsp::ParseVec3(origin));
    }
  }

  // Segments from near an entity origin to anywhere within 1500 units: a mix
  // of open starts, starts in solid, clear runs and hits.
  template <typename F>
  void ForSegments(int count, F check) {
    // Also guards the modulo below, which would divide by zero with no origins.
    ASSERT_FALSE(origins_.empty());
    // The seed is fixed and the standard fixes this generator's sequence, so a failing segment
    // comes up again on the next run.
    std::mt19937 rng(12345);
    // Scales a 32-bit draw to between -range and range: 3221225472 is 0.75 of 2^32, which becomes
    // 0.5, or 32 for a range of 64.
    auto offset = [&rng](float range) { return (static_cast<float>(rng()) / 4294967296.0f * 2 - 1) * range; };
    // An ASSERT inside check returns from the lambda alone, so the loop has to look for the
    // failure itself or it would report one for each remaining segment.
    for (int i = 0; i < count && !HasFatalFailure(); ++i) {
      bsp::Vec3 start = origins_[rng() % origins_.size()];
      for (float& x : start) x += offset(64);
      bsp::Vec3 end = start;
      // Measured from the moved start and applied to each axis, so a segment can be up to about
      // 2600 units long.
      for (float& x : end) x += offset(1500);
      check(start, end);
    }
  }

  bsp::Geometry g_;
  std::vector<bsp::Vec3> origins_, spawns_;
};

// Compares the floats exactly, with no tolerance: the two calls are expected to give the very same
// result, not merely a close one.
bool Same(const bsp::TraceHit& a, const bsp::TraceHit& b) {
  return a.startSolid == b.startSolid && a.allSolid == b.allSolid && a.fraction == b.fraction && a.endPos == b.endPos &&
         a.planeNormal == b.planeNormal;
}

std::string Text(const bsp::Vec3& start, const bsp::Vec3& end) {
  return std::to_string(start[0]) + " " + std::to_string(start[1]) + " " + std::to_string(start[2]) + " -> " +
         std::to_string(end[0]) + " " + std::to_string(end[1]) + " " + std::to_string(end[2]);
}

TEST_P(RealMapHulls, PlayersFitAtEverySpawn) {
  // A map without player starts has nothing to check, and a skip shows that where an empty loop
  // would pass unnoticed.
  if (spawns_.empty()) GTEST_SKIP() << "no spawn points";
  for (const bsp::Vec3& p : spawns_)
    for (int hull : {bsp::kStandingHull, bsp::kCrouchingHull}) {
      EXPECT_FALSE(Blocks(bsp::HullPointContents(g_, hull, p))) << "hull " << hull << " at " << Text(p, p);
      EXPECT_FALSE(bsp::TraceHull(g_, hull, p, p).startSolid) << "hull " << hull << " at " << Text(p, p);
    }
}

TEST_P(RealMapHulls, PointHullIsTheLineTrace) {
  ForSegments(2000, [this](const bsp::Vec3& start, const bsp::Vec3& end) {
    const bsp::TraceHit line = bsp::TraceLine(g_, start, end);
    for (int hull : {0, bsp::kHullCount, -1}) {  // out of range: the point hull
      const bsp::TraceHit hit = bsp::TraceHull(g_, hull, start, end);
      ASSERT_TRUE(Same(hit, line)) << "hull " << hull << ": " << Text(start, end);
    }
    // The contents lookup has to match its plain counterpart as well, not just the trace.
    ASSERT_EQ(bsp::HullPointContents(g_, bsp::kPointHull, start), bsp::PointContents(g_, start));
  });
}

// A clip-hull line from an open start ends in the open, passes nothing solid
// on the way, and meets its surface from the front.
TEST_P(RealMapHulls, ClipHullLinesStayInTheOpen) {
  for (int hull = 1; hull < bsp::kHullCount; ++hull) {
    // Counts the segments that get past the early return, since a hull that read as solid
    // everywhere would otherwise pass with nothing checked.
    int open = 0;
    ForSegments(400, [&](const bsp::Vec3& start, const bsp::Vec3& end) {
      const bsp::TraceHit hit = bsp::TraceHull(g_, hull, start, end);
      ASSERT_EQ(hit.startSolid, Blocks(bsp::HullPointContents(g_, hull, start)))
          << "hull " << hull << ": " << Text(start, end);
      // Leaves only this segment's lambda; the next segment still runs.
      if (hit.startSolid) return;
      ++open;
      ASSERT_FALSE(Blocks(bsp::HullPointContents(g_, hull, hit.endPos))) << "hull " << hull << ": " << Text(start, end);
      for (int k = 0; k < 64; ++k) {
        // Samples 64 evenly spaced points from the start up to just before the stop, whose own
        // contents were checked above. With a fraction of 0.5 the last sample is at 0.4921875.
        const float f = hit.fraction * static_cast<float>(k) / 64;
        ASSERT_FALSE(Blocks(bsp::HullPointContents(g_, hull, Along(start, end, f))))
            << "hull " << hull << " passed solid at " << f << ": " << Text(start, end);
      }
      if (hit.fraction < 1.0f) {
        const bsp::Vec3& n = hit.planeNormal;
        // Only a trace that was stopped has a surface, so the normal is checked here alone. It
        // must have unit length, within rounding.
        ASSERT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-3f);
        // The dot product of the normal and the line's direction is negative when the line runs
        // against the normal, which means it met the front. Towards the box room's east wall it
        // would be -1 * 500 = -500.
        ASSERT_LT(n[0] * (end[0] - start[0]) + n[1] * (end[1] - start[1]) + n[2] * (end[2] - start[2]), 0.0f);
      }
    });
    EXPECT_GT(open, 0) << "hull " << hull << ": no segment started in the open";
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, RealMapHulls,
                         testing::Values(MapCase{"tessary_box.bsp", true}, MapCase{"co_sava.bsp", false},
                                         MapCase{"de_tw.bsp", false}, MapCase{"deathrun_waterlevel_final.bsp", false},
                                         MapCase{"demo_vis_editor.bsp", false}, MapCase{"frozen_city.bsp", false},
                                         MapCase{"regamedll_test_map_v8.bsp", false},
                                         MapCase{"tessary_box_norad.bsp", false}),
                         [](const testing::TestParamInfo<MapCase>& info) {
                           // The prefix keeps a bundled and a shared map with the same file name
                           // apart, as gtest needs unique test names.
                           std::string name =
                               std::string(info.param.bundled ? "bundled_" : "shared_") + info.param.file;
                           // Dots and other signs are not allowed in gtest names, so co_sava.bsp
                           // becomes shared_co_sava_bsp. The cast is needed because isalnum is
                           // undefined for negative char values.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
