// The simulator's internal state: one record behind sim::Server, reached by
// the C engine functions through Current().
#ifndef TESSARY_SIMULATOR_STATE_H
#define TESSARY_SIMULATOR_STATE_H

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bsptools/bsp.h"
#include "simulator/abi_layout.h"
#include "simulator/records.h"
#include "simulator/sim.h"

namespace sim {
namespace detail {

struct PluginState {
  void* handle = nullptr;
  std::string path;
  std::string error;
  void* metaQuery = nullptr;
  void* metaInit = nullptr;
  void* giveFnptrs = nullptr;
  void* metaAttach = nullptr;
  void* metaDetach = nullptr;
  std::string queryVersion;       // the buffer handed to Meta_Query
  void* plinfo = nullptr;
  void* metaFunctions[hlabi::metafn::kSlots] = {};
  void* dllHooks[hlabi::dll::kSlots] = {};
  void* dllPostHooks[hlabi::dll::kSlots] = {};
  void* newDllHooks[hlabi::newdll::kSlots] = {};
  void* newDllPostHooks[hlabi::newdll::kSlots] = {};
  void* engineHooks[hlabi::eng::kSlots] = {};
  void* enginePostHooks[hlabi::eng::kSlots] = {};
  int entityApiVersion = 0;
  int engineVersion = 0;
  bool attached = false;
  bool closed = false;
  uintptr_t rangeBegin = 0;
  uintptr_t rangeEnd = 0;
};

struct Precache {
  std::string name;
  uintptr_t pointer = 0;   // the caller's pointer, which the original engine keeps
  // What a look-up compares with: the kept pointer, as the original engine
  // reads it, or the engine's own copy for entries it made itself.
  const char* Text() const { return pointer != 0 ? reinterpret_cast<const char*>(pointer) : name.c_str(); }
};

// A solid entity as the engine linked it: where its bounds were then
// (plain floats: every trace reads them all).
struct LinkedBrush {
  int index = 0;
  int model = 0;   // its brush model; -1 for a SOLID_BBOX box
  float absmin[3] = {}, absmax[3] = {};
};

struct UserMessage {
  std::string name;
  int size = 0;
  int id = 0;
  bool byGame = false;
};

struct Cvar {
  std::string name;
  std::string value;
  int flags = 0;
  const void* record = nullptr;   // caller's cvar_t; nullptr for engine cvars
};

// A block of an edict's private data the engine gave the game; a freed one
// stays registered (and its memory unused) until the server goes.
struct PrivateBlock {
  unsigned char* bytes = nullptr;
  size_t size = 0;
  bool freed = false;
};

// One entry of the game's class table: the entity's pev (its edict here),
// its index when added, the chain's next entry and, in a slot, the entry the
// last search found. -1 for none.
struct HashItem {
  int pev = -1;
  int pevIndex = 0;
  int lastHash = -1;
  int next = -1;
};

// The 2048 slots first, then the chains' further entries.
struct ClassTable {
  std::vector<HashItem> items;
  std::vector<int> freeNodes;
};

// What the game keeps of a player, per client slot.
struct GamePlayer {
  int team = 0;         // 0 none, 1 terrorists, 2 counter-terrorists (the VIP too)
  bool vip = false;
  int stuckNext = 0;    // the next entry of the stuck table the player movement tries
};

struct State {
  ServerOptions options;
  // Metamod's plugin list no longer names the plugin: the host unloads it at
  // the next map change, right after the game's ServerDeactivate (reason, or -1).
  int unloadAtMapChange = -1;
  int unloadAtMapChangeResult = -1;   // what Meta_Detach answered
  // What pfnLoadFileForMe hands out for a game path instead of the file.
  std::map<std::string, std::vector<uint8_t>> loaderOverrides;
  pid_t creatorPid = 0;
  std::string root;
  std::string gameDirAbs;
  std::string savedCwd;

  // Engine memory handed to the plugin.
  unsigned char* globals = nullptr;
  unsigned char* edicts = nullptr;
  int maxEdicts = 0;
  int numEdicts = 0;
  char* stringBase = nullptr;
  size_t stringUsed = 0;
  size_t stringCapacity = 0;
  void* engineTable[hlabi::eng::kSlots] = {};
  void* mutilTable[hlabi::mutil::kSlots] = {};
  void* gameDll[hlabi::dll::kSlots] = {};
  void* gameNewDll[hlabi::newdll::kSlots] = {};
  unsigned char* gamedllFuncs = nullptr;  // gamedll_funcs_t handed to Meta_Attach
  unsigned char* metaGlobals = nullptr;   // meta_globals_t

