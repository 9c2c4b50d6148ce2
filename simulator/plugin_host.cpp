// The host driver: loads the plugin and calls its entry points in the order
// and with the arguments the Metamod host uses.
#include "simulator/plugin_host.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstdio>
#include <cstring>

#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {
namespace {

using MetaQueryFn = int (*)(char*, void**, void*);
using MetaInitFn = void (*)();
#if defined(_WIN32)
// The one stdcall entry point on Windows: the callee pops its 8 bytes.
using GiveFnptrsFn = void(__stdcall*)(void*, void*);
#else
using GiveFnptrsFn = void (*)(void*, void*);
#endif
using MetaAttachFn = int (*)(int, void*, void*, void*);
using MetaDetachFn = int (*)(int, int);
using GetTableFn = int (*)(void*, int*);
using GetTableByValueFn = int (*)(void*, int);

#if defined(_WIN32)

// The callers keep the module as a void* so that plugin.handle has one type on both platforms; it
// has to be an HMODULE again here. A name that is not exported gives null, which Open stores as it
// is.
void* LookUp(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

// The module's image as the loader mapped it: from its base, SizeOfImage bytes.
void FindImageRange(void* handle, uintptr_t* begin, uintptr_t* end) {
  // An HMODULE is the address the module is mapped at, so the headers can be read straight from
  // memory. e_lfanew in the DOS header is the offset from that base to the NT headers.
  const unsigned char* base = static_cast<const unsigned char*>(handle);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  *begin = reinterpret_cast<uintptr_t>(base);
  *end = *begin + nt->OptionalHeader.SizeOfImage;
}

// Calls GiveFnptrsToDll as the engine does and returns esp after the call
// minus esp before the pushes: 0 when the callee popped its arguments, -8
// when it is cdecl. esp is put back either way, so a wrong convention is
// reported instead of corrupting this frame.
__attribute__((noinline)) int32_t CallGiveFnptrs(GiveFnptrsFn function, void* engine, void* globals) {
  // The three results sit in ebx, esi and edi because a callee must preserve those registers, so
  // they survive the call. eax, ecx and edx may be overwritten by it, which is why the inputs are
  // declared as read and written ("+").
  uint32_t saved, before, after;
  // globals is pushed before engine because arguments go right to left, leaving engine on top as
  // the first parameter.
  __asm__ volatile(
      "movl %%esp, %[saved]\n\t"
      "movl %%esp, %[before]\n\t"
      "pushl %[globals]\n\t"
      "pushl %[engine]\n\t"
      "call *%[function]\n\t"
      "movl %%esp, %[after]\n\t"
      "movl %[saved], %%esp\n\t"
      : [saved] "=&b"(saved), [before] "=&S"(before), [after] "=&D"(after), [function] "+a"(function),
        [engine] "+c"(engine), [globals] "+d"(globals)
      :
      : "memory", "cc");
  (void)saved;
  // The unsigned difference may wrap and the cast restores its sign: before 0x1000 and after
  // 0x0ff8 give 0xfffffff8, which is -8.
  return static_cast<int32_t>(after - before);
}

#else

// What FindRange gets through its data pointer: probe is an address known to lie in the wanted
// object, begin and end are the answer and stay as the caller set them when no object holds probe.
struct RangeSearch {
  uintptr_t probe;
  uintptr_t begin;
  uintptr_t end;
};

// Called by dl_iterate_phdr once per loaded object. Returning 0 goes on to the next object and 1
// stops the walk, so begin and end are written only for the object with a PT_LOAD segment around
// probe.
int FindRange(struct dl_phdr_info* info, size_t, void* data) {
  RangeSearch* r = static_cast<RangeSearch*>(data);
  uintptr_t lo = UINTPTR_MAX, hi = 0;
  bool holds = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    // p_vaddr is relative to the object's load address. p_memsz, unlike the size in the file, also
    // covers zero-initialised data, so the plugin's uninitialised statics count as its own.
    uintptr_t b = info->dlpi_addr + ph.p_vaddr, e = b + ph.p_memsz;
    if (b < lo) lo = b;
    if (e > hi) hi = e;
    if (r->probe >= b && r->probe < e) holds = true;
  }
  if (!holds) return 0;
  // One span from the lowest segment start to the highest end, gaps included: segments
  // 0x1000-0x1800 and 0x3000-0x3400 give [0x1000, 0x3400).
  r->begin = lo;
  r->end = hi;
  return 1;
}

#endif

// Reads a char* field of a plugin's record. The text is copied, so the result does not depend on
// the plugin staying loaded; *out keeps NULL (nullopt) apart from an empty text, which the return
// value does not.
std::string ReadText(const void* record, size_t offset, std::optional<std::string>* out) {
  const char* p = static_cast<const char*>(LoadPtr(record, offset));
  if (p == nullptr) {
    *out = std::nullopt;
    return "";
  }
  *out = std::string(p);
  return **out;
}

// "5:13" gives 5 and 13 and true. "5" gives 5 and 0 and false, and a text without a leading number
// leaves 0 and 0, so both outputs are set whatever the text.
bool ParseVersion(const std::string& text, int* major, int* minor) {
  *major = 0;
  *minor = 0;
  return sscanf(text.c_str(), "%d:%d", major, minor) == 2;
}

}  // namespace

