// Where the game lets a player buy (ReGameDLL triggers.cpp CBuyZone::BuyTouch,
// player.cpp OLD_CheckBuyZone): inside a func_buyzone of no team or the
// player's, as the engine's touch finds it (ReHLDS SV_TouchLinks: the boxes
// meet and the player's origin is in solid in the zone model's hull for the
// player's size, taken from the zone's origin); on a map that had no buy
// zone when the server activated, within 200 units of a spawn point of the
// player's team, found through the class table.
#include <cmath>
#include <cstring>

#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

constexpr float kOldBuyRadius = 200.0f;

bool BoxesMeet(const unsigned char* a, const unsigned char* b) {
  Vec3 amin = LoadVec(a, hlabi::entvars::absmin), amax = LoadVec(a, hlabi::entvars::absmax);
  Vec3 bmin = LoadVec(b, hlabi::entvars::absmin), bmax = LoadVec(b, hlabi::entvars::absmax);
  for (int k = 0; k < 3; ++k) {
    if (amin[k] > bmax[k] || amax[k] < bmin[k]) return false;
  }
  return true;
}

bool TouchesZone(const State& st, int client, int zone) {
  const unsigned char* p = VarsAt(st, client);
  const unsigned char* z = VarsAt(st, zone);
  if (Load<int32_t>(z, hlabi::entvars::solid) != kSolidTrigger || !BoxesMeet(p, z)) return false;
  int model = bsp::BrushModelIndex(ResolveString(st, Load<int32_t>(z, hlabi::entvars::model)));
  if (model <= 0) return true;
  if (!st.haveGeometry || static_cast<size_t>(model) >= st.geometry.models.size()) return false;
  return bsp::ModelHullPointContents(st.geometry, model, bsp::kStandingHull, LoadVec(z, hlabi::entvars::origin),
                                     LoadVec(p, hlabi::entvars::origin)) == bsp::kContentsSolid;
}

bool InOwnBuyZone(const State& st, int client, int team) {
  for (int e = st.options.maxClients + 1; e < st.numEdicts; ++e) {
    if (!EdictInUse(st, e)) continue;
    const unsigned char* z = VarsAt(st, e);
    if (strcmp(ResolveString(st, Load<int32_t>(z, hlabi::entvars::classname)), "func_buyzone") != 0) continue;
    int zoneTeam = Load<int32_t>(z, hlabi::entvars::team);
    if ((zoneTeam == 0 || zoneTeam == team) && TouchesZone(st, client, e)) return true;
  }
  return false;
}

bool NearOwnSpawn(State& st, int client, int team) {
  const char* cls = team == kTeamTerrorists ? "info_player_deathmatch" : "info_player_start";
  Vec3 at = LoadVec(VarsAt(st, client), hlabi::entvars::origin);
  for (void* spot = FindInClassTable(st, nullptr, cls); spot != nullptr; spot = FindInClassTable(st, spot, cls)) {
    Vec3 o = LoadVec(VarsAt(st, EntityOfObject(st, spot)), hlabi::entvars::origin);
    float dx = o[0] - at[0], dy = o[1] - at[1], dz = o[2] - at[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < kOldBuyRadius) return true;
  }
  return false;
}

}  // namespace

bool CanBuy(State& st, int client) {
  if (client < 1 || client > st.options.maxClients || !st.clients[static_cast<size_t>(client)].connected) return false;
  int team = st.players[static_cast<size_t>(client)].team;
  if (team != kTeamTerrorists && team != kTeamCounterTerrorists) return false;
  return st.mapHasBuyZone ? InOwnBuyZone(st, client, team) : NearOwnSpawn(st, client, team);
}

}  // namespace detail
}  // namespace sim
