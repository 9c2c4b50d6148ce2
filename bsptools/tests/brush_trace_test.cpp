// Hull traces of brush entities: a model of the bundled box room placed at
// an origin, and the world with such brushes together. The room's models 1
// and 2 are its buy zones, boxes from -496 -496 0 to -240 -240 128 and from
// 240 240 0 to 496 496 128 (tessary_box.map); their clip hulls are grown by
// each hull's box as the world's are.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bsptools/bsp.h"
#include "map_files.h"

namespace {

using bsp::kContentsEmpty;
using bsp::kContentsSolid;

constexpr float kBack = 0.03125f;   // how far a stop is pulled back from the surface

const bsp::Geometry& Box() {
  static const bsp::Geometry box = [] {
    bsp::Geometry g;
    std::string error;
    if (!bsp::LoadGeometryFile(bsptest::BundledMap("tessary_box.bsp"), &g, &error)) ADD_FAILURE() << error;
    return g;
  }();
  return box;
}

struct ContentsCase {
  const char* name;
  int model, hull;
  bsp::Vec3 origin, at;
  int contents;
};

void PrintTo(const ContentsCase& c, std::ostream* os) { *os << c.name; }

class PlacedModelContents : public testing::TestWithParam<ContentsCase> {};

TEST_P(PlacedModelContents, IsThatOfTheModelAroundItsOrigin) {
  const ContentsCase& c = GetParam();
  ASSERT_EQ(Box().models.size(), 3u);
  EXPECT_EQ(bsp::ModelHullPointContents(Box(), c.model, c.hull, c.origin, c.at), c.contents);
  const bsp::TraceHit fit = bsp::TraceModelHull(Box(), c.model, c.hull, c.origin, c.at, c.at);
  EXPECT_EQ(fit.startSolid, c.contents == kContentsSolid);
  EXPECT_EQ(fit.allSolid, c.contents == kContentsSolid);
  EXPECT_EQ(fit.endPos, c.at);
}

INSTANTIATE_TEST_SUITE_P(
    Points, PlacedModelContents,
    testing::Values(
        ContentsCase{"point_inside", 1, bsp::kPointHull, {0, 0, 0}, {-400, -400, 64}, kContentsSolid},
        ContentsCase{"point_beside", 1, bsp::kPointHull, {0, 0, 0}, {-230, -400, 64}, kContentsEmpty},
        ContentsCase{"standing_within_its_box", 1, bsp::kStandingHull, {0, 0, 0}, {-230, -400, 64}, kContentsSolid},
        ContentsCase{"standing_clear_of_it", 1, bsp::kStandingHull, {0, 0, 0}, {-220, -400, 64}, kContentsEmpty},
        ContentsCase{"standing_a_unit_into_its_top", 1, bsp::kStandingHull, {0, 0, 0}, {-400, -400, 163},
                     kContentsSolid},
        ContentsCase{"standing_on_its_top", 1, bsp::kStandingHull, {0, 0, 0}, {-400, -400, 164}, kContentsEmpty},
        ContentsCase{"crouching_into_its_top", 1, bsp::kCrouchingHull, {0, 0, 0}, {-400, -400, 145}, kContentsSolid},
        ContentsCase{"crouching_above_it", 1, bsp::kCrouchingHull, {0, 0, 0}, {-400, -400, 147}, kContentsEmpty},
        ContentsCase{"large_within_its_box", 1, bsp::kLargeHull, {0, 0, 0}, {-210, -400, 64}, kContentsSolid},
        ContentsCase{"large_clear_of_it", 1, bsp::kLargeHull, {0, 0, 0}, {-206, -400, 64}, kContentsEmpty},
        ContentsCase{"the_other_zone", 2, bsp::kStandingHull, {0, 0, 0}, {400, 400, 64}, kContentsSolid},
        // Moved by its origin, it is met where it stands and no longer where it was built.
        ContentsCase{"moved_away", 1, bsp::kStandingHull, {600, 0, 0}, {-400, -400, 64}, kContentsEmpty},
        ContentsCase{"moved_there", 1, bsp::kStandingHull, {600, 0, 0}, {200, -400, 64}, kContentsSolid},
        ContentsCase{"raised_away", 1, bsp::kStandingHull, {0, 0, 200}, {-400, -400, 64}, kContentsEmpty},
        ContentsCase{"raised_there", 1, bsp::kStandingHull, {0, 0, 200}, {-400, -400, 264}, kContentsSolid},
        // The world is a model too: raised 100 units, its floor is at 136 for a standing player.
        ContentsCase{"world_raised_floor", 0, bsp::kStandingHull, {0, 0, 100}, {-300, 300, 130}, kContentsSolid},
        ContentsCase{"world_raised_room", 0, bsp::kStandingHull, {0, 0, 100}, {-300, 300, 140}, kContentsEmpty},
        // A model the map lacks reads as solid.
        ContentsCase{"model_past_the_models", 3, bsp::kStandingHull, {0, 0, 0}, {-300, 300, 100}, kContentsSolid},
        ContentsCase{"negative_model", -1, bsp::kStandingHull, {0, 0, 0}, {-300, 300, 100}, kContentsSolid}),
    [](const testing::TestParamInfo<ContentsCase>& info) { return std::string(info.param.name); });

struct StopCase {
  const char* name;
  int model, hull;
  bsp::Vec3 origin, start, end;
  bsp::Vec3 normal;   // of the face met; it names the axis too
  float stop;         // where the hull's box touches that face, in world coordinates
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

bsp::Vec3 Along(const bsp::Vec3& a, const bsp::Vec3& b, float f) {
  return {a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]), a[2] + f * (b[2] - a[2])};
}

