#include "spawn_check.h"

#include <cmath>
#include <string_view>

#include "hull_file.h"

namespace mapinspect {

namespace {

// What a player's hull meets: the world and the map's solid brush entities.
struct Obstacles {
  const bsp::Geometry& geometry;
  const bsp::BrushSet& brushes;
};

// The in-solid test the game makes: the standing hull traced from a point to
// itself.
bool StandingHullInSolid(const float p[3], void* context) {
  const Obstacles& o = *static_cast<const Obstacles*>(context);
  const bsp::Vec3 at{p[0], p[1], p[2]};
  const bsp::TraceHit t = o.brushes.TraceHull(o.geometry, bsp::kStandingHull, at, at);
  return t.startSolid || t.allSolid;
}

int TeamIndex(Kind kind) { return kind == Kind::SpawnCT ? 0 : kind == Kind::SpawnT ? 1 : 2; }

Kind SpawnKind(std::string_view classname) {
  if (classname == "info_player_start") return Kind::SpawnCT;
  if (classname == "info_player_deathmatch") return Kind::SpawnT;
  if (classname == "info_vip_start") return Kind::SpawnVIP;
  return Kind::Other;
}

// The first classname, read in place: most blocks are no spawn point.
std::string_view ClassOf(const bsp::EntityBlock& block) {
  for (const auto& pair : block.pairs)
    if (pair.first == "classname") return pair.second;
  return std::string_view();
}

// Adds a spawn point to its team; the first SPAWN_RULES_MAX_SPOTS of a team
// are kept.
void AddSpot(size_t index, Kind kind, const bsp::EntityBlock& block, const bsp::Geometry& g, SpawnTeams* teams) {
  const int team = TeamIndex(kind);
  ++teams->counts[team];
  if (teams->spots[team].size() >= SPAWN_RULES_MAX_SPOTS) return;
  // Without an origin the game leaves the spot at 0 0 0.
  const PlacedEntity e = Classify(block, g);
  teams->spots[team].push_back(TeamSpot{index, {{e.origin[0], e.origin[1], e.origin[2]}, false, false, false}});
}

// Sets `stuck` of every kept spot, once every obstacle is known.
void MarkStuck(const Obstacles& obstacles, SpawnTeams* teams) {
  for (std::vector<TeamSpot>& spots : teams->spots)
    for (TeamSpot& s : spots)
      s.spot.stuck = SpotIsStuck(s.spot.origin, StandingHullInSolid, const_cast<Obstacles*>(&obstacles));
}

bsp::Vec3 OriginOf(const TeamSpot& s) { return {s.spot.origin[0], s.spot.origin[1], s.spot.origin[2]}; }

double Distance(const bsp::Vec3& a, const bsp::Vec3& b) {
  double sum = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const double d = static_cast<double>(a[axis]) - b[axis];
    sum += d * d;
  }
  return std::sqrt(sum);
}

// The first of spots, other than self, that crowds the spot s.
bool NoteCrowd(const std::vector<TeamSpot>& spots, const SpawnSpot& s, const TeamSpot* self, SpotFault* fault) {
  for (const TeamSpot& other : spots) {
    if (&other == self || !SpotsCrowd(s.origin, other.spot.origin)) continue;
    fault->crowdBlock = other.block;
    fault->crowdOrigin = OriginOf(other);
    fault->crowdDistance = Distance(fault->origin, fault->crowdOrigin);
    return true;
  }
  return false;
}

std::vector<SpawnSpot> SpotsOf(const std::vector<TeamSpot>& spots) {
  std::vector<SpawnSpot> team;
  for (const TeamSpot& s : spots) team.push_back(s.spot);
  return team;
}

// The round start of a team meets the players of the other: a T spot within
// reach of a CT spot is crowded too.
TeamFigures CheckTeam(Kind kind, const SpawnTeams& teams, std::vector<SpotFault>* faults) {
  const Kind rival = kind == Kind::SpawnCT ? Kind::SpawnT : Kind::SpawnCT;
  const std::vector<TeamSpot>& spots = teams.spots[TeamIndex(kind)];
  const std::vector<TeamSpot>& rivals = teams.spots[TeamIndex(rival)];
  std::vector<SpawnSpot> team = SpotsOf(spots), others = SpotsOf(rivals);
  const TeamFigures figures = CheckTeamSpots(team.data(), teams.counts[TeamIndex(kind)], others.data(),
                                             teams.counts[TeamIndex(rival)]);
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
    if (s.crowded && !NoteCrowd(spots, s, &spots[i], &fault)) NoteCrowd(rivals, s, nullptr, &fault);
    faults->push_back(fault);
  }
  return figures;
}