bool PluginHost::Open(const std::string& path) {
  detail::PluginState& p = state_->plugin;
  // Refused before the reset below, which would otherwise lose the handle and the records of the
  // plugin still open.
  if (p.handle != nullptr) {
    p.error = "a plugin is already open";
    return false;
  }
  // Drops everything kept from an earlier plugin, including its closed mark, address range and
  // hook tables, so path and error must be set after this.
  p = detail::PluginState();
  p.path = path;
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    p.error = "LoadLibrary failed: error " + std::to_string(GetLastError());
    return false;
  }
  void* handle = module;
  p.metaQuery = LookUp(handle, "Meta_Query");
  if (p.metaQuery == nullptr) {
    p.error = "no Meta_Query export: not a plugin";
    FreeLibrary(module);
    return false;
  }
  // Set only once Meta_Query is found: IsOpen goes by the handle, so the failures above leave the
  // host not open and a new Open is possible.
  p.handle = handle;
  p.metaInit = LookUp(handle, "Meta_Init");
  p.giveFnptrs = LookUp(handle, "GiveFnptrsToDll");
  p.metaAttach = LookUp(handle, "Meta_Attach");
  p.metaDetach = LookUp(handle, "Meta_Detach");
  FindImageRange(handle, &p.rangeBegin, &p.rangeEnd);
#else
  // RTLD_NOW makes an unresolved function fail here with a message instead of at its first call;
  // RTLD_LOCAL keeps the plugin's symbols from resolving references in objects loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    p.error = std::string("dlopen failed: ") + (why != nullptr ? why : "?");
    return false;
  }
  p.metaQuery = dlsym(handle, "Meta_Query");
  if (p.metaQuery == nullptr) {
    p.error = "no Meta_Query export: not a plugin";
    dlclose(handle);
    return false;
  }
  p.handle = handle;
  // These four may be null. CallMetaInit skips a missing one and Detach returns 0, while
  // GiveFnptrs and Attach go to Fatal.
  p.metaInit = dlsym(handle, "Meta_Init");
  p.giveFnptrs = dlsym(handle, "GiveFnptrsToDll");
  p.metaAttach = dlsym(handle, "Meta_Attach");
  p.metaDetach = dlsym(handle, "Meta_Detach");
  // Meta_Query's own address serves as the probe, since it was just found through this handle. If
  // no object matches, both ends stay 0 and Contains is false for every address.
  RangeSearch r{reinterpret_cast<uintptr_t>(p.metaQuery), 0, 0};
  dl_iterate_phdr(&FindRange, &r);
  p.rangeBegin = r.begin;
  p.rangeEnd = r.end;
#endif
  return true;
}

