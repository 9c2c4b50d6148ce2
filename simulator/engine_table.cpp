// The 158-slot engine table handed to the plugin. Slots the simulation does
// not cover stop the test loudly, naming the slot.
#include <utility>

#include "simulator/engine.h"
#include "simulator/fatal.h"

namespace sim {
namespace detail {

void InstallEntityFunctions(void** table);
void InstallMessageFunctions(void** table);
void InstallConsoleFunctions(void** table);
void InstallFileFunctions(void** table);
void InstallTraceFunctions(void** table);
void InstallPrecacheFunctions(void** table);
void InstallPhysicsFunctions(void** table);
void InstallPrivateDataFunctions(void** table);

namespace {

template <int N>
void Unsimulated() {
  Fatal("engine function %s called but not simulated", hlabi::eng::kNames[N]);
}

template <int... N>
void FillStubs(void** table, std::integer_sequence<int, N...>) {
  ((table[N] = reinterpret_cast<void*>(&Unsimulated<N>)), ...);
}

}  // namespace

void BuildEngineTable(State& st) {
  FillStubs(st.engineTable, std::make_integer_sequence<int, hlabi::eng::kSlots>());
  InstallEntityFunctions(st.engineTable);
  InstallMessageFunctions(st.engineTable);
  InstallConsoleFunctions(st.engineTable);
  InstallFileFunctions(st.engineTable);
  InstallTraceFunctions(st.engineTable);
  InstallPrecacheFunctions(st.engineTable);
  InstallPhysicsFunctions(st.engineTable);
  InstallPrivateDataFunctions(st.engineTable);
}

}  // namespace detail
}  // namespace sim
