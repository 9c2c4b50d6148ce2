// A small Metamod plugin for the simulator's own tests. Written from
// abi_layout.h only; the tests steer it through its exported control block.
#include <cstdint>
#include <cstring>

#include "simulator/abi_layout.h"
#include "simulator/tests/fake_control.h"

#if defined(_WIN32)
// C linkage keeps the names unmangled, so a host can look the entry points and the control block
// up by name.
#define EXPORT extern "C" __declspec(dllexport)
// Under stdcall the callee pops the arguments, so on 32-bit Windows a mismatch with the caller
// would corrupt the stack.
#define FNPTRS_CONVENTION __stdcall   // the engine's one stdcall entry point
#else
#define EXPORT extern "C" __attribute__((visibility("default")))
#define FNPTRS_CONVENTION
#endif

namespace {

// The plugin's own copy of the engine table, null until GiveFnptrsToDll fills it; Engine() must
// not be used before that.
void* g_engine[hlabi::eng::kSlots];
unsigned char* g_globals = nullptr;
void* const* g_mutil = nullptr;
// Set by Meta_Attach. The hooks write their answer through it, so none may run before the attach.
unsigned char* g_metaGlobals = nullptr;
void* const* g_gameDll = nullptr;   // the game's own DLL_FUNCTIONS

// Static storage keeps the address good after the creating call returns, which matters when a
// classname is an offset to this very text.
char g_staticClass[] = "fake_static_class";

// Copying bytes avoids alignment and aliasing trouble, as the structs are known here only as byte
// offsets. T must have exactly the field's size.
template <typename T>
T Get(const void* base, size_t offset) {
  T v;
  memcpy(&v, static_cast<const unsigned char*>(base) + offset, sizeof v);
  return v;
}

template <typename T>
void Put(void* base, size_t offset, T v) {
  memcpy(static_cast<unsigned char*>(base) + offset, &v, sizeof v);
}

// Nothing checks Fn against the slot: the caller must name the engine function's true signature.
template <typename Fn>
Fn Engine(int slot) {
  return reinterpret_cast<Fn>(g_engine[slot]);
}

}  // namespace

EXPORT fake::Control fake_control;
// Zeroed first, since the string fields rely on it for their terminators, then given the defaults
// that are not zero. It runs as the library loads, so tests change the block afterwards.
fake::Control fake_control = [] {
  fake::Control c;
  memset(&c, 0, sizeof c);
  // Zero would mean "leave mres unset", so the harmless default has to be written out for each
  // slot.
  for (int& m : c.mres) m = hlabi::MRES_IGNORED;
  c.fakeClientMres = hlabi::MRES_IGNORED;
  c.precacheEventMres = hlabi::MRES_IGNORED;
  c.onFreeMres = hlabi::MRES_IGNORED;
  c.onFreePostMres = hlabi::MRES_IGNORED;
  strcpy(c.ifvers, "5:13");
  c.detachResult = 1;
  return c;
}();

