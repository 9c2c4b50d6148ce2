// Engine misuse that stops the real engine (Sys_Error / Host_Error) stops
// the test program here: the reason goes to stderr, then abort(). Never an
// exception: the plugin's frames have no unwind tables.
#ifndef TESSARY_SIMULATOR_FATAL_H
#define TESSARY_SIMULATOR_FATAL_H

namespace sim {

#if defined(_WIN32)
// Formatted by mingw's C99 printf (__USE_MINGW_ANSI_STDIO), not msvcrt's.
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
#endif

// Fatal errors raised in this process so far (a handler sees the new count).
int FatalCount();

// Called with the reason just before the abort (which follows when it
// returns). nullptr restores the default.
using FatalHandler = void (*)(const char* reason);
void SetFatalHandler(FatalHandler handler);

}  // namespace sim

#endif
