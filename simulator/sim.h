// The simulated Half-Life engine, Counter-Strike game library and Metamod
// host that the tests run the built plugin in.
//
//   sim::Server s;                              // temp game root with cstrike/ and the player models
//   ASSERT_TRUE(s.LoadPlugin(TESSARY_PLUGIN_PATH)) << s.Host().Error();
//   s.AddMapFile(std::string(TESSARY_BUNDLED_MAPS) + "/tessary_box.bsp");
//   s.LoadMap("tessary_box");
//   sim::ConnectResult admin = s.Connect("host", "loopback");
//   s.SetView(admin.index, {0, 0, 36}, {0, 90, 0});
//   s.RunFrame(0.1f);
//   auto menus = s.Messages().UserMessages("ShowMenu", admin.index);
//   s.ClientCommand(admin.index, {"menuselect", "3"});
//
// One Server exists at a time: the engine functions handed to the plugin are
// plain C functions and find the server through a global. While it exists
// the process's current directory is the server's game root.
//
// Engine misuse that stops the real engine (see fatal.h) prints the reason
// and aborts the test program; check such cases with EXPECT_DEATH.
//
// Every entity the game gives a class has a game object, allocated through
// the engine as the edict's pvPrivateData (GameLibrary::Object). The engine
// frees an entity as ReHLDS ED_Free does: the game's NEW_DLL_FUNCTIONS
// pfnOnFreeEntPrivateData through the host (the plugin's pre hook, the
// game's own unless superseded, the plugin's post hook), then the object if
// the edict still holds it. Freed objects stay registered: the game reading
// one through a pointer it kept stops the server ("IndexOfEdict: bad
// entity"), never a read of freed memory.
#ifndef TESSARY_SIMULATOR_SIM_H
#define TESSARY_SIMULATOR_SIM_H

#include <memory>
#include <string>
#include <vector>

#include "simulator/abi_layout.h"
#include "simulator/entity.h"
#include "simulator/fatal.h"
#include "simulator/game_library.h"
#include "simulator/message_log.h"
#include "simulator/plugin_host.h"
#include "simulator/records.h"

