#include "spawn_check.h"

#include <cmath>

#include "hull_file.h"

namespace mapinspect {

namespace {

// The in-solid test the game makes: the standing hull traced from a point to
// itself.
bool StandingHullInSolid(const float p[3], void* context) {
  const bsp::Geometry& g = *static_cast<const bsp::Geometry*>(context);
  const bsp::Vec3 at{p[0], p[1], p[2]};
  const bsp::TraceHit t = bsp::TraceHull(g, bsp::kStandingHull, at, at);
  return t.startSolid || t.allSolid;
}

struct Spot {
  size_t block;
  SpawnSpot spot;
};

// The kind's spots in block order, the first SPAWN_RULES_MAX_SPOTS with
// `stuck` set; *count is all of them.
std::vector<Spot> SpotsOf(Kind kind, const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& g,
                          int* count) {
  std::vector<Spot> spots;
  *count = 0;
  void* context = const_cast<bsp::Geometry*>(&g);
  for (size_t i = 1; i < blocks.size(); ++i) {
    const PlacedEntity e = Classify(blocks[i], g);
    if (e.kind != kind) continue;
    ++*count;
    if (spots.size() >= SPAWN_RULES_MAX_SPOTS) continue;
    // Without an origin the game leaves the spot at 0 0 0.
    Spot s{i, {{e.origin[0], e.origin[1], e.origin[2]}, false, false, false}};
    s.spot.stuck = SpotIsStuck(s.spot.origin, StandingHullInSolid, context);
    spots.push_back(s);
  }
  return spots;
}

bsp::Vec3 OriginOf(const Spot& s) { return {s.spot.origin[0], s.spot.origin[1], s.spot.origin[2]}; }

double Distance(const bsp::Vec3& a, const bsp::Vec3& b) {
  double sum = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const double d = static_cast<double>(a[axis]) - b[axis];
    sum += d * d;
  }
  return std::sqrt(sum);
}

void NoteCrowd(const std::vector<Spot>& spots, size_t i, SpotFault* fault) {
  for (size_t j = 0; j < spots.size(); ++j) {
    if (j == i || !SpotsCrowd(spots[i].spot.origin, spots[j].spot.origin)) continue;
    fault->crowdBlock = spots[j].block;
    fault->crowdOrigin = OriginOf(spots[j]);
    fault->crowdDistance = Distance(fault->origin, fault->crowdOrigin);
    return;
  }
}

TeamFigures CheckTeam(Kind kind, const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& g,
                      std::vector<SpotFault>* faults) {
  int count = 0;
  std::vector<Spot> spots = SpotsOf(kind, blocks, g, &count);
  std::vector<SpawnSpot> team;
  for (const Spot& s : spots) team.push_back(s.spot);
  const TeamFigures figures = CheckTeamSpots(team.data(), count);
  for (size_t i = 0; i < spots.size(); ++i) {
    const SpawnSpot& s = team[i];
    if (!s.stuck && !s.crowded && !s.atOrigin) continue;
    SpotFault fault;
    fault.kind = kind;
    fault.block = spots[i].block;
    fault.origin = OriginOf(spots[i]);
    fault.stuck = s.stuck;
    fault.crowded = s.crowded;
    fault.atOrigin = s.atOrigin;
    if (s.crowded) NoteCrowd(spots, i, &fault);
    faults->push_back(fault);
  }
  return figures;
}

void CheckVip(const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& g, SpawnCheck* check) {
  for (const Spot& s : SpotsOf(Kind::SpawnVIP, blocks, g, &check->vipSpots)) {
    if (!s.spot.stuck) continue;
    ++check->vipStuck;
    SpotFault fault;
    fault.kind = Kind::SpawnVIP;
    fault.block = s.block;
    fault.origin = OriginOf(s);
    fault.stuck = true;
    check->faults.push_back(fault);
  }
}

}  // namespace

SpawnCheck CheckSpawns(const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& geometry) {
  SpawnCheck check;
  check.ct = CheckTeam(Kind::SpawnCT, blocks, geometry, &check.faults);
  check.t = CheckTeam(Kind::SpawnT, blocks, geometry, &check.faults);
  CheckVip(blocks, geometry, &check);
  return check;
}

bool CheckSpawnsInFile(const std::string& path, SpawnCheck* check, std::string* error) {
  bsp::Geometry g;
  if (!ReadHullFile(path, &g, error)) return false;
  *check = CheckSpawns(bsp::ParseEntities(g.entities), g);
  return true;
}

bool HasTrouble(const SpawnCheck& c) { return TeamHasTrouble(c.ct) || TeamHasTrouble(c.t) || c.vipStuck > 0; }

}  // namespace mapinspect
