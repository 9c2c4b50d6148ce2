// Trace and contents rules on hand-built layered worlds (see layered_world.h),
// where every leaf a straight vertical line meets is known.
#include <gtest/gtest.h>

#include <vector>

#include "bsptools/bsp.h"
#include "layered_world.h"

namespace {

using bsp::kContentsEmpty;
using bsp::kContentsLava;
using bsp::kContentsSky;
using bsp::kContentsSlime;
using bsp::kContentsSolid;
using bsp::kContentsWater;

// Marks a line that reaches its end. The test compares stopZ with it exactly, so a case must use
// this constant and not some other large height.
constexpr float kNoStop = 1e9f;

struct LayerCase {
  const char* name;
  // Contents from the top layer down. Boundaries fall at z = 0, -10 and so on, so {empty, water,
  // solid} has its water surface at 0 and its solid one at -10.
  std::vector<int> layers;
  float startZ, endZ;
  float stopZ;         // surface height the line stops at, or kNoStop
  float normalZ;       // expected normal when it stops
  // startSolid alone means the line begins in solid and gets out; allSolid means it never does,
  // and such a case sets both.
  bool startSolid, allSolid;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of raw bytes.
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class LayeredTrace : public testing::TestWithParam<LayerCase> {};

TEST_P(LayeredTrace, StopsAtTheFirstEntryIntoSolidOrSky) {
  const LayerCase& c = GetParam();
  const bsp::Geometry g = bsptest::LayeredWorld(c.layers);
  const bsp::TraceHit hit = bsp::TraceLine(g, {0, 0, c.startZ}, {0, 0, c.endZ});
  EXPECT_EQ(hit.startSolid, c.startSolid);
  EXPECT_EQ(hit.allSolid, c.allSolid);
  // Has to come before the kNoStop branch: the all-solid case also carries kNoStop, but its
  // fraction is expected to be 0, not 1.
  if (c.allSolid) {
    EXPECT_EQ(hit.fraction, 0.0f);
    EXPECT_FLOAT_EQ(hit.endPos[2], c.startZ);
  } else if (c.stopZ == kNoStop) {
    EXPECT_EQ(hit.fraction, 1.0f);
    EXPECT_FLOAT_EQ(hit.endPos[2], c.endZ);
    EXPECT_EQ(hit.planeNormal, (bsp::Vec3{0, 0, 0}));
  } else {
    EXPECT_LT(hit.fraction, 1.0f);
    // Just in front of the surface, on the side the line came from.
    const float inFront = c.startZ > c.stopZ ? hit.endPos[2] - c.stopZ : c.stopZ - hit.endPos[2];
    EXPECT_NEAR(inFront, 0.03125f, 0.001f);
    // The fraction belongs to the pulled-back stop point, not to the surface itself: from 5 to -5
    // with the surface at 0 it is (0.03125 - 5) / -10 = 0.496875 rather than 0.5.
    EXPECT_NEAR(hit.fraction, (hit.endPos[2] - c.startZ) / (c.endZ - c.startZ), 1e-5f);
    // The world's planes all point up, so a line coming from below, as in from_the_back_side,
    // expects the flipped normal, z = -1.
    EXPECT_EQ(hit.planeNormal, (bsp::Vec3{0, 0, c.normalZ}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, LayeredTrace,
    testing::Values(
        LayerCase{"into_solid", {kContentsEmpty, kContentsSolid}, 5, -5, 0, 1, false, false},
        LayerCase{"into_sky", {kContentsEmpty, kContentsSky}, 5, -5, 0, 1, false, false},
        LayerCase{"through_water", {kContentsEmpty, kContentsWater}, 5, -5, kNoStop, 0, false, false},
        LayerCase{"through_slime", {kContentsEmpty, kContentsSlime}, 5, -5, kNoStop, 0, false, false},
        LayerCase{"through_lava", {kContentsEmpty, kContentsLava}, 5, -5, kNoStop, 0, false, false},
        LayerCase{"through_water_onto_solid", {kContentsEmpty, kContentsWater, kContentsSolid}, 5, -15, -10, 1,
                  false, false},
        LayerCase{"from_the_back_side", {kContentsSolid, kContentsEmpty}, -5, 5, 0, -1, false, false},
        LayerCase{"first_surface_only", {kContentsEmpty, kContentsSolid, kContentsEmpty}, 5, -15, 0, 1, false,
                  false},
        LayerCase{"out_of_solid_into_open", {kContentsSolid, kContentsEmpty}, 5, -5, kNoStop, 0, true, false},
        LayerCase{"out_of_solid_then_into_solid", {kContentsSolid, kContentsEmpty, kContentsSolid}, 5, -15, -10, 1,
                  true, false},
        LayerCase{"solid_to_solid_then_open", {kContentsSolid, kContentsSolid, kContentsEmpty}, 5, -15, kNoStop, 0,
                  true, false},
        LayerCase{"solid_throughout", {kContentsSolid, kContentsSolid}, 5, -5, kNoStop, 0, true, true},
        LayerCase{"open_segment_short_of_the_surface", {kContentsEmpty, kContentsSolid}, 9, 1, kNoStop, 0, false,
                  false}),
    [](const testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

TEST(LayeredContents, GivesTheLeafOfEachLayer) {
  const std::vector<int> layers = {kContentsEmpty, kContentsWater, kContentsSky, kContentsLava};
  const bsp::Geometry g = bsptest::LayeredWorld(layers);
  // One height inside each layer, in the order of layers; the loop indexes both with the same i,
  // so a new layer needs a height here too.
  const float heights[] = {5, -5, -15, -25};
  for (size_t i = 0; i < layers.size(); ++i)
    EXPECT_EQ(bsp::PointContents(g, {0, 0, heights[i]}), layers[i]) << "z " << heights[i];
  EXPECT_EQ(bsp::PointContents(g, {0, 0, 0}), kContentsEmpty);  // on the plane counts as its front
}

}  // namespace
