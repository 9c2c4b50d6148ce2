// Traces in the bundled box room. From its source map: floor top z = 0,
// ceiling underside z = 256, inner wall faces at x = +-512 and y = +-512, a
// crate at x,y in [-64, 64] up to z = 48 and one at x 200..264, y -300..-236
// up to z = 64. Buy zones are brush entities, so the world trace ignores them.
#include <gtest/gtest.h>

#include <string>

#include "bsptools/bsp.h"
#include "map_files.h"

namespace {

class BoxRoom : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    loaded_ = bsp::LoadGeometryFile(bsptest::BundledMap("tessary_box.bsp"), &room_, &error);
    error_ = error;
  }
  void SetUp() override { ASSERT_TRUE(loaded_) << error_; }

  static bsp::Geometry room_;
  static bool loaded_;
  static std::string error_;
};

bsp::Geometry BoxRoom::room_;
bool BoxRoom::loaded_ = false;
std::string BoxRoom::error_;

struct SurfaceCase {
  const char* name;
  bsp::Vec3 start, end;
  bsp::Vec3 normal;  // of the surface hit; it also names the axis the surface is across
  float surface;     // that axis's coordinate of the surface
};

void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.name; }

class BoxRoomSurface : public BoxRoom, public testing::WithParamInterface<SurfaceCase> {};

TEST_P(BoxRoomSurface, StopsJustInFrontOfTheSurface) {
  const SurfaceCase& c = GetParam();
  const bsp::TraceHit hit = bsp::TraceLine(room_, c.start, c.end);
  EXPECT_FALSE(hit.startSolid);
  EXPECT_FALSE(hit.allSolid);
  ASSERT_LT(hit.fraction, 1.0f);
  EXPECT_EQ(hit.planeNormal, c.normal);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(hit.endPos[i], c.start[i] + hit.fraction * (c.end[i] - c.start[i]), 0.01f) << "off the line, axis " << i;
  const int axis = c.normal[0] != 0 ? 0 : c.normal[1] != 0 ? 1 : 2;
  // The normal faces the start, so the stop point sits on its positive side.
  const float inFront = (hit.endPos[axis] - c.surface) * c.normal[axis];
  EXPECT_GT(inFront, 0.0f);
  EXPECT_LT(inFront, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, BoxRoomSurface,
    testing::Values(SurfaceCase{"floor_straight_down", {-300, 300, 100}, {-300, 300, -100}, {0, 0, 1}, 0},
                    SurfaceCase{"floor_at_a_slant", {-300, 300, 100}, {-100, 100, -100}, {0, 0, 1}, 0},
                    SurfaceCase{"ceiling", {-300, 300, 100}, {-300, 300, 400}, {0, 0, -1}, 256},
                    SurfaceCase{"east_wall", {300, 100, 100}, {800, 100, 100}, {-1, 0, 0}, 512},
                    SurfaceCase{"west_wall", {-300, 100, 100}, {-800, 100, 100}, {1, 0, 0}, -512},
                    SurfaceCase{"north_wall", {100, 300, 100}, {100, 800, 100}, {0, -1, 0}, 512},
                    SurfaceCase{"south_wall", {100, -300, 100}, {100, -800, 100}, {0, 1, 0}, -512},
                    SurfaceCase{"centre_crate_top", {0, 0, 100}, {0, 0, -100}, {0, 0, 1}, 48},
                    SurfaceCase{"centre_crate_side", {-300, -32, 24}, {0, -32, 24}, {-1, 0, 0}, -64},
                    SurfaceCase{"corner_crate_top", {232, -268, 100}, {232, -268, -100}, {0, 0, 1}, 64}),
    [](const testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

struct OpenCase {
  const char* name;
  bsp::Vec3 start, end;
  bool startSolid;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class BoxRoomClear : public BoxRoom, public testing::WithParamInterface<OpenCase> {};

TEST_P(BoxRoomClear, ReachesTheEnd) {
  const OpenCase& c = GetParam();
  const bsp::TraceHit hit = bsp::TraceLine(room_, c.start, c.end);
  EXPECT_EQ(hit.startSolid, c.startSolid);
  EXPECT_FALSE(hit.allSolid);
  EXPECT_EQ(hit.fraction, 1.0f);
  EXPECT_EQ(hit.endPos, c.end);
  EXPECT_EQ(hit.planeNormal, (bsp::Vec3{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Segments, BoxRoomClear,
    testing::Values(OpenCase{"short_drop_above_the_floor", {-300, 300, 100}, {-300, 300, 1}, false},
                    OpenCase{"across_the_room_over_the_crates", {-500, -500, 200}, {500, 500, 200}, false},
                    OpenCase{"along_the_west_side", {-400, -400, 36}, {-400, 400, 36}, false},
                    OpenCase{"out_of_the_floor_into_the_room", {-300, 300, -8}, {-300, 300, 100}, true},
                    OpenCase{"out_of_the_floor_under_a_wall", {-520, 300, -8}, {-300, 300, 100}, true}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(BoxRoom, StartInTheFloorStillStopsAtTheCeiling) {
  const bsp::TraceHit hit = bsp::TraceLine(room_, {-300, 300, -8}, {-300, 300, 400});
  EXPECT_TRUE(hit.startSolid);
  EXPECT_FALSE(hit.allSolid);
  EXPECT_EQ(hit.planeNormal, (bsp::Vec3{0, 0, -1}));
  EXPECT_NEAR(hit.endPos[2], 256 - 0.03125f, 0.01f);
}

TEST_F(BoxRoom, SegmentsInsideSolidAreAllSolid) {
  const bsp::Vec3 segments[][2] = {{{-300, 300, -4}, {-200, 300, -12}},  // inside the floor slab
                                   {{2000, 0, 100}, {2100, 50, 100}}};   // the void outside the room
  for (const auto& s : segments) {
    const bsp::TraceHit hit = bsp::TraceLine(room_, s[0], s[1]);
    EXPECT_TRUE(hit.startSolid);
    EXPECT_TRUE(hit.allSolid);
    EXPECT_EQ(hit.fraction, 0.0f);
    EXPECT_EQ(hit.endPos, s[0]);
  }
}

TEST_F(BoxRoom, PointContentsSeparatesRoomFromSolid) {
  EXPECT_EQ(bsp::PointContents(room_, {0, 0, 100}), bsp::kContentsEmpty);      // above the centre crate
  EXPECT_EQ(bsp::PointContents(room_, {-400, -400, 36}), bsp::kContentsEmpty);  // a CT spawn
  EXPECT_EQ(bsp::PointContents(room_, {0, 0, 24}), bsp::kContentsSolid);       // inside the centre crate
  EXPECT_EQ(bsp::PointContents(room_, {-300, 300, -8}), bsp::kContentsSolid);  // inside the floor
  EXPECT_EQ(bsp::PointContents(room_, {-520, 0, 100}), bsp::kContentsSolid);   // inside the west wall
  EXPECT_EQ(bsp::PointContents(room_, {2000, 0, 100}), bsp::kContentsSolid);   // outside the room
}

}  // namespace
