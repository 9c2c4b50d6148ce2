// The loader's shape checks of the clip hulls, on hand-built trees: branches
// merged by the compiler load, loops and over-deep hulls do not.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bsptools/bsp.h"
#include "bsptools/geometry_validate.h"
#include "layered_world.h"

namespace {

// Appends `length` clipnodes, each leading to the next, the last one to `tail`.
// Returns the first one's index.
int Chain(bsp::Geometry& g, int length, int tail) {
  const int first = static_cast<int>(g.clipnodes.size());
  for (int i = 0; i < length; ++i) {
    const int next = i + 1 < length ? first + i + 1 : tail;
    g.clipnodes.push_back(bsp::ClipNode{0, {static_cast<int16_t>(next), bsp::kContentsSolid}});
  }
  return first;
}

struct ShapeCase {
  const char* name;
  std::function<void(bsp::Geometry&)> build;  // sets the clipnodes and the world's clip head nodes
  const char* reason;                         // part of the reason given; null when the shape loads
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ClipHullShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(ClipHullShape, LoadsOnlyWhenEveryWalkEnds) {
  const ShapeCase& c = GetParam();
  bsp::Geometry g = bsptest::LayeredWorld({bsp::kContentsEmpty, bsp::kContentsSolid});
  for (int hull = 1; hull < bsp::kHullCount; ++hull) g.models[0].headnode[hull] = bsp::kContentsEmpty;
  c.build(g);
  std::string error;
  EXPECT_EQ(bsp::ValidateGeometry(g, &error), c.reason == nullptr) << error;
  if (c.reason != nullptr) {
    EXPECT_NE(error.find(c.reason), std::string::npos) << "reason: " << error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ClipHullShape,
    testing::Values(
        ShapeCase{"merged_branch",
                  [](bsp::Geometry& g) {
                    // Both children of clipnode 0 lead to clipnode 1: a compiler merged equal subtrees.
                    g.clipnodes = {{0, {1, 1}}, {0, {bsp::kContentsEmpty, bsp::kContentsSolid}}};
                    g.models[0].headnode[1] = 0;
                  },
                  nullptr},
        ShapeCase{"hulls_sharing_a_tree",
                  [](bsp::Geometry& g) {
                    g.models[0].headnode[1] = Chain(g, 3, bsp::kContentsEmpty);
                    g.models[0].headnode[2] = g.models[0].headnode[1];
                    g.models[0].headnode[3] = 1;
                  },
                  nullptr},
        ShapeCase{"loop", [](bsp::Geometry& g) { g.models[0].headnode[2] = Chain(g, 3, 1); },
                  "model 0 hull 2 clip tree loops back to clipnode 1"},
        ShapeCase{"as_deep_as_allowed",
                  [](bsp::Geometry& g) {
                    g.models[0].headnode[1] = Chain(g, bsp::kMaxNodeDepth, bsp::kContentsEmpty);
                  },
                  nullptr},
        ShapeCase{"one_deeper_than_allowed",
                  [](bsp::Geometry& g) {
                    g.models[0].headnode[1] = Chain(g, bsp::kMaxNodeDepth + 1, bsp::kContentsEmpty);
                  },
                  "model 0 hull 1 clip tree is deeper than 1024"},
        ShapeCase{"too_deep_through_a_tree_checked_before",
                  [](bsp::Geometry& g) {
                    // Each chain alone is allowed; hull 2 runs through hull 1's whole chain after its own.
                    g.models[0].headnode[1] = Chain(g, bsp::kMaxNodeDepth - 24, bsp::kContentsEmpty);
                    g.models[0].headnode[2] = Chain(g, 100, g.models[0].headnode[1]);
                  },
                  "model 0 hull 2 clip tree is deeper than 1024"}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

}  // namespace