// Stops at the first step that fails. A failure after Open leaves the plugin open, so that its
// state can still be looked at, and Close is needed before the next Open.
bool PluginHost::LoadAll(const std::string& path, const PluginLoadOptions& options) {
  detail::PluginState& p = state_->plugin;
  if (!Open(path)) return false;
  // Tested here so that a missing export comes back as false with an error; the steps themselves
  // would call Fatal.
  if (p.giveFnptrs == nullptr || p.metaAttach == nullptr) {
    p.error = "GiveFnptrsToDll or Meta_Attach is not exported";
    return false;
  }
  CallMetaInit();
  GiveFnptrs();
  if (Query(options.interfaceVersion) != 1) {
    p.error = "Meta_Query did not return 1";
    return false;
  }
  // Query nulls plinfo before its call, so a pointer here was stored by this very call.
  if (p.plinfo == nullptr) {
    p.error = "Meta_Query gave no plugin_info_t";
    return false;
  }
  int hostMajor, hostMinor, plugMajor, plugMinor;
  ParseVersion(options.interfaceVersion, &hostMajor, &hostMinor);
  std::string ifvers = Info().ifvers.value_or("");
  ParseVersion(ifvers, &plugMajor, &plugMinor);
  // The major numbers must be equal and the plugin's minor no higher than the host's: a 5:13 host
  // takes 5:10 but refuses 5:14 and 4:13. A NULL ifvers is read as 0:0.
  if (plugMajor != hostMajor || plugMinor > hostMinor) {
    p.error = "plugin interface version " + ifvers + " does not fit the host's " + options.interfaceVersion;
    return false;
  }
  if (Attach(options.loadtime) != 1) {
    p.error = "Meta_Attach did not return 1";
    return false;
  }
  // The host's order: new DLL functions, entity API, engine functions.
  if (GetNewDLLFunctions() == 0) {
    p.error = "Failure calling GetNewDLLFunctions";
    return false;
  }
  // Only 0 is a failure. -1 means the plugin left that slot null, which is allowed, so a plugin
  // without any getter still loads.
  if (GetEntityAPI2() == 0 || GetEntityAPI2Post() == 0) {
    p.error = "Failure calling GetEntityAPI2";
    return false;
  }
  if (GetEngineFunctions() == 0 || GetEngineFunctionsPost() == 0) {
    p.error = "Failure calling GetEngineFunctions";
    return false;
  }
  // Has to follow GetEntityAPI2, which fills dllHooks. Only the plugin's own pre hook is called
  // here, not its post hook.
  if (options.loadtime != hlabi::PT_STARTUP && p.dllHooks[hlabi::dll::pfnGameInit] != nullptr) {
    reinterpret_cast<void (*)()>(p.dllHooks[hlabi::dll::pfnGameInit])();
  }
  return true;
}

// Successful steps after Open do not clear the text, so it is meaningful only right after a step
// reported failure.
const std::string& PluginHost::Error() const { return state_->plugin.error; }

bool PluginHost::IsOpen() const { return state_->plugin.handle != nullptr; }

void* PluginHost::Symbol(const char* name) const {
#if defined(_WIN32)
  return IsOpen() ? LookUp(state_->plugin.handle, name) : nullptr;
#else
  // The open check matters: with glibc a null handle is RTLD_DEFAULT, and dlsym would then search
  // the whole process instead of failing.
  return IsOpen() ? dlsym(state_->plugin.handle, name) : nullptr;
#endif
}

std::vector<std::string> PluginHost::Exports() const { return ExportedSymbols(state_->plugin.path); }

void PluginHost::CallMetaInit() {
  if (state_->plugin.metaInit != nullptr) reinterpret_cast<MetaInitFn>(state_->plugin.metaInit)();
}

void PluginHost::GiveFnptrs() {
  detail::PluginState& p = state_->plugin;
  if (p.giveFnptrs == nullptr) Fatal("GiveFnptrsToDll is not exported by %s", p.path.c_str());
#if defined(_WIN32)
  int32_t moved = CallGiveFnptrs(reinterpret_cast<GiveFnptrsFn>(p.giveFnptrs), state_->engineTable, state_->globals);
  if (moved != 0) {
    Fatal("GiveFnptrsToDll left esp moved by %d bytes: it must be __stdcall and pop its 8 bytes of arguments",
          static_cast<int>(moved));
  }
#else
  reinterpret_cast<GiveFnptrsFn>(p.giveFnptrs)(state_->engineTable, state_->globals);
#endif
  detail::ScanEntityStrings(*state_, "GiveFnptrsToDll");
}

int PluginHost::Query(const std::string& interfaceVersion) {
  detail::PluginState& p = state_->plugin;
  if (p.metaQuery == nullptr) Fatal("Meta_Query called with no plugin open");
  p.queryVersion = interfaceVersion;
  // Meta_Query takes a plain char*, so it gets a writable, terminated copy. The copy lives only
  // until this function returns; queryVersion keeps the text itself.
  std::vector<char> buffer(interfaceVersion.begin(), interfaceVersion.end());
  buffer.push_back('\0');
  p.plinfo = nullptr;
  return reinterpret_cast<MetaQueryFn>(p.metaQuery)(buffer.data(), &p.plinfo, state_->mutilTable);
}

const void* PluginHost::InfoPointer() const { return state_->plugin.plinfo; }

