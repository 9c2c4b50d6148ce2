// Walks of a model's hull tree (see hull_tree.h): point contents and the
// recursive line trace, one walk for every hull and every model, and for
// the box hull the engine makes for a box entity.
#include "bsptools/angle_vectors.h"
#include "bsptools/bsp.h"
#include "bsptools/hull_tree.h"

namespace bsp {

namespace {

// How far the stop point is pulled back to the near side of the surface.
constexpr float kDistEpsilon = 0.03125f;

bool Blocks(int contents) { return contents == kContentsSolid || contents == kContentsSky; }

float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
  return {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])};
}

template <typename Tree>
int ContentsBelow(const Tree& hull, int num, const Vec3& p) {
  // A valid path visits each node at most once: a longer one is a loop.
  for (size_t visited = 0; num >= 0; ++visited) {
    const Plane* plane = nullptr;
    int children[2];
    if (!hull.Split(num, &plane, children) || visited >= hull.Size()) return kContentsSolid;
    num = Dot(plane->normal, p) - plane->dist >= 0 ? children[0] : children[1];
  }
  return hull.Contents(num);
}

template <typename Tree>
struct TraceWalk {
  const Tree& hull;
  // Node and leaf visits left. A tree needs at most 2 per node + 1; a merged
  // clip branch is walked once per way in, which lines on real maps meet a few
  // times at most.
  size_t budget;
  TraceHit hit;
};

// Ends the walk where it got to: the tree loops or is too deep.
template <typename Tree>
bool Abandon(TraceWalk<Tree>& w, float p1f, const Vec3& p1) {
  w.hit.fraction = p1f;
  w.hit.endPos = p1;
  return false;
}

