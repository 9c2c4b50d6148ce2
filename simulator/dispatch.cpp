/*
 * Reads and writes the result code in the shared Metamod globals and logs outcomes for the
 * dispatch templates.
 */
#include "simulator/dispatch.h"

#include "simulator/raw.h"

namespace sim {
namespace detail {

bool PluginActive(const State& st) { return st.plugin.handle != nullptr && st.plugin.attached; }

int GetMres(const State& st) { return Load<int32_t>(st.metaGlobals, hlabi::metaglobals::mres); }

void SetMres(State& st, int mres) { Store<int32_t>(st.metaGlobals, hlabi::metaglobals::mres, mres); }

// Called before the original runs, so outcomes of calls the original makes follow its own.
void RecordOutcome(State& st, const std::string& hook, int edict, bool hooked, int mres, bool originalRan) {
  st.hookOutcomes.push_back(HookOutcome{hook, edict, hooked, mres, originalRan});
}

// Only notes the error; an unset result still lets the original run.
void ComplainUnsetMres(State& st, const std::string& hook) {
  st.hostErrors.push_back("Plugin didn't set meta_result in " + hook);
}

}  // namespace detail
}  // namespace sim
