// The host's utility table (mutil_funcs_t, 18 slots) given to Meta_Query.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "simulator/engine.h"
#include "simulator/fatal.h"

namespace sim {
namespace detail {
namespace {

// Each slot gets its own instantiation because a called function cannot tell which slot it was
// reached through; N carries that into the error text.
template <int N>
void Unsimulated() {
  Fatal("host utility function %s called but not simulated", hlabi::mutil::kNames[N]);
}

template <int... N>
void FillStubs(void** table, std::integer_sequence<int, N...>) {
  ((table[N] = reinterpret_cast<void*>(&Unsimulated<N>)), ...);
}

void Log(const char* function, const void* plid, const char* format, va_list ap) {
  // Longer text is cut to 2047 characters plus the terminator. The State comes from Current()
  // because the plugin calls these functions with no State argument.
  char text[2048];
  vsnprintf(text, sizeof text, format, ap);
  Current().logs.push_back(LogLine{function, text, plid});
}

void HostLogConsole(const void* plid, const char* format, ...) {
  va_list ap;
  // The arguments are passed on as a va_list, since one variadic function cannot forward its "..."
  // to another.
  va_start(ap, format);
  Log("LogConsole", plid, format, ap);
  va_end(ap);
}

void HostLogMessage(const void* plid, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  Log("LogMessage", plid, format, ap);
  va_end(ap);
}

void HostLogError(const void* plid, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  Log("LogError", plid, format, ap);
  va_end(ap);
}

// Like the host: only messages the game library registered are known.
int HostGetUserMsgID(const void*, const char* name, int* size) {
  State& st = Current();
  // 0 stands for "not found", for a null name as well as an unknown one, and *size is then left
  // untouched.
  if (name == nullptr) return 0;
  auto it = st.gameMessageIds.find(name);
  if (it == st.gameMessageIds.end()) return 0;
  // The size is optional. The lookup relies on each id in gameMessageIds having a user message
  // record.
  if (size != nullptr) *size = FindUserMessage(st, it->second)->size;
  return it->second;
}

}  // namespace

void BuildMutilTable(State& st) {
  // The stubs must go in first: they fill the whole table, and the four real functions then
  // replace theirs. A slot added without a real function so stops the program by name instead of
  // jumping through null.
  FillStubs(st.mutilTable, std::make_integer_sequence<int, hlabi::mutil::kSlots>());
  st.mutilTable[hlabi::mutil::pfnLogConsole] = reinterpret_cast<void*>(&HostLogConsole);
  st.mutilTable[hlabi::mutil::pfnLogMessage] = reinterpret_cast<void*>(&HostLogMessage);
  st.mutilTable[hlabi::mutil::pfnLogError] = reinterpret_cast<void*>(&HostLogError);
  st.mutilTable[hlabi::mutil::pfnGetUserMsgID] = reinterpret_cast<void*>(&HostGetUserMsgID);
}

}  // namespace detail
}  // namespace sim
