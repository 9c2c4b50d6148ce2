// Point-hull (hull 0) walks of the world's node tree: point contents and the
// recursive line trace.
#include <climits>

#include "bsptools/bsp.h"

namespace bsp {

namespace {

// How far the stop point is pulled back to the near side of the surface.
constexpr float kDistEpsilon = 0.03125f;

// Stands in for a missing world head node; every lookup of it reads as solid.
constexpr int kNoNode = INT_MAX;

bool Blocks(int contents) { return contents == kContentsSolid || contents == kContentsSky; }

float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
  return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}

int WorldHead(const Geometry& g) { return g.models.empty() ? kNoNode : g.models[0].headnode[0]; }

// The node at `num` with its plane, or null when either index is out of range.
const Node* NodeAt(const Geometry& g, int num, const Plane** plane) {
  if (num < 0 || static_cast<size_t>(num) >= g.nodes.size()) return nullptr;
  const Node& node = g.nodes[static_cast<size_t>(num)];
  if (node.planenum < 0 || static_cast<size_t>(node.planenum) >= g.planes.size()) return nullptr;
  *plane = &g.planes[static_cast<size_t>(node.planenum)];
  return &node;
}

// Contents of the leaf a negative child names; a missing leaf reads as solid.
int LeafContents(const Geometry& g, int child) {
  const int64_t leaf = -1 - static_cast<int64_t>(child);
  if (leaf < 0 || static_cast<uint64_t>(leaf) >= g.leafs.size()) return kContentsSolid;
  return g.leafs[static_cast<size_t>(leaf)].contents;
}

int ContentsBelow(const Geometry& g, int num, const Vec3& p) {
  // A valid path visits each node at most once: a longer one is a loop.
  for (size_t visited = 0; num >= 0; ++visited) {
    const Plane* plane = nullptr;
    const Node* node = NodeAt(g, num, &plane);
    if (node == nullptr || visited >= g.nodes.size()) return kContentsSolid;
    num = Dot(plane->normal, p) - plane->dist >= 0 ? node->children[0] : node->children[1];
  }
  return LeafContents(g, num);
}

struct TraceWalk {
  const Geometry& g;
  int head;
  size_t budget;  // node and leaf visits left; a tree needs at most 2 per node + 1
  TraceHit hit;
};

// Ends the walk where it got to: the tree loops or is too deep.
bool Abandon(TraceWalk& w, float p1f, const Vec3& p1) {
  w.hit.fraction = p1f;
  w.hit.endPos = p1;
  return false;
}

// Classic recursive hull check over the segment p1..p2 (fractions p1f..p2f of
// the whole line) below node `num`. Returns false once the line has stopped.
bool Walk(TraceWalk& w, int num, float p1f, float p2f, const Vec3& p1, const Vec3& p2, int depth) {
  if (w.budget == 0 || depth > kMaxNodeDepth) return Abandon(w, p1f, p1);
  --w.budget;
  const Plane* plane = nullptr;
  const Node* node = num >= 0 ? NodeAt(w.g, num, &plane) : nullptr;
  if (node == nullptr) {
    // A leaf (or a broken node, read as solid). A far side is only entered
    // when open or while still inside the starting solid, so a blocking leaf
    // here means the line started in solid.
    if (Blocks(num < 0 ? LeafContents(w.g, num) : kContentsSolid))
      w.hit.startSolid = true;
    else
      w.hit.allSolid = false;
    return true;
  }

  const float t1 = Dot(plane->normal, p1) - plane->dist;
  const float t2 = Dot(plane->normal, p2) - plane->dist;
  if (t1 >= 0 && t2 >= 0) return Walk(w, node->children[0], p1f, p2f, p1, p2, depth + 1);
  if (t1 < 0 && t2 < 0) return Walk(w, node->children[1], p1f, p2f, p1, p2, depth + 1);

  // Split at the plane, with the split point pulled back to the near side.
  float frac = t1 < 0 ? (t1 + kDistEpsilon) / (t1 - t2) : (t1 - kDistEpsilon) / (t1 - t2);
  if (!(frac >= 0)) frac = 0;  // also catches NaN
  if (frac > 1) frac = 1;
  float midf = p1f + (p2f - p1f) * frac;
  Vec3 mid = Lerp(p1, p2, frac);
  const int side = t1 < 0 ? 1 : 0;

  if (!Walk(w, node->children[side], p1f, midf, p1, mid, depth + 1)) return false;
  const int far = node->children[side ^ 1];
  // Go on while the far side is open, or while the line has not yet left the
  // solid it started in (solid to solid is no surface).
  if (!Blocks(ContentsBelow(w.g, far, mid)) || w.hit.allSolid)
    return Walk(w, far, midf, p2f, mid, p2, depth + 1);

  // Open space into solid across this plane: this is the surface hit.
  Vec3 normal = plane->normal;
  if (side == 1)
    for (float& x : normal) x = -x;
  // Float error can leave the split point inside the solid: back off until clear.
  while (Blocks(ContentsBelow(w.g, w.head, mid))) {
    frac -= 0.1f;
    if (frac < 0) break;
    midf = p1f + (p2f - p1f) * frac;
    mid = Lerp(p1, p2, frac);
  }
  w.hit.fraction = midf;
  w.hit.endPos = mid;
  w.hit.planeNormal = normal;
  return false;
}

}  // namespace

TraceHit TraceLine(const Geometry& g, const Vec3& start, const Vec3& end) {
  TraceWalk w{g, WorldHead(g), 2 * g.nodes.size() + 1, TraceHit{}};
  w.hit.allSolid = true;
  w.hit.endPos = end;
  Walk(w, w.head, 0.0f, 1.0f, start, end, 0);
  if (w.hit.allSolid) {
    w.hit.startSolid = true;
    w.hit.fraction = 0.0f;
    w.hit.endPos = start;
    w.hit.planeNormal = Vec3{};
  }
  return w.hit;
}

int PointContents(const Geometry& g, const Vec3& p) { return ContentsBelow(g, WorldHead(g), p); }

}  // namespace bsp