// Classic recursive hull check over the segment p1..p2 (fractions p1f..p2f of
// the whole line) below node `num`. Returns false once the line has stopped.
template <typename Tree>
bool Walk(TraceWalk<Tree>& w, int num, float p1f, float p2f, const Vec3& p1, const Vec3& p2, int depth) {
  if (w.budget == 0 || depth > kMaxNodeDepth) return Abandon(w, p1f, p1);
  --w.budget;
  const Plane* plane = nullptr;
  int children[2];
  if (num < 0 || !w.hull.Split(num, &plane, children)) {
    // Contents (or a broken node, read as solid). A far side is only entered
    // when open or while still inside the starting solid, so blocking
    // contents here mean the line started in solid.
    if (Blocks(num < 0 ? w.hull.Contents(num) : kContentsSolid))
      w.hit.startSolid = true;
    else
      w.hit.allSolid = false;
    return true;
  }

  const float t1 = Dot(plane->normal, p1) - plane->dist;
  const float t2 = Dot(plane->normal, p2) - plane->dist;
  if (t1 >= 0 && t2 >= 0) return Walk(w, children[0], p1f, p2f, p1, p2, depth + 1);
  if (t1 < 0 && t2 < 0) return Walk(w, children[1], p1f, p2f, p1, p2, depth + 1);

  // Split at the plane, with the split point pulled back to the near side.
  float frac = t1 < 0 ? (t1 + kDistEpsilon) / (t1 - t2) : (t1 - kDistEpsilon) / (t1 - t2);
  if (!(frac >= 0)) frac = 0;  // also catches NaN
  if (frac > 1) frac = 1;
  float midf = p1f + (p2f - p1f) * frac;
  Vec3 mid = Lerp(p1, p2, frac);
  const int side = t1 < 0 ? 1 : 0;

  if (!Walk(w, children[side], p1f, midf, p1, mid, depth + 1)) return false;
  const int far = children[side ^ 1];
  // Go on while the far side is open, or while the line has not yet left the
  // solid it started in (solid to solid is no surface).
  if (!Blocks(ContentsBelow(w.hull, far, mid)) || w.hit.allSolid)
    return Walk(w, far, midf, p2f, mid, p2, depth + 1);

  // Open space into solid across this plane: this is the surface hit.
  Vec3 normal = plane->normal;
  if (side == 1)
    for (float& x : normal) x = -x;
  // Float error can leave the split point inside the solid: back off until clear.
  while (Blocks(ContentsBelow(w.hull, w.hull.Head(), mid))) {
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

Vec3 Offset(const Vec3& p, const Vec3& by, float sign) {
  return {p[0] + sign * by[0], p[1] + sign * by[1], p[2] + sign * by[2]};
}

// A line of no length crosses no plane: the walk goes straight down to the
// point's contents, within the walk's own limits. 1 open, 0 blocked (or
// abandoned), -1 when a side cannot be told (NaN) and the walk must decide.
template <typename Tree>
int PointOpen(const Tree& hull, int num, const Vec3& p) {
  size_t budget = 2 * hull.Size() + 1;
  for (int depth = 0;; ++depth) {
    if (budget == 0 || depth > kMaxNodeDepth) return 0;
    --budget;
    const Plane* plane = nullptr;
    int children[2];
    if (num < 0 || !hull.Split(num, &plane, children)) return Blocks(num < 0 ? hull.Contents(num) : kContentsSolid) ? 0 : 1;
    const float t = Dot(plane->normal, p) - plane->dist;
    if (t != t) return -1;
    num = t >= 0 ? children[0] : children[1];
  }
}

// The line from..to through a tree, in the tree's own frame. All solid
// comes back with fraction 0 and no plane; endPos is then left to the caller.
template <typename Tree>
TraceHit TraceTree(const Tree& tree, const Vec3& from, const Vec3& to) {
  // Most of the fill's traces are of a point: whether the hull fits there.
  if (from == to) {
    const int open = PointOpen(tree, tree.Head(), from);
    if (open >= 0) {
      TraceHit hit;
      hit.endPos = to;
      hit.startSolid = hit.allSolid = open == 0;
      if (open == 0) hit.fraction = 0.0f;
      return hit;
    }
  }
  TraceWalk<Tree> w{tree, 2 * tree.Size() + 1, TraceHit{}};
  w.hit.allSolid = true;
  w.hit.endPos = to;
  Walk(w, tree.Head(), 0.0f, 1.0f, from, to, 0);
  if (w.hit.allSolid) {
    w.hit.startSolid = true;
    w.hit.fraction = 0.0f;
    w.hit.planeNormal = Vec3{};
  }
  return w.hit;
}

// The hull the engine makes for a box entity (ReHLDS SV_HullForBox): six
// planes, each node's outer side empty, the last node's inner side solid.
class BoxTree {
 public:
  BoxTree(const Vec3& mins, const Vec3& maxs) {
    for (int i = 0; i < 6; ++i) {
      const int axis = i >> 1;
      planes_[i].normal = Vec3{};
      planes_[i].normal[axis] = 1.0f;
      planes_[i].dist = (i & 1) ? mins[axis] : maxs[axis];
      planes_[i].type = axis;
      const int side = i & 1;
      children_[i][side] = kContentsEmpty;
      children_[i][side ^ 1] = i != 5 ? i + 1 : kContentsSolid;
    }
  }
  int Head() const { return 0; }
  size_t Size() const { return 6; }
  bool Split(int num, const Plane** plane, int children[2]) const {
    if (num < 0 || num >= 6) return false;
    *plane = &planes_[num];
    children[0] = children_[num][0];
    children[1] = children_[num][1];
    return true;
  }
  int Contents(int child) const { return child; }

 private:
  Plane planes_[6];
  int children_[6][2];
};


Vec3 Lerped(const Vec3& start, const Vec3& end, float fraction) {
  return {start[0] + fraction * (end[0] - start[0]), start[1] + fraction * (end[1] - start[1]),
          start[2] + fraction * (end[2] - start[2])};
}

}  // namespace

// The walk runs in the model's own frame: the line is moved by -origin, its
// stop by +origin.
TraceHit TraceModelHull(const Geometry& g, int model, int hull, const Vec3& origin, const Vec3& start,
                        const Vec3& end) {
  TraceHit hit = TraceTree(HullTree(g, model, hull), Offset(start, origin, -1.0f), Offset(end, origin, -1.0f));
  hit.endPos = hit.allSolid ? start : Offset(hit.endPos, origin, 1.0f);
  return hit;
}

// ReHLDS SV_SingleClipMoveToEntity: a SOLID_BSP entity with angles is met by
// the line turned into its frame; the plane hit is turned back, and the
// stop is taken along the line as given.
TraceHit TraceTurnedModelHull(const Geometry& g, int model, int hull, const Vec3& origin, const Vec3& angles,
                              const Vec3& start, const Vec3& end) {
  if (angles[0] == 0.0f && angles[1] == 0.0f && angles[2] == 0.0f)
    return TraceModelHull(g, model, hull, origin, start, end);
  const AngleFrame f = AngleVectors(angles);
  const auto into = [&f](const Vec3& v) { return Vec3{Dot(v, f.forward), -Dot(v, f.right), Dot(v, f.up)}; };
  TraceHit hit = TraceTree(HullTree(g, model, hull), into(Offset(start, origin, -1.0f)),
                           into(Offset(end, origin, -1.0f)));
  if (hit.allSolid) {
    hit.endPos = start;
    return hit;
  }
  if (hit.fraction != 1.0f) {
    const AngleFrame back = AngleVectorsTranspose(angles);
    const Vec3 n = hit.planeNormal;
    hit.planeNormal = Vec3{Dot(n, back.forward), Dot(n, back.right), Dot(n, back.up)};
  }
  hit.endPos = Lerped(start, end, hit.fraction);
  return hit;
}

TraceHit TraceBoxHull(const Vec3& mins, const Vec3& maxs, int hull, const Vec3& origin, const Vec3& start,
                      const Vec3& end) {
  const float* half = HullHalf(hull);
  Vec3 lo, hi;
  for (int k = 0; k < 3; ++k) {
    lo[k] = mins[k] - half[k];
    hi[k] = maxs[k] + half[k];
  }
  TraceHit hit = TraceTree(BoxTree(lo, hi), Offset(start, origin, -1.0f), Offset(end, origin, -1.0f));
  hit.endPos = hit.allSolid ? start : Offset(hit.endPos, origin, 1.0f);
  return hit;
}

int ModelHullPointContents(const Geometry& g, int model, int hull, const Vec3& origin, const Vec3& p) {
  const HullTree tree(g, model, hull);
  return ContentsBelow(tree, tree.Head(), Offset(p, origin, -1.0f));
}

TraceHit TraceHull(const Geometry& g, int hull, const Vec3& start, const Vec3& end) {
  return TraceModelHull(g, 0, hull, Vec3{}, start, end);
}

int HullPointContents(const Geometry& g, int hull, const Vec3& p) {
  return ModelHullPointContents(g, 0, hull, Vec3{}, p);
}

TraceHit TraceLine(const Geometry& g, const Vec3& start, const Vec3& end) {
  return TraceHull(g, kPointHull, start, end);
}

int PointContents(const Geometry& g, const Vec3& p) { return HullPointContents(g, kPointHull, p); }

}  // namespace bsp