int AxisOf(const bsp::Vec3& normal) { return normal[0] != 0 ? 0 : normal[1] != 0 ? 1 : 2; }

void ExpectStop(const bsp::TraceHit& hit, const bsp::Vec3& start, const bsp::Vec3& end, const bsp::Vec3& normal,
                float stop) {
  EXPECT_FALSE(hit.startSolid);
  ASSERT_LT(hit.fraction, 1.0f);
  EXPECT_EQ(hit.planeNormal, normal);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(hit.endPos[i], Along(start, end, hit.fraction)[i], 0.01f) << "axis " << i;
  const int axis = AxisOf(normal);
  EXPECT_NEAR((hit.endPos[axis] - stop) * normal[axis], kBack, 0.001f);
}

class PlacedModelStop : public testing::TestWithParam<StopCase> {};

TEST_P(PlacedModelStop, StopsAtTheModelWhereItStands) {
  const StopCase& c = GetParam();
  ExpectStop(bsp::TraceModelHull(Box(), c.model, c.hull, c.origin, c.start, c.end), c.start, c.end, c.normal, c.stop);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PlacedModelStop,
    testing::Values(
        StopCase{"point_at_its_east_face", 1, bsp::kPointHull, {0, 0, 0}, {-100, -400, 64}, {-400, -400, 64},
                 {1, 0, 0}, -240},
        StopCase{"standing_at_its_east_face", 1, bsp::kStandingHull, {0, 0, 0}, {-100, -400, 64}, {-400, -400, 64},
                 {1, 0, 0}, -224},
        StopCase{"standing_at_its_west_face_moved", 1, bsp::kStandingHull, {600, 0, 0}, {0, -400, 64},
                 {400, -400, 64}, {-1, 0, 0}, 88},
        StopCase{"standing_onto_its_top_raised", 1, bsp::kStandingHull, {0, 0, 50}, {-400, -400, 300},
                 {-400, -400, 0}, {0, 0, 1}, 214},
        StopCase{"crouching_onto_the_raised_world", 0, bsp::kCrouchingHull, {0, 0, 100}, {-300, 300, 250},
                 {-300, 300, 0}, {0, 0, 1}, 118}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST(PlacedModel, LineLeavingItStartsInSolidOnly) {
  const bsp::TraceHit hit =
      bsp::TraceModelHull(Box(), 1, bsp::kStandingHull, {600, 0, 0}, {200, -400, 64}, {200, 0, 64});
  EXPECT_TRUE(hit.startSolid);
  EXPECT_FALSE(hit.allSolid);
  EXPECT_EQ(hit.fraction, 1.0f);
}

// A broken head reads as solid; a negative head makes the hull that contents.
TEST(PlacedModel, HeadOfItsOwnDecidesWhatItIs) {
  struct Head {
    int32_t head;
    int contents;
  };
  for (const Head h : {Head{99999, kContentsSolid}, Head{kContentsEmpty, kContentsEmpty},
                       Head{kContentsSolid, kContentsSolid}}) {
    bsp::Geometry g = Box();
    g.models[1].headnode[bsp::kStandingHull] = h.head;
    SCOPED_TRACE(h.head);
    for (const bsp::Vec3& at : {bsp::Vec3{-400, -400, 64}, bsp::Vec3{300, -300, 150}}) {
      EXPECT_EQ(bsp::ModelHullPointContents(g, 1, bsp::kStandingHull, {0, 0, 0}, at), h.contents);
      EXPECT_EQ(bsp::TraceModelHull(g, 1, bsp::kStandingHull, {0, 0, 0}, at, at).startSolid,
                h.contents == kContentsSolid);
    }
    // The other hulls and the world keep their own heads.
    EXPECT_EQ(bsp::ModelHullPointContents(g, 1, bsp::kCrouchingHull, {0, 0, 0}, {300, -300, 150}), kContentsEmpty);
    EXPECT_EQ(bsp::HullPointContents(g, bsp::kStandingHull, {300, -300, 150}), kContentsEmpty);
  }
}

// The world and brushes together: the nearest stop wins.
struct AmongCase {
  const char* name;
  std::vector<bsp::SolidBrush> brushes;
  bsp::Vec3 start, end;
  bsp::Vec3 normal;
  float stop;
  float worldStop;   // where the world alone stops the line (it names no surface when 0)
};

void PrintTo(const AmongCase& c, std::ostream* os) { *os << c.name; }

class WorldAndBrushes : public testing::TestWithParam<AmongCase> {};

TEST_P(WorldAndBrushes, NearestStopWins) {
  const AmongCase& c = GetParam();
  const bsp::TraceHit world = bsp::TraceHull(Box(), bsp::kStandingHull, c.start, c.end);
  const int axis = AxisOf(c.normal);
  EXPECT_NEAR((world.endPos[axis] - c.worldStop) * c.normal[axis], kBack, 0.001f) << "the fixture moved";
  ExpectStop(bsp::TraceHullAmong(Box(), bsp::kStandingHull, c.start, c.end, c.brushes.data(), c.brushes.size()),
             c.start, c.end, c.normal, c.stop);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WorldAndBrushes,
    testing::Values(
        // Towards the south wall (y -512) through the first zone.
        AmongCase{"brush_before_the_wall", {{1, {0, 0, 0}}}, {-400, 0, 64}, {-400, -600, 64}, {0, 1, 0}, -224, -496},
        // Down to the floor above the first zone sunk 300 below it.
        AmongCase{"floor_before_the_brush", {{1, {400, 400, -300}}}, {100, 100, 100}, {100, 100, -400}, {0, 0, 1}, 36,
                  36},
        // North: the second zone moved to x -460..-204 comes before the first moved to y 404..660.
        AmongCase{"nearer_of_two_brushes", {{1, {0, 900, 0}}, {2, {-700, 0, 0}}}, {-400, 0, 64}, {-400, 600, 64},
                  {0, -1, 0}, 224, 496},
        AmongCase{"no_brushes", {}, {-400, 0, 64}, {-400, -600, 64}, {0, 1, 0}, -496, -496}),
    [](const testing::TestParamInfo<AmongCase>& info) { return std::string(info.param.name); });

TEST(WorldAndBrushesCase, FloorCaseBrushWouldStopLower) {
  // The brush of floor_before_the_brush is really on the line, below the floor.
  const bsp::TraceHit below =
      bsp::TraceModelHull(Box(), 1, bsp::kStandingHull, {400, 400, -300}, {100, 100, 100}, {100, 100, -400});
  ExpectStop(below, {100, 100, 100}, {100, 100, -400}, {0, 0, 1}, -136);
}

TEST(WorldAndBrushesCase, InAnyBrushIsInSolid) {
  const std::vector<bsp::SolidBrush> brushes = {{2, {0, 0, 0}}, {1, {0, 0, 0}}};
  const bsp::Vec3 open{-400, -400, 64};
  ASSERT_FALSE(bsp::TraceHull(Box(), bsp::kStandingHull, open, open).startSolid);
  const bsp::TraceHit fit = bsp::TraceHullAmong(Box(), bsp::kStandingHull, open, open, brushes.data(), 2);
  EXPECT_TRUE(fit.startSolid);
  EXPECT_TRUE(fit.allSolid);
  EXPECT_EQ(fit.fraction, 0.0f);
  EXPECT_EQ(fit.endPos, open);
  // Leaving the brush: started in solid, and the world's stop still counts.
  const bsp::TraceHit out = bsp::TraceHullAmong(Box(), bsp::kStandingHull, open, {-400, 600, 64}, brushes.data(), 2);
  EXPECT_TRUE(out.startSolid);
  EXPECT_FALSE(out.allSolid);
  EXPECT_NEAR(out.endPos[1], 496 - kBack, 0.001f);
  EXPECT_EQ(out.planeNormal, (bsp::Vec3{0, -1, 0}));
  // A brush whose model the map lacks is solid wherever it is asked.
  const bsp::SolidBrush missing{7, {0, 0, 0}};
  EXPECT_TRUE(bsp::TraceHullAmong(Box(), bsp::kStandingHull, {0, 0, 150}, {0, 0, 150}, &missing, 1).allSolid);
}

// The bounds test never drops a brush the line meets: every short line
// about a zone, in every hull, stops where the world's and the brush's own
// traces together say.
TEST(WorldAndBrushesCase, BoundsTestKeepsEveryBrushInTheWay) {
  std::mt19937 random(20261226);
  std::uniform_real_distribution<float> near(-100, 100), step(-90, 90);
  int met = 0;
  for (const bsp::SolidBrush& b : {bsp::SolidBrush{1, {0, 0, 0}}, bsp::SolidBrush{2, {-337.5f, 21.25f, 40}}}) {
    const bsp::Model& m = Box().models[static_cast<size_t>(b.model)];
    for (int hull = 0; hull < bsp::kHullCount; ++hull) {
      for (int i = 0; i < 400; ++i) {
        bsp::Vec3 start, end;
        for (int k = 0; k < 3; ++k) {
          // About one of the model's corners, where its box and the lines' boxes meet or just miss.
          start[k] = b.origin[k] + (i % 2 ? m.mins[k] : m.maxs[k]) + near(random);
          end[k] = start[k] + step(random);
        }
        const bsp::TraceHit world = bsp::TraceHull(Box(), hull, start, end);
        const bsp::TraceHit own = bsp::TraceModelHull(Box(), b.model, hull, b.origin, start, end);
        const bsp::TraceHit among = bsp::TraceHullAmong(Box(), hull, start, end, &b, 1);
        const bsp::TraceHit& nearer = own.fraction < world.fraction || own.allSolid ? own : world;
        met += &nearer == &own;
        ASSERT_EQ(among.fraction, nearer.fraction) << "hull " << hull << " line " << i;
        ASSERT_EQ(among.endPos, nearer.endPos) << "hull " << hull << " line " << i;
        ASSERT_EQ(among.planeNormal, nearer.planeNormal) << "hull " << hull << " line " << i;
        ASSERT_EQ(among.startSolid, world.startSolid || own.startSolid) << "hull " << hull << " line " << i;
        ASSERT_EQ(among.allSolid, world.allSolid || own.allSolid) << "hull " << hull << " line " << i;
      }
    }
  }
  EXPECT_GT(met, 500) << "too few lines met the brushes to show anything";
}

// A turned brush, met as the engine meets a SOLID_BSP entity with angles.
// The first zone turned half a turn about its origin (0 0 0) is the second
// zone as built: every line must meet the two alike, whichever angles make
// the half turn.
TEST(TurnedBrush, HalfTurnOfOneZoneIsTheOtherAsBuilt) {
  std::mt19937 random(20261227);
  // About the second zone, 240..496 on x and y.
  std::uniform_real_distribution<float> at(100, 640), high(-40, 200), step(-300, 300);
  int met = 0;
  for (const bsp::Vec3& angles : {bsp::Vec3{0, 180, 0}, bsp::Vec3{180, 0, 180}, bsp::Vec3{0, -180, 0}}) {
    for (int hull = 0; hull < bsp::kHullCount; ++hull) {
      for (int i = 0; i < 300; ++i) {
        const bsp::Vec3 start{at(random), at(random), high(random)};
        const bsp::Vec3 end{start[0] + step(random), start[1] + step(random), start[2] + step(random) * 0.3f};
        const bsp::TraceHit built = bsp::TraceModelHull(Box(), 2, hull, {0, 0, 0}, start, end);
        const bsp::TraceHit turned = bsp::TraceTurnedModelHull(Box(), 1, hull, {0, 0, 0}, angles, start, end);
        SCOPED_TRACE(testing::Message() << "angles " << angles[0] << " " << angles[1] << " " << angles[2] << " hull "
                                        << hull << " line " << i);
        ASSERT_EQ(turned.startSolid, built.startSolid);
        ASSERT_EQ(turned.allSolid, built.allSolid);
        ASSERT_NEAR(turned.fraction, built.fraction, 1e-4f);
        for (int k = 0; k < 3; ++k) {
          ASSERT_NEAR(turned.planeNormal[k], built.planeNormal[k], 1e-4f) << k;
          ASSERT_NEAR(turned.endPos[k], built.endPos[k], 0.02f) << k;
        }
        met += built.fraction < 1.0f;
      }
    }
  }
  EXPECT_GT(met, 300) << "too few lines met the zone to show anything";
}

// A quarter turn (yaw 90) takes the first zone, -496..-240 on x and y, to
// x 240..496, y -496..-240: met there, and no longer where it was built.
TEST(TurnedBrush, QuarterTurnMovesTheZoneAboutItsOrigin) {
  const bsp::Vec3 yaw90{0, 90, 0}, there{368, -368, 64}, built{-368, -368, 64};
  EXPECT_TRUE(bsp::TraceTurnedModelHull(Box(), 1, bsp::kStandingHull, {0, 0, 0}, yaw90, there, there).startSolid);
  EXPECT_FALSE(bsp::TraceTurnedModelHull(Box(), 1, bsp::kStandingHull, {0, 0, 0}, yaw90, built, built).startSolid);
  // From the west: its west face, at x 240, stops the standing hull at 224.
  const bsp::TraceHit hit =
      bsp::TraceTurnedModelHull(Box(), 1, bsp::kStandingHull, {0, 0, 0}, yaw90, {100, -368, 64}, {400, -368, 64});
  ASSERT_LT(hit.fraction, 1.0f);
  EXPECT_NEAR(hit.endPos[0], 224 - kBack, 0.01f);
  EXPECT_NEAR(hit.endPos[1], -368, 0.001f);
  EXPECT_NEAR(hit.planeNormal[0], -1, 1e-5f);
  EXPECT_NEAR(hit.planeNormal[1], 0, 1e-5f);
  // Among the world: found through the bounds of a turned brush, which
  // reach as far as its farthest corner every way.
  const bsp::SolidBrush turned{1, {0, 0, 0}, yaw90};
  const bsp::TraceHit down =
      bsp::TraceHullAmong(Box(), bsp::kStandingHull, {368, -368, 300}, {368, -368, 0}, &turned, 1);
  ASSERT_LT(down.fraction, 1.0f);
  EXPECT_NEAR(down.endPos[2], 164 + kBack, 0.01f);
  EXPECT_NEAR(down.planeNormal[2], 1, 1e-5f);
}

// A box brush (a func_pushable) is met as its model's bounds: for the
// zones, boxes themselves, just as their own hulls, and never turned.
TEST(BoxBrush, MetAsItsBoundsUnturned) {
  std::mt19937 random(20261228);
  std::uniform_real_distribution<float> at(-560, 560), high(-40, 200), step(-300, 300);
  for (int hull = 0; hull < bsp::kHullCount; ++hull) {
    for (int i = 0; i < 300; ++i) {
      const bsp::Vec3 start{at(random), at(random), high(random)};
      const bsp::Vec3 end{start[0] + step(random), start[1] + step(random), start[2] + step(random) * 0.3f};
      const bsp::Vec3 origin{30, -20, 10};
      const bsp::TraceHit own = bsp::TraceModelHull(Box(), 1, hull, origin, start, end);
      const bsp::TraceHit box = bsp::TraceBrush(Box(), bsp::SolidBrush{1, origin, {0, 45, 0}, true}, hull, start, end);
      SCOPED_TRACE(testing::Message() << "hull " << hull << " line " << i);
      ASSERT_EQ(box.startSolid, own.startSolid);
      ASSERT_EQ(box.allSolid, own.allSolid);
      ASSERT_NEAR(box.fraction, own.fraction, 1e-5f);
      ASSERT_EQ(box.planeNormal, own.planeNormal);
    }
  }
}

// Two traces that met the same, to the bit.
testing::AssertionResult SameHit(const bsp::TraceHit& a, const bsp::TraceHit& b) {
  if (a.startSolid == b.startSolid && a.allSolid == b.allSolid && a.fraction == b.fraction && a.endPos == b.endPos &&
      a.planeNormal == b.planeNormal)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "startSolid " << a.startSolid << " / " << b.startSolid << ", allSolid "
                                     << a.allSolid << " / " << b.allSolid << ", fraction " << a.fraction << " / "
                                     << b.fraction << ", end " << a.endPos[0] << " " << a.endPos[1] << " "
                                     << a.endPos[2] << " / " << b.endPos[0] << " " << b.endPos[1] << " "
                                     << b.endPos[2];
}

// A set of brushes with their bounds worked out once traces as the
// brushes do one by one: plain, moved, turned, a box, and one the map lacks.
TEST(BrushSetCase, TracesAsTheBrushesAmongTheWorld) {
  const std::vector<bsp::SolidBrush> brushes = {{1, {0, 0, 0}},
                                                {2, {-337.5f, 21.25f, 40}},
                                                {1, {0, 0, 0}, {0, 90, 0}},
                                                {2, {100, -600, 0}, {0, 0, 0}, true},
                                                {9, {0, 0, 0}}};
  std::mt19937 random(20261229);
  std::uniform_real_distribution<float> at(-560, 560), high(-40, 260), step(-200, 200);
  // Without the missing one (the last), and with it.
  for (const size_t count : {brushes.size() - 1, brushes.size()}) {
    const bsp::BrushSet set(Box(), std::vector<bsp::SolidBrush>(brushes.begin(), brushes.begin() + count));
    ASSERT_EQ(set.Brushes().size(), count);
    for (int hull = 0; hull < bsp::kHullCount; ++hull) {
      for (int i = 0; i < 200; ++i) {
        const bsp::Vec3 start{at(random), at(random), high(random)};
        const bsp::Vec3 end{start[0] + step(random), start[1] + step(random), start[2] + step(random) * 0.3f};
        const bsp::TraceHit one = bsp::TraceHullAmong(Box(), hull, start, end, brushes.data(), count);
        const bsp::TraceHit all = set.TraceHull(Box(), hull, start, end);
        SCOPED_TRACE(testing::Message() << count << " brushes, hull " << hull << " line " << i);
        ASSERT_TRUE(SameHit(all, one));
      }
    }
  }
}

// Many brushes over the room, so that the set files them in many slices
// (the turned ones, whose bounds reach far, in most): lines long and short,
// and points, meet what the brushes met one by one do.
TEST(BrushSetCase, FiledBrushesTraceAsAllOfThem) {
  std::mt19937 random(20270104);
  std::uniform_real_distribution<float> shift(0, 700), yaw(0, 360), near(-150, 150), high(-40, 260), across(-500, 500);
  std::vector<bsp::SolidBrush> brushes;
  std::vector<bsp::Vec3> centres;
  for (int i = 0; i < 60; ++i) {
    // Model 1 lies around -368 -368, model 2 around 368 368: moved back into the room.
    const float sign = i % 2 == 0 ? 1.0f : -1.0f;
    const bsp::Vec3 at{sign * shift(random), sign * shift(random), 0};
    const int kind = i % 4;
    brushes.push_back(bsp::SolidBrush{1 + i % 2, at, kind == 1 ? bsp::Vec3{0, yaw(random), 0} : bsp::Vec3{},
                                      kind == 2});
    centres.push_back({at[0] - sign * 368, at[1] - sign * 368, 64});
  }
  brushes.push_back(bsp::SolidBrush{9, {0, 0, 0}});   // lacking from the map: everywhere
  for (const size_t count : {brushes.size() - 1, brushes.size()}) {
    const bsp::BrushSet set(Box(), std::vector<bsp::SolidBrush>(brushes.begin(), brushes.begin() + count));
    int metBrush = 0;   // lines a brush stopped that the world alone did not
    for (int hull = 0; hull < bsp::kHullCount; ++hull) {
      for (int i = 0; i < 600; ++i) {
        const bsp::Vec3& by = centres[static_cast<size_t>(i) % centres.size()];
        const bsp::Vec3 start{by[0] + near(random), by[1] + near(random), high(random)};
        bsp::Vec3 end = start;
        if (i % 3 != 0) end = {start[0] + near(random), start[1] + near(random), start[2] + near(random) * 0.3f};
        if (i % 50 == 1) end = {across(random), across(random), start[2]};
        const bsp::TraceHit one = bsp::TraceHullAmong(Box(), hull, start, end, brushes.data(), count);
        const bsp::TraceHit all = set.TraceHull(Box(), hull, start, end);
        const bsp::TraceHit world = bsp::TraceHull(Box(), hull, start, end);
        metBrush += (all.fraction < world.fraction || all.startSolid != world.startSolid) ? 1 : 0;
        SCOPED_TRACE(testing::Message() << count << " brushes, hull " << hull << " line " << i);
        ASSERT_TRUE(SameHit(all, one));
      }
    }
    EXPECT_GT(metBrush, 600) << count << " brushes";
  }
}

// A trace of no length is the point's contents: in solid from start to end,
// or free with nothing hit.
TEST(PointTrace, IsThePointsContents) {
  std::mt19937 random(20270105);
  std::uniform_real_distribution<float> at(-600, 600), high(-80, 300);
  for (int hull = 0; hull < bsp::kHullCount; ++hull) {
    for (int i = 0; i < 500; ++i) {
      const bsp::Vec3 p{at(random), at(random), high(random)};
      const int contents = bsp::HullPointContents(Box(), hull, p);
      const bool blocked = contents == bsp::kContentsSolid || contents == bsp::kContentsSky;
      const bsp::TraceHit hit = bsp::TraceHull(Box(), hull, p, p);
      SCOPED_TRACE(testing::Message() << "hull " << hull << " point " << i);
      ASSERT_EQ(hit.startSolid, blocked);
      ASSERT_EQ(hit.allSolid, blocked);
      ASSERT_EQ(hit.fraction, blocked ? 0.0f : 1.0f);
      ASSERT_EQ(hit.endPos, p);
      ASSERT_EQ(hit.planeNormal, bsp::Vec3{});
    }
  }
}

}  // namespace
