// Counter-Strike's spawn points: the spots the game used last, team sizes,
// joining a team, respawns and the round restart, as ReGameDLL player.cpp
// (EntSelectSpawnPoint, SelectSpawnSpot, IsSpawnPointValid) and
// multiplay_gamerules.cpp (CheckLevelInitialized, TeamFull, RestartRound)
// do them, every search through the game's class table.
#include <cstring>

#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

constexpr float kPlayerUseRadius = 64.0f;   // MAX_PLAYER_USE_RADIUS
constexpr float kSpawnDamage = 200.0f;
const char kTerroristSpot[] = "info_player_deathmatch";
const char kCounterTerroristSpot[] = "info_player_start";
const char kVipSpot[] = "info_vip_start";

Vec3 OriginOf(const State& st, int index) { return LoadVec(VarsAt(st, index), hlabi::entvars::origin); }

// CBasePlayer::IsAlive.
bool Alive(const State& st, int index) {
  const unsigned char* v = VarsAt(st, index);
  return Load<int32_t>(v, hlabi::entvars::deadflag) == kDeadNo && Load<float>(v, hlabi::entvars::health) > 0.0f;
}

// UTIL_FindEntityInSphere: the engine's next entity in the sphere, as the
// game's object; one without an object ends the search.
void* NextInSphere(const State& st, void* after, const Vec3& centre) {
  int from = after == nullptr ? 0 : EntityOfObject(st, after);
  int e = FindEntityInSphere(st, from, centre, kPlayerUseRadius);
  return NullEntity(st, e) ? nullptr : GameObjectOf(st, e);
}

bool IsPlayerObject(const State& st, const void* object) { return KindOf(st, object) == GameKind::Player; }

// IsSpawnPointValid: no other live player within reach of the spot.
bool SpotIsValid(const State& st, int client, const void* spot) {
  Vec3 at = OriginOf(st, EntityOfObject(st, spot));
  for (void* e = NextInSphere(st, nullptr, at); e != nullptr; e = NextInSphere(st, e, at)) {
    int other = EntityOfObject(st, e);
    if (IsPlayerObject(st, e) && other != client && Alive(st, other)) return false;
  }
  return true;
}

// CBasePlayer::TakeDamage of 200: a player that can take damage dies.
void Damage(State& st, int victim) {
  unsigned char* v = VarsAt(st, victim);
  if (Load<float>(v, hlabi::entvars::takedamage) == static_cast<float>(kDamageNo) || !Alive(st, victim)) return;
  float health = Load<float>(v, hlabi::entvars::health) - kSpawnDamage;
  Store<float>(v, hlabi::entvars::health, health > 0.0f ? health : 0.0f);
  if (health > 0.0f) return;
  Store<int32_t>(v, hlabi::entvars::deadflag, kDeadDead);
  Store<float>(v, hlabi::entvars::takedamage, static_cast<float>(kDamageNo));
  Store<int32_t>(v, hlabi::entvars::solid, kSolidNot);
  LinkEdict(st, victim);
  RecordGameCall(st, "Killed", victim);
}

void KillAround(State& st, int client, const void* spot) {
  Vec3 at = OriginOf(st, EntityOfObject(st, spot));
  for (void* e = NextInSphere(st, nullptr, at); e != nullptr; e = NextInSphere(st, e, at)) {
    if (IsPlayerObject(st, e) && EntityOfObject(st, e) != client) Damage(st, EntityOfObject(st, e));
  }
}

bool AtOrigin(const State& st, const void* spot) {
  Vec3 o = OriginOf(st, EntityOfObject(st, spot));
  return o[0] == 0.0f && o[1] == 0.0f && o[2] == 0.0f;
}

// FNullEnt of an object: none, or its edict is free or the world.
bool NullSpot(const State& st, const void* spot) { return spot == nullptr || NullEntity(st, EntityOfObject(st, spot)); }

