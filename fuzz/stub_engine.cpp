/*
 * Plays the engine and its host inside one process: a fixed entity pool, a string arena, a map of
 * settings and a scripted trace answer the plugin's calls, while what the plugin sends out is
 * gathered in a single record. Install fills the function tables and has to run before a hook is
 * called; ResetWorld then puts the shared state back for the next input, so settings, arguments
 * and images are set after it. Control passes from a target through a wrapper such as SpawnWorld
 * into the plugin's hook, and from there back into the table functions here, which abort when a
 * rule is broken. The state is global and unlocked, so one thread must do all the calling.
 */
#include "fuzz/stub_engine.h"
#include "shell/settings.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "shell/hooks.h"
#include "shell/services.h"

namespace stub {
namespace {

// Slot 0 is the world, slots 1 to 4 are the clients and 5 to 47 hold created entities. An edict's
// index is worked out from its address, so the array must stay one fixed block.
edict_t g_Pool[kMaxEdicts];
globalvars_t g_Globals;
meta_globals_t g_MetaGlobals;
mutil_funcs_t g_Mutil;
DLL_FUNCTIONS g_GameHooks;
gamedll_funcs_t g_GameDll = {&g_GameHooks, nullptr};

// Engine strings live in one arena; offset 0 is the empty text.
enum { kArenaSize = 1 << 20 };
char g_Arena[kArenaSize];
// Starts at 1 so that no allocated text gets offset 0; a string field zeroed by memset therefore
// reads as empty.
size_t g_ArenaUsed = 1;

Record g_Record;
std::map<std::string, std::string> g_Cvars;
std::vector<std::string> g_Args;
std::vector<uint8_t> g_MapImage;
bool g_ModelFilesExist = true;
ScriptedTrace g_NextTrace;
// Blocks that LoadFileForMe handed out and FreeFile has not taken back. ResetWorld leaves the set
// alone, so a block still held stays counted for later inputs.
std::set<void*> g_Loaded;
int g_NextUserMessageId = 100;

// The message being written, if any.
bool g_InMessage = false;
UserMessage g_Current;

bool g_Installed = false;


// Tests the address only: a slot marked free still passes.
int ValidIndex(const edict_t* e) {
  int index = IndexOf(e);
  FUZZ_CHECK(index >= 0, "the plugin passed an edict that is not one of the engine's: %p", (const void*)e);
  return index;
}

// --- the engine table -----------------------------------------------------

int PrecacheModel(const char* s) {
  FUZZ_CHECK(s != nullptr && s[0] != '\0', "precache of an empty model name");
  return 1;
}

void SetModel(edict_t* e, const char* m) {
  ValidIndex(e);
  FUZZ_CHECK(m != nullptr, "SetModel without a model");
  g_Record.setModelCalls++;
}

// Resumes after start, so a caller walks the matches by passing back the last result until it gets
// null. A null start begins at slot 1, which keeps the world out of the results.
edict_t* FindEntityByString(edict_t* start, const char* field, const char* value) {
  FUZZ_CHECK(std::strcmp(field, "classname") == 0, "search by field %s", field);
  for (int i = start ? ValidIndex(start) + 1 : 1; i < kMaxEdicts; i++) {
    edict_t* e = &g_Pool[i];
    if (!e->free && std::strcmp(STRING(e->v.classname), value) == 0) return e;
  }
  return nullptr;
}

// Measures to the entity's origin, not its box, and compares squares to spare the root. The border
// counts as inside: an offset of (3, 4, 0) with radius 5 gives 25 <= 25 and is found.
edict_t* FindEntityInSphere(edict_t* start, const float* org, float radius) {
  for (int i = start ? ValidIndex(start) + 1 : 1; i < kMaxEdicts; i++) {
    edict_t* e = &g_Pool[i];
    if (e->free) continue;
    float dx = e->v.origin.x - org[0], dy = e->v.origin.y - org[1], dz = e->v.origin.z - org[2];
    if (dx * dx + dy * dy + dz * dz <= radius * radius) return e;
  }
  return nullptr;
}

// Takes pitch and yaw in degrees; roll has no effect on the forward vector. Yaw 90 at pitch 0
// gives (0, 1, 0), and pitch 90 gives z = -1, straight down.
void MakeVectors(const float* angles) {
  const float rad = 3.14159265f / 180.0f;
  float sp = std::sin(angles[0] * rad), cp = std::cos(angles[0] * rad);
  float sy = std::sin(angles[1] * rad), cy = std::cos(angles[1] * rad);
  g_Globals.v_forward = Vector{cp * cy, cp * sy, -sp};
}

// Takes the lowest free slot above the clients and returns null once all 43 are in use. The memset
// removes what the slot's last entity left behind, so the class name and the back pointer must be
// set after it.
edict_t* CreateNamedEntity(string_t className) {
  for (int i = kClients + 1; i < kMaxEdicts; i++) {
    edict_t* e = &g_Pool[i];
    if (!e->free) continue;
    std::memset(&e->v, 0, sizeof(e->v));
    e->free = 0;
    e->v.classname = className;
    e->v.pContainingEntity = e;
    return e;
  }
  return nullptr;
}

// Every entity gets the same box of 32 by 32 by 72 units, whatever its class: an origin at z = 36
// spans 0 to 72.
void SetOrigin(edict_t* e, const float* origin) {
  ValidIndex(e);
  e->v.origin = Vector{origin[0], origin[1], origin[2]};
  e->v.absmin = Vector{origin[0] - 16, origin[1] - 16, origin[2] - 36};
  e->v.absmax = Vector{origin[0] + 16, origin[1] + 16, origin[2] + 36};
}

// Ignores the asked line and repeats the scripted answer until SetNextTrace or ResetWorld changes
// it. A fraction below 1 reports the world as hit; at 1 pHit stays null.
void TraceLine(const float*, const float*, int, edict_t*, TraceResult* tr) {
  std::memset(tr, 0, sizeof(*tr));
  tr->flFraction = g_NextTrace.fraction;
  tr->vecEndPos = Vector{g_NextTrace.end[0], g_NextTrace.end[1], g_NextTrace.end[2]};
  tr->vecPlaneNormal = Vector{g_NextTrace.normal[0], g_NextTrace.normal[1], g_NextTrace.normal[2]};
  tr->pHit = g_NextTrace.fraction < 1.0f ? &g_Pool[0] : nullptr;
}

// A floor at z = 0 for a standing player (a centre below 36 is in solid),
// so that hull tests meet both answers.
void TraceHull(const float* v1, const float* v2, int, int hull, edict_t*, TraceResult* tr) {
  FUZZ_CHECK(hull >= 0 && hull <= 3, "hull number %d", hull);
  std::memset(tr, 0, sizeof(*tr));
  bool solid = v1[2] < 36.0f;
  tr->fStartSolid = tr->fAllSolid = solid ? 1 : 0;
  tr->flFraction = solid ? 0.0f : 1.0f;
  // The end point is the requested one even when the start is in solid, so only the flags and the
  // fraction tell the two cases apart.
  tr->vecEndPos = Vector{v2[0], v2[1], v2[2]};
}

// Commands are recorded and not run; the same holds for client commands.
void EngineServerCommand(const char* text) { g_Record.serverCommands.push_back(text); }

void EngineClientCommand(edict_t* e, const char* format, ...) {
  ValidIndex(e);
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  g_Record.clientCommands.push_back(text);
}

// Opens a fresh message that the Write functions add to and MessageEnd files. A recipient of -1
// means that no single client was named.
void MessageBegin(int, int type, const float*, edict_t* ed) {
  FUZZ_CHECK(!g_InMessage, "a message begun inside another");
  g_InMessage = true;
  g_Current = UserMessage();
  g_Current.type = type;
  g_Current.recipient = ed ? ValidIndex(ed) : -1;
}

void MessageEnd() {
  FUZZ_CHECK(g_InMessage, "a message ended that was never begun");
  g_InMessage = false;
  // These messages are only counted: the early return keeps them out of the size check and out of
  // the record.
  if (g_Current.type == 23) {
    g_Record.tempEntities++;
    return;
  }
  // The real engine stops the server on a longer user message.
  FUZZ_CHECK(g_Current.bytes <= kUserMessageLimit, "a user message of %d bytes", g_Current.bytes);
  g_Record.messages.push_back(g_Current);
}

// All field writers pass through here, so this one check catches a write outside a message, and
// bytes adds up to the payload size.
void Count(int bytes) {
  FUZZ_CHECK(g_InMessage, "a message field outside a message");
  g_Current.bytes += bytes;
}
void WriteByte(int) { Count(1); }
void WriteChar(int) { Count(1); }
void WriteShort(int) { Count(2); }
void WriteLong(int) { Count(4); }
void WriteCoord(float) { Count(2); }
void WriteString(const char* s) {
  // The terminator is sent too: "abc" counts 4 bytes, and a message of one string reaches the
  // limit of 192 at 191 characters.
  Count((int)std::strlen(s) + 1);
  g_Current.strings.push_back(s);
}

void CVarRegister(cvar_t*) {}

// An unknown setting gives 0, as does a text that does not begin with a number.
float CVarGetFloat(const char* name) {
  auto it = g_Cvars.find(name);
  return it == g_Cvars.end() ? 0.0f : (float)std::atof(it->second.c_str());
}

// The pointer leads into the map's own string, so it must not be kept across SetCvar for that name
// or ResetWorld.
const char* CVarGetString(const char* name) {
  auto it = g_Cvars.find(name);
  return it == g_Cvars.end() ? "" : it->second.c_str();
}

// A byte offset from the start of the pool, so the world is at 0 and its neighbour at
// sizeof(edict_t).
int EntOffsetOfPEntity(const edict_t* e) { return ValidIndex(e) * (int)sizeof(edict_t); }
int IndexOfEdict(const edict_t* e) { return ValidIndex(e); }

int RegUserMsg(const char*, int) { return g_NextUserMessageId++; }

void ServerPrint(const char* text) { g_Record.prints.push_back(text); }

const char* CmdArgv(int i) {
  return i >= 0 && (size_t)i < g_Args.size() ? g_Args[(size_t)i].c_str() : "";
}
int CmdArgc() { return (int)g_Args.size(); }

const char kMapPath[] = "maps/fuzz.bsp";

// Exactly the file's bytes, so that a read past its end is caught. Every
// file but the map is a model, there while the fuzz input says so (a model
// may well be named "maps/...").
byte* LoadFileForMe(const char* filename, int* length) {
  FUZZ_CHECK(filename != nullptr, "file load without a name");
  if (length) *length = 0;
  if (!GameFileExists(filename)) return nullptr;
  bool map = std::strcmp(filename, kMapPath) == 0;
  const std::vector<uint8_t> model(16, 0);
  const std::vector<uint8_t>& bytes = map ? g_MapImage : model;
  // The size is at least 1: GameFileExists has turned away an empty map, and a model has 16 bytes.
  byte* image = (byte*)std::malloc(bytes.size());
  std::memcpy(image, bytes.data(), bytes.size());
  g_Loaded.insert(image);
  if (length) *length = (int)bytes.size();
  return image;
}

void FreeFile(void* buffer) {
  // Erasing before freeing makes a second FreeFile of one block, or one of null, stop here with a
  // message instead of reaching free.
  FUZZ_CHECK(g_Loaded.erase(buffer) == 1, "FreeFile of %p, which the loader never handed out", buffer);
  std::free(buffer);
}

// Matches the folder that MakeGameRoot creates, so a relative path built from this name lands in
// the private root.
void GetGameDir(char* out) { std::strcpy(out, "cstrike"); }

int GetFileSize(const char* filename) {
  FUZZ_CHECK(filename != nullptr, "file size without a name");
  return GameFileExists(filename) ? 1000 : -1;
}

string_t EngineAllocString(const char* text) { return AllocString(text); }

// --- the host's utility table ------------------------------------------------

void LogAny(plid_t, const char*, ...) {}

// ChatLines and the targets pick out messages by these numbers, so a change here must be made
// there too.
int GetUserMsgID(plid_t, const char* name, int*) {
  if (std::strcmp(name, "ShowMenu") == 0) return 96;
  if (std::strcmp(name, "SayText") == 0) return 76;
  return 0;
}

// Stands on the game's side of the call: it checks the record but applies nothing to the entity.
void KeyValue(edict_t* e, KeyValueData* data) {
  ValidIndex(e);
  FUZZ_CHECK(data->szKeyName && data->szValue && data->szClassName, "a key/value record with a null text");
}

std::string MakeGameRoot() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/tessary-fuzz-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FUZZ_CHECK(mkdtemp(name.data()) != nullptr, "no private directory under %s", base);
  std::string root(name.data());
  FUZZ_CHECK(mkdir((root + "/cstrike").c_str(), 0755) == 0, "cannot make cstrike/");
  FUZZ_CHECK(mkdir((root + "/cstrike/maps").c_str(), 0755) == 0, "cannot make cstrike/maps/");
  return root;
}

std::string g_Root;

// Empties a folder before rmdir, which removes only empty ones. A path that cannot be opened as a
// folder is unlinked as a file.
void RemoveTree(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir != nullptr) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") RemoveTree(path + "/" + name);
    }
    closedir(dir);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void RemoveGameRoot() { RemoveTree(g_Root); }