namespace sim {

namespace detail { struct State; }

// How pfnGetGameDir reports the game directory.
enum class GameDirForm {
  Name,              // "cstrike" (what current engines do)
  NameWithSlash,     // "cstrike/"
  FullPath,          // "/tmp/tessary-sim-XXXXXX/cstrike"
  FullPathWithSlash, // "/tmp/tessary-sim-XXXXXX/cstrike/"
  FullPathBackslash, // "/tmp/tessary-sim-XXXXXX\cstrike\" (engines that mix separators)
};

// How pfnAllocString (and the engine's own entity strings) treat a backslash.
enum class StringEscapes {
  Shipped,    // the engine as commonly shipped: backslash + 'n' becomes a newline, nothing else changes
  Original,   // the original engine: backslash + 'n' a newline, any other backslash swallows the next character
  Xash,       // backslash + 'n', 'r', 't' become newline, return, tab
};

struct ServerOptions {
  std::string gameDir = "cstrike";   // name of the game directory under the root
  GameDirForm gameDirForm = GameDirForm::Name;
  std::string gameDirReport;         // when set, pfnGetGameDir writes exactly this
  int maxClients = 32;               // more than one: the "deathmatch" variable is 1 (SV_SetMaxclients), else 0
  int maxEdicts = 900;
  bool playerModels = true;          // put dummy CS player and weapon models into the game directory
  bool gameRegistersShowMenu = true; // the game library registers "ShowMenu" at world spawn
  // The game library precaches every weapon's world model, event and generic
  // file, the pick-up sound and the laser sprite at world spawn, as
  // Counter-Strike's W_Precache does; when false, an armoury item precaches
  // its own when it spawns (a new name once the map has loaded stops the
  // engine) and no laser sprite is loaded.
  bool gamePrecachesWeapons = true;
  bool keepRoot = false;             // leave the temp root on disk (also: TESSARY_SIM_KEEP=1)
  // 64-bit only: map the engine's string pool far (terabytes) from where the
  // plugin will load, so that no offset of the plugin's own texts fits a
  // string_t, as on a 64-bit engine that places its strings elsewhere.
  bool farStringPool = false;
  StringEscapes stringEscapes = StringEscapes::Shipped;
  // Frames a connection signs on between ClientConnect and
  // ClientPutInServer (at the start of the frame that ends it); 0 puts it in
  // the server at once, -1 keeps it signing on until FinishSignOn. The map
  // change's reconnection signs on the same way.
  int signOnFrames = 0;
  // A client put in the server starts as Counter-Strike starts it before it
  // chooses a team: spawned once at the first terrorist spot (which becomes
  // the counter-terrorists' last spot), then invisible (EF_NODRAW), not
  // solid and out of harm's way until JoinTeam. When false a client stays
  // as connected: where the test puts it, visible, in no team.
  bool spectatorStart = false;
  // Model names in pfnSetModel and pfnPrecacheModel compare case-sensitively,
  // as on the engine as shipped ("models/W_AWP.mdl" is a new name); true for
  // an engine that folds their case. Sound, event and generic names always fold.
  bool foldModelCase = false;
};

// Counter-Strike's teams, as Server::JoinTeam takes them.
constexpr int kTeamTerrorists = 1;
constexpr int kTeamCounterTerrorists = 2;
constexpr int kTeamVip = 3;   // a counter-terrorist who spawns at the VIP's spot

struct ConnectResult {
  bool admitted = false;
  int index = -1;          // client edict index when admitted
  std::string reason;      // the reject reason buffer; meaningful only when refused
};

// A client slot as the engine sees it.
struct ClientInfo {
  bool connected = false;
  bool fake = false;
  std::string name;
  std::string address;
  bool signingOn = false;   // connected, not yet put in the server
};

class Server {
 public:
  explicit Server(ServerOptions options = ServerOptions());
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The server that exists now, or nullptr.
  static Server* Current();

  // --- game directory --------------------------------------------------
  const std::string& Root() const;      // the temp root (the current directory)
  std::string GameDirPath() const;      // absolute path of <root>/<gamedir>
  void AddMapFile(const std::string& sourcePath);                 // copied to <gamedir>/maps/
  void AddMapBytes(const std::string& mapName, const Bytes& bytes);  // <gamedir>/maps/<mapName>.bsp
  void AddGameFile(const std::string& relativePath, const Bytes& bytes);  // under <gamedir>
  void RemoveGameFile(const std::string& relativePath);
  // From now on pfnLoadFileForMe hands out these bytes for that game path
  // (e.g. "maps/x.bsp"), whatever the file holds: a map file damaged or
  // replaced on disk after the engine itself read the map.
  void SetLoaderBytes(const std::string& relativePath, const Bytes& bytes);
  void ClearLoaderBytes(const std::string& relativePath);
  bool GameFileExists(const std::string& relativePath) const;
  Bytes ReadGameFile(const std::string& relativePath) const;     // empty when missing
  // Files relative to the root (the current directory), e.g. "tessary_mm-cur.txt".
  bool RootFileExists(const std::string& relativePath) const;
  Bytes ReadRootFile(const std::string& relativePath) const;
  // As text, byte for byte.
  std::string ReadRootText(const std::string& relativePath) const;

