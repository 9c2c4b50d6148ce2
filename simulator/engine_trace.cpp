// The engine's traces: pfnTraceLine through the point hull of the loaded
// map's world model, unless the test queued fixed results, which win while
// any is left; pfnTraceHull through any hull; boxes of entities through the
// hull their size picks.
#include <cstring>

#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

constexpr size_t kKeptHullTraces = 4096;

float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void FillResult(State& st, void* out, const TraceCall& t, bool startSolid, bool allSolid, bool hitWorld) {
  memset(out, 0, hlabi::trace::kSize);
  Store<int32_t>(out, hlabi::trace::fAllSolid, allSolid ? 1 : 0);
  Store<int32_t>(out, hlabi::trace::fStartSolid, startSolid ? 1 : 0);
  Store<int32_t>(out, hlabi::trace::fInOpen, startSolid ? 0 : 1);
  Store<float>(out, hlabi::trace::flFraction, t.fraction);
  StoreVec(out, hlabi::trace::vecEndPos, t.endPos);
  StoreVec(out, hlabi::trace::vecPlaneNormal, t.planeNormal);
  Store<float>(out, hlabi::trace::flPlaneDist, Dot(t.planeNormal, t.endPos));
  StorePtr(out, hlabi::trace::pHit, hitWorld ? EdictAt(st, 0) : nullptr);
}

void EngineTraceLine(const float* v1, const float* v2, int noMonsters, void* skip, void* out) {
  State& st = Current();
  TraceCall t;
  t.start = Vec3{v1[0], v1[1], v1[2]};
  t.end = Vec3{v2[0], v2[1], v2[2]};
  t.noMonsters = noMonsters;
  t.skip = skip != nullptr ? EdictIndex(st, skip) : -1;
  bool startSolid = false, allSolid = false, hitWorld = false;
  if (!st.traceScript.empty()) {
    TraceScript s = st.traceScript.front();
    st.traceScript.pop_front();
    t.scripted = true;
    t.fraction = s.fraction;
    t.endPos = s.endPos;
    t.planeNormal = s.planeNormal;
    startSolid = s.startSolid;
    allSolid = s.allSolid;
    hitWorld = s.hitWorld && s.fraction < 1.0f;
  } else if (st.haveGeometry) {
    bsp::TraceHit hit = bsp::TraceLine(st.geometry, t.start, t.end);
    t.fraction = hit.fraction;
    t.endPos = hit.endPos;
    t.planeNormal = hit.planeNormal;
    startSolid = hit.startSolid;
    allSolid = hit.allSolid;
    hitWorld = hit.fraction < 1.0f || hit.startSolid;
  } else {
    t.endPos = t.end;
  }
  st.traces.push_back(t);
  FillResult(st, out, t, startSolid, allSolid, hitWorld);
}

// The world only: the hull trace of the map's own clip hulls.
void EngineTraceHull(const float* v1, const float* v2, int noMonsters, int hull, void* skip, void* out) {
  State& st = Current();
  HullTraceCall c;
  c.start = Vec3{v1[0], v1[1], v1[2]};
  c.end = Vec3{v2[0], v2[1], v2[2]};
  c.noMonsters = noMonsters;
  c.hull = hull;
  c.skip = skip != nullptr ? EdictIndex(st, skip) : -1;
  TraceCall t;
  t.start = c.start;
  t.end = c.end;
  EngineTrace through = TraceHullThroughSolids(st, hull, c.start, c.end, c.skip);
  t.fraction = through.hit.fraction;
  t.endPos = through.hit.endPos;
  t.planeNormal = through.hit.planeNormal;
  c.startSolid = through.hit.startSolid;
  c.allSolid = through.hit.allSolid;
  bool hitWorld = through.entity == 0;
  c.fraction = t.fraction;
  // A long session traces millions of times: the first calls are kept, all are counted.
  if (st.hullTraces.size() < kKeptHullTraces) st.hullTraces.push_back(c);
  ++st.hullTraceCount;
  FillResult(st, out, t, c.startSolid, c.allSolid, hitWorld);
}

// The world's point hull only: brush entities are not looked at.
int EnginePointContents(const float* p) {
  State& st = Current();
  if (!st.haveGeometry) return bsp::kContentsEmpty;
  return bsp::PointContents(st.geometry, Vec3{p[0], p[1], p[2]});
}

}  // namespace

EngineTrace TraceHullThroughSolids(const State& st, int hull, const Vec3& start, const Vec3& end, int /*skip*/) {
  EngineTrace t;
  if (!st.haveGeometry) {
    t.hit.endPos = end;
    return t;
  }
  t.hit = bsp::TraceHull(st.geometry, hull, start, end);
  if (t.hit.fraction < 1.0f || t.hit.startSolid) t.entity = 0;
  return t;
}

// As the engine picks a hull for a box: the point hull for a thin one, else
// the player hull its width and height fit, with the box's bottom corner at
// the hull's.
EngineTrace TraceBox(const State& st, const Vec3& mins, const Vec3& maxs, const Vec3& start, const Vec3& end,
                     int skip) {
  static const Vec3 kHullMins[bsp::kHullCount] = {{0, 0, 0}, {-16, -16, -36}, {-32, -32, -32}, {-16, -16, -18}};
  float width = maxs[0] - mins[0], height = maxs[2] - mins[2];
  int hull = width <= 8.0f ? bsp::kPointHull
             : width <= 36.0f ? (height <= 36.0f ? bsp::kCrouchingHull : bsp::kStandingHull)
                              : bsp::kLargeHull;
  Vec3 offset{0, 0, 0};
  if (hull != bsp::kPointHull) {
    for (int k = 0; k < 3; ++k) offset[k] = kHullMins[hull][k] - mins[k];
  }
  Vec3 from, to;
  for (int k = 0; k < 3; ++k) {
    from[k] = start[k] - offset[k];
    to[k] = end[k] - offset[k];
  }
  EngineTrace t = TraceHullThroughSolids(st, hull, from, to, skip);
  for (int k = 0; k < 3; ++k) t.hit.endPos[k] += offset[k];
  return t;
}

void InstallTraceFunctions(void** table) {
  table[hlabi::eng::pfnTraceLine] = reinterpret_cast<void*>(&EngineTraceLine);
  table[hlabi::eng::pfnTraceHull] = reinterpret_cast<void*>(&EngineTraceHull);
  table[hlabi::eng::pfnPointContents] = reinterpret_cast<void*>(&EnginePointContents);
}

}  // namespace detail
}  // namespace sim