void InstallEngineTable() {
  enginefuncs_t& t = g_engfuncs;
  std::memset(&t, 0, sizeof(t));
  t.pfnPrecacheModel = PrecacheModel;
  t.pfnSetModel = SetModel;
  t.pfnFindEntityByString = FindEntityByString;
  t.pfnFindEntityInSphere = FindEntityInSphere;
  t.pfnMakeVectors = MakeVectors;
  t.pfnCreateNamedEntity = CreateNamedEntity;
  t.pfnSetOrigin = SetOrigin;
  t.pfnTraceLine = TraceLine;
  t.pfnTraceHull = TraceHull;
  t.pfnServerCommand = EngineServerCommand;
  t.pfnClientCommand = EngineClientCommand;
  t.pfnMessageBegin = MessageBegin;
  t.pfnMessageEnd = MessageEnd;
  t.pfnWriteByte = WriteByte;
  t.pfnWriteChar = WriteChar;
  t.pfnWriteShort = WriteShort;
  t.pfnWriteLong = WriteLong;
  t.pfnWriteCoord = WriteCoord;
  t.pfnWriteString = WriteString;
  t.pfnCVarRegister = CVarRegister;
  t.pfnCVarGetFloat = CVarGetFloat;
  t.pfnCVarGetString = CVarGetString;
  t.pfnAllocString = EngineAllocString;
  t.pfnEntOffsetOfPEntity = EntOffsetOfPEntity;
  t.pfnIndexOfEdict = IndexOfEdict;
  t.pfnRegUserMsg = RegUserMsg;
  t.pfnServerPrint = ServerPrint;
  t.pfnCmd_Argv = CmdArgv;
  t.pfnCmd_Argc = CmdArgc;
  t.pfnLoadFileForMe = LoadFileForMe;
  t.pfnFreeFile = FreeFile;
  t.pfnGetGameDir = GetGameDir;
  t.pfnGetFileSize = GetFileSize;
}

