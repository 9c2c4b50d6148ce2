// Counter-Strike's spawn points: the class table the game finds them in,
// the spots it used last, team sizes, joining a team, respawns and the
// round restart.
#include <cstring>

#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

constexpr float kSpotClearance = 64.0f;
const char kTerroristSpot[] = "info_player_deathmatch";
const char kCounterTerroristSpot[] = "info_player_start";
const char kVipSpot[] = "info_vip_start";

int SerialOf(const State& st, int index) { return Load<int32_t>(EdictAt(st, index), hlabi::edict::serialnumber); }

bool Alive(const State& st, const GameRef& r) { return EdictInUse(st, r.index) && SerialOf(st, r.index) == r.serial; }

const char* ClassOf(const State& st, int index) {
  return ResolveString(st, Load<int32_t>(VarsAt(st, index), hlabi::entvars::classname));
}

Vec3 OriginOf(const State& st, int index) { return LoadVec(VarsAt(st, index), hlabi::entvars::origin); }

bool IsPlayer(const State& st, int index) {
  return index >= 1 && index <= st.options.maxClients && strcmp(ClassOf(st, index), "player") == 0;
}

// The next entity of that class after `after` in the table, in entity order;
// 0 when there is none. Only entries filed under the class are looked at,
// and only those whose classname still reads it count. The game reads the entity behind `after` first: one
// freed since is memory the game no longer owns.
int FindByClass(const State& st, const GameRef& after, const char* classname) {
  int from = 0;
  if (!after.Null()) {
    if (!Alive(st, after)) {
      Fatal("FATAL ERROR (shutting down): IndexOfEdict: bad entity (the game's last spawn point #%d was freed since)",
            after.index);
    }
    from = after.index;
  }
  int best = 0;
  for (const TableEntry& t : st.classTable) {
    const GameRef& r = t.ref;
    if (r.index <= from || (best != 0 && r.index >= best) || !Alive(st, r) || t.filedAs != classname) continue;
    if (strcmp(ClassOf(st, r.index), classname) == 0) best = r.index;
  }
  return best;
}

// No other player's box within reach of the spot.
bool SpotIsFree(const State& st, int client, int spot) {
  for (int e = FindEntityInSphere(st, 0, OriginOf(st, spot), kSpotClearance); e != 0;
       e = FindEntityInSphere(st, e, OriginOf(st, spot), kSpotClearance)) {
    if (IsPlayer(st, e) && e != client) return false;
  }
  return true;
}

void Kill(State& st, int victim) {
  unsigned char* v = VarsAt(st, victim);
  Store<float>(v, hlabi::entvars::health, 0.0f);
  Store<int32_t>(v, hlabi::entvars::deadflag, kDeadDead);
  Store<float>(v, hlabi::entvars::takedamage, static_cast<float>(kDamageNo));
  Store<int32_t>(v, hlabi::entvars::solid, kSolidNot);
  LinkEdict(st, victim);
  RecordGameCall(st, "Killed", victim);
}

// Every player within reach of the spot that can take damage dies.
void ClearSpot(State& st, int client, int spot) {
  for (int e = FindEntityInSphere(st, 0, OriginOf(st, spot), kSpotClearance); e != 0;
       e = FindEntityInSphere(st, e, OriginOf(st, spot), kSpotClearance)) {
    if (IsPlayer(st, e) && e != client && Load<float>(VarsAt(st, e), hlabi::entvars::takedamage) != 0.0f) Kill(st, e);
  }
}

// From the spot after the one used last, cyclically: the first free spot not
// at 0 0 0; when none is, the first one found, cleared of players.
int SelectSpawnSpot(State& st, int client, const char* classname, const GameRef& last) {
  int spot = FindByClass(st, last, classname);
  if (spot == 0) spot = FindByClass(st, GameRef(), classname);
  const int first = spot;
  do {
    if (spot != 0 && SpotIsFree(st, client, spot)) {
      Vec3 o = OriginOf(st, spot);
      if (o[0] != 0.0f || o[1] != 0.0f || o[2] != 0.0f) return spot;
      spot = FindByClass(st, RefTo(st, spot), classname);
      continue;
    }
    spot = FindByClass(st, spot == 0 ? GameRef() : RefTo(st, spot), classname);
  } while (spot != first);
  if (spot != 0) ClearSpot(st, client, spot);
  return spot;
}

// The spot for the player's next spawn; 0 (the world) when the map has none.
// Whatever is chosen becomes the last spot of the terrorists when the player
// is one, else of the counter-terrorists.
int ChooseSpot(State& st, int client) {
  const GamePlayer& p = st.players[static_cast<size_t>(client)];
  int spot = 0;
  if (p.team == kTeamCounterTerrorists && p.vip) spot = FindByClass(st, GameRef(), kVipSpot);
  if (spot == 0 && p.team == kTeamCounterTerrorists) {
    spot = SelectSpawnSpot(st, client, kCounterTerroristSpot, st.lastSpawn[kTeamCounterTerrorists]);
  } else if (spot == 0 && p.team == kTeamTerrorists) {
    spot = SelectSpawnSpot(st, client, kTerroristSpot, st.lastSpawn[kTeamTerrorists]);
  }
  if (spot == 0) spot = FindByClass(st, GameRef(), kTerroristSpot);
  if (spot == 0) {
    st.engineNotes.push_back("PutClientInServer: no info_player_start on level");
    return 0;
  }
  st.lastSpawn[p.team == kTeamTerrorists ? kTeamTerrorists : kTeamCounterTerrorists] = RefTo(st, spot);
  st.lastSpawn[0] = RefTo(st, spot);
  return spot;
}

// The player's spawn: a unit above the spot, facing its way, standing still.
void PlaceAtSpot(State& st, int client, int spot) {
  unsigned char* v = VarsAt(st, client);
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

GameRef RefTo(const State& st, int index) { return GameRef{index, SerialOf(st, index)}; }

void ClearGameTable(State& st) {
  st.classTable.clear();
  for (GameRef& r : st.lastSpawn) r = GameRef();
}

void AddToClassTable(State& st, int index) { st.classTable.push_back(TableEntry{RefTo(st, index), ClassOf(st, index)}); }

std::vector<int> SearchClassTable(const State& st, const char* classname) {
  std::vector<int> found;
  for (int e = FindByClass(st, GameRef(), classname); e != 0; e = FindByClass(st, RefTo(st, e), classname)) {
    found.push_back(e);
  }
  return found;
}

void CountTeamCapacity(State& st) {
  st.teamCapacity[kTeamTerrorists] = static_cast<int>(SearchClassTable(st, kTerroristSpot).size());
  st.teamCapacity[kTeamCounterTerrorists] = static_cast<int>(SearchClassTable(st, kCounterTerroristSpot).size());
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
// then every player in a team spawns again, in slot order.
void RestartRound(State& st) {
  RecordGameCall(st, "RestartRound", -1);
  for (int item : SearchClassTable(st, "armoury_entity")) DropToFloor(st, item);
  for (int i = 1; i <= st.options.maxClients; ++i) {
    if (IsClient(st, i) && st.players[static_cast<size_t>(i)].team != 0) Spawn(st, i);
  }
}

}  // namespace detail
}  // namespace sim