// SelectSpawnSpot: from the spot after *spot, cyclically, the first valid one
// not at 0 0 0; when none is, the first one found, once every other player
// near it took 200 damage. *spot is where the walk ended either way.
bool SelectSpawnSpot(State& st, int client, const char* classname, void** spot) {
  *spot = FindInClassTable(st, *spot, classname);
  if (NullSpot(st, *spot)) *spot = FindInClassTable(st, *spot, classname);
  void* const first = *spot;
  // A chain the walk cannot get back to its first spot through: the game
  // would spin here for good.
  const int limit = 2 * st.maxEdicts + 2;
  int steps = 0;
  do {
    if (++steps > limit) Fatal("SelectSpawnSpot: the game's search for %s never comes back to its first spot", classname);
    if (*spot != nullptr && SpotIsValid(st, client, *spot)) {
      if (!AtOrigin(st, *spot)) return true;
      *spot = FindInClassTable(st, *spot, classname);
      continue;
    }
    *spot = FindInClassTable(st, *spot, classname);
  } while (*spot != first);
  if (NullSpot(st, *spot)) return false;
  KillAround(st, client, *spot);
  return true;
}

// EntSelectSpawnPoint: the VIP's spot, the team's search from its last spot,
// else the first terrorist spot. The chosen one becomes the terrorists' last
// for a terrorist, else the counter-terrorists'. -1 with none on the level.
int ChooseSpot(State& st, int client) {
  const GamePlayer& p = st.players[static_cast<size_t>(client)];
  void* spot = nullptr;
  bool found = false;
  if (p.vip) {
    spot = FindInClassTable(st, nullptr, kVipSpot);
    found = !NullSpot(st, spot);
  }
  if (!found && p.team == kTeamCounterTerrorists) {
    spot = st.lastSpawn[kTeamCounterTerrorists];
    found = SelectSpawnSpot(st, client, kCounterTerroristSpot, &spot);
  } else if (!found && p.team == kTeamTerrorists) {
    spot = st.lastSpawn[kTeamTerrorists];
    found = SelectSpawnSpot(st, client, kTerroristSpot, &spot);
  }
  if (!found) spot = FindInClassTable(st, nullptr, kTerroristSpot);
  if (NullSpot(st, spot)) {
    st.engineNotes.push_back("PutClientInServer: no info_player_start on level");
    return 0;
  }
  st.lastSpawn[p.team == kTeamTerrorists ? kTeamTerrorists : kTeamCounterTerrorists] = spot;
  return EntityOfObject(st, spot);
}

// The player's spawn: a unit above the spot, facing its way, standing still.
void PlaceAtSpot(State& st, int client, int spot) {
  unsigned char* v = VarsAt(st, client);
  MakeStringClass(st, client, "player");
  Vec3 at = OriginOf(st, spot);
  at[2] += 1.0f;
  Vec3 angles = LoadVec(VarsAt(st, spot), hlabi::entvars::angles);
  StoreVec(v, hlabi::entvars::origin, at);
  StoreVec(v, hlabi::entvars::angles, angles);
  StoreVec(v, hlabi::entvars::v_angle, angles);   // the client takes them: fixangle
  Store<int32_t>(v, hlabi::entvars::fixangle, 1);
  for (size_t field : {hlabi::entvars::velocity, hlabi::entvars::basevelocity, hlabi::entvars::punchangle}) {
    StoreVec(v, field, Vec3{0, 0, 0});
  }
  StoreVec(v, hlabi::entvars::mins, Vec3{-16, -16, -36});
  StoreVec(v, hlabi::entvars::maxs, Vec3{16, 16, 36});
  StoreVec(v, hlabi::entvars::size, Vec3{32, 32, 72});
  int flags = Load<int32_t>(v, hlabi::entvars::flags) & (hlabi::FL_CLIENT | hlabi::FL_FAKECLIENT);
  Store<int32_t>(v, hlabi::entvars::flags, flags);
  Store<int32_t>(v, hlabi::entvars::effects, 0);
  Store<float>(v, hlabi::entvars::health, 100.0f);
  Store<float>(v, hlabi::entvars::max_health, 100.0f);
  Store<int32_t>(v, hlabi::entvars::deadflag, kDeadNo);
  Store<float>(v, hlabi::entvars::takedamage, static_cast<float>(kDamageAim));
  Store<int32_t>(v, hlabi::entvars::solid, kSolidSlideBox);
  Store<int32_t>(v, hlabi::entvars::movetype, kMoveTypeWalk);
  LinkEdict(st, client);
  st.players[static_cast<size_t>(client)].stuckNext = 0;
  RecordGameCall(st, "PlayerSpawn", client, {std::to_string(spot)});
}

