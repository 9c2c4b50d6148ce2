// The engine's traces: pfnTraceLine (the point hull) and pfnTraceHull (any
// hull) through the loaded map's world and every solid brush entity, unless
// the test queued fixed results for pfnTraceLine, which win while any is
// left; pfnTraceModel against one entity's model; boxes of entities through
// the hull their size picks, for the engine's own moves.
#include <algorithm>
#include <cstring>
#include <vector>

#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

constexpr size_t kKeptHullTraces = 4096;
// Where each hull's box begins about its centre.
const Vec3 kHullMins[bsp::kHullCount] = {{0, 0, 0}, {-16, -16, -36}, {-32, -32, -32}, {-16, -16, -18}};

bool Hits(const bsp::TraceHit& h) { return h.fraction < 1.0f || h.startSolid; }

float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// What a trace hit: an edict index, -1 for nothing.
void FillResult(State& st, void* out, const TraceCall& t, bool startSolid, bool allSolid, int hit) {
  memset(out, 0, hlabi::trace::kSize);
  Store<int32_t>(out, hlabi::trace::fAllSolid, allSolid ? 1 : 0);
  Store<int32_t>(out, hlabi::trace::fStartSolid, startSolid ? 1 : 0);
  Store<int32_t>(out, hlabi::trace::fInOpen, startSolid ? 0 : 1);
  Store<float>(out, hlabi::trace::flFraction, t.fraction);
  StoreVec(out, hlabi::trace::vecEndPos, t.endPos);
  StoreVec(out, hlabi::trace::vecPlaneNormal, t.planeNormal);
  Store<float>(out, hlabi::trace::flPlaneDist, Dot(t.planeNormal, t.endPos));
  StorePtr(out, hlabi::trace::pHit, hit >= 0 ? EdictAt(st, hit) : nullptr);
}

void Take(TraceCall* t, const bsp::TraceHit& hit) {
  t->fraction = hit.fraction;
  t->endPos = hit.endPos;
  t->planeNormal = hit.planeNormal;
}

// The point hull through the world and the solid brush entities.
void EngineTraceLine(const float* v1, const float* v2, int noMonsters, void* skip, void* out) {
  State& st = Current();
  TraceCall t;
  t.start = Vec3{v1[0], v1[1], v1[2]};
  t.end = Vec3{v2[0], v2[1], v2[2]};
  t.noMonsters = noMonsters;
  t.skip = skip != nullptr ? EdictIndex(st, skip) : -1;
  bool startSolid = false, allSolid = false;
  int hit = -1;
  if (!st.traceScript.empty()) {
    TraceScript s = st.traceScript.front();
    st.traceScript.pop_front();
    t.scripted = true;
    t.fraction = s.fraction;
    t.endPos = s.endPos;
    t.planeNormal = s.planeNormal;
    startSolid = s.startSolid;
    allSolid = s.allSolid;
    hit = s.hitWorld && s.fraction < 1.0f ? 0 : -1;
  } else {
    EngineTrace through = TraceHullThroughSolids(st, bsp::kPointHull, t.start, t.end, t.skip);
    Take(&t, through.hit);
    startSolid = through.hit.startSolid;
    allSolid = through.hit.allSolid;
    hit = through.entity;
  }
  st.traces.push_back(t);
  FillResult(st, out, t, startSolid, allSolid, hit);
}

// Any hull through the world and the solid brush entities.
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
  Take(&t, through.hit);
  c.startSolid = through.hit.startSolid;
  c.allSolid = through.hit.allSolid;
  c.fraction = t.fraction;
  // A long session traces millions of times: the first calls are kept, all are counted.
  if (st.hullTraces.size() < kKeptHullTraces) st.hullTraces.push_back(c);
  ++st.hullTraceCount;
  FillResult(st, out, t, c.startSolid, c.allSolid, through.entity);
}