PluginInfo PluginHost::Info() const {
  PluginInfo info;
  const void* r = state_->plugin.plinfo;
  if (r == nullptr) return info;
  ReadText(r, hlabi::plinfo::ifvers, &info.ifvers);
  ReadText(r, hlabi::plinfo::name, &info.name);
  ReadText(r, hlabi::plinfo::version, &info.version);
  ReadText(r, hlabi::plinfo::date, &info.date);
  ReadText(r, hlabi::plinfo::author, &info.author);
  ReadText(r, hlabi::plinfo::url, &info.url);
  ReadText(r, hlabi::plinfo::logtag, &info.logtag);
  info.loadable = Load<int32_t>(r, hlabi::plinfo::loadable);
  info.unloadable = Load<int32_t>(r, hlabi::plinfo::unloadable);
  return info;
}

const void* PluginHost::MutilGiven() const { return state_->mutilTable; }

int PluginHost::Attach(int loadtime) {
  detail::PluginState& p = state_->plugin;
  if (p.metaAttach == nullptr) Fatal("Meta_Attach is not exported by %s", p.path.c_str());
  // Slots the plugin does not fill must read as null, because CallGetter turns a null getter into
  // -1 and would call anything else.
  memset(p.metaFunctions, 0, sizeof p.metaFunctions);
  int result = reinterpret_cast<MetaAttachFn>(p.metaAttach)(loadtime, p.metaFunctions, state_->metaGlobals,
                                                            state_->gamedllFuncs);
  p.attached = result == 1;
  detail::ScanEntityStrings(*state_, "Meta_Attach");
  return result;
}

void* PluginHost::MetaFunction(int slot) const { return state_->plugin.metaFunctions[slot]; }

namespace {

// One getter through META_FUNCTIONS: a zero-filled table and the version int.
int CallGetter(void* getter, void** table, size_t slots, int version, int* versionAfter) {
  // -1 keeps "no such getter" apart from the plugin's own 0. The table and *versionAfter are then
  // left as they were.
  if (getter == nullptr) return -1;
  memset(table, 0, slots * sizeof(void*));
  // The version goes by address and the plugin may overwrite it, so a local copy is passed and its
  // final value handed back.
  int v = version;
  int result = reinterpret_cast<GetTableFn>(getter)(table, &v);
  if (versionAfter != nullptr) *versionAfter = v;
  return result;
}

}  // namespace

int PluginHost::GetNewDLLFunctions() {
  detail::PluginState& p = state_->plugin;
  int a = CallGetter(p.metaFunctions[hlabi::metafn::pfnGetNewDLLFunctions], p.newDllHooks, hlabi::newdll::kSlots,
                     hlabi::NEW_DLL_FUNCTIONS_VERSION, nullptr);
  int b = CallGetter(p.metaFunctions[hlabi::metafn::pfnGetNewDLLFunctions_Post], p.newDllPostHooks,
                     hlabi::newdll::kSlots, hlabi::NEW_DLL_FUNCTIONS_VERSION, nullptr);
  // Both getters have run by now, even if the first returned 0. One 0 makes the whole 0, two
  // missing getters make -1, and otherwise it is 1: a = -1 with b = 1 gives 1.
  return (a == 0 || b == 0) ? 0 : (a == -1 && b == -1 ? -1 : 1);
}

int PluginHost::GetEntityAPI2() {
  detail::PluginState& p = state_->plugin;
  void* api2 = p.metaFunctions[hlabi::metafn::pfnGetEntityAPI2];
  void* api2Post = p.metaFunctions[hlabi::metafn::pfnGetEntityAPI2_Post];
  // The old getter takes its version by value, so entityApiVersion is not updated on this path.
  // With only the _Post getter present, the call below returns -1 and dllHooks stays untouched.
  if (api2 == nullptr && api2Post == nullptr && p.metaFunctions[hlabi::metafn::pfnGetEntityAPI] != nullptr) {
    // Only when neither API2 getter is given does the host use the old one.
    memset(p.dllHooks, 0, sizeof p.dllHooks);
    return reinterpret_cast<GetTableByValueFn>(p.metaFunctions[hlabi::metafn::pfnGetEntityAPI])(
        p.dllHooks, hlabi::INTERFACE_VERSION);
  }
  return CallGetter(api2, p.dllHooks, hlabi::dll::kSlots, hlabi::INTERFACE_VERSION, &p.entityApiVersion);
}

int PluginHost::GetEntityAPI2Post() {
  detail::PluginState& p = state_->plugin;
  return CallGetter(p.metaFunctions[hlabi::metafn::pfnGetEntityAPI2_Post], p.dllPostHooks, hlabi::dll::kSlots,
                    hlabi::INTERFACE_VERSION, nullptr);
}

