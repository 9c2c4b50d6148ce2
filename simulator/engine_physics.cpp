// The engine's movement of entities the game does not move itself: a tossed
// entity falls until it rests on something, and pfnDropToFloor.
#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

// Further than any map reaches: a toss lands wherever its fall ends.
constexpr float kFallReach = 8192.0f;
constexpr float kDropReach = 256.0f;

// Moves the entity's box straight down at most `reach` units: 1 when it
// landed (on the ground from then on), 0 when nothing was below, -1 when
// it is stuck in solid.
int Drop(State& st, int index, float reach) {
  unsigned char* v = VarsAt(st, index);
  Vec3 origin = LoadVec(v, hlabi::entvars::origin);
  Vec3 end = origin;
  end[2] -= reach;
  EngineTrace t = TraceBox(st, LoadVec(v, hlabi::entvars::mins), LoadVec(v, hlabi::entvars::maxs), origin, end, index);
  if (t.hit.allSolid) return -1;
  if (t.hit.fraction == 1.0f) return 0;
  StoreVec(v, hlabi::entvars::origin, t.hit.endPos);
  StoreVec(v, hlabi::entvars::velocity, Vec3{0, 0, 0});
  Store<int32_t>(v, hlabi::entvars::flags, Load<int32_t>(v, hlabi::entvars::flags) | kFlOnGround);
  StorePtr(v, hlabi::entvars::groundentity, t.entity >= 0 ? EdictAt(st, t.entity) : nullptr);
  LinkEdict(st, index);
  return 1;
}

int EngineDropToFloor(void* e) {
  State& st = Current();
  return DropToFloor(st, RequireEdict(st, e, "DropToFloor"));
}

}  // namespace

int DropToFloor(State& st, int index) { return Drop(st, index, kDropReach); }

// A tossed entity that is not resting falls; landing takes no longer than
// the frame. One stuck in solid stays where it is.
void RunPhysics(State& st) {
  for (int i = st.options.maxClients + 1; i < st.numEdicts; ++i) {
    if (!EdictInUse(st, i)) continue;
    const unsigned char* v = VarsAt(st, i);
    int flags = Load<int32_t>(v, hlabi::entvars::flags);
    if (Load<int32_t>(v, hlabi::entvars::movetype) != kMoveTypeToss || (flags & (kFlOnGround | hlabi::FL_KILLME)) != 0) {
      continue;
    }
    Drop(st, i, kFallReach);
  }
}

void InstallPhysicsFunctions(void** table) {
  table[hlabi::eng::pfnDropToFloor] = reinterpret_cast<void*>(&EngineDropToFloor);
}

}  // namespace detail
}  // namespace sim