// Clears the result code first, so that a hook which sets none is caught instead of passing on the
// code of the hook before it. The callback is a plain function pointer, hence the context
// argument: the lambdas passed in cannot capture.
int CallHook(const char* name, void (*call)(void* context), void* context) {
  g_MetaGlobals.mres = MRES_UNSET;
  call(context);
  int mres = (int)g_MetaGlobals.mres;
  FUZZ_CHECK(mres == MRES_IGNORED || mres == MRES_SUPERCEDE, "%s left the result code %d", name, mres);
  return mres;
}

}  // namespace

void Install() {
  if (g_Installed) return;
  g_Installed = true;
  InstallEngineTable();
  g_Mutil.pfnLogConsole = LogAny;
  g_Mutil.pfnLogMessage = LogAny;
  g_Mutil.pfnLogError = LogAny;
  g_Mutil.pfnGetUserMsgID = GetUserMsgID;
  g_GameHooks.pfnKeyValue = KeyValue;
  gpGlobals = &g_Globals;
  gpMetaGlobals = &g_MetaGlobals;
  gpMetaUtilFuncs = &g_Mutil;
  gpGamedllFuncs = &g_GameDll;
  g_Globals.pStringBase = g_Arena;
  g_Globals.maxClients = kClients;
  g_Globals.maxEntities = kMaxEdicts;
  g_Globals.mapname = AllocString("fuzz");
  g_Root = MakeGameRoot();
  // From here on relative paths, such as those given to ReadRootFile, resolve inside the private
  // root.
  FUZZ_CHECK(chdir(g_Root.c_str()) == 0, "cannot enter %s", g_Root.c_str());
  // Registered after g_Root was constructed, so it runs before that string is destroyed. A failed
  // check ends in abort, which skips exit handlers and leaves the folder in place.
  std::atexit(RemoveGameRoot);
  ResetWorld();
}