void CheckVip(const SpawnTeams& teams, SpawnCheck* check) {
  check->vipSpots = teams.counts[TeamIndex(Kind::SpawnVIP)];
  for (const TeamSpot& s : teams.spots[TeamIndex(Kind::SpawnVIP)]) {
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

const std::vector<TeamSpot>& SpawnTeams::Of(Kind kind) const { return spots[TeamIndex(kind)]; }
int SpawnTeams::CountOf(Kind kind) const { return counts[TeamIndex(kind)]; }

SpawnCheck JudgeSpawns(const SpawnTeams& teams) {
  SpawnCheck check;
  check.ct = CheckTeam(Kind::SpawnCT, teams, &check.faults);
  check.t = CheckTeam(Kind::SpawnT, teams, &check.faults);
  CheckVip(teams, &check);
  return check;
}

// The first block is the world: the game never takes it for a spot.
SpawnTeams GatherSpawns(const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& geometry,
                        const bsp::BrushSet& brushes) {
  SpawnTeams teams;
  for (size_t i = 1; i < blocks.size(); ++i) {
    const Kind kind = SpawnKind(ClassOf(blocks[i]));
    if (kind != Kind::Other) AddSpot(i, kind, blocks[i], geometry, &teams);
  }
  MarkStuck(Obstacles{geometry, brushes}, &teams);
  return teams;
}

SpawnTeams GatherSpawns(const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& geometry,
                        const std::vector<bsp::SolidBrush>& brushes) {
  return GatherSpawns(blocks, geometry, bsp::BrushSet(geometry, brushes));
}

SpawnCheck CheckSpawns(const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& geometry) {
  return JudgeSpawns(GatherSpawns(blocks, geometry, bsp::SolidBrushes(blocks, geometry)));
}

bool MapFileCheck::Check(const std::string& path, SpawnCheck* check, std::string* error) {
  if (!ReadHullFile(path, &geometry_, error)) return false;
  SpawnTeams teams;
  brushes_.clear();
  bsp::EntityScan scan(geometry_.entities);
  bsp::SolidBrush brush;
  for (size_t i = 0; scan.Next(); ++i) {
    if (i == 0) continue;
    const std::vector<bsp::PairView>& pairs = scan.Pairs();
    const std::string_view classname = bsp::ValueOf(pairs, "classname");
    const Kind kind = SpawnKind(classname);
    if (kind == Kind::Other) {
      // Most blocks have no brush of their own: their keys are not gathered.
      if (bsp::BrushModelIndex(bsp::ValueOf(pairs, "model")) > 0 &&
          bsp::SolidBrushOf(bsp::BrushKeysOf(pairs), geometry_, &brush))
        brushes_.push_back(brush);
      continue;
    }
    bsp::EntityBlock block;
    for (const bsp::PairView& pair : pairs) block.pairs.emplace_back(pair.key, pair.value);
    AddSpot(i, kind, block, geometry_, &teams);
  }
  if (!CheckBrushHulls(path, geometry_, brushes_, error)) return false;
  const bsp::BrushSet brushes(geometry_, brushes_);
  MarkStuck(Obstacles{geometry_, brushes}, &teams);
  *check = JudgeSpawns(teams);
  return true;
}

bool HasTrouble(const SpawnCheck& c) { return TeamHasTrouble(c.ct) || TeamHasTrouble(c.t) || c.vipStuck > 0; }

}  // namespace mapinspect
