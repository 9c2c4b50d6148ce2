// Every real map: it loads, its checksum and entity counts match the measured
// values in shared/maps/README.md, and the decoded geometry is consistent.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "bsptools/bsp.h"
#include "map_files.h"

namespace {

struct MapCase {
  const char* file;
  bool bundled;  // in the repository's maps/ rather than the shared folder
  uint32_t checksum;
  int entities, tSpawns, ctSpawns, armouries, buyzones;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.file; }

// GoogleTest builds a new fixture for each test, so each one reads and decodes its map afresh and
// shares no loaded state with the others.
class RealMap : public testing::TestWithParam<MapCase> {
 protected:
  // A skip or a fatal failure here keeps the test body from running, so the tests use bytes_ and
  // g_ without checking the load again.
  void SetUp() override {
    const MapCase& c = GetParam();
    // Only shared maps may be skipped; an unreadable bundled map fails the test.
    if (!c.bundled && !bsptest::SharedMapsPresent())
      GTEST_SKIP() << "shared maps folder " << TESSARY_SHARED_MAPS << " is absent";
    path_ = c.bundled ? bsptest::BundledMap(c.file) : bsptest::SharedMap(c.file);
    std::string error;
    ASSERT_TRUE(bsp::ReadMapFile(path_, &bytes_, &error)) << error;
    ASSERT_TRUE(bsp::LoadGeometry(bytes_.data(), bytes_.size(), &g_, &error)) << path_ << ": " << error;
  }

  std::string path_;
  // The raw file, kept beside the decoded geometry because the checksum is taken over these bytes.
  std::vector<uint8_t> bytes_;
  bsp::Geometry g_;
};

int CountClass(const std::vector<bsp::EntityBlock>& blocks, const char* classname) {
  int n = 0;
  for (const auto& b : blocks) n += b.Get("classname") == classname ? 1 : 0;
  return n;
}

TEST_P(RealMap, ChecksumMatches) {
  uint32_t crc = 0;
  std::string error;
  ASSERT_TRUE(bsp::MapChecksum(bytes_.data(), bytes_.size(), &crc, &error)) << error;
  EXPECT_EQ(crc, GetParam().checksum) << std::hex << crc;
}

TEST_P(RealMap, EntityCountsMatch) {
  const MapCase& c = GetParam();
  // Every one of these lumps ends in a NUL counted in its length.
  EXPECT_EQ(g_.entities.size() + 1, static_cast<size_t>(g_.header.lumps[bsp::kEntities].length));
  const auto blocks = bsp::ParseEntities(g_.entities);
  EXPECT_EQ(static_cast<int>(blocks.size()), c.entities);
  EXPECT_EQ(CountClass(blocks, "info_player_deathmatch"), c.tSpawns);
  EXPECT_EQ(CountClass(blocks, "info_player_start"), c.ctSpawns);
  EXPECT_EQ(CountClass(blocks, "armoury_entity"), c.armouries);
  EXPECT_EQ(CountClass(blocks, "func_buyzone"), c.buyzones);
  // Ends the test before blocks[0] would be read from an empty list.
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks[0].Get("classname"), "worldspawn");
}

// Outlines come from faces, surfedges, edges and vertexes; their points lying
// on the face's plane shows all four (and the planes) decode right.
TEST_P(RealMap, FaceOutlinesLieOnTheirPlanes) {
  for (size_t m = 0; m < g_.models.size(); ++m) {
    const bsp::Model& model = g_.models[m];
    const auto outlines = bsp::FaceOutlines(g_, static_cast<int>(m));
    ASSERT_EQ(outlines.size(), static_cast<size_t>(model.numfaces)) << "model " << m;
    for (size_t i = 0; i < outlines.size(); ++i) {
      // A model's faces are one consecutive run, so outline i belongs to face firstface + i: with
      // firstface 100, outline 3 is checked against face 103.
      const bsp::Face& face = g_.faces[static_cast<size_t>(model.firstface) + i];
      const bsp::Plane& plane = g_.planes[face.planenum];
      ASSERT_GE(outlines[i].size(), 3u) << "model " << m << " face " << i;
      for (const bsp::Vec3& v : outlines[i]) {
        // Signed distance from the plane: with normal (0, 0, 1) and dist 64, a vertex at z = 64.05
        // gives 0.05 and passes. The fabs below allows the same slack on either side.
        const float d = plane.normal[0] * v[0] + plane.normal[1] * v[1] + plane.normal[2] * v[2] - plane.dist;
        ASSERT_LT(std::fabs(d), 0.1f) << "model " << m << " face " << i;
      }
    }
  }
}

