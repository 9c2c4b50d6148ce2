// sim::Server: owns the simulated engine's state and the game root.
#include "simulator/sim.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "simulator/dispatch.h"
#include "simulator/engine.h"
#include "simulator/game_root.h"
#include "simulator/raw.h"

namespace sim {
namespace {
// Set at construction and cleared as the last step of destruction. It does not own the server; the
// test does.
Server* g_server = nullptr;
}

namespace detail {
namespace {
// The engine's functions are plain C functions with no server argument, so they find their state
// here. Server::state_ owns the object this points to.
State* g_current = nullptr;
}

// For code that cannot go on without a server. Where having none is a normal answer, as in the
// constructor's check for a second server, CurrentOrNull is used instead.
State& Current() {
  if (g_current == nullptr) Fatal("engine called with no sim::Server in existence");
  return *g_current;
}

State* CurrentOrNull() { return g_current; }

// Takes no ownership. Null means that no server exists, which is what allows the next one to be
// constructed.
void SetCurrent(State* state) { g_current = state; }

namespace {

// Either the option or the variable is enough. Only the variable's first character counts: "1" and
// "10" keep the root, while "0", "true" and an empty value do not.
bool KeepRoot(const ServerOptions& o) {
  const char* env = getenv("TESSARY_SIM_KEEP");
  return o.keepRoot || (env != nullptr && env[0] == '1');
}

void MakeGameDirectory(State& st) {
  st.root = MakeTempRoot();
  st.gameDirAbs = st.root + "/" + st.options.gameDir;
  MakeDirs(st.gameDirAbs + "/maps");
  // The option covers more than player models: without it the weapon models, the 19 weapon event
  // files and the laser sprite are missing too, and only the maps directory is made.
  if (st.options.playerModels) {
    for (const char* model : kPlayerModels) WriteDummyModel(st.gameDirAbs + "/" + model);
    for (const char* model : kWeaponModels) WriteDummyModel(st.gameDirAbs + "/" + model);
    for (int item = 0; item < 19; ++item) WriteFile(st.gameDirAbs + "/" + WeaponEvent(item), Bytes{'\n'});
    WriteFile(st.gameDirAbs + "/" + kLaserBeam, Bytes{'I', 'D', 'S', 'P', 2, 0, 0, 0});
  }
  char cwd[4096];
  // Read before the chdir below, because the destructor and RemoveRootAfterFatal go back here
  // before they delete the root. "/" stands in when the directory cannot be read or its path does
  // not fit the buffer.
  st.savedCwd = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
  if (chdir(st.root.c_str()) != 0) Fatal("chdir %s failed", st.root.c_str());
}

// calloc leaves each field not stored below at zero. The three blocks belong to the State and are
// freed in ~Server.
void MakeEngineMemory(State& st) {
  st.globals = static_cast<unsigned char*>(calloc(1, hlabi::globals::kSize));
  st.gamedllFuncs = static_cast<unsigned char*>(calloc(1, hlabi::gamedll::kSize));
  // Room beyond the five fields the plugin may know of, as the hosts have.
  st.metaGlobals = static_cast<unsigned char*>(calloc(1, hlabi::metaglobals::kSize + 16));
  CreateEdictPool(st);
  CreateStringPool(st);
  Store<int32_t>(st.globals, hlabi::globals::maxClients, st.options.maxClients);
  Store<int32_t>(st.globals, hlabi::globals::maxEntities, st.options.maxEdicts);
  // The plugin resolves a string_t as an offset from this base, so the string pool has to exist
  // before this store.
  StorePtr(st.globals, hlabi::globals::pStringBase, st.stringBase);
  // Clients are numbered from 1 and index these arrays directly, so each has one entry more than
  // maxClients: 32 clients give 33 entries, with entry 0 belonging to no client.
  st.clients.assign(static_cast<size_t>(st.options.maxClients) + 1, ClientInfo());
  st.players.assign(static_cast<size_t>(st.options.maxClients) + 1, GamePlayer());
  st.signOnLeft.assign(static_cast<size_t>(st.options.maxClients) + 1, 0);
  st.clientPools.assign(static_cast<size_t>(st.options.maxClients) + 1, ClientPool());
  // Kept apart from the options because SetSignOnFrames changes it while the server runs.
  st.signOnFrames = st.options.signOnFrames;
  // This and "deathmatch" go straight into the variable table, not into cvarRegistrations, so
  // Cvar() finds them but CvarRegistrations() does not list them.
  st.cvars["developer"] = Cvar{"developer", "0", 0, nullptr};
  // SV_SetMaxclients: a server of more than one slot plays deathmatch.
  st.cvars["deathmatch"] = Cvar{"deathmatch", st.options.maxClients >= 2 ? "1" : "0", 0, nullptr};
  BuildEngineTable(st);
  BuildMutilTable(st);
  BuildGameLibrary(st);
}

}  // namespace
}  // namespace detail

// A fatal error aborts the process without running ~Server, so the temp root has to be removed
// here. The pid check matters for death tests: a forked child inherits the State, and without the
// check its abort would delete the root the parent is still using.
void RemoveRootAfterFatal() {
  detail::State* st = detail::CurrentOrNull();
  if (st != nullptr && st->creatorPid == getpid() && !detail::KeepRoot(st->options)) {
    // The tree is deleted only once the process has left it; if going back fails, it stays on
    // disk.
    if (chdir(st->savedCwd.c_str()) == 0) detail::RemoveTree(st->root);
  }
}

// The host, message log and game library each receive the raw State pointer while members are
// initialized, so state_ must stay declared before them in the class. That order also destroys
// them before the State.
Server::Server(ServerOptions options)
    : state_(new detail::State()), host_(state_.get()), messages_(state_.get()), game_(state_.get()) {
  if (detail::CurrentOrNull() != nullptr) Fatal("only one sim::Server may exist at a time");
  // Edict 0 is the world and 1 to maxClients are the clients, and at least one more must remain
  // for other entities. With 32 clients, 33 edicts are refused and 34 are accepted.
  if (options.maxClients < 1 || options.maxEdicts <= options.maxClients + 1) Fatal("bad client or edict limits");
  state_->options = options;
  state_->creatorPid = getpid();
  // The State becomes current before the root and memory are made, with options and creatorPid
  // already filled in, since RemoveRootAfterFatal reads both if a later step fails.
  detail::SetCurrent(state_.get());
  g_server = this;
  detail::MakeGameDirectory(*state_);
  detail::MakeEngineMemory(*state_);
}

// Teardown runs from the user to the used: the plugin is closed while the tables, strings and
// edicts it may refer to still exist, and the State stops being current only at the end. Unlike
// UnloadPlugin, this makes no Detach call first.
Server::~Server() {
  detail::State& st = *state_;
  if (st.plugin.handle != nullptr) host_.Close();
  // What is still listed here are the file buffers never given back, the same ones
  // OutstandingFileLoads counts.
  for (const void* buffer : st.loadedFiles) free(const_cast<void*>(buffer));
  // Has to come before RemoveTree, or the process would be left standing in a deleted directory.
  if (chdir(st.savedCwd.c_str()) != 0) perror("chdir back");
  if (!detail::KeepRoot(st.options)) detail::RemoveTree(st.root);
  detail::DestroyStringPool(st);
  detail::DestroyEdictPool(st);
  detail::DestroyPrivateData(st);
  free(st.globals);
  free(st.gamedllFuncs);
  free(st.metaGlobals);
  detail::SetCurrent(nullptr);
  g_server = nullptr;
}

Server* Server::Current() { return g_server; }

const std::string& Server::Root() const { return state_->root; }
std::string Server::GameDirPath() const { return state_->gameDirAbs; }

// Keeps only the part after the last slash: "/data/maps/x.bsp" becomes maps/x.bsp in the game
// directory. A relative source path is looked up from the server's root, which is the current
// directory while the server exists, so tests should pass absolute paths.
void Server::AddMapFile(const std::string& sourcePath) {
  Bytes bytes;
  if (!detail::ReadFile(sourcePath, &bytes)) Fatal("AddMapFile: cannot read %s", sourcePath.c_str());
  size_t slash = sourcePath.rfind('/');
  std::string name = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
  detail::WriteFile(state_->gameDirAbs + "/maps/" + name, bytes);
}

// Takes the map name without its extension, whereas AddMapFile keeps the file name as given.
void Server::AddMapBytes(const std::string& mapName, const Bytes& bytes) {
  detail::WriteFile(state_->gameDirAbs + "/maps/" + mapName + ".bsp", bytes);
}

void Server::AddGameFile(const std::string& relativePath, const Bytes& bytes) {
  detail::WriteFile(state_->gameDirAbs + "/" + relativePath, bytes);
}

// The result of remove is ignored, so removing a file that is not there is no error.
void Server::RemoveGameFile(const std::string& relativePath) {
  remove((state_->gameDirAbs + "/" + relativePath).c_str());
}

bool Server::GameFileExists(const std::string& relativePath) const {
  return detail::FileExists(state_->gameDirAbs + "/" + relativePath);
}

// The read result is dropped, so a missing file and an empty one look the same; GameFileExists
// tells them apart.
Bytes Server::ReadGameFile(const std::string& relativePath) const {
  Bytes bytes;
  detail::ReadFile(state_->gameDirAbs + "/" + relativePath, &bytes);
  return bytes;
}

bool Server::RootFileExists(const std::string& relativePath) const {
  return detail::FileExists(state_->root + "/" + relativePath);
}

Bytes Server::ReadRootFile(const std::string& relativePath) const {
  Bytes bytes;
  detail::ReadFile(state_->root + "/" + relativePath, &bytes);
  return bytes;
}

std::string Server::ReadRootText(const std::string& relativePath) const {
  Bytes bytes = ReadRootFile(relativePath);
  return std::string(bytes.begin(), bytes.end());
}

// GameInit runs at most once per Server: the flag outlives an unload, so loading a plugin again
// does not repeat it. A load at any time other than PT_STARTUP neither runs it nor sets the flag.
bool Server::LoadPlugin(const std::string& path, const PluginLoadOptions& options) {
  if (!host_.LoadAll(path, options)) return false;
  if (!state_->gameInitDone && options.loadtime == hlabi::PT_STARTUP) {
    state_->gameInitDone = true;
    detail::DispatchGame<void>(*state_, hlabi::dll::pfnGameInit, -1);
  }
  return true;
}

// The library is closed only when Detach answers 1. After any other answer it stays open, because
// the plugin has not agreed to go.
bool Server::UnloadPlugin(int loadtime, int reason) {
  if (host_.Detach(loadtime, reason) != 1) return false;
  host_.Close();
  return true;
}

PluginHost& Server::Host() { return host_; }

// Only the override table changes; the file on disk stays as it is, and ReadGameFile still returns
// its contents. A second call for the same path replaces the first.
void Server::SetLoaderBytes(const std::string& relativePath, const Bytes& bytes) {
  state_->loaderOverrides[relativePath] = bytes;
}

void Server::ClearLoaderBytes(const std::string& relativePath) { state_->loaderOverrides.erase(relativePath); }

// Only records the request; the map change carries it out. Resetting the result to -1 keeps the
// answer of an earlier unload from being taken for this one.
void Server::UnloadAtMapChange(int reason) {
  state_->unloadAtMapChange = reason;
  state_->unloadAtMapChangeResult = -1;
}

int Server::UnloadAtMapChangeResult() const { return state_->unloadAtMapChangeResult; }

void* const* Server::EngineTable() const { return state_->engineTable; }
// This is the live block, not a copy: what a test writes through it, the engine and plugin read.
void* Server::Globals() const { return state_->globals; }
void* const* Server::MutilTable() const { return state_->mutilTable; }
void* const* Server::GameDllTable() const { return state_->gameDll; }
void* Server::MetaGlobals() const { return state_->metaGlobals; }

void Server::LoadMap(const std::string& name) { detail::LoadMap(*state_, name); }
bool Server::MapRunning() const { return state_->mapRunning; }
const std::string& Server::MapName() const { return state_->mapName; }
bool Server::Loading() const { return state_->loading; }

ConnectResult Server::Connect(const std::string& name, const std::string& address) {
  return detail::Connect(*state_, name, address);
}

void Server::Disconnect(int client) { detail::Disconnect(*state_, client); }
void Server::DropWithoutDisconnect(int client) { detail::DropWithoutDisconnect(*state_, client); }

ConnectResult Server::ReconnectOnSlot(int client, const std::string& name, const std::string& address) {
  return detail::ReconnectOnSlot(*state_, client, name, address);
}
int Server::CreateBot(const std::string& name) { return detail::CreateBot(*state_, name); }

bool Server::ClientCommand(int client, const std::vector<std::string>& words) {
  return detail::RunClientCommand(*state_, client, words);
}

// Returns a copy, which does not follow later changes to the slot. A number outside 1 to
// maxClients gives a default record, neither connected nor signing on.
ClientInfo Server::Client(int client) const {
  if (client < 1 || client > state_->options.maxClients) return ClientInfo();
  return state_->clients[static_cast<size_t>(client)];
}

int Server::MaxClients() const { return state_->options.maxClients; }

void Server::SetSignOnFrames(int frames) { state_->signOnFrames = frames; }

void Server::FinishSignOn(int client) {
  // Also catches numbers out of range, since Client() reports those as not signing on.
  if (!Client(client).signingOn) Fatal("FinishSignOn: client %d is not signing on", client);
  detail::PutInServer(*state_, client);
}

namespace {

// The setters below go through this, so a write to an entity that was freed or never made stops
// the test with its number instead of changing an unused slot.
unsigned char* VarsChecked(const detail::State& st, int edict) {
  if (!detail::EdictInUse(st, edict)) Fatal("entity %d is not in use", edict);
  return detail::VarsAt(st, edict);
}

}  // namespace

// Body and view get the same angles; call SetViewAngles afterwards where they should differ.
void Server::SetView(int edict, const Vec3& origin, const Vec3& angles) {
  SetOrigin(edict, origin);
  SetAngles(edict, angles);
  SetViewAngles(edict, angles);
}

void Server::SetOrigin(int edict, const Vec3& origin) {
  StoreVec(VarsChecked(*state_, edict), hlabi::entvars::origin, origin);
  // Traces meet an entity as it was last linked, so the link has to follow the store; the new
  // origin alone would not be enough.
  detail::LinkEdict(*state_, edict);
}

void Server::SetAngles(int edict, const Vec3& angles) {
  StoreVec(VarsChecked(*state_, edict), hlabi::entvars::angles, angles);
}

void Server::SetViewAngles(int edict, const Vec3& vAngle) {
  StoreVec(VarsChecked(*state_, edict), hlabi::entvars::v_angle, vAngle);
}

// Replaces the whole word, dropping bits such as FL_ONGROUND that were set before. To add a bit,
// read the old value first, as KillEntity does.
void Server::SetFlags(int edict, int flags) { Store<int32_t>(VarsChecked(*state_, edict), hlabi::entvars::flags, flags); }

void Server::SetEffects(int edict, int effects) {
  Store<int32_t>(VarsChecked(*state_, edict), hlabi::entvars::effects, effects);
}

// Writes the field only; no damage or death code of the game runs.
void Server::SetHealth(int edict, float health) {
  Store<float>(VarsChecked(*state_, edict), hlabi::entvars::health, health);
}

bool Server::JoinTeam(int client, int team) { return detail::JoinTeam(*state_, client, team); }
bool Server::RespawnPlayer(int client) { return detail::RespawnPlayer(*state_, client); }

int Server::Team(int client) const {
  if (client < 1 || client > state_->options.maxClients) return 0;
  return state_->players[static_cast<size_t>(client)].team;
}

// The array is read only for teams 1 and 2. kTeamVip gives 0, so ask for kTeamCounterTerrorists to
// learn the limit that covers the VIP.
int Server::TeamCapacity(int team) const {
  return team == kTeamTerrorists || team == kTeamCounterTerrorists ? state_->teamCapacity[team] : 0;
}

// The restart happens in the game rules' think, which counts the level's
// spawn points again before it ends.
void Server::RestartRound() {
  detail::RestartRound(*state_);
  detail::CheckLevelInitialized(*state_);
}

bool Server::CanBuy(int client) { return detail::CanBuy(*state_, client); }

bool Server::PlayerCanMove(int client) const {
  // Called only for its check that the entity is in use; the pointer is not needed.
  VarsChecked(*state_, client);
  return !detail::PlayerInSolid(*state_, client);
}

void Server::RunFrame(float dt) { detail::RunFrame(*state_, dt); }
// Moves the clock alone: nothing thinks, falls or is freed until RunFrame.
void Server::SetTime(float time) { Store<float>(state_->globals, hlabi::globals::time, time); }
float Server::Time() const { return Load<float>(state_->globals, hlabi::globals::time); }
void Server::ExecuteServerCommands() { detail::RunServerCommands(*state_); }

void Server::FreeEntity(int index) {
  VarsChecked(*state_, index);
  detail::FreeEdict(*state_, index);
}

void Server::KillEntity(int index) {
  unsigned char* v = VarsChecked(*state_, index);
  // The bit is added to the flags already there. The entity stays live, and LiveEntities still
  // lists it, until the end of the next frame.
  Store<int32_t>(v, hlabi::entvars::flags, Load<int32_t>(v, hlabi::entvars::flags) | hlabi::FL_KILLME);
}

int Server::CreateEntity(const std::string& classname, const Vec3& origin) {
  int index = detail::GameCreateNamedEntity(*state_, classname.c_str());
  if (index < 0) return -1;
  StoreVec(detail::VarsAt(*state_, index), hlabi::entvars::origin, origin);
  detail::LinkEdict(*state_, index);
  return index;
}

// The bound is the whole pool, not the edicts in use, so a test can inspect a free slot. With 900
// edicts, 0 to 899 are accepted.
Entity Server::Ent(int index) const {
  if (index < 0 || index >= state_->maxEdicts) Fatal("entity index %d outside the pool", index);
  return Entity(detail::EdictAt(*state_, index), state_->stringBase, index);
}

int Server::EdictCount() const { return state_->numEdicts; }
int Server::MaxEdicts() const { return state_->maxEdicts; }

// A snapshot of indices in ascending order, with free slots skipped. It goes stale once entities
// are freed or created.
std::vector<int> Server::LiveEntities() const {
  std::vector<int> out;
  for (int i = 0; i < state_->numEdicts; ++i) {
    if (detail::EdictInUse(*state_, i)) out.push_back(i);
  }
  return out;
}

std::vector<int> Server::FindByClass(const std::string& classname) const {
  std::vector<int> out;
  for (int i : LiveEntities()) {
    if (Ent(i).Classname() == classname) out.push_back(i);
  }
  return out;
}

int Server::IndexOf(const void* edict) const { return detail::EdictIndex(*state_, edict); }
// Going through Ent makes an index outside the pool fatal, while IndexOf, the opposite direction,
// answers -1 for a pointer it does not know.
void* Server::EdictPointer(int index) const { return Ent(index).Raw(); }
std::string Server::String(int32_t value) const { return detail::ResolveString(*state_, value); }
int32_t Server::AllocString(const std::string& text) { return detail::AllocEngineString(*state_, text.c_str()); }
bool Server::InStringPool(uintptr_t address) const { return detail::InStringPool(*state_, address); }

std::string Server::Cvar(const std::string& name) const {
  auto it = state_->cvars.find(name);
  return it == state_->cvars.end() ? "" : it->second.value;
}

// atof reads a leading number and gives 0 when there is none, so an unknown variable, an empty one
// and "0" all read as 0.
float Server::CvarFloat(const std::string& name) const { return static_cast<float>(atof(Cvar(name).c_str())); }

void Server::SetCvar(const std::string& name, const std::string& value) {
  detail::Cvar* c = detail::FindCvar(*state_, name);
  if (c == nullptr) {
    state_->cvars[name] = detail::Cvar{name, value, 0, nullptr};
  } else {
    // Only the value is assigned, so the entry keeps whatever else was recorded when it was
    // registered.
    c->value = value;
  }
}

std::vector<CvarRecord> Server::CvarRegistrations() const {
  std::vector<CvarRecord> out = state_->cvarRegistrations;
  // Filled in on the copy at each call: value shows the variable as it is now, while defaultValue
  // stays what it was at registration.
  for (CvarRecord& r : out) r.value = Cvar(r.name);
  return out;
}

void Server::QueueTrace(const TraceScript& result) { state_->traceScript.push_back(result); }
size_t Server::QueuedTraces() const { return state_->traceScript.size(); }
// Like the other recorders returned by reference, this is the live list. It can grow with the next
// engine call, so copy an element before running more of the server.
const std::vector<TraceCall>& Server::Traces() const { return state_->traces; }
const std::vector<HullTraceCall>& Server::HullTraces() const { return state_->hullTraces; }
long Server::HullTraceCount() const { return state_->hullTraceCount; }

MessageLog& Server::Messages() { return messages_; }
const std::vector<std::string>& Server::ServerPrints() const { return state_->serverPrints; }

// Joined with no separator, so text printed in several pieces can be searched as one line.
std::string Server::ServerPrintText() const {
  std::string all;
  for (const std::string& p : state_->serverPrints) all += p;
  return all;
}

std::vector<ClientCommandRecord> Server::ClientCommands(int client) const {
  std::vector<ClientCommandRecord> out;
  for (const ClientCommandRecord& r : state_->clientCommands) {
    // A negative number selects the commands of every client, in the order they were sent.
    if (client < 0 || r.client == client) out.push_back(r);
  }
  return out;
}

const std::vector<std::string>& Server::ServerCommands() const { return state_->serverCommands; }
const std::vector<std::string>& Server::ExecutedServerCommands() const { return state_->executedCommands; }
const std::vector<std::string>& Server::EngineNotes() const { return state_->engineNotes; }
const std::vector<LogLine>& Server::HostLogs() const { return state_->logs; }

std::vector<LogLine> Server::HostLogs(const std::string& function) const {
  std::vector<LogLine> out;
  for (const LogLine& l : state_->logs) {
    if (l.function == function) out.push_back(l);
  }
  return out;
}

const std::vector<UserMessageRecord>& Server::UserMessageRegistrations() const {
  return state_->userMessageRegistrations;
}

std::vector<std::string> Server::Precached(PrecacheKind kind) const { return detail::PrecacheNames(*state_, kind); }

const std::vector<std::string>& Server::PrecacheCalls() const { return state_->precacheCalls; }
const std::vector<SetModelCall>& Server::SetModelCalls() const { return state_->setModels; }
const std::vector<EngineString>& Server::EngineStrings() const { return state_->engineStrings; }
const std::vector<FileLoad>& Server::FileLoads() const { return state_->fileLoads; }
int Server::OutstandingFileLoads() const { return static_cast<int>(state_->loadedFiles.size()); }
const std::vector<std::string>& Server::HostErrors() const { return state_->hostErrors; }
const std::vector<HookOutcome>& Server::HookOutcomes() const { return state_->hookOutcomes; }

// Searches from the newest entry back, so repeated dispatches give the latest. The pointer leads
// into the live vector, and a later dispatch may move its elements; copy the outcome to keep it.
const HookOutcome* Server::LastOutcome(const std::string& hook) const {
  for (auto it = state_->hookOutcomes.rbegin(); it != state_->hookOutcomes.rend(); ++it) {
    if (it->hook == hook) return &*it;
  }
  return nullptr;
}

GameLibrary& Server::Game() { return game_; }

}  // namespace sim