  // --- plugin host -----------------------------------------------------
  // Runs the host's whole load sequence (see PluginHost::LoadAll), then the
  // game's GameInit through the hooks. False with Host().Error() on failure.
  bool LoadPlugin(const std::string& path, const PluginLoadOptions& options = PluginLoadOptions());
  // Meta_Detach then dlclose when it agrees. False when the plugin refused.
  bool UnloadPlugin(int loadtime = hlabi::PT_ANYTIME, int reason = hlabi::PNL_COMMAND);
  PluginHost& Host();
  // The host's plugin list stops naming the plugin: it is unloaded at the
  // next map change (Meta_Detach at PT_CHANGELEVEL, then dlclose when it
  // agrees), after the game's ServerDeactivate and before the old map's
  // entities are freed. The answer is UnloadAtMapChangeResult() (-1: not yet).
  void UnloadAtMapChange(int reason = hlabi::PNL_INI_DELETED);
  int UnloadAtMapChangeResult() const;
  // Strings the engine still holds that point into the unloaded plugin's
  // address range: the precache list, the map name and the string fields of
  // live entities. Empty when none does (or when no plugin was ever opened).
  // What was handed over earlier is in EngineStrings() and SetModelCalls().
  std::vector<EngineString> StringsIntoUnloadedPlugin() const;

  // --- the engine's tables, for tests that call the engine directly ------
  void* const* EngineTable() const;     // 158 slots, as handed to GiveFnptrsToDll
  void* Globals() const;                // globalvars_t bytes
  void* const* MutilTable() const;      // 18 slots
  void* const* GameDllTable() const;    // the game library's 50 DLL_FUNCTIONS slots
  void* MetaGlobals() const;            // meta_globals_t bytes

  // --- map lifecycle ---------------------------------------------------
  // Loads <gamedir>/maps/<name>.bsp: deactivates a running map (every game
  // object freed through the game, the clients' too), spawns the world and
  // the map's entities through the hooks as ReHLDS ED_LoadFromFile does
  // (each entity's object before its keys; with "deathmatch" not 0 an entity
  // whose spawnflags have 2048 is freed without spawning; one whose spawn
  // answers -1, marks it FL_KILLME or frees it, as info_null does, is gone
  // right after), activates (the game's ServerActivate fills its class
  // table, then the engine's settling frames: the game's StartFrame and the
  // engine's physics 16 times, twice with one slot, so tossed items lie on
  // the floor), and connects every client again.
  void LoadMap(const std::string& name);
  bool MapRunning() const;
  const std::string& MapName() const;
  bool Loading() const;                 // world and entity spawns before activation

  // --- clients ---------------------------------------------------------
  ConnectResult Connect(const std::string& name, const std::string& address);
  void Disconnect(int client);
  // The engine's slot is given up with no ClientDisconnect: a connection that
  // ended during sign-on. The next Connect may be given the same slot.
  void DropWithoutDisconnect(int client);
  // A new connection on that slot, with no ClientDisconnect for the one that
  // held it (the engine reusing the slot of a client reconnecting from the
  // same address).
  ConnectResult ReconnectOnSlot(int client, const std::string& name, const std::string& address);
  // Through the plugin's pfnCreateFakeClient hook when it has one; -1 when no bot came back.
  int CreateBot(const std::string& name);
  // Sets Cmd_Argv/Argc/Args for the duration and dispatches ClientCommand.
  // Returns true when the game library's own handler ran.
  bool ClientCommand(int client, const std::vector<std::string>& words);
  ClientInfo Client(int client) const;
  int MaxClients() const;
  // Sign-on of the connections from now on (see ServerOptions::signOnFrames).
  // An unreliable message to a client signing on is dropped (see
  // MessageLog::Dropped); a disconnect while signing on reaches no
  // ClientDisconnect.
  void SetSignOnFrames(int frames);
  void FinishSignOn(int client);   // ClientPutInServer now

  // Setters for a client (or any entity) the test drives.
  void SetView(int edict, const Vec3& origin, const Vec3& angles);  // origin, angles and v_angle
  void SetOrigin(int edict, const Vec3& origin);
  void SetAngles(int edict, const Vec3& angles);
  void SetViewAngles(int edict, const Vec3& vAngle);
  void SetFlags(int edict, int flags);
  void SetEffects(int edict, int effects);
  void SetHealth(int edict, float health);

