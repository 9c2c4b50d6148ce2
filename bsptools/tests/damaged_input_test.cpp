// Damaged maps: the reader refuses them with a reason, and the walks stay in
// bounds on geometry that never went through the loader's checks.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bsptools/bsp.h"
#include "bsptools/byte_reader.h"
#include "layered_world.h"
#include "map_files.h"

namespace {

// The box room's bytes with helpers to overwrite single fields.
struct MapBytes {
  std::vector<uint8_t> bytes;

  int32_t Offset(int lump) const { return bsp::LoadI32(&bytes[4 + 8 * lump]); }
  int32_t Length(int lump) const { return bsp::LoadI32(&bytes[8 + 8 * lump]); }
  int32_t Count(int lump) const { return Length(lump) / bsp::LumpElementSize(lump); }
  // Position of a field of element `index` of `lump`.
  size_t At(int lump, int index, int field) const {
    return static_cast<size_t>(Offset(lump)) + static_cast<size_t>(index * bsp::LumpElementSize(lump) + field);
  }
  void PutI32(size_t pos, int32_t v) { std::memcpy(&bytes[pos], &v, 4); }  // little-endian host
  void PutI16(size_t pos, int16_t v) { std::memcpy(&bytes[pos], &v, 2); }
  void SetOffset(int lump, int32_t v) { PutI32(4 + 8 * lump, v); }
  void SetLength(int lump, int32_t v) { PutI32(8 + 8 * lump, v); }
};

// Node (and clipnode) field offsets: planenum 0, children 4 and 6. Face:
// firstedge 4. Edge: v[1] 2. Model: headnode[0] 36, headnode[1] 40, numfaces 60.
constexpr int kNodeChild0 = 4, kNodeChild1 = 6, kFaceFirstEdge = 4, kEdgeV1 = 2, kModelHead = 36, kModelClipHead = 40,
              kModelNumFaces = 60;

// Points some descendant of node 0 back at node 0.
void MakeNodeCycle(MapBytes& m) {
  const int child = bsp::LoadI16(&m.bytes[m.At(bsp::kNodes, 0, kNodeChild0)]);
  ASSERT_GE(child, 0);
  m.PutI16(m.At(bsp::kNodes, child, kNodeChild0), 0);
}

// Points some descendant of the world's standing-hull head back at it.
void MakeClipCycle(MapBytes& m) {
  const int head = bsp::LoadI32(&m.bytes[m.At(bsp::kModels, 0, kModelClipHead)]);
  const int child = bsp::LoadI16(&m.bytes[m.At(bsp::kClipnodes, head, kNodeChild0)]);
  ASSERT_GE(child, 0);
  m.PutI16(m.At(bsp::kClipnodes, child, kNodeChild0), static_cast<int16_t>(head));
}

struct DamageCase {
  const char* name;
  std::function<void(MapBytes&)> damage;
  const char* reason;  // part of the reason given
  bool inDirectory;    // ReadHeader (and so MapChecksum) must refuse it too
};

std::vector<DamageCase> Cases() {
  using bsp::kClipnodes;
  using bsp::kEdges;
  using bsp::kFaces;
  using bsp::kModels;
  using bsp::kNodes;
  using bsp::kSurfedges;
  using bsp::kVertexes;
  return {
      {"truncated_header", [](MapBytes& m) { m.bytes.resize(80); }, "file is 80 bytes, shorter than the 124-byte header",
       true},
      {"empty_file", [](MapBytes& m) { m.bytes.clear(); }, "shorter than the 124-byte header", true},
      {"wrong_version", [](MapBytes& m) { m.PutI32(0, 29); }, "version 29, expected 30", true},
      {"negative_offset", [](MapBytes& m) { m.SetOffset(kVertexes, -4); }, "lump 3 (vertexes) has a negative offset",
       true},
      {"negative_length", [](MapBytes& m) { m.SetLength(kNodes, -24); }, "lump 5 (nodes) has a negative length", true},
      {"lump_past_the_end", [](MapBytes& m) { m.SetLength(kVertexes, static_cast<int32_t>(m.bytes.size())); },
       "lump 3 (vertexes) runs past the end of the file", true},
      {"offset_plus_length_overflows",
       [](MapBytes& m) {
         m.SetOffset(kEdges, INT32_MAX);
         m.SetLength(kEdges, INT32_MAX);
       },
       "lump 12 (edges) runs past the end of the file", true},
      {"partial_node", [](MapBytes& m) { m.SetLength(kNodes, m.Length(kNodes) - 1); },
       "lump 5 (nodes) is 671 bytes, not a multiple of its 24-byte element", false},
      {"node_child_past_the_nodes", [](MapBytes& m) { m.PutI16(m.At(kNodes, 0, kNodeChild0), 32000); },
       "node 0 child 0 points at node 32000", false},
      {"node_child_past_the_leafs", [](MapBytes& m) { m.PutI16(m.At(kNodes, 0, kNodeChild1), -32000); },
       "node 0 child 1 points at leaf 31999", false},
      {"node_plane_past_the_planes", [](MapBytes& m) { m.PutI32(m.At(kNodes, 0, 0), 1 << 20); },
       "node 0 uses plane 1048576", false},
      {"face_past_the_surfedges", [](MapBytes& m) { m.PutI32(m.At(kFaces, 0, kFaceFirstEdge), m.Count(kSurfedges)); },
       "face 0 edges 466+", false},
      {"face_negative_first_edge", [](MapBytes& m) { m.PutI32(m.At(kFaces, 0, kFaceFirstEdge), -1); },
       "face 0 edges -1+", false},
      {"surfedge_past_the_edges", [](MapBytes& m) { m.PutI32(m.At(kSurfedges, 0, 0), -m.Count(kEdges)); },
       "surfedge 0 points at edge -234", false},
      {"surfedge_most_negative", [](MapBytes& m) { m.PutI32(m.At(kSurfedges, 0, 0), INT32_MIN); },
       "surfedge 0 points at edge -2147483648", false},
      {"edge_vertex_past_the_vertexes", [](MapBytes& m) { m.PutI16(m.At(kEdges, 0, kEdgeV1), -1); },
       "edge 0 points at vertex 65535", false},
      {"world_head_node_past_the_nodes", [](MapBytes& m) { m.PutI32(m.At(kModels, 0, kModelHead), m.Count(kNodes)); },
       "model 0 head node 28", false},
      {"model_faces_past_the_faces",
       [](MapBytes& m) { m.PutI32(m.At(kModels, 0, kModelNumFaces), m.Count(kFaces) + 1); }, "model 0 faces 0+106",
       false},
      {"no_models", [](MapBytes& m) { m.SetLength(kModels, 0); }, "no models", false},
      {"node_cycle", MakeNodeCycle, "model 0 node tree reaches node 0 twice", false},
      {"partial_clipnode", [](MapBytes& m) { m.SetLength(kClipnodes, m.Length(kClipnodes) - 1); },
       "lump 9 (clipnodes) is 671 bytes, not a multiple of its 8-byte element", false},
      {"clipnode_plane_past_the_planes", [](MapBytes& m) { m.PutI32(m.At(kClipnodes, 0, 0), -1); },
       "clipnode 0 uses plane -1", false},
      {"clipnode_child_past_the_clipnodes", [](MapBytes& m) { m.PutI16(m.At(kClipnodes, 3, kNodeChild1), 84); },
       "clipnode 3 child 1 points at clipnode 84 of 84", false},
      {"world_clip_head_past_the_clipnodes",
       [](MapBytes& m) { m.PutI32(m.At(kModels, 0, kModelClipHead + 8), m.Count(kClipnodes)); },
       "model 0 hull 3 head clipnode 84 of 84", false},
      {"clip_hull_cycle", MakeClipCycle, "model 0 hull 1 clip tree loops back to clipnode 0", false},
  };
}

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedMap : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedMap, IsRefusedWithAReason) {
  const DamageCase& c = GetParam();
  MapBytes m{bsptest::BoxBytes()};
  ASSERT_FALSE(m.bytes.empty());
  c.damage(m);
  m.bytes.shrink_to_fit();  // so the sanitizer sees reads past the (possibly shortened) end

  bsp::Geometry g;
  std::string error;
  EXPECT_FALSE(bsp::LoadGeometry(m.bytes.data(), m.bytes.size(), &g, &error));
  EXPECT_NE(error.find(c.reason), std::string::npos) << "reason: " << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);

  bsp::Header h;
  std::string headerError;
  EXPECT_EQ(bsp::ReadHeader(m.bytes.data(), m.bytes.size(), &h, &headerError), !c.inDirectory) << headerError;
  uint32_t crc = 0;
  EXPECT_EQ(bsp::MapChecksum(m.bytes.data(), m.bytes.size(), &crc, nullptr), !c.inDirectory);
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedMap, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The box room's last lump ends the file, so every shorter prefix cuts a lump.
TEST(DamagedMap, EveryTruncationIsRefused) {
  const std::vector<uint8_t> whole = bsptest::BoxBytes();
  ASSERT_FALSE(whole.empty());
  for (size_t size = 0; size < whole.size(); size += size < 200 ? 1 : 211) {
    const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    bsp::Geometry g;
    std::string error;
    ASSERT_FALSE(bsp::LoadGeometry(prefix.data(), prefix.size(), &g, &error)) << size;
    ASSERT_FALSE(error.empty()) << size;
  }
}

