// Calling a hooked function the way Metamod does: mres is reset before the
// plugin's hook, an unset mres is a host error, MRES_SUPERCEDE skips the
// original, and from MRES_OVERRIDE up the plugin's return value counts.
#ifndef TESSARY_SIMULATOR_DISPATCH_H
#define TESSARY_SIMULATOR_DISPATCH_H

#include <string>
#include <type_traits>

#include "simulator/engine.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {

void RecordOutcome(State& st, const std::string& hook, int edict, bool hooked, int mres, bool originalRan);
void ComplainUnsetMres(State& st, const std::string& hook);

// The plugin's pre hook, the way Metamod calls it: mres unset before, an
// unset mres afterwards a host error. Gives the hook's mres; its result in
// *result for a function that returns one.
template <typename R, typename Ret, typename... A>
int RunPreHook(State& st, void* hook, const char* name, Ret* result, A... args) {
  if (hook == nullptr) return hlabi::MRES_IGNORED;
  using Fn = R (*)(A...);
  SetMres(st, hlabi::MRES_UNSET);
  if constexpr (std::is_void_v<R>) {
    reinterpret_cast<Fn>(hook)(args...);
  } else {
    *result = reinterpret_cast<Fn>(hook)(args...);
  }
  int mres = GetMres(st);
  if (mres == hlabi::MRES_UNSET) ComplainUnsetMres(st, name);
  ScanEntityStrings(st, name);
  return mres;
}

// The pre hook, then the original unless superseded; *status is what the
// host tells post hooks (the hook's mres, MRES_UNSET with no hook).
template <typename R, typename... A>
R CallHookedFor(State& st, void* hook, const char* name, int edict, int* status, R (*original)(A...), A... args) {
  using Ret = std::conditional_t<std::is_void_v<R>, int, R>;
  Ret pluginResult{};
  int mres = RunPreHook<R, Ret, A...>(st, hook, name, &pluginResult, args...);
  *status = hook != nullptr ? mres : hlabi::MRES_UNSET;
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

template <typename R, typename... A>
R CallHooked(State& st, void* hook, const char* name, int edict, R (*original)(A...), A... args) {
  int status = hlabi::MRES_UNSET;
  return CallHookedFor<R, A...>(st, hook, name, edict, &status, original, args...);
}

// An engine function the game calls through the host: the plugin's hook,
// the engine's own function unless the hook superseded it, then the
// plugin's post hook, which finds the hooks' highest result in `status` and
// the engine's answer behind `orig_ret` (null when the engine was not called).
// With `laterSupersedes` a plugin loaded after this one answers the call
// itself (with 0): the engine is not called either.
template <typename R, typename... A>
R CallEngineHooked(State& st, int slot, int edict, bool laterSupersedes, R (*original)(A...), A... args) {
  const char* name = hlabi::eng::kNames[slot];
  bool active = PluginActive(st);
  void* hook = active ? st.plugin.engineHooks[slot] : nullptr;
  void* post = active ? st.plugin.enginePostHooks[slot] : nullptr;
  using Fn = R (*)(A...);
  using Ret = std::conditional_t<std::is_void_v<R>, int, R>;
  Ret pluginResult{}, originalResult{};
  int mres = RunPreHook<R, Ret, A...>(st, hook, name, &pluginResult, args...);
  bool later = laterSupersedes && mres != hlabi::MRES_SUPERCEDE;
  bool runOriginal = mres != hlabi::MRES_SUPERCEDE && !later;
  RecordOutcome(st, name, edict, hook != nullptr, hook != nullptr ? mres : hlabi::MRES_UNSET, runOriginal);
  if (runOriginal) {
    if constexpr (std::is_void_v<R>) {
      original(args...);
    } else {
      originalResult = original(args...);
    }
  }
  if (post != nullptr) {
    int status = later ? hlabi::MRES_SUPERCEDE : hook != nullptr ? mres : hlabi::MRES_IGNORED;
    Store<int32_t>(st.metaGlobals, hlabi::metaglobals::status, status);
    StorePtr(st.metaGlobals, hlabi::metaglobals::orig_ret,
             runOriginal && !std::is_void_v<R> ? static_cast<void*>(&originalResult) : nullptr);
    SetMres(st, hlabi::MRES_UNSET);
    reinterpret_cast<Fn>(post)(args...);
    if (GetMres(st) == hlabi::MRES_UNSET) ComplainUnsetMres(st, std::string(name) + "_Post");
    StorePtr(st.metaGlobals, hlabi::metaglobals::orig_ret, nullptr);
  }
  if constexpr (!std::is_void_v<R>) {
    if (later) return R{};
    if (!runOriginal || mres >= hlabi::MRES_OVERRIDE) return pluginResult;
    return originalResult;
  }
}

// A post hook: after the original, told the pre hooks' highest result in
// `status`, as Metamod's main_hook_function does; only its mres is checked.
template <typename R, typename... A>
void CallPostHook(State& st, void* hook, int status, const std::string& name, A... args) {
  if (hook == nullptr) return;
  Store<int32_t>(st.metaGlobals, hlabi::metaglobals::status, status);
  SetMres(st, hlabi::MRES_UNSET);
  reinterpret_cast<R (*)(A...)>(hook)(args...);
  if (GetMres(st) == hlabi::MRES_UNSET) ComplainUnsetMres(st, name);
  ScanEntityStrings(st, name.c_str());
}

// One of the game's tables as the host dispatches it: the plugin's hook, the
// game library's function unless superseded, the plugin's post hook.
struct GameApi {
  const char* const* names;   // "pfn..." per slot
  void* const* game;
  void* const* hooks;
  void* const* posts;
};

template <typename R, typename... A>
R DispatchThrough(State& st, const GameApi& api, int slot, int edict, A... args) {
  using Fn = R (*)(A...);
  const char* name = api.names[slot] + 3;   // without "pfn"
  bool active = PluginActive(st);
  void* hook = active ? api.hooks[slot] : nullptr;
  void* post = active ? api.posts[slot] : nullptr;
  Fn original = reinterpret_cast<Fn>(api.game[slot]);
  int status = hlabi::MRES_UNSET;
  if constexpr (std::is_void_v<R>) {
    CallHookedFor<R, A...>(st, hook, name, edict, &status, original, args...);
    CallPostHook<R, A...>(st, post, status, std::string(name) + "_Post", args...);
  } else {
    R result = CallHookedFor<R, A...>(st, hook, name, edict, &status, original, args...);
    CallPostHook<R, A...>(st, post, status, std::string(name) + "_Post", args...);
    return result;
  }
}

// A DLL_FUNCTIONS slot.
template <typename R, typename... A>
R DispatchGame(State& st, int slot, int edict, A... args) {
  const GameApi api{hlabi::dll::kNames, st.gameDll, st.plugin.dllHooks, st.plugin.dllPostHooks};
  return DispatchThrough<R, A...>(st, api, slot, edict, args...);
}

// A NEW_DLL_FUNCTIONS slot (the engine calls the host's table, which always has one).
template <typename R, typename... A>
R DispatchNewGame(State& st, int slot, int edict, A... args) {
  const GameApi api{hlabi::newdll::kNames, st.gameNewDll, st.plugin.newDllHooks, st.plugin.newDllPostHooks};
  return DispatchThrough<R, A...>(st, api, slot, edict, args...);
}

}  // namespace detail
}  // namespace sim

#endif
