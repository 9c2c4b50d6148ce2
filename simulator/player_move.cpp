// The game's player movement, as far as the server decides it: a player
// whose standing hull is in solid tries one entry of the stuck table per
// frame and is moved only by the later entries.
#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

constexpr int kStuckEntries = 54;
// The server's first move of a stuck player: earlier free entries move nothing.
constexpr int kFirstMovingEntry = 27;

struct StuckTable {
  Vec3 entries[kStuckEntries] = {};   // the last one stays 0 0 0
  StuckTable() {
    int n = 0;
    const float fine[] = {-0.125f, 0.0f, 0.125f}, fineCorner[] = {-0.125f, 0.125f};
    const float coarseZ[] = {0.0f, 1.0f, 6.0f}, coarse[] = {-2.0f, 0.0f, 2.0f};
    for (int axis : {2, 1, 0})
      for (float d : fine) entries[n++][axis] = d;
    for (float x : fineCorner)
      for (float y : fineCorner)
        for (float z : fineCorner) entries[n++] = Vec3{x, y, z};
    for (float z : coarseZ) entries[n++] = Vec3{0, 0, z};
    for (float y : coarse) entries[n++] = Vec3{0, y, 0};
    for (float x : coarse) entries[n++] = Vec3{x, 0, 0};
    for (float z : coarseZ)
      for (float x : coarse)
        for (float y : coarse) entries[n++] = Vec3{x, y, z};
  }
};

const StuckTable& Table() {
  static const StuckTable table;
  return table;
}

bool StandingHullInSolid(const State& st, int client, const Vec3& at) {
  return TraceHullThroughSolids(st, bsp::kStandingHull, at, at, client).hit.startSolid;
}

bool Moves(const State& st, int client) {
  if (!st.clients[static_cast<size_t>(client)].connected || st.clients[static_cast<size_t>(client)].signingOn) {
    return false;
  }
  const unsigned char* v = VarsAt(st, client);
  return Load<int32_t>(v, hlabi::entvars::movetype) == kMoveTypeWalk && Load<float>(v, hlabi::entvars::health) > 0.0f;
}

void CheckStuck(State& st, int client) {
  unsigned char* v = VarsAt(st, client);
  Vec3 origin = LoadVec(v, hlabi::entvars::origin);
  int& next = st.players[static_cast<size_t>(client)].stuckNext;
  if (!StandingHullInSolid(st, client, origin)) {
    next = 0;
    return;
  }
  int entry = next;
  next = (next + 1) % kStuckEntries;
  const Vec3& offset = Table().entries[entry];
  Vec3 test{origin[0] + offset[0], origin[1] + offset[1], origin[2] + offset[2]};
  if (StandingHullInSolid(st, client, test)) return;
  next = 0;
  if (entry < kFirstMovingEntry) return;
  StoreVec(v, hlabi::entvars::origin, test);
  LinkEdict(st, client);
}

}  // namespace

void RunPlayerMoves(State& st) {
  for (int i = 1; i <= st.options.maxClients; ++i) {
    if (Moves(st, i)) CheckStuck(st, i);
  }
}

bool PlayerInSolid(const State& st, int client) {
  return StandingHullInSolid(st, client, LoadVec(VarsAt(st, client), hlabi::entvars::origin));
}

}  // namespace detail
}  // namespace sim