int PluginHost::GetEngineFunctions() {
  detail::PluginState& p = state_->plugin;
  return CallGetter(p.metaFunctions[hlabi::metafn::pfnGetEngineFunctions], p.engineHooks, hlabi::eng::kSlots,
                    hlabi::ENGINE_INTERFACE_VERSION, &p.engineVersion);
}

int PluginHost::GetEngineFunctionsPost() {
  detail::PluginState& p = state_->plugin;
  return CallGetter(p.metaFunctions[hlabi::metafn::pfnGetEngineFunctions_Post], p.enginePostHooks,
                    hlabi::eng::kSlots, hlabi::ENGINE_INTERFACE_VERSION, nullptr);
}

int PluginHost::EntityApiVersionAfter() const { return state_->plugin.entityApiVersion; }
int PluginHost::EngineVersionAfter() const { return state_->plugin.engineVersion; }
void* PluginHost::DllHook(int slot) const { return state_->plugin.dllHooks[slot]; }
void* PluginHost::DllPostHook(int slot) const { return state_->plugin.dllPostHooks[slot]; }
void* PluginHost::EngineHook(int slot) const { return state_->plugin.engineHooks[slot]; }
void* PluginHost::EnginePostHook(int slot) const { return state_->plugin.enginePostHooks[slot]; }
void* PluginHost::NewDllHook(int slot) const { return state_->plugin.newDllHooks[slot]; }
void* PluginHost::NewDllPostHook(int slot) const { return state_->plugin.newDllPostHooks[slot]; }

// Only asks the plugin; unloading is left to Close. 0 can mean a missing Meta_Detach, with error
// set, or the plugin's own answer. attached is cleared only on exactly 1, so a plugin that refuses
// still counts as attached.
int PluginHost::Detach(int loadtime, int reason) {
  detail::PluginState& p = state_->plugin;
  if (p.metaDetach == nullptr) {
    p.error = "Couldn't find Meta_Detach";
    return 0;
  }
  int result = reinterpret_cast<MetaDetachFn>(p.metaDetach)(loadtime, reason);
  if (result == 1) p.attached = false;
  return result;
}

// Does not call Meta_Detach, so a test that wants it must call Detach first, while the pointer is
// still set. A second Close does nothing.
void PluginHost::Close() {
  detail::PluginState& p = state_->plugin;
  if (p.handle == nullptr) return;
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(p.handle));
#else
  dlclose(p.handle);
#endif
  p.handle = nullptr;
  p.attached = false;
  p.closed = true;
  // These addresses may no longer be mapped. path, rangeBegin and rangeEnd are kept on purpose,
  // since StillMapped and Contains use them after the close.
  p.metaQuery = p.metaInit = p.giveFnptrs = p.metaAttach = p.metaDetach = nullptr;
  memset(p.dllHooks, 0, sizeof p.dllHooks);
  memset(p.dllPostHooks, 0, sizeof p.dllPostHooks);
  memset(p.newDllHooks, 0, sizeof p.newDllHooks);
  memset(p.newDllPostHooks, 0, sizeof p.newDllPostHooks);
  memset(p.engineHooks, 0, sizeof p.engineHooks);
  memset(p.enginePostHooks, 0, sizeof p.enginePostHooks);
}

bool PluginHost::StillMapped() const {
  const detail::PluginState& p = state_->plugin;
  // Without a Close the answer is simply whether a plugin is open.
  if (!p.closed) return p.handle != nullptr;
#if defined(_WIN32)
  // Any module still mapped where the plugin's image began.
  HMODULE again = nullptr;
  // FROM_ADDRESS makes the second argument an address instead of a name, and UNCHANGED_REFCOUNT
  // keeps the question itself from holding the module loaded.
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(p.rangeBegin), &again) != 0;
#else
  // RTLD_NOLOAD gives a handle only if the object is already loaded and does not map it anew.
  void* again = dlopen(p.path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (again == nullptr) return false;
  // A successful dlopen added a reference even with RTLD_NOLOAD; without this the check would
  // itself keep the object mapped.
  dlclose(again);
  return true;
#endif
}

uintptr_t PluginHost::RangeBegin() const { return state_->plugin.rangeBegin; }
uintptr_t PluginHost::RangeEnd() const { return state_->plugin.rangeEnd; }

// Half-open: the first byte is inside, the address at rangeEnd is not.
bool PluginHost::Contains(uintptr_t address) const {
  return address >= state_->plugin.rangeBegin && address < state_->plugin.rangeEnd;
}

bool PluginHost::Attached() const { return state_->plugin.attached; }
bool PluginHost::Closed() const { return state_->plugin.closed; }

}  // namespace sim