  // Map.
  bool mapRunning = false;
  bool loading = false;
  std::string mapName;
  bsp::Geometry geometry;
  bool haveGeometry = false;
  // The solid brush entities as they were last linked, which the engine's
  // traces look through, in entity order.
  std::vector<LinkedBrush> linkedBrushes;
  std::vector<Precache> precache;        // index 0 is the empty slot, as in the engine
  std::vector<Precache> soundPrecache;   // the same for sounds, events and generic files
  std::vector<Precache> eventPrecache;
  std::vector<Precache> genericPrecache;
  bool gameInitDone = false;

  // Clients, index 1..maxClients (0 unused).
  std::vector<ClientInfo> clients;
  int signOnFrames = 0;             // how long a connection signs on: frames, or -1 until FinishSignOn
  std::vector<int> signOnLeft;      // per client slot

  // Where a Host_Error jumps to (a jmp_buf), nullptr when no entry catches it.
  void* abortTarget = nullptr;

  // Command in progress.
  bool inCommand = false;
  std::vector<std::string> argv;
  std::string args;
  std::deque<std::string> commandQueue;

  // Message in progress.
  bool messageOpen = false;
  NetMessage current;

  // Engine state that tests read back.
  std::map<std::string, Cvar> cvars;
  std::vector<UserMessage> userMessages;
  std::deque<TraceScript> traceScript;
  std::set<const void*> loadedFiles;

  // Records.
  std::vector<NetMessage> messages;
  std::vector<NetMessage> droppedMessages;   // unreliable ones to clients still signing on
  std::vector<std::string> serverPrints;
  std::vector<ClientCommandRecord> clientCommands;
  std::vector<std::string> serverCommands;
  std::vector<std::string> executedCommands;
  std::vector<LogLine> logs;
  std::vector<CvarRecord> cvarRegistrations;
  std::vector<UserMessageRecord> userMessageRegistrations;
  std::vector<std::string> precacheCalls;
  std::vector<Precache> precacheHistory;
  std::vector<SetModelCall> setModels;
  std::vector<EngineString> engineStrings;
  std::vector<TraceCall> traces;
  std::vector<HullTraceCall> hullTraces;
  long hullTraceCount = 0;
  std::vector<FileLoad> fileLoads;
  std::vector<std::string> hostErrors;
  std::vector<HookOutcome> hookOutcomes;
  std::vector<std::string> engineNotes;   // what the engine itself says on its console
  std::vector<int32_t> seenStrings;   // per edict and string field: last value scanned

  // Game library.
  std::vector<GameCall> gameCalls;
  std::map<int, std::vector<KeyValueRecord>> keyValues;
  std::set<std::string> unknownClasses;
  std::map<std::string, int> gameMessageIds;
  int inGame = 0;   // >0 while the game library's code runs
  std::deque<std::string> gameTexts;   // names the game handed the engine; they never move
  std::set<std::string> laterPluginPrecaches;   // names a plugin loaded after the editor answers itself
  std::map<uintptr_t, PrivateBlock> privateBlocks;   // every pvPrivateData the engine allocated
  std::map<std::string, int32_t> gameStrings;         // the game's own names as string_t
  ClassTable classTable;               // what the game finds entities by class in
  void* lastSpawn[3] = {};             // the game's objects of the spots used last: [1] terrorists, [2] counter-terrorists
  bool levelInitialized = false;       // the spawn points are counted
  int teamCapacity[3] = {};            // spawn points per team, counted when the level initialised
  bool mapHasBuyZone = false;          // found when the server activated
  int inhibitedEntities = 0;           // map entities left out of deathmatch at the last load
  std::vector<GamePlayer> players;     // per client slot
  std::vector<ClientPool> clientPools; // per client slot: what it holds of the effects sent to it
  bool failNextSpawn = false;          // the next armoury spawn ends in a Host_Error
  std::string failReason;

  PluginState plugin;
};

State& Current();        // fatal when no server exists
State* CurrentOrNull();
void SetCurrent(State* state);

}  // namespace detail
}  // namespace sim

#endif