namespace {

unsigned char g_plinfo[hlabi::plinfo::kSize];
char g_name[] = "FakePlugin", g_version[] = "0.1", g_date[] = "2026-01-02", g_author[] = "Tests",
     g_url[] = "http://localhost/", g_logtag[] = "FAKE";

// Appends at the current end: after F and Q the next letter goes to order[2]. The block starts
// zeroed and the last byte is never written, so the text stays terminated; letters past the 63rd
// are dropped.
void Note(char letter) {
  size_t n = strlen(fake_control.order);
  if (n + 1 < sizeof fake_control.order) fake_control.order[n] = letter;
}

// Counts the call even when the mres setting is 0 and the host's field is left as it was.
void Answer(int slot) {
  ++fake_control.calls[slot];
  if (fake_control.mres[slot] != 0) Put<int32_t>(g_metaGlobals, hlabi::metaglobals::mres, fake_control.mres[slot]);
}


void CreateFrameEntity() {
  using CreateFn = void* (*)(int);
  using IndexFn = int (*)(const void*);
  using AllocFn = int (*)(const char*);
  int cls = 0;
  if (fake_control.frameAction == fake::kCreateStaticClassEntity) {
    const char* base = Get<const char*>(g_globals, hlabi::globals::pStringBase);
    // A classname is an offset from pStringBase: with the base at 1000 and the text at 1400 it is
    // 400, and base + 400 gives the text again.
    cls = static_cast<int>(g_staticClass - base);
  } else {
    cls = Engine<AllocFn>(hlabi::eng::pfnAllocString)(g_staticClass);
  }
  void* e = Engine<CreateFn>(hlabi::eng::pfnCreateNamedEntity)(cls);
  fake_control.createdIndex = e == nullptr ? -1 : Engine<IndexFn>(hlabi::eng::pfnIndexOfEdict)(e);
  // Cleared so that the action runs once per request and not on each later frame.
  fake_control.frameAction = fake::kNothing;
}

int Spawn(void* e) {
  unsigned char* v = static_cast<unsigned char*>(e) + hlabi::edict::v;
  const char* base = Get<const char*>(g_globals, hlabi::globals::pStringBase);
  const char* cls = base + Get<int32_t>(v, hlabi::entvars::classname);
  // Only the first class seen is kept, as the field is no longer empty afterwards. The copy stops
  // one byte short, leaving the terminator from the zeroed block.
  if (fake_control.firstSpawnClass[0] == '\0') strncpy(fake_control.firstSpawnClass, cls, sizeof fake_control.firstSpawnClass - 1);
  if (strcmp(cls, "worldspawn") == 0 && fake_control.worldSpawnPrecache[0] != '\0') {
    Engine<int (*)(const char*)>(hlabi::eng::pfnPrecacheModel)(fake_control.worldSpawnPrecache);
  }
  Answer(hlabi::dll::pfnSpawn);
  return fake_control.ret[hlabi::dll::pfnSpawn];
}

void KeyValue(void*, void*) { Answer(hlabi::dll::pfnKeyValue); }

int ClientConnect(void*, const char*, const char*, char* reason) {
  Answer(hlabi::dll::pfnClientConnect);
  if (fake_control.rejectReason[0] != '\0') strcpy(reason, fake_control.rejectReason);
  return fake_control.ret[hlabi::dll::pfnClientConnect];
}

void ClientDisconnect(void*) { Answer(hlabi::dll::pfnClientDisconnect); }

void SpawnArmouryThroughGame() {
  using AllocFn = int (*)(const char*);
  static char cls[] = "armoury_entity", key[] = "item", value[] = "10";
  void* e = Engine<void* (*)(int)>(hlabi::eng::pfnCreateNamedEntity)(Engine<AllocFn>(hlabi::eng::pfnAllocString)(cls));
  unsigned char kvd[hlabi::keyvalue::kSize] = {};
  // The arrays decay to char*, so Put stores a pointer and not the characters.
  Put(kvd, hlabi::keyvalue::szClassName, cls);
  Put(kvd, hlabi::keyvalue::szKeyName, key);
  Put(kvd, hlabi::keyvalue::szValue, value);
  reinterpret_cast<void (*)(void*, void*)>(g_gameDll[hlabi::dll::pfnKeyValue])(e, kvd);
  reinterpret_cast<int (*)(void*)>(g_gameDll[hlabi::dll::pfnSpawn])(e);
  // Reached only when the game's Spawn came back, which lets a test tell a finished action from
  // one cut short.
  ++fake_control.gameSpawnsReturned;
}

void ClientCommand(void*) {
  using ArgvFn = const char* (*)(int);
  // strncpy pads with zeros, so a short command leaves nothing of a longer one before it; text too
  // long for its field is cut.
  strncpy(fake_control.argv0, Engine<ArgvFn>(hlabi::eng::pfnCmd_Argv)(0), sizeof fake_control.argv0 - 1);
  strncpy(fake_control.argv1, Engine<ArgvFn>(hlabi::eng::pfnCmd_Argv)(1), sizeof fake_control.argv1 - 1);
  strncpy(fake_control.args, Engine<const char* (*)()>(hlabi::eng::pfnCmd_Args)(), sizeof fake_control.args - 1);
  fake_control.argc = Engine<int (*)()>(hlabi::eng::pfnCmd_Argc)();
  Answer(hlabi::dll::pfnClientCommand);
  // Unlike frameAction, commandAction is not cleared: each further command spawns again until the
  // test resets it.
  if (fake_control.commandAction == fake::kSpawnArmouryThroughGame) SpawnArmouryThroughGame();
}
void ServerActivate(void*, int, int) { Answer(hlabi::dll::pfnServerActivate); }
void ServerDeactivate() { Answer(hlabi::dll::pfnServerDeactivate); }

void StartFrame() {
  if (fake_control.frameAction != fake::kNothing) CreateFrameEntity();
  Answer(hlabi::dll::pfnStartFrame);
}

void* CreateFakeClient(const char*) {
  ++fake_control.fakeClientCalls;
  if (fake_control.fakeClientMres != 0) Put<int32_t>(g_metaGlobals, hlabi::metaglobals::mres, fake_control.fakeClientMres);
  return nullptr;
}

unsigned short PrecacheEvent(int, const char*) {
  ++fake_control.precacheEventCalls;
  // Written even when it is 0, unlike in the other hooks.
  Put<int32_t>(g_metaGlobals, hlabi::metaglobals::mres, fake_control.precacheEventMres);
  return 0;
}

using IndexFn = int (*)(const void*);

void OnFreeEntPrivateData(void* e) {
  ++fake_control.onFreeCalls;
  fake_control.onFreeLastEdict = Engine<IndexFn>(hlabi::eng::pfnIndexOfEdict)(e);
  if (fake_control.onFreeMres != 0) Put<int32_t>(g_metaGlobals, hlabi::metaglobals::mres, fake_control.onFreeMres);
}

void OnFreeEntPrivateDataPost(void* e) {
  ++fake_control.onFreePostCalls;
  fake_control.onFreePostStatus = Get<int32_t>(g_metaGlobals, hlabi::metaglobals::status);
  int index = Engine<IndexFn>(hlabi::eng::pfnIndexOfEdict)(e);
  // Since 0 stands for none, the entity at index 0 cannot be picked.
  if (fake_control.keepObjectOf != 0 && index == fake_control.keepObjectOf) {
    // The type is spelled out because a bare nullptr would make T its own type and not void*.
    Put<void*>(e, hlabi::edict::pvPrivateData, nullptr);
  }
  if (fake_control.onFreePostMres != 0) {
    Put<int32_t>(g_metaGlobals, hlabi::metaglobals::mres, fake_control.onFreePostMres);
  }
}

int GetNewDllFunctions(void** table, int*) {
  table[hlabi::newdll::pfnOnFreeEntPrivateData] = reinterpret_cast<void*>(&OnFreeEntPrivateData);
  return 1;
}

int GetNewDllFunctionsPost(void** table, int*) {
  table[hlabi::newdll::pfnOnFreeEntPrivateData] = reinterpret_cast<void*>(&OnFreeEntPrivateDataPost);
  return 1;
}

bool AllZero(void* const* table, int slots) {
  for (int i = 0; i < slots; ++i) {
    if (table[i] != nullptr) return false;
  }
  return true;
}

int GetEntityApi2(void** table, int* version) {
  Note('E');
  // Checked before the slots below are filled, or the plugin would find its own hooks in the
  // table.
  fake_control.dllTableWasZero = AllZero(table, hlabi::dll::kSlots);
  fake_control.entityApiVersionIn = *version;
  table[hlabi::dll::pfnSpawn] = reinterpret_cast<void*>(&Spawn);
  table[hlabi::dll::pfnKeyValue] = reinterpret_cast<void*>(&KeyValue);
  table[hlabi::dll::pfnClientConnect] = reinterpret_cast<void*>(&ClientConnect);
  table[hlabi::dll::pfnClientDisconnect] = reinterpret_cast<void*>(&ClientDisconnect);
  table[hlabi::dll::pfnClientCommand] = reinterpret_cast<void*>(&ClientCommand);
  table[hlabi::dll::pfnServerActivate] = reinterpret_cast<void*>(&ServerActivate);
  table[hlabi::dll::pfnServerDeactivate] = reinterpret_cast<void*>(&ServerDeactivate);
  table[hlabi::dll::pfnStartFrame] = reinterpret_cast<void*>(&StartFrame);
  return 1;
}

int GetEngineFunctions(void** table, int* version) {
  Note('G');
  fake_control.engineTableWasZero = AllZero(table, hlabi::eng::kSlots);
  fake_control.engineVersionIn = *version;
  table[hlabi::eng::pfnCreateFakeClient] = reinterpret_cast<void*>(&CreateFakeClient);
  table[hlabi::eng::pfnPrecacheEvent] = reinterpret_cast<void*>(&PrecacheEvent);
  return 1;
}

}  // namespace