void Spawn(State& st, int client) { PlaceAtSpot(st, client, ChooseSpot(st, client)); }

bool IsClient(const State& st, int client) {
  return client >= 1 && client <= st.options.maxClients && st.clients[static_cast<size_t>(client)].connected;
}

int Members(const State& st, int team, int except) {
  int n = 0;
  for (int i = 1; i <= st.options.maxClients; ++i) {
    n += i != except && IsClient(st, i) && st.players[static_cast<size_t>(i)].team == team;
  }
  return n;
}

}  // namespace

void ForgetLastSpawns(State& st) {
  for (void*& spot : st.lastSpawn) spot = nullptr;
}

std::vector<int> SearchClassTable(State& st, const char* classname) {
  std::vector<int> found;
  for (void* e = FindInClassTable(st, nullptr, classname); e != nullptr; e = FindInClassTable(st, e, classname)) {
    found.push_back(EntityOfObject(st, e));
    if (found.size() > static_cast<size_t>(st.maxEdicts)) Fatal("the game's search for %s never ends", classname);
  }
  return found;
}

// CheckLevelInitialized: once per level, and again after each restart.
void CheckLevelInitialized(State& st) {
  if (st.levelInitialized) return;
  st.teamCapacity[kTeamTerrorists] = CountInClassTable(st, kTerroristSpot);
  st.teamCapacity[kTeamCounterTerrorists] = CountInClassTable(st, kCounterTerroristSpot);
  st.levelInitialized = true;
}

void ResetPlayer(State& st, int client) { st.players[static_cast<size_t>(client)] = GamePlayer(); }

// A client put in the server before choosing a team: spawned once, at the
// first terrorist spot, then an invisible spectator that nothing touches.
void StartAsSpectator(State& st, int client) {
  ResetPlayer(st, client);
  PlaceAtSpot(st, client, ChooseSpot(st, client));
  unsigned char* v = VarsAt(st, client);
  Store<int32_t>(v, hlabi::entvars::effects, hlabi::EF_NODRAW | kEfNoInterp);
  Store<int32_t>(v, hlabi::entvars::solid, kSolidNot);
  Store<int32_t>(v, hlabi::entvars::movetype, kMoveTypeNoclip);
  Store<float>(v, hlabi::entvars::takedamage, static_cast<float>(kDamageNo));
  LinkEdict(st, client);
}

bool JoinTeam(State& st, int client, int team) {
  if (!IsClient(st, client)) Fatal("JoinTeam: client %d is not connected", client);
  int side = team == kTeamVip ? kTeamCounterTerrorists : team;
  if (side != kTeamTerrorists && side != kTeamCounterTerrorists) Fatal("JoinTeam: %d is no team", team);
  if (Members(st, side, client) >= st.teamCapacity[side]) {
    RecordGameCall(st, "JoinTeam (team full)", client, {std::to_string(team)});
    return false;
  }
  GamePlayer& p = st.players[static_cast<size_t>(client)];
  p.team = side;
  p.vip = team == kTeamVip;
  Spawn(st, client);
  return true;
}

bool RespawnPlayer(State& st, int client) {
  if (!IsClient(st, client)) Fatal("RespawnPlayer: client %d is not connected", client);
  if (st.players[static_cast<size_t>(client)].team == 0) return false;
  Spawn(st, client);
  return true;
}

// The game's own restart: the armoury items it knows drop to the floor,
// every player in a team spawns again, in slot order, and the level counts
// its spawn points anew at the next CheckLevelInitialized.
void RestartRound(State& st) {
  RecordGameCall(st, "RestartRound", -1);
  for (int item : SearchClassTable(st, "armoury_entity")) DropToFloor(st, item);
  for (int i = 1; i <= st.options.maxClients; ++i) {
    if (IsClient(st, i) && st.players[static_cast<size_t>(i)].team != 0) Spawn(st, i);
  }
  st.levelInitialized = false;
}

}  // namespace detail
}  // namespace sim
