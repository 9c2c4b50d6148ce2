// After the plugin is gone, nothing the engine keeps may point into where it was.
#include <set>
#include <utility>

#include "simulator/engine.h"
#include "simulator/raw.h"
#include "simulator/sim.h"

namespace sim {

// Collects the engine strings whose address lies in the plugin's recorded memory range: precache
// names, the map name, and the string fields of each edict in use. It compares addresses and never
// reads the text behind them, so it can run after the unload.
std::vector<EngineString> Server::StringsIntoUnloadedPlugin() const {
  const detail::State& st = *state_;
  std::vector<EngineString> found;
  uintptr_t begin = st.plugin.rangeBegin, end = st.plugin.rangeEnd;
  // An empty range means there is nothing to compare with. The end is exclusive: for 0x1000 to
  // 0x2000, 0x1fff is inside and 0x2000 is not.
  if (begin == end) return found;
  auto inside = [&](uintptr_t a) { return a >= begin && a < end; };
  // Addresses only: the memory behind them may be unmapped now.
  std::set<std::pair<std::string, uintptr_t>> seen;
  // A repeated pair of label and address is listed once, but one address under two labels gives
  // two entries.
  auto add = [&](const std::string& where, uintptr_t address) {
    if (!inside(address) || !seen.insert({where, address}).second) return;
    found.push_back(EngineString{where, address, "<not read: plugin unloaded>"});
  };
  for (const detail::Precache& p : st.precache) add("precache list: " + p.name, p.pointer);
  add("mapname", reinterpret_cast<uintptr_t>(detail::ResolveString(st, Load<int32_t>(st.globals, hlabi::globals::mapname))));
  for (int i = 0; i < st.numEdicts; ++i) {
    if (!detail::EdictInUse(st, i)) continue;
    const unsigned char* v = detail::VarsAt(st, i);
    for (int f = 0; f < detail::kStringFieldCount; ++f) {
      int32_t value = Load<int32_t>(v, detail::kStringFields[f]);
      if (value == 0) continue;
      add(std::string(detail::kStringFieldNames[f]) + " of live #" + std::to_string(i),
          reinterpret_cast<uintptr_t>(detail::ResolveString(st, value)));
    }
  }
  return found;
}

}  // namespace sim