  // --- Counter-Strike's players ----------------------------------------
  // The game finds the spots through its class table (see
  // GameLibrary::FindByClass) as ReGameDLL player.cpp EntSelectSpawnPoint /
  // SelectSpawnSpot do: terrorists at info_player_deathmatch,
  // counter-terrorists at info_player_start, the VIP at the first
  // info_vip_start (else as a counter-terrorist). A spawn takes, from the
  // spot the search finds after the team's last one, cyclically, the first
  // with no other live player within 64 units and not at 0 0 0; when none
  // is, the first found, once every other player within 64 units of it took
  // 200 damage; with none, the first info_player_deathmatch; with none at
  // all the world ("PutClientInServer: no info_player_start on level"). The
  // player stands a unit above it, facing its way, alive, visible and solid,
  // and joins the game's "player" chain. The spot becomes the terrorists'
  // last for a terrorist, else the counter-terrorists'; the game keeps a raw
  // pointer to its object (cleared at world spawn) and starts the next
  // search after the edict the object's pev leads to: an object freed since
  // stops the server ("IndexOfEdict: bad entity"), one the edict no longer
  // holds (kept by a plugin) is still read, and the search goes on after
  // the freed edict.
  // JoinTeam puts the client in that team and spawns it; false (and no
  // spawn) when the team has as many players as TeamCapacity.
  bool JoinTeam(int client, int team);
  bool RespawnPlayer(int client);          // false when the client is in no team
  int Team(int client) const;              // 0 when in none; the VIP is a counter-terrorist
  // The team's spawn points as the game counts them (UTIL_CountEntities
  // through its class table): at the level's first think (the activation's
  // first frame) and again after each round restart.
  int TeamCapacity(int team) const;
  // The game's own restart in its think (after a round ends): every armoury
  // item in its class table drops to the floor, every player in a team
  // spawns again, and the level counts its spawn points anew. Items a
  // plugin created are not in the table.
  void RestartRound();
  // The game lets the client buy where it stands: inside a func_buyzone of
  // no team or the client's (the origin in solid in the zone model's hull 1);
  // on a map that had no buy zone at activation, within 200 units of a spawn
  // point of its team. False for a client in no team.
  bool CanBuy(int client);
  // The player's standing hull is clear of solid. A spawned player in solid
  // tries one entry of the game's 54-entry stuck table per frame, in order,
  // and is moved to the first free one only when it is entry 27 or later;
  // else it stays stuck for good.
  bool PlayerCanMove(int client) const;

  // --- frames and time -------------------------------------------------
  // time += dt, the players' moves (the stuck rule), StartFrame (the game's
  // think), the engine's physics (a tossed entity not resting falls to what
  // is below it and rests there: FL_ONGROUND), queued server commands, then
  // FL_KILLME entities are freed as the engine frees any.
  void RunFrame(float dt);
  void SetTime(float time);
  float Time() const;
  // Runs the queued server commands now ("restart" reloads the current map).
  void ExecuteServerCommands();

  // --- entities --------------------------------------------------------
  // What the game or another plugin does to an entity: freed at once (the
  // engine's own freeing, as pfnRemoveEntity), or marked FL_KILLME and freed
  // after the frame.
  void FreeEntity(int index);
  void KillEntity(int index);
  // A new entity the game makes with its CREATE_NAMED_ENTITY (the engine's
  // pfnCreateNamedEntity through the host, which gives it its object), not
  // spawned; it goes into the game's class table. -1 for a class the game lacks.
  int CreateEntity(const std::string& classname, const Vec3& origin);
  Entity Ent(int index) const;
  Entity World() const { return Ent(0); }
  int EdictCount() const;                    // highest index in use + 1
  int MaxEdicts() const;
  std::vector<int> LiveEntities() const;     // not free, world and clients included
  // Live entities whose classname reads that now, in entity order (the
  // engine's view; the game's own search is GameLibrary::FindByClass).
  std::vector<int> FindByClass(const std::string& classname) const;
  int IndexOf(const void* edict) const;      // -1 when not an edict of the pool
  void* EdictPointer(int index) const;
  // Engine strings: the pool behind pStringBase.
  std::string String(int32_t value) const;
  int32_t AllocString(const std::string& text);
  bool InStringPool(uintptr_t address) const;

