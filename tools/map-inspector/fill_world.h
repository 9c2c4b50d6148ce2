// The spawn fill's view of a map file: the standing hull of its world and
// solid brush entities, its buy zones, and each team's spots as the fill
// takes them.
#pragma once

#include <vector>

#include "bsptools/bsp.h"
#include "editing/spawnfill.h"
#include "spawn_check.h"

namespace mapinspect {

// A func_buyzone: its model placed at its origin, and the team it serves
// (0 both, 1 terrorists, 2 counter-terrorists), as BuyZoneTeam reads it.
struct BuyZone {
  int model;
  bsp::Vec3 origin;
  int team;
};

// The zones among blocks with a model of the map, the world aside (a zone
// without one holds nobody).
std::vector<BuyZone> BuyZonesOf(const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& g);

// The world the fill asks, over geometry it does not own: keep the geometry
// and the zones alive while the fill runs (the brushes are its own copy). Not copied: the
// FillWorld points at it.
class MapFillWorld {
 public:
  MapFillWorld(const bsp::Geometry& geometry, const std::vector<bsp::SolidBrush>& brushes,
               const std::vector<BuyZone>& zones);
  MapFillWorld(const MapFillWorld&) = delete;
  MapFillWorld& operator=(const MapFillWorld&) = delete;

  const FillWorld& World() const { return world_; }
  // The solid brush entities as the fill traces them, for the stuck tests of the same map.
  const bsp::BrushSet& Brushes() const { return brushes_; }

 private:
  static void TraceStanding(const float start[3], const float end[3], FillTrace* out, void* context);
  static bool InBuyZone(const float p[3], int team, void* context);

  const bsp::Geometry& geometry_;
  const bsp::BrushSet brushes_;
  const std::vector<BuyZone>& zones_;
  FillWorld world_;
};

// A team's fill request with the storage it points into.
struct TeamFill {
  std::vector<SpawnSpot> own, others, vips;
  std::vector<float> yaws;
  FillRequest request{};
};

// The request to bring the team of `kind` (SpawnCT or SpawnT) to `wanted`
// players at one round start, from the gathered spots of blocks.
void BuildTeamFill(const SpawnTeams& teams, const std::vector<bsp::EntityBlock>& blocks, const bsp::Geometry& g,
                   Kind kind, int wanted, TeamFill* fill);
// The other team's added spots join the spots this team must not crowd.
void AddRivalSpots(const FillResult& rival, TeamFill* fill);

}  // namespace mapinspect