void ResetWorld() {
  for (int i = 0; i < kMaxEdicts; i++) {
    std::memset(&g_Pool[i], 0, sizeof(g_Pool[i]));
    // Client slots are live from the start, even before Connect, so LiveCount is 5 after a reset.
    g_Pool[i].free = i > kClients ? 1 : 0;
    g_Pool[i].v.pContainingEntity = &g_Pool[i];
  }
  // Entity strings of an earlier input are gone with their entities.
  g_ArenaUsed = 1;
  // The rewound arena will overwrite the old name, so it is allocated anew. "fuzz" takes offsets 1
  // to 5, and "worldspawn" then starts at 6.
  g_Globals.mapname = AllocString("fuzz");
  g_Pool[0].v.classname = AllocString("worldspawn");
  for (int i = 1; i <= kClients; i++) g_Pool[i].v.classname = AllocString("player");
  g_Cvars.clear();
  // The engine starts each variable at the default its record carries.
  for (const cvar_t& setting : g_Settings) g_Cvars[setting.name] = setting.string;
  g_Cvars["developer"] = "0";
  g_Args.clear();
  g_MapImage.clear();
  g_ModelFilesExist = true;
  g_NextTrace = ScriptedTrace();
  g_Globals.time = 1.0f;
  ClearLog();
}