// A line against a box, as against the six planes of the engine's box hull:
// a point on a face is outside; the stop is pulled back off the face.
bsp::TraceHit TraceAgainstBox(const Vec3& lo, const Vec3& hi, const Vec3& start, const Vec3& end) {
  constexpr float kDistEpsilon = 0.03125f;
  auto inside = [&](const Vec3& p) {
    for (int k = 0; k < 3; ++k) {
      if (!(p[k] > lo[k] && p[k] < hi[k])) return false;
    }
    return true;
  };
  bsp::TraceHit hit;
  hit.endPos = end;
  if (inside(start)) {
    hit.startSolid = true;
    hit.allSolid = inside(end);
    if (hit.allSolid) {
      hit.fraction = 0.0f;
      hit.endPos = start;
    }
    return hit;
  }
  float enter = -1.0f, leave = 1.0f, enterDist = 0.0f, enterDelta = 0.0f;
  int axis = -1;
  for (int k = 0; k < 3; ++k) {
    for (int side = 0; side < 2; ++side) {
      // Distance in front of the face: positive outside the box.
      float d1 = side == 0 ? lo[k] - start[k] : start[k] - hi[k];
      float d2 = side == 0 ? lo[k] - end[k] : end[k] - hi[k];
      if (d1 >= 0.0f && d2 >= 0.0f) return hit;   // never behind this face: no contact
      if (d1 < 0.0f && d2 < 0.0f) continue;
      float f = d1 / (d1 - d2);
      if (d1 >= 0.0f) {
        if (f > enter) {
          enter = f;
          axis = k * 2 + side;
          enterDist = d1;
          enterDelta = d1 - d2;
        }
      } else if (f < leave) {
        leave = f;
      }
    }
  }
  if (axis < 0 || enter > leave) return hit;
  hit.fraction = enterDist - kDistEpsilon <= 0.0f ? 0.0f : (enterDist - kDistEpsilon) / enterDelta;
  for (int k = 0; k < 3; ++k) hit.endPos[k] = start[k] + hit.fraction * (end[k] - start[k]);
  hit.planeNormal = Vec3{0, 0, 0};
  hit.planeNormal[axis / 2] = axis % 2 == 0 ? -1.0f : 1.0f;
  return hit;
}

// An entity's box about its origin, grown by the hull, against the line.
bsp::TraceHit TraceEntityBox(const State& st, int index, int hull, const Vec3& start, const Vec3& end) {
  const unsigned char* v = VarsAt(st, index);
  Vec3 origin = LoadVec(v, hlabi::entvars::origin);
  Vec3 mins = LoadVec(v, hlabi::entvars::mins), maxs = LoadVec(v, hlabi::entvars::maxs), lo, hi;
  for (int k = 0; k < 3; ++k) {
    lo[k] = origin[k] + mins[k] + kHullMins[hull][k];
    hi[k] = origin[k] + maxs[k] - kHullMins[hull][k];
  }
  return TraceAgainstBox(lo, hi, start, end);
}

// One entity's model as SOLID_BSP: a brush model's own hull at its origin,
// any other model the entity's box grown by the hull.
void EngineTraceModel(const float* v1, const float* v2, int hull, void* e, void* out) {
  State& st = Current();
  int index = RequireEdict(st, e, "TraceModel");
  if (hull < 0 || hull >= bsp::kHullCount) hull = bsp::kPointHull;
  TraceCall t;
  t.start = Vec3{v1[0], v1[1], v1[2]};
  t.end = Vec3{v2[0], v2[1], v2[2]};
  const unsigned char* v = VarsAt(st, index);
  int model = bsp::BrushModelIndex(ResolveString(st, Load<int32_t>(v, hlabi::entvars::model)));
  bsp::TraceHit hit;
  if (st.haveGeometry && model > 0 && static_cast<size_t>(model) < st.geometry.models.size()) {
    hit = bsp::TraceBrush(st.geometry, TracedBrush(st, index, model), hull, t.start, t.end);
  } else {
    hit = TraceEntityBox(st, index, hull, t.start, t.end);
  }
  Take(&t, hit);
  FillResult(st, out, t, hit.startSolid, hit.allSolid, Hits(hit) ? index : -1);
}

// The world's point hull only: brush entities are not looked at.
int EnginePointContents(const float* p) {
  State& st = Current();
  if (!st.haveGeometry) return bsp::kContentsEmpty;
  return bsp::PointContents(st.geometry, Vec3{p[0], p[1], p[2]});
}

}  // namespace

namespace {

// Every linked solid entity whose linked bounds the line's box, grown by the
// hull's and a unit, meets, and which is still as solid, at its origin now,
// but the one the trace passes over and the brushes only monsters meet
// (FL_MONSTERCLIP, as ReHLDS SV_ClipToLinks filters them); in entity order.
void CollectSolids(const State& st, int hull, const Vec3& start, const Vec3& end, int skip,
                   std::vector<bsp::SolidBrush>* brushes, std::vector<int>* owners, std::vector<int>* boxes) {
  brushes->clear();
  owners->clear();
  boxes->clear();
  float lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::min(start[k], end[k]) + kHullMins[hull][k] - 1.0f;
    hi[k] = std::max(start[k], end[k]) - kHullMins[hull][k] + 1.0f;
  }
  for (const LinkedBrush& b : st.linkedBrushes) {
    if (lo[0] > b.absmax[0] || hi[0] < b.absmin[0] || lo[1] > b.absmax[1] || hi[1] < b.absmin[1] ||
        lo[2] > b.absmax[2] || hi[2] < b.absmin[2]) {
      continue;
    }
    const unsigned char* v = VarsAt(st, b.index);
    if (b.index == skip) continue;
    int solid = Load<int32_t>(v, hlabi::entvars::solid);
    if (b.model < 0) {
      if (solid == kSolidBbox) boxes->push_back(b.index);
      continue;
    }
    if (solid != kSolidBsp || (Load<int32_t>(v, hlabi::entvars::flags) & kFlMonsterClip) != 0) continue;
    brushes->push_back(TracedBrush(st, b.index, b.model));
    owners->push_back(b.index);
  }
}

