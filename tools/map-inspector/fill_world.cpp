/*
 * Answers the spawn fill's questions about a map and packs a team's spots for it. BuyZonesOf
 * gathers the zones a MapFillWorld is built over; its two static callbacks then trace the standing
 * hull and test buy zones, reaching the object through the context pointer. BuildTeamFill sets up
 * a team's request, and AddRivalSpots later extends it with what the other team's fill added.
 */
#include "fill_world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "editing/buyzone.h"

namespace mapinspect {

std::vector<BuyZone> BuyZonesOf(const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& g) {
  std::vector<BuyZone> zones;
  for (size_t i = 1; i < blocks.size(); ++i) {
    const bsp::EntityBlock& b = blocks[i];
    if (b.Get("classname") != "func_buyzone") continue;
    const int model = bsp::BrushModelIndex(b.Get("model"));
    // With 5 models, indices 1 to 4 pass: 0 is the world itself, and InBuyZone later uses the
    // index without checking it again.
    if (model <= 0 || static_cast<size_t>(model) >= g.models.size()) continue;
    bsp::Vec3 origin = bsp::ParseVec3(b.Get("origin"));
    // One bad component drops the whole origin: (64, infinity, 0) becomes (0, 0, 0), not (64, 0,
    // 0).
    if (!std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2])) origin = bsp::Vec3{};
    // The game reads "team" as a whole number; absent is 0, both teams.
    zones.push_back(BuyZone{model, origin, BuyZoneTeam(std::atoi(b.Get("team").c_str()))});
  }
  return zones;
}

MapFillWorld::MapFillWorld(const bsp::Geometry& geometry, const std::vector<bsp::SolidBrush>& brushes,
                           const std::vector<BuyZone>& zones)
    : geometry_(geometry), brushes_(geometry, brushes), zones_(zones) {
  world_.traceHull = TraceStanding;
  // A team buys in the zones that serve it, and nowhere when none does.
  world_.heldToZones[0] = false;
  // Worked out once, so the zone list must be complete before construction: InBuyZone would see a
  // zone added later, but these flags would not.
  for (int team : {FILL_TEAM_T, FILL_TEAM_CT})
    world_.heldToZones[team] =
        std::any_of(zones.begin(), zones.end(), [team](const BuyZone& z) { return BuyZoneServes(z.team, team); });
  world_.inBuyZone = InBuyZone;
  world_.context = this;
}

void MapFillWorld::TraceStanding(const float start[3], const float end[3], FillTrace* out, void* context) {
  const MapFillWorld& w = *static_cast<const MapFillWorld*>(context);
  const bsp::TraceHit hit =
      w.brushes_.TraceHull(w.geometry_, bsp::kStandingHull, {start[0], start[1], start[2]}, {end[0], end[1], end[2]});
  out->startSolid = hit.startSolid;
  out->allSolid = hit.allSolid;
  out->fraction = hit.fraction;
  for (int k = 0; k < 3; ++k) {
    out->end[k] = hit.endPos[k];
    out->normal[k] = hit.planeNormal[k];
  }
}

// The game counts a player in a zone when his origin is in solid in the
// zone's own standing hull.
bool MapFillWorld::InBuyZone(const float p[3], int team, void* context) {
  const MapFillWorld& w = *static_cast<const MapFillWorld*>(context);
  for (const BuyZone& z : w.zones_) {
    if (!BuyZoneServes(z.team, team)) continue;
    // The hull is already grown by the player's size, so one point stands for the whole body.
    if (bsp::ModelHullPointContents(w.geometry_, z.model, bsp::kStandingHull, z.origin, {p[0], p[1], p[2]}) ==
        bsp::kContentsSolid)
      return true;
  }
  return false;
}

namespace {

std::vector<SpawnSpot> SpotsOf(const std::vector<TeamSpot>& spots) {
  std::vector<SpawnSpot> out;
  for (const TeamSpot& s : spots) out.push_back(s.spot);
  return out;
}

}  // namespace

void BuildTeamFill(const SpawnTeams& teams, const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& g,
                   Kind kind, int wanted, TeamFill* fill) {
  const Kind rival = kind == Kind::SpawnCT ? Kind::SpawnT : Kind::SpawnCT;
  fill->own = SpotsOf(teams.Of(kind));
  fill->others = SpotsOf(teams.Of(rival));
  fill->vips = SpotsOf(teams.Of(Kind::SpawnVIP));
  fill->yaws.clear();
  // Walks the same list as own above, so yaws[k] belongs to own[k].
  for (const TeamSpot& s : teams.Of(kind)) fill->yaws.push_back(Classify(blocks[s.block], g).yaw);
  FillRequest& r = fill->request;
  r.team = kind == Kind::SpawnCT ? FILL_TEAM_CT : FILL_TEAM_T;
  // Taken only now that the vectors are full, since growth may move their storage. A copied
  // TeamFill would still point into the vectors it was copied from.
  r.own = fill->own.data();
  r.ownYaw = fill->yaws.data();
  r.ownCount = static_cast<int>(fill->own.size());
  r.others = fill->others.data();
  r.otherCount = static_cast<int>(fill->others.size());
  r.vipStarts = fill->vips.data();
  r.vipCount = static_cast<int>(fill->vips.size());
  r.wanted = wanted;
  r.spare = 0;
  r.most = false;
}

void AddRivalSpots(const FillResult& rival, TeamFill* fill) {
  for (int k = 0; k < rival.added; ++k) {
    SpawnSpot s{};
    for (int a = 0; a < 3; ++a) s.origin[a] = rival.origin[k][a];
    fill->others.push_back(s);
  }
  // The appends may have moved the array, so the pointer is renewed with the count: 16 others and
  // 4 added make 20.
  fill->request.others = fill->others.data();
  fill->request.otherCount = static_cast<int>(fill->others.size());
}

}  // namespace mapinspect