  // --- console variables -----------------------------------------------
  std::string Cvar(const std::string& name) const;   // "" when unknown
  float CvarFloat(const std::string& name) const;
  void SetCvar(const std::string& name, const std::string& value);  // creates engine cvars too
  std::vector<CvarRecord> CvarRegistrations() const;  // pfnCVarRegister calls, in order

  // --- line traces -----------------------------------------------------
  // pfnTraceLine and pfnTraceHull meet the world and every entity that was
  // SOLID_BSP with a brush model "*N" when last linked (and still is), at
  // its origin, but those only monsters meet (FL_MONSTERCLIP), and every
  // SOLID_BBOX entity as its box; pHit names what was hit. A turned brush
  // entity keeps its angles, is linked in a box as wide as its farthest
  // bound, and the traces meet its model turned as the engine turns it
  // (SV_SingleClipMoveToEntity). pfnTraceModel traces one entity's
  // model as if it were solid (a v1 == v2 trace: is the point inside it);
  // pfnPointContents reads the world's point hull only. The game's spawn of
  // a brush entity follows its class's spawn code (game_brushes.cpp): how
  // solid (func_door not with spawnflags 8 or a "skin", func_breakable
  // always, func_conveyor not with spawnflags 2, ...), a door that starts
  // open at its open position or angles; triggers and zones SOLID_TRIGGER
  // (hidden unless "showtriggers"); a func_buyzone of a team out of 0..2
  // serves both ("Bad team number (%i) in func_buyzone").
  void QueueTrace(const TraceScript& result);   // the next pfnTraceLine returns this
  size_t QueuedTraces() const;
  const std::vector<TraceCall>& Traces() const;
  const std::vector<HullTraceCall>& HullTraces() const;   // pfnTraceHull, never scripted: the first 4096
  long HullTraceCount() const;                             // every one

  // --- recorders -------------------------------------------------------
  // Every message sent, and what each client holds of the effects sent to
  // it: its 4096 particles and 128 beams (MessageLog::Pool).
  MessageLog& Messages();
  const std::vector<std::string>& ServerPrints() const;
  std::string ServerPrintText() const;                  // all prints joined
  std::vector<ClientCommandRecord> ClientCommands(int client = -1) const;  // pfnClientCommand
  const std::vector<std::string>& ServerCommands() const;   // pfnServerCommand texts
  const std::vector<std::string>& ExecutedServerCommands() const;
  // The engine's own console lines: unknown commands, dropped clients, entities it could not create.
  const std::vector<std::string>& EngineNotes() const;
  const std::vector<LogLine>& HostLogs() const;
  std::vector<LogLine> HostLogs(const std::string& function) const;
  const std::vector<UserMessageRecord>& UserMessageRegistrations() const;
  // This map's precache list of that kind, in order (without the empty slot 0).
  std::vector<std::string> Precached(PrecacheKind kind = PrecacheKind::Model) const;
  const std::vector<std::string>& PrecacheCalls() const;
  const std::vector<SetModelCall>& SetModelCalls() const;
  const std::vector<EngineString>& EngineStrings() const;
  const std::vector<FileLoad>& FileLoads() const;
  int OutstandingFileLoads() const;
  // Host complaints, such as "Plugin didn't set meta_result in ClientCommand".
  const std::vector<std::string>& HostErrors() const;
  const std::vector<HookOutcome>& HookOutcomes() const;
  const HookOutcome* LastOutcome(const std::string& hook) const;  // nullptr when never dispatched
  GameLibrary& Game();

 private:
  std::unique_ptr<detail::State> state_;
  PluginHost host_;
  MessageLog messages_;
  GameLibrary game_;
};

}  // namespace sim

#endif
