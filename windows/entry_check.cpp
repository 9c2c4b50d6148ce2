// Loads a plugin DLL the way the engine and the host do and checks the two
// things a Windows build gets wrong silently: the export names and the
// calling convention of GiveFnptrsToDll.
// Usage: entry_check.exe PLUGIN.dll   (exit status: number of failed checks)
#include <stdint.h>
#include <stdio.h>
#include <windows.h>

static const char *const g_EntryNames[] = {
  "GiveFnptrsToDll", "Meta_Query", "Meta_Attach", "Meta_Detach", "GetEntityAPI2", "GetEngineFunctions",
};

// Stand-ins for the engine's tables: zeroed, and larger than the plugin's
// enginefuncs_t and globalvars_t so its copy reads only our memory.
static void *g_FakeEngineTable[1024];
static char g_FakeGlobals[4096];

// Calls `function` with two arguments pushed right to left, as the engine
// calls a stdcall GiveFnptrsToDll, on a stack that is 16-byte aligned before
// the pushes (so 8 off at the call). Returns esp after the call minus esp
// before the pushes: 0 when the callee popped its 8 bytes, -8 for a cdecl
// callee. The original esp is put back whatever the callee did.
__attribute__((noinline)) static int32_t StackChangeAcrossCall(void *function, void *first, void *second) {
  uint32_t saved, before, after;
  __asm__ volatile(
      "movl %%esp, %[saved]\n\t"
      "andl $-16, %%esp\n\t"
      "movl %%esp, %[before]\n\t"
      "pushl %[second]\n\t"
      "pushl %[first]\n\t"
      "call *%[function]\n\t"
      "movl %%esp, %[after]\n\t"
      "movl %[saved], %%esp\n\t"
      : [saved] "=&b"(saved), [before] "=&S"(before), [after] "=&D"(after),
        [function] "+a"(function), [first] "+c"(first), [second] "+d"(second)
      :
      : "memory", "cc");
  (void)saved;
  return (int32_t)(after - before);
}

static int Check(bool ok, const char *what, const char *detail) {
  printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", what, detail[0] ? ": " : "", detail);
  return ok ? 0 : 1;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: entry_check PLUGIN.dll\n");
    return 100;
  }
  HMODULE plugin = LoadLibraryA(argv[1]);
  char detail[128];
  snprintf(detail, sizeof(detail), "LoadLibrary error %lu", plugin ? 0UL : (unsigned long)GetLastError());
  if (Check(plugin != NULL, "load", plugin ? "" : detail)) return 1;

  int failed = 0;
  FARPROC entries[6];
  for (int i = 0; i < 6; i++) {
    entries[i] = GetProcAddress(plugin, g_EntryNames[i]);
    failed += Check(entries[i] != NULL, g_EntryNames[i], entries[i] ? "found" : "not found under its undecorated name");
  }
  if (entries[0] != NULL) {
    int32_t change = StackChangeAcrossCall((void *)entries[0], g_FakeEngineTable, g_FakeGlobals);
    snprintf(detail, sizeof(detail), "esp changed by %ld across the call (stdcall pops 8 bytes: 0)", (long)change);
    failed += Check(change == 0, "GiveFnptrsToDll stdcall", detail);
  }
  FreeLibrary(plugin);
  return failed;
}
