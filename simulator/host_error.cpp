// Host_Error as a listen server has it: the engine says why, shuts the
// server down and jumps back to its main loop, never returning into the
// code that called it. Here the main loop is the outermost entry a test
// called that catches the jump (a client command); elsewhere the error
// stops the program like any other fatal one.
#include "simulator/host_error.h"

#include <csetjmp>
#include <string>

#include "simulator/engine.h"
#include "simulator/fatal.h"

namespace sim {
namespace detail {

// Nothing with a destructor may live in the frames the jump passes over:
// the landing cleans up what the simulator's own scopes would have.
bool RunGuarded(State& st, void (*body)(State& st, void* data), void* data) {
  if (st.abortTarget != nullptr) {   // an outer entry catches it
    body(st, data);
    return true;
  }
  jmp_buf target;
  st.abortTarget = &target;
  if (setjmp(target) != 0) {
    st.abortTarget = nullptr;
    st.inGame = 0;
    st.messageOpen = false;
    return false;
  }
  body(st, data);
  st.abortTarget = nullptr;
  return true;
}

void HostError(State& st, const char* reason) {
  st.engineNotes.push_back(std::string("Host_Error: ") + reason);
  if (st.abortTarget == nullptr) Fatal("Host_Error: %s", reason);
  ShutdownServer(st);
  longjmp(*static_cast<jmp_buf*>(st.abortTarget), 1);
}

}  // namespace detail
}  // namespace sim
