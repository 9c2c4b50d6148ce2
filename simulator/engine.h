// Internal services of the simulated engine shared by its source files.
#ifndef TESSARY_SIMULATOR_ENGINE_H
#define TESSARY_SIMULATOR_ENGINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/state.h"

namespace sim {
namespace detail {

// Engine constants that the layout sheet does not carry.
constexpr int kSolidNot = 0;
constexpr int kSolidTrigger = 1;
constexpr int kSolidBbox = 2;
constexpr int kSolidSlideBox = 3;
constexpr int kSolidBsp = 4;
constexpr int kMoveTypeNone = 0;
constexpr int kMoveTypeWalk = 3;
constexpr int kMoveTypeToss = 6;
constexpr int kMoveTypePush = 7;
constexpr int kMoveTypeNoclip = 8;
constexpr int kMoveTypePushStep = 13;
constexpr int kFlConveyor = 1 << 2;
constexpr int kFlFloat = 1 << 15;
constexpr int kFlMonsterClip = 1 << 23;
constexpr int kFlWorldBrush = 1 << 25;
constexpr int kFlDormant = static_cast<int>(0x80000000u);
constexpr int kFlOnGround = 1 << 9;
constexpr int kDamageNo = 0;
constexpr int kDamageAim = 2;
constexpr int kDeadNo = 0;
constexpr int kDeadDead = 2;
constexpr int kEfNoInterp = 32;
constexpr int kMaxUserMessageData = 192;
constexpr int kFirstUserMessage = 64;
constexpr int kMaxPath = 260;

// Edict pool (edict_pool.cpp).
void CreateEdictPool(State& st);
void DestroyEdictPool(State& st);
unsigned char* EdictAt(const State& st, int index);
unsigned char* VarsAt(const State& st, int index);
int EdictIndex(const State& st, const void* edict);   // -1 outside the pool or misaligned
int RequireEdict(const State& st, const void* edict, const char* function);   // fatal outside the pool
bool EdictInUse(const State& st, int index);
void ClearEdict(State& st, int index);   // zeroed and in use
int AllocEdict(State& st);               // lowest free slot above the clients
void FreeEdict(State& st, int index);   // as the engine frees: serial + 1, class name kept, origin zeroed
void ForgetFreeTimes(State& st);         // at a map load: every free slot may be given out again
void LinkEdict(State& st, int index);    // absmin/absmax from origin and bounds; the solid brushes the traces meet
void UpdateEdictCount(State& st);

// Engine strings (string_pool.cpp).
void CreateStringPool(State& st);
void DestroyStringPool(State& st);
int32_t AllocEngineString(State& st, const char* text);
const char* ResolveString(const State& st, int32_t value);
bool InStringPool(const State& st, uintptr_t address);
// The original engine's pointer - pStringBase, when it fits a string_t.
bool PointerToString(const State& st, const char* text, int32_t* out);
void RecordEngineString(State& st, const std::string& where, const char* text);
// Records strings the plugin left in entvars that do not live in the pool.
void ScanEntityStrings(State& st, const char* when);
extern const size_t kStringFields[];
extern const char* const kStringFieldNames[];
extern const int kStringFieldCount;

// Engine function table (engine_table.cpp) and the services behind it.
void BuildEngineTable(State& st);
// Precache lists (engine_precache.cpp).
int PrecacheName(State& st, PrecacheKind kind, const char* name);
void ResetPrecacheLists(State& st);   // a new map: the world and its brush models only
std::vector<std::string> PrecacheNames(const State& st, PrecacheKind kind);
bool SameModelName(const State& st, const char* a, const char* b);   // case folded only when the options say so
// The engine table's own entries, for callers that route through the host.
int EnginePrecacheModel(char* name);
int EnginePrecacheSound(char* name);
unsigned short EnginePrecacheEvent(int type, const char* name);
int EnginePrecacheGeneric(char* name);
void EngineSetModel(void* e, const char* model);
void SetModel(State& st, int edict, const char* model);
int RegisterUserMessage(State& st, const char* name, int size);
const UserMessage* FindUserMessage(const State& st, int id);
void* CreateFakeClientOwn(State& st, const char* netname);
void* EngineCreateNamedEntity(int className);
void EngineRemoveEntity(void* e);
// The next entity after `from` whose box reaches within radius of org; 0 when none.
int FindEntityInSphere(const State& st, int from, const Vec3& org, float radius);

// Traces (engine_trace.cpp): what the engine's own moves and pfnTraceHull meet.
struct EngineTrace {
  bsp::TraceHit hit;
  int entity = -1;   // what was hit: 0 the world, -1 nothing
};
EngineTrace TraceHullThroughSolids(const State& st, int hull, const Vec3& start, const Vec3& end, int skip);
// A brush entity as the map's traces take it: at its origin, turned by its angles.
bsp::SolidBrush TracedBrush(const State& st, int index, int model);
// An entity's box (its mins/maxs about start) moved to end.
EngineTrace TraceBox(const State& st, const Vec3& mins, const Vec3& maxs, const Vec3& start, const Vec3& end, int skip);

// Physics (engine_physics.cpp).
void RunPhysics(State& st);                // one frame of the engine's own movement
int DropToFloor(State& st, int index);     // pfnDropToFloor: 1 landed, 0 nothing below, -1 in solid

// The game's private data of edicts (private_data.cpp): allocated for the
// game, freed through the game's OnFreeEntPrivateData (via the host) and then
// by the engine when still set; freed blocks stay registered.
void* AllocPrivateData(State& st, int index, int32_t size);   // PvAllocEntPrivateData
void FreePrivateData(State& st, int index);                    // FreeEntPrivateData
void* EnginePvAllocEntPrivateData(void* e, int32_t size);      // the table's entry
const PrivateBlock* LiveBlock(const State& st, const void* data);   // nullptr unless allocated and not freed
bool BlockWasFreed(const State& st, const void* data);
void DestroyPrivateData(State& st);

// The game's objects (game_objects.cpp).
enum class GameKind : int32_t { Entity = 1, Player = 2 };
void* GiveGameObject(State& st, int index, GameKind kind);   // GetClassPtr: the edict's object, made when it has none
void* GameObjectOf(const State& st, int index);              // CBaseEntity::Instance: pvPrivateData, maybe null
GameKind KindOf(const State& st, const void* object);
// object -> pev -> pContainingEntity -> index; an object freed since stops
// the server ("IndexOfEdict: bad entity"), as on ReHLDS.
int EntityOfObject(const State& st, const void* object);
int PevOf(const State& st, const void* object);   // the edict whose entvars the object's pev is
int EntIndex(const State& st, int edict);          // ENTINDEX(ENT(pev)): the edict pContainingEntity names, 0 for none
bool NullEntity(const State& st, int index);   // FNullEnt: the world, a free slot or none

// The game's class table (class_table.cpp).
void EmptyClassTable(State& st);
void AddToClassTable(State& st, int edict, const char* value);        // AddEntityHashValue
void RemoveFromClassTable(State& st, int edict, const char* value);   // RemoveEntityHashValue
// UTIL_FindEntityByString by class: the next entity's object after start's (nullptr: from the first).
void* FindInClassTable(State& st, const void* start, const char* value);
int CountInClassTable(State& st, const char* value);                  // UTIL_CountEntities
void MakeStringClass(State& st, int edict, const char* classname);    // MAKE_STRING_CLASS
int32_t GameString(State& st, const char* text);                      // MAKE_STRING of the game's own text

// Spawns and the round (game_spawns.cpp).
void ForgetLastSpawns(State& st);                                      // at world precache
std::vector<int> SearchClassTable(State& st, const char* classname);  // the game's search, in its order
void CheckLevelInitialized(State& st);
void ResetPlayer(State& st, int client);
void StartAsSpectator(State& st, int client);
bool JoinTeam(State& st, int client, int team);
bool RespawnPlayer(State& st, int client);
void RestartRound(State& st);
bool CanBuy(State& st, int client);

// The game's player movement (player_move.cpp).
void RunPlayerMoves(State& st);
bool PlayerInSolid(const State& st, int client);

// Host utility table (mutil.cpp) and game library (game_library.cpp).
void BuildMutilTable(State& st);
void BuildGameLibrary(State& st);
void RecordGameCall(State& st, const char* function, int edict, std::vector<std::string> args = {});
// The game's side of entities' keys (game_entvars.cpp) and brush models (game_brushes.cpp).
void ApplyEntvarsKey(State& st, int index, const std::string& key, const std::string& value);
bool HasBrushModel(const State& st, int index);   // v.model is "*N", N > 0
void SpawnBrush(State& st, int index);
std::string LastKeyValue(const State& st, int index, const std::string& key);   // what the game's KeyValue got last
// The game's pfnSetModel, through the host's hooks (game_library.cpp).
void GameSetModel(State& st, int index, const char* model);
// The game's entity function of the edict's class: its object; false for a class the game lacks.
bool GameEntityInit(State& st, int index);
int GameCreateNamedEntity(State& st, const char* classname);   // CREATE_NAMED_ENTITY; -1 for none

// The plugin's loaded hooks are live.
bool PluginActive(const State& st);

// meta_globals_t::mres.
int GetMres(const State& st);
void SetMres(State& st, int mres);

// Cvars (engine_console.cpp).
Cvar* FindCvar(State& st, const std::string& name);
bool CvarOn(State& st, const std::string& name);   // set, and not 0 read as a number

// The clients' particle and beam pools (client_pools.cpp).
void ResetClientEffects(State& st, int client);   // a new connection: nothing held
void DeliverEffects(State& st, const NetMessage& message);   // a message sent: its effects reach their clients
void ClearEffectRecords(State& st);

// Loading maps (map_loader.cpp) and the client slots (clients.cpp).
void LoadMap(State& st, const std::string& name);
void ShutdownServer(State& st);   // Host_Error's end of the running map
ConnectResult ConnectSlot(State& st, int index, const std::string& name, const std::string& address);
ConnectResult Connect(State& st, const std::string& name, const std::string& address);
void ReconnectClients(State& st);
void PutInServer(State& st, int index);   // the end of sign-on
void AdvanceSignOn(State& st);
void DropFakeClients(State& st);
void Disconnect(State& st, int index);
void DropWithoutDisconnect(State& st, int index);
ConnectResult ReconnectOnSlot(State& st, int index, const std::string& name, const std::string& address);
int CreateBot(State& st, const std::string& name);
bool RunClientCommand(State& st, int index, const std::vector<std::string>& words);

// Frames (frames.cpp).
void RunFrame(State& st, float dt);
void RunServerCommands(State& st);
void FreeKilledEntities(State& st);   // every entity marked FL_KILLME, as the physics pass frees them

}  // namespace detail
}  // namespace sim

#endif