// Which of them the combined trace met: the world first, then the brushes
// in entity order, as the combined trace breaks ties.
int HitEntity(const State& st, int hull, const Vec3& start, const Vec3& end, const bsp::TraceHit& all,
              const std::vector<bsp::SolidBrush>& brushes, const std::vector<int>& owners) {
  if (!Hits(all)) return -1;
  bsp::TraceHit world = bsp::TraceHull(st.geometry, hull, start, end);
  if (world.startSolid || (Hits(world) && world.fraction == all.fraction)) return 0;
  for (size_t i = 0; i < brushes.size(); ++i) {
    bsp::TraceHit h = bsp::TraceBrush(st.geometry, brushes[i], hull, start, end);
    if (h.startSolid || (Hits(h) && h.fraction == all.fraction)) return owners[i];
  }
  return 0;
}

// A SOLID_BBOX entity: its box about its origin, grown by the hull, taken
// into the trace as ReHLDS SV_ClipToLinks merges one entity's clip.
void ClipToBox(const State& st, int hull, const Vec3& start, const Vec3& end, int index, EngineTrace* t) {
  bsp::TraceHit box = TraceEntityBox(st, index, hull, start, end);
  if (box.allSolid || box.startSolid || box.fraction < t->hit.fraction) {
    bool wasInSolid = t->hit.startSolid;
    t->hit = box;
    t->hit.startSolid = t->hit.startSolid || wasInSolid;
    t->entity = index;
  } else if (box.startSolid) {
    t->hit.startSolid = true;
  }
}

}  // namespace

// The one place a brush entity is handed to the map's traces: its model at
// its origin now. Its angles (a func_door_rotating that starts open, a
// func_rotating or func_pendulum set turned) are where ReHLDS
// SV_SingleClipMoveToEntity turns the trace into the model's frame; the map
// traces here do not turn a model yet, so the brush is met as it was built.
bsp::SolidBrush TracedBrush(const State& st, int index, int model) {
  const unsigned char* v = VarsAt(st, index);
  return bsp::SolidBrush{model, LoadVec(v, hlabi::entvars::origin), LoadVec(v, hlabi::entvars::angles)};
}

// The world and the solid entities, as the engine clips a move.
EngineTrace TraceHullThroughSolids(const State& st, int hull, const Vec3& start, const Vec3& end, int skip) {
  if (hull < 0 || hull >= bsp::kHullCount) hull = bsp::kPointHull;   // as the hull traces take it
  EngineTrace t;
  if (!st.haveGeometry) {
    t.hit.endPos = end;
    return t;
  }
  // Kept from trace to trace: a session traces millions of times.
  static std::vector<bsp::SolidBrush> brushes;
  static std::vector<int> owners, boxes;
  CollectSolids(st, hull, start, end, skip, &brushes, &owners, &boxes);
  if (brushes.empty()) {
    t.hit = bsp::TraceHull(st.geometry, hull, start, end);
    t.entity = Hits(t.hit) ? 0 : -1;
  } else {
    t.hit = bsp::TraceHullAmong(st.geometry, hull, start, end, brushes.data(), brushes.size());
    t.entity = HitEntity(st, hull, start, end, t.hit, brushes, owners);
  }
  for (int box : boxes) ClipToBox(st, hull, start, end, box, &t);
  return t;
}

// As the engine picks a hull for a box: the point hull for a thin one, else
// the player hull its width and height fit, with the box's bottom corner at
// the hull's.
EngineTrace TraceBox(const State& st, const Vec3& mins, const Vec3& maxs, const Vec3& start, const Vec3& end,
                     int skip) {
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
  table[hlabi::eng::pfnTraceModel] = reinterpret_cast<void*>(&EngineTraceModel);
}

}  // namespace detail
}  // namespace sim