// Water, slime and lava don't block, in line with what stops a trace.
bool Blocks(int contents) { return contents == bsp::kContentsSolid || contents == bsp::kContentsSky; }

// Where players spawn and items lie: points known to be in open space.
std::vector<bsp::Vec3> StandingPoints(const std::string& entities) {
  std::vector<bsp::Vec3> points;
  for (const auto& b : bsp::ParseEntities(entities)) {
    const std::string c = b.Get("classname");
    if (c == "info_player_start" || c == "info_player_deathmatch" || c == "armoury_entity")
      points.push_back(bsp::ParseVec3(b.Get("origin")));
  }
  return points;
}

TEST_P(RealMap, StandingPointsAreOpenAboveAFloor) {
  for (const bsp::Vec3& p : StandingPoints(g_.entities)) {
    // Stricter than Blocks: a point in water would fail here, while the end of the drop below may
    // lie in water.
    EXPECT_EQ(bsp::PointContents(g_, p), bsp::kContentsEmpty) << p[0] << " " << p[1] << " " << p[2];
    const bsp::TraceHit down = bsp::TraceLine(g_, p, {p[0], p[1], p[2] - 4096});
    EXPECT_FALSE(down.startSolid);
    EXPECT_LT(down.fraction, 1.0f);
    // Accepts slopes up to about 45 degrees, whose normal has z = 0.707; a wall (0) or a ceiling
    // (negative) fails.
    EXPECT_GT(down.planeNormal[2], 0.7f);
    EXPECT_FALSE(Blocks(bsp::PointContents(g_, down.endPos)));
  }
}

// Between two open points the line either gets through, and then every point
// along it is open, or stops, and then its stop point is still open.
TEST_P(RealMap, LinesBetweenStandingPointsStayInTheOpen) {
  const std::vector<bsp::Vec3> points = StandingPoints(g_.entities);
  // Pairs each point with the next, so n points give n - 1 lines. Writing i + 1 < size() keeps an
  // empty list from wrapping an unsigned size() - 1 to a huge count.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const bsp::Vec3& a = points[i];
    const bsp::Vec3& b = points[i + 1];
    const bsp::TraceHit hit = bsp::TraceLine(g_, a, b);
    EXPECT_FALSE(hit.startSolid);
    EXPECT_FALSE(Blocks(bsp::PointContents(g_, hit.endPos))) << "line " << i;
    // A stopped line is checked only at its stop point, as what lies beyond may be solid.
    if (hit.fraction < 1.0f) continue;
    // Takes 65 samples, both ends included: on a 640 unit line, one every 10 units. Dividing by 64
    // is exact in binary, so the last f is exactly 1.
    for (int k = 0; k <= 64; ++k) {
      const float f = static_cast<float>(k) / 64;
      const bsp::Vec3 q = {a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]), a[2] + f * (b[2] - a[2])};
      ASSERT_FALSE(Blocks(bsp::PointContents(g_, q))) << "line " << i << " passed through solid at " << f;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Maps, RealMap,
    testing::Values(MapCase{"tessary_box.bsp", true, 0x66e6bd71u, 14, 2, 2, 3, 2},
                    MapCase{"co_sava.bsp", false, 0xcbe38a77u, 252, 0, 33, 0, 0},
                    MapCase{"de_tw.bsp", false, 0x4c48e977u, 395, 14, 14, 0, 0},
                    MapCase{"deathrun_waterlevel_final.bsp", false, 0x380b1203u, 449, 3, 29, 132, 0},
                    MapCase{"demo_vis_editor.bsp", false, 0x16be93dbu, 13, 0, 1, 0, 0},
                    MapCase{"frozen_city.bsp", false, 0xf7fa5887u, 11, 0, 0, 0, 0},
                    MapCase{"regamedll_test_map_v8.bsp", false, 0x4e845001u, 443, 4, 5, 0, 5},
                    MapCase{"tessary_box.bsp", false, 0x66e6bd71u, 14, 2, 2, 3, 2},
                    MapCase{"tessary_box_norad.bsp", false, 0x848833b8u, 14, 2, 2, 3, 2}),
    [](const testing::TestParamInfo<MapCase>& info) {
      // The prefix keeps the two tessary_box.bsp cases apart, since test names must be unique; the
      // bundled one becomes bundled_tessary_box_bsp.
      std::string name = std::string(info.param.bundled ? "bundled_" : "shared_") + info.param.file;
      // Test names may hold only letters, digits and underscores. The cast matters because isalnum
      // is undefined for negative char values.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace
