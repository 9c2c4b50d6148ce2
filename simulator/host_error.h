// The engine's Host_Error and the entries that catch its jump (host_error.cpp).
#ifndef TESSARY_SIMULATOR_HOST_ERROR_H
#define TESSARY_SIMULATOR_HOST_ERROR_H

#include "simulator/state.h"

namespace sim {
namespace detail {

// Runs body; false when a Host_Error inside it jumped out.
bool RunGuarded(State& st, void (*body)(State& st, void* data), void* data);
// Notes "Host_Error: <reason>", shuts the server down and jumps to the
// guarded entry; with none, a fatal error.
[[noreturn]] void HostError(State& st, const char* reason);

}  // namespace detail
}  // namespace sim

#endif
