/*
 * Formats the reason, counts and prints it, then runs the handler, removes the root and aborts.
 */
#include "simulator/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "simulator/state.h"

namespace sim {
namespace {

int g_fatalCount = 0;
FatalHandler g_handler = nullptr;

}  // namespace

void RemoveRootAfterFatal();   // server.cpp

void Fatal(const char* format, ...) {
  // Longer reasons are cut to 2047 characters. The handler is given this stack buffer, so it must
  // copy what it keeps.
  char reason[2048];
  va_list ap;
  va_start(ap, format);
  vsnprintf(reason, sizeof reason, format, ap);
  va_end(ap);
  ++g_fatalCount;
  fprintf(stderr, "simulated engine: fatal error %d: %s\n", g_fatalCount, reason);
  fflush(stderr);
  if (g_handler != nullptr) g_handler(reason);
  RemoveRootAfterFatal();
  abort();
}

int FatalCount() { return g_fatalCount; }

void SetFatalHandler(FatalHandler handler) { g_handler = handler; }

}  // namespace sim