Record& Log() { return g_Record; }

// Assigns in place: a reference obtained from Log stays valid but shows the emptied record.
void ClearLog() { g_Record = Record(); }

std::vector<std::string> ChatLines() {
  std::vector<std::string> lines;
  for (const UserMessage& m : g_Record.messages)
    if (m.type == 76 && m.strings.size() == 1) lines.push_back(m.strings[0]);
  return lines;
}

edict_t* Edict(int index) { return &g_Pool[index]; }

int IndexOf(const edict_t* e) {
  if (e < &g_Pool[0] || e >= &g_Pool[kMaxEdicts]) return -1;
  return (int)(e - &g_Pool[0]);
}

// Only places the entity; the plugin's hook runs when SpawnEntity is called with the returned
// index. The class name takes arena space even when the pool is full.
int Spawn(const char* classname, float x, float y, float z) {
  edict_t* e = CreateNamedEntity(AllocString(classname));
  if (e == nullptr) return -1;
  const float origin[3] = {x, y, z};
  SetOrigin(e, origin);
  return IndexOf(e);
}

// Leaves the world and the clients alone even if they carry the flag. A freed index may be given
// to the next entity created, so it should not be kept.
void FreeKilledEntities() {
  for (int i = kClients + 1; i < kMaxEdicts; i++)
    if (!g_Pool[i].free && (g_Pool[i].v.flags & FL_KILLME)) g_Pool[i].free = 1;
}