EXPORT void FNPTRS_CONVENTION GiveFnptrsToDll(void* engine, void* globals) {
  Note('F');
  // Copies kSlots pointers, so the host's table must be at least that long. The globals are kept
  // by pointer, so later changes to them are seen.
  memcpy(g_engine, engine, sizeof g_engine);
  g_globals = static_cast<unsigned char*>(globals);
}

EXPORT int Meta_Query(char* version, void** plinfo, void* const* mutil) {
  Note('Q');
  strncpy(fake_control.queryVersion, version, sizeof fake_control.queryVersion - 1);
  fake_control.mutilWasGiven = mutil != nullptr;
  g_mutil = mutil;
  // Paired with offsets by index; a new field needs an entry in both arrays and a higher loop
  // bound. The pointers are stored as they are, so ifvers follows later edits of the control
  // block.
  char* fields[] = {fake_control.ifvers, g_name, g_version, g_date, g_author, g_url, g_logtag};
  size_t offsets[] = {hlabi::plinfo::ifvers, hlabi::plinfo::name, hlabi::plinfo::version, hlabi::plinfo::date,
                      hlabi::plinfo::author, hlabi::plinfo::url,  hlabi::plinfo::logtag};
  for (int i = 0; i < 7; ++i) Put(g_plinfo, offsets[i], fields[i]);
  Put<int32_t>(g_plinfo, hlabi::plinfo::loadable, hlabi::PT_STARTUP);
  Put<int32_t>(g_plinfo, hlabi::plinfo::unloadable, hlabi::PT_ANYTIME);
  *plinfo = g_plinfo;
  return 1;
}

