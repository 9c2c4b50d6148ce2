// The Metamod host's side of loading one plugin, step by step, so that a
// test can run each step alone and look at what the plugin answered.
// LoadAll runs them in the host's order:
//   dlopen, Meta_Init (if exported), GiveFnptrsToDll, Meta_Query, Meta_Attach,
//   the getters found in the META_FUNCTIONS record the plugin filled
//   (GetNewDLLFunctions, GetEntityAPI2, GetEngineFunctions and their _Post
//   forms), and the plugin's own GameInit when loaded after start-up.
#ifndef TESSARY_SIMULATOR_PLUGIN_HOST_H
#define TESSARY_SIMULATOR_PLUGIN_HOST_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulator/abi_layout.h"

namespace sim {

namespace detail { struct State; }

struct PluginLoadOptions {
  std::string interfaceVersion = hlabi::META_INTERFACE_VERSION;  // passed to Meta_Query
  int loadtime = hlabi::PT_STARTUP;                               // passed to Meta_Attach
};

// The plugin_info_t the plugin handed back, read field by field.
struct PluginInfo {
  std::optional<std::string> ifvers, name, version, date, author, url, logtag;  // nullopt for NULL
  int loadable = 0;
  int unloadable = 0;
};

// The dynamic symbols a shared object defines (read from its file).
std::vector<std::string> ExportedSymbols(const std::string& path);

class PluginHost {
 public:
  explicit PluginHost(detail::State* state) : state_(state) {}

  // dlopen(RTLD_NOW | RTLD_LOCAL) and the look-ups of the entry points.
  // False (and Error()) when the file does not load or has no Meta_Query.
  bool Open(const std::string& path);
  bool LoadAll(const std::string& path, const PluginLoadOptions& options);
  const std::string& Error() const;
  bool IsOpen() const;
  void* Symbol(const char* name) const;   // dlsym on the plugin's handle
  std::vector<std::string> Exports() const;

  void CallMetaInit();        // no-op when not exported
  void GiveFnptrs();          // GiveFnptrsToDll(engine table, globals)
  int Query(const std::string& interfaceVersion = hlabi::META_INTERFACE_VERSION);
  const void* InfoPointer() const;  // what Meta_Query stored through its plinfo argument
  PluginInfo Info() const;
  const void* MutilGiven() const;   // the mutil table passed to Meta_Query
  int Attach(int loadtime = hlabi::PT_STARTUP);
  void* MetaFunction(int slot) const;       // META_FUNCTIONS as the plugin filled it
  // The getters, called only through META_FUNCTIONS. -1 when the slot is null.
  int GetNewDLLFunctions();
  int GetEntityAPI2();
  int GetEntityAPI2Post();
  int GetEngineFunctions();
  int GetEngineFunctionsPost();
  // The interface version ints after the getters ran (140 / 138 going in).
  int EntityApiVersionAfter() const;
  int EngineVersionAfter() const;
  // What the plugin wrote into each table slot.
  void* DllHook(int slot) const;
  void* DllPostHook(int slot) const;
  void* EngineHook(int slot) const;
  void* EnginePostHook(int slot) const;
  void* NewDllHook(int slot) const;
  void* NewDllPostHook(int slot) const;
  int Detach(int loadtime = hlabi::PT_ANYTIME, int reason = hlabi::PNL_COMMAND);
  void Close();   // records the address range, then dlclose
  // The plugin's mapped address range [begin, end), kept after Close.
  uintptr_t RangeBegin() const;
  uintptr_t RangeEnd() const;
  bool Contains(uintptr_t address) const;
  bool Attached() const;
  bool Closed() const;   // opened once and dlclosed since
  // After Close: whether the loader kept the object mapped anyway (then its
  // statics survive into the next load of the same file).
  bool StillMapped() const;

 private:
  detail::State* state_;
};

}  // namespace sim

#endif