TEST(DamagedMap, MissingFileIsRefused) {
  bsp::Geometry g;
  std::string error;
  EXPECT_FALSE(bsp::LoadGeometryFile(bsptest::BundledMap("no_such_map.bsp"), &g, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// Hand-built worlds skip the loader, as a caller building Geometry itself
// would; the walks must still stay inside the arrays (ASan watches) and treat
// the broken part as solid rather than as a way through.
struct BrokenWorldCase {
  const char* name;
  std::function<void(bsp::Geometry&)> breakIt;
};

void PrintTo(const BrokenWorldCase& c, std::ostream* os) { *os << c.name; }

class BrokenWorld : public testing::TestWithParam<BrokenWorldCase> {};

TEST_P(BrokenWorld, WalksStayInBoundsAndBlock) {
  // Empty above z = 0, empty between 0 and -10, solid below: the line from
  // z = 5 to -5 crosses node 0 and meets node 1 only through the break.
  bsp::Geometry g = bsptest::LayeredWorld({bsp::kContentsEmpty, bsp::kContentsEmpty, bsp::kContentsSolid});
  GetParam().breakIt(g);
  g.nodes.shrink_to_fit();
  g.leafs.shrink_to_fit();
  g.planes.shrink_to_fit();

  const bsp::TraceHit hit = bsp::TraceLine(g, {0, 0, 5}, {0, 0, -5});
  EXPECT_TRUE(hit.fraction < 1.0f || hit.startSolid) << "went through a broken tree";
  EXPECT_GE(hit.fraction, 0.0f);
  EXPECT_GE(hit.endPos[2], -5.0f);
  EXPECT_LE(hit.endPos[2], 5.0f);
  EXPECT_EQ(bsp::PointContents(g, {0, 0, -5}), bsp::kContentsSolid);
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, BrokenWorld,
    testing::Values(
        BrokenWorldCase{"child_past_the_nodes", [](bsp::Geometry& g) { g.nodes[0].children[1] = 500; }},
        BrokenWorldCase{"child_past_the_leafs", [](bsp::Geometry& g) { g.nodes[0].children[1] = -500; }},
        BrokenWorldCase{"plane_past_the_planes", [](bsp::Geometry& g) { g.nodes[1].planenum = 7; }},
        BrokenWorldCase{"negative_plane", [](bsp::Geometry& g) { g.nodes[1].planenum = -1; }},
        BrokenWorldCase{"node_points_at_itself", [](bsp::Geometry& g) { g.nodes[1].children[0] = 1; }},
        BrokenWorldCase{"two_node_cycle", [](bsp::Geometry& g) { g.nodes[1].children[0] = 0; }},
        BrokenWorldCase{"world_head_past_the_nodes", [](bsp::Geometry& g) { g.models[0].headnode[0] = 99; }},
        BrokenWorldCase{"world_head_most_negative", [](bsp::Geometry& g) { g.models[0].headnode[0] = INT_MIN; }},
        BrokenWorldCase{"no_models", [](bsp::Geometry& g) { g.models.clear(); }},
        BrokenWorldCase{"no_planes", [](bsp::Geometry& g) { g.planes.clear(); }}),
    [](const testing::TestParamInfo<BrokenWorldCase>& info) { return std::string(info.param.name); });

TEST(BrokenWorld, ChainDeeperThanTheCapEndsTheWalk) {
  // Every node splits at z = 0 with the solid leaf behind it and the next node
  // in front, so a line from above descends the whole chain.
  bsp::Geometry g = bsptest::LayeredWorld({bsp::kContentsEmpty, bsp::kContentsSolid});
  const int chain = 3 * bsp::kMaxNodeDepth;
  g.nodes.assign(static_cast<size_t>(chain), bsp::Node{});
  for (int i = 0; i < chain; ++i) {
    g.nodes[i].children[0] = static_cast<int16_t>(i + 1 < chain ? i + 1 : -2);
    g.nodes[i].children[1] = -3;
  }
  const bsp::TraceHit hit = bsp::TraceLine(g, {0, 0, 5}, {0, 0, 1});
  EXPECT_LT(hit.fraction, 1.0f);
  EXPECT_EQ(bsp::PointContents(g, {0, 0, 5}), bsp::kContentsEmpty);  // the iterative walk has no cap
}

TEST(BrokenWorld, BranchSharedByManyParentsEndsTheWalk) {
  // Both children of every node lead to the next one, all splitting at z = 0:
  // each level adds a piece of the line to walk, so a tree is no longer being
  // walked and the visit budget must end it.
  bsp::Geometry g = bsptest::LayeredWorld({bsp::kContentsEmpty, bsp::kContentsEmpty});
  const int chain = bsp::kMaxNodeDepth / 2;
  g.nodes.assign(static_cast<size_t>(chain), bsp::Node{});
  for (int i = 0; i < chain; ++i)
    for (int16_t& child : g.nodes[i].children) child = static_cast<int16_t>(i + 1 < chain ? i + 1 : -2);
  const bsp::TraceHit hit = bsp::TraceLine(g, {0, 0, 5}, {0, 0, -5});
  EXPECT_LT(hit.fraction, 1.0f);
  EXPECT_GE(hit.fraction, 0.0f);
}

TEST(BrokenWorld, FaceOutlinesSkipFacesWithBrokenReferences) {
  bsp::Geometry g{};
  g.vertexes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  g.edges = {{{0, 0}}, {{0, 1}}, {{1, 2}}, {{2, 0}}, {{0, 9}}};
  g.surfedges = {1, 2, 3, -1, 4, INT32_MIN, 7};
  auto face = [](int32_t first, uint16_t count) {
    bsp::Face f{};
    f.firstedge = first;
    f.numedges = count;
    return f;
  };
  g.faces = {face(0, 3),    // the triangle 0-1-2
             face(5, 3),    // runs past the surfedges
             face(-2, 3),   // negative first edge
             face(3, 1),    // edge 1 walked backwards: starts at vertex 1
             face(4, 1),    // edge 4 walked forwards: starts at vertex 0
             face(5, 1),    // the most negative surfedge
             face(6, 1)};   // surfedge past the edges
  bsp::Model world{};
  world.firstface = 0;
  world.numfaces = static_cast<int32_t>(g.faces.size());
  g.models = {world};

  const auto outlines = bsp::FaceOutlines(g, 0);
  const std::vector<std::vector<bsp::Vec3>> expected = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{1, 0, 0}}, {{0, 0, 0}}};
  EXPECT_EQ(outlines, expected);

  g.surfedges[4] = -4;  // edge 4 walked backwards starts at the missing vertex 9
  EXPECT_EQ(bsp::FaceOutlines(g, 0).size(), 2u);

  EXPECT_TRUE(bsp::FaceOutlines(g, 1).empty());
  EXPECT_TRUE(bsp::FaceOutlines(g, -1).empty());
  g.models[0].numfaces = 1000;  // model range past the faces: only the real ones
  EXPECT_EQ(bsp::FaceOutlines(g, 0).size(), 2u);
  g.models[0].firstface = -1;
  EXPECT_TRUE(bsp::FaceOutlines(g, 0).empty());
}

}  // namespace