EXPORT int Meta_Attach(int, void** metaFunctions, void* metaGlobals, void* gamedll) {
  Note('A');
  g_metaGlobals = static_cast<unsigned char*>(metaGlobals);
  // Reads the table's address out of the host's struct; SpawnArmouryThroughGame calls the game
  // through it.
  g_gameDll = Get<void* const*>(gamedll, hlabi::gamedll::dllapi_table);
  metaFunctions[hlabi::metafn::pfnGetEntityAPI2] = reinterpret_cast<void*>(&GetEntityApi2);
  metaFunctions[hlabi::metafn::pfnGetEngineFunctions] = reinterpret_cast<void*>(&GetEngineFunctions);
  metaFunctions[hlabi::metafn::pfnGetNewDLLFunctions] = reinterpret_cast<void*>(&GetNewDllFunctions);
  metaFunctions[hlabi::metafn::pfnGetNewDLLFunctions_Post] = reinterpret_cast<void*>(&GetNewDllFunctionsPost);
  using LogFn = void (*)(const void*, const char*, ...);
  // Needs Meta_Query to have run, which sets g_mutil and fills g_plinfo. The arguments test
  // variadic passing: the message reads "FakePlugin: attaching (7)".
  reinterpret_cast<LogFn>(g_mutil[hlabi::mutil::pfnLogConsole])(g_plinfo, "%s: attaching (%d)", g_name, 7);
  return 1;
}

EXPORT int Meta_Detach(int, int) {
  Note('D');
  return fake_control.detachResult;
}

// Hosts find the getters through META_FUNCTIONS only; this one must never run.
EXPORT int GetEntityAPI2(void**, int*) {
  ++fake_control.exportedGetterCalls;
  return 0;
}
