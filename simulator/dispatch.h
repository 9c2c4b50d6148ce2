// Calling a hooked function the way Metamod does: mres is reset before the
// plugin's hook, an unset mres is a host error, MRES_SUPERCEDE skips the
// original, and from MRES_OVERRIDE up the plugin's return value counts.
#ifndef TESSARY_SIMULATOR_DISPATCH_H
#define TESSARY_SIMULATOR_DISPATCH_H

#include <string>
#include <type_traits>

#include "simulator/engine.h"

namespace sim {
namespace detail {

void RecordOutcome(State& st, const std::string& hook, int edict, bool hooked, int mres, bool originalRan);
void ComplainUnsetMres(State& st, const std::string& hook);

template <typename R, typename... A>
R CallHooked(State& st, void* hook, const char* name, int edict, R (*original)(A...), A... args) {
  using Fn = R (*)(A...);
  using Ret = std::conditional_t<std::is_void_v<R>, int, R>;
  Ret pluginResult{};
  int mres = hlabi::MRES_IGNORED;
  if (hook != nullptr) {
    SetMres(st, hlabi::MRES_UNSET);
    if constexpr (std::is_void_v<R>) {
      reinterpret_cast<Fn>(hook)(args...);
    } else {
      pluginResult = reinterpret_cast<Fn>(hook)(args...);
    }
    mres = GetMres(st);
    if (mres == hlabi::MRES_UNSET) ComplainUnsetMres(st, name);
    ScanEntityStrings(st, name);
  }
  bool runOriginal = mres != hlabi::MRES_SUPERCEDE;
  RecordOutcome(st, name, edict, hook != nullptr, hook != nullptr ? mres : hlabi::MRES_UNSET, runOriginal);
  if constexpr (std::is_void_v<R>) {
    if (runOriginal) original(args...);
  } else {
    if (!runOriginal) return pluginResult;
    R originalResult = original(args...);
    return mres >= hlabi::MRES_OVERRIDE ? pluginResult : originalResult;
  }
}

// A DLL_FUNCTIONS slot: the plugin's hook, then the game library's function.
// Post hooks run after the original; only their mres is checked.
template <typename R, typename... A>
void CallPostHook(State& st, void* hook, const std::string& name, A... args) {
  if (hook == nullptr) return;
  SetMres(st, hlabi::MRES_UNSET);
  reinterpret_cast<R (*)(A...)>(hook)(args...);
  if (GetMres(st) == hlabi::MRES_UNSET) ComplainUnsetMres(st, name);
  ScanEntityStrings(st, name.c_str());
}

// A DLL_FUNCTIONS slot: the plugin's hook, the game library's function, the plugin's post hook.
template <typename R, typename... A>
R DispatchGame(State& st, int slot, int edict, A... args) {
  using Fn = R (*)(A...);
  const char* name = hlabi::dll::kNames[slot] + 3;   // without "pfn"
  bool active = PluginActive(st);
  void* hook = active ? st.plugin.dllHooks[slot] : nullptr;
  void* post = active ? st.plugin.dllPostHooks[slot] : nullptr;
  Fn original = reinterpret_cast<Fn>(st.gameDll[slot]);
  if constexpr (std::is_void_v<R>) {
    CallHooked<R, A...>(st, hook, name, edict, original, args...);
    CallPostHook<R, A...>(st, post, std::string(name) + "_Post", args...);
  } else {
    R result = CallHooked<R, A...>(st, hook, name, edict, original, args...);
    CallPostHook<R, A...>(st, post, std::string(name) + "_Post", args...);
    return result;
  }
}

}  // namespace detail
}  // namespace sim

#endif