int LiveCount() {
  int n = 0;
  for (int i = 0; i < kMaxEdicts; i++) n += g_Pool[i].free ? 0 : 1;
  return n;
}

bool Connect(int slot, const char* address) {
  FUZZ_CHECK(slot >= 1 && slot <= kClients, "client slot %d", slot);
  char reason[128] = {0};
  struct Args { int slot; const char* address; char* reason; qboolean ok; } a = {slot, address, reason, 0};
  int mres = CallHook("ClientConnect", [](void* p) {
    Args& c = *(Args*)p;
    c.ok = ClientConnect(&g_Pool[c.slot], "player", c.address, c.reason);
  }, &a);
  FUZZ_CHECK(std::memchr(reason, 0, sizeof(reason)) != nullptr, "an unterminated reject reason");
  // The result code decides: a hook that supersedes the game's own handling has refused the
  // client.
  return mres == MRES_IGNORED;
}

void Disconnect(int slot) {
  CallHook("ClientDisconnect", [](void* p) { ClientDisconnect(&g_Pool[*(int*)p]); }, &slot);
}

// Returns an offset from the arena's start, where pStringBase points. Equal texts get separate
// copies, and space comes back only when ResetWorld rewinds the arena.
string_t AllocString(const char* text) {
  size_t n = std::strlen(text) + 1;
  FUZZ_CHECK(g_ArenaUsed + n <= sizeof(g_Arena), "the string arena is full");
  std::memcpy(g_Arena + g_ArenaUsed, text, n);
  string_t s = (string_t)g_ArenaUsed;
  g_ArenaUsed += n;
  return s;
}

void SetCvar(const char* name, const std::string& value) { g_Cvars[name] = value; }
std::string Cvar(const char* name) { return CVarGetString(name); }
void SetArgs(const std::vector<std::string>& words) { g_Args = words; }
// Copies the bytes; a size of 0 makes the map count as absent.
void SetMapImage(const uint8_t* data, size_t size) { g_MapImage.assign(data, data + size); }
void SetModelFilesExist(bool exist) { g_ModelFilesExist = exist; }

bool GameFileExists(const char* path) {
  return std::strcmp(path, kMapPath) == 0 ? !g_MapImage.empty() : g_ModelFilesExist;
}
void SetNextTrace(const ScriptedTrace& trace) { g_NextTrace = trace; }
void SetTime(float time) { g_Globals.time = time; }
int OutstandingFileLoads() { return (int)g_Loaded.size(); }

int ActivateMap() {
  return CallHook("ServerActivate", [](void*) { ServerActivate(g_Pool, kMaxEdicts, kClients); }, nullptr);
}

int DeactivateMap() {
  return CallHook("ServerDeactivate", [](void*) { ServerDeactivate(); }, nullptr);
}

int SpawnWorld() {
  // The leading :: picks the plugin's hook; a bare Spawn would find the function of this
  // namespace.
  return CallHook("Spawn", [](void*) { (void)::Spawn(&g_Pool[0]); }, nullptr);
}

int SpawnEntity(int index) {
  return CallHook("Spawn", [](void* p) { (void)::Spawn(&g_Pool[*(int*)p]); }, &index);
}

int Command(edict_t* sender) {
  return CallHook("ClientCommand", [](void* p) { ::ClientCommand((edict_t*)p); }, sender);
}

int Frame(float dt) {
  // Time moves before the hook, so the plugin already sees the new value: the first Frame(0.5)
  // after a reset runs at 1.5. Entities it kills keep their slots until the hook has returned.
  g_Globals.time += dt;
  int mres = CallHook("StartFrame", [](void*) { StartFrame(); }, nullptr);
  FreeKilledEntities();
  return mres;
}

bool ReadRootFile(const char* relative, std::string* out) {
  std::ifstream in(relative, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void RemoveRootFile(const char* relative) { std::remove(relative); }

}  // namespace stub
