// Client slots 1..maxClients: connecting, leaving, bots, commands, and the
// reconnection that follows every map load.
#include <cstring>

#include "simulator/dispatch.h"
#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/host_error.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {
namespace {

constexpr int kRejectReasonSize = 128;

void SetUpClientVars(State& st, int index, const std::string& name, bool fake) {
  unsigned char* v = VarsAt(st, index);
  Store<int32_t>(v, hlabi::entvars::classname, AllocEngineString(st, "player"));
  Store<int32_t>(v, hlabi::entvars::netname, AllocEngineString(st, name.c_str()));
  Store<int32_t>(v, hlabi::entvars::flags, hlabi::FL_CLIENT | (fake ? hlabi::FL_FAKECLIENT : 0));
  Store<float>(v, hlabi::entvars::health, 100.0f);
  Store<float>(v, hlabi::entvars::max_health, 100.0f);
  StoreVec(v, hlabi::entvars::view_ofs, Vec3{0.0f, 0.0f, 17.0f});
  LinkEdict(st, index);
}

void ReleaseSlot(State& st, int index) {
  FreeEdict(st, index);
  st.clients[static_cast<size_t>(index)] = ClientInfo();
}

}  // namespace

// The engine hands the game the slot's edict; a refused client gets none.
// The slot's old game object goes first, with its vars as they were (as
// ReHLDS SV_WriteSpawn releases it before clearing the edict).
ConnectResult ConnectSlot(State& st, int index, const std::string& name, const std::string& address) {
  FreePrivateData(st, index);
  ClearEdict(st, index);
  ResetClientEffects(st, index);
  Store<int32_t>(VarsAt(st, index), hlabi::entvars::netname, AllocEngineString(st, name.c_str()));
  char reason[kRejectReasonSize] = {};
  int admitted = DispatchGame<int, void*, const char*, const char*, char*>(
      st, hlabi::dll::pfnClientConnect, index, EdictAt(st, index), name.c_str(), address.c_str(), reason);
  ConnectResult result;
  result.reason.assign(reason, strnlen(reason, sizeof reason));
  if (admitted == 0) {
    ReleaseSlot(st, index);
    return result;
  }
  result.admitted = true;
  result.index = index;
  st.clients[static_cast<size_t>(index)] = ClientInfo{true, false, name, address, true};
  SetUpClientVars(st, index, name, false);
  st.signOnLeft[static_cast<size_t>(index)] = st.signOnFrames;
  if (st.signOnFrames == 0) PutInServer(st, index);
  return result;
}

// The end of sign-on: the client is in the game, its old game object
// released first (ReHLDS SV_WriteSpawn).
void PutInServer(State& st, int index) {
  st.clients[static_cast<size_t>(index)].signingOn = false;
  FreePrivateData(st, index);
  DispatchGame<void, void*>(st, hlabi::dll::pfnClientPutInServer, index, EdictAt(st, index));
}

// A frame of sign-on passes for every client that waits on frames.
void AdvanceSignOn(State& st) {
  for (int i = 1; i <= st.options.maxClients; ++i) {
    if (!st.clients[static_cast<size_t>(i)].signingOn) continue;
    int& left = st.signOnLeft[static_cast<size_t>(i)];
    if (left > 0 && --left == 0) PutInServer(st, i);
  }
}

ConnectResult Connect(State& st, const std::string& name, const std::string& address) {
  for (int i = 1; i <= st.options.maxClients; ++i) {
    if (!st.clients[static_cast<size_t>(i)].connected) return ConnectSlot(st, i, name, address);
  }
  ConnectResult full;
  full.reason = "Server is full.\n";
  return full;
}

// No ClientDisconnect first: the engine inactivated the clients at the map
// change, and it only disconnects clients that are still active.
void ReconnectClients(State& st) {
  for (int i = 1; i <= st.options.maxClients; ++i) {
    ClientInfo c = st.clients[static_cast<size_t>(i)];
    if (!c.connected || c.fake) continue;
    ConnectResult r = ConnectSlot(st, i, c.name, c.address);
    if (!r.admitted) st.engineNotes.push_back("Dropped " + c.name + " from server\nReason:  " + r.reason);
  }
}

// Bots do not come back over a map change: the engine drops them while they are active.
void DropFakeClients(State& st) {
  for (int i = 1; i <= st.options.maxClients; ++i) {
    if (!st.clients[static_cast<size_t>(i)].connected || !st.clients[static_cast<size_t>(i)].fake) continue;
    DispatchGame<void, void*>(st, hlabi::dll::pfnClientDisconnect, i, EdictAt(st, i));
    ReleaseSlot(st, i);
  }
}

// Only a client that got into the game is disconnected from it.
void Disconnect(State& st, int index) {
  if (index < 1 || index > st.options.maxClients || !st.clients[static_cast<size_t>(index)].connected) {
    Fatal("Disconnect: client %d is not connected", index);
  }
  if (!st.clients[static_cast<size_t>(index)].signingOn) {
    DispatchGame<void, void*>(st, hlabi::dll::pfnClientDisconnect, index, EdictAt(st, index));
  }
  ReleaseSlot(st, index);
}

// A connection that ends during sign-on (cancelled download, timeout, crash,
// a kick by the game) leaves without ClientDisconnect.
void DropWithoutDisconnect(State& st, int index) {
  if (index < 1 || index > st.options.maxClients || !st.clients[static_cast<size_t>(index)].connected) {
    Fatal("DropWithoutDisconnect: client %d is not connected", index);
  }
  ReleaseSlot(st, index);
}

// A client reconnecting from the address a slot already holds is given that
// slot again, with no ClientDisconnect for the old connection.
ConnectResult ReconnectOnSlot(State& st, int index, const std::string& name, const std::string& address) {
  if (index < 1 || index > st.options.maxClients) Fatal("ReconnectOnSlot: %d is not a client slot", index);
  st.clients[static_cast<size_t>(index)] = ClientInfo();
  return ConnectSlot(st, index, name, address);
}

int CreateBot(State& st, const std::string& name) {
  using Fn = void* (*)(const char*);
  void* e = reinterpret_cast<Fn>(st.engineTable[hlabi::eng::pfnCreateFakeClient])(name.c_str());
  if (e == nullptr) return -1;
  int index = EdictIndex(st, e);
  if (index < 1 || index > st.options.maxClients) Fatal("CreateFakeClient returned %p, not a client edict", e);
  return index;
}

// The client command is the outermost entry a Host_Error jumps back to: a
// command that ended in one ran no game handler to its end.
bool RunClientCommand(State& st, int index, const std::vector<std::string>& words) {
  if (index < 1 || index > st.options.maxClients || !st.clients[static_cast<size_t>(index)].connected) {
    Fatal("ClientCommand: client %d is not connected", index);
  }
  st.argv = words;
  st.args.clear();
  for (size_t i = 1; i < words.size(); ++i) st.args += (i > 1 ? " " : "") + words[i];
  st.inCommand = true;
  bool finished = RunGuarded(
      st,
      [](State& s, void* client) {
        int c = *static_cast<int*>(client);
        DispatchGame<void, void*>(s, hlabi::dll::pfnClientCommand, c, EdictAt(s, c));
      },
      &index);
  st.inCommand = false;
  st.argv.clear();
  st.args.clear();
  return finished && st.hookOutcomes.back().originalRan;
}

}  // namespace detail
}  // namespace sim
