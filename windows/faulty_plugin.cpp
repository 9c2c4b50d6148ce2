// A plugin-shaped DLL with one deliberate fault, chosen at compile time, so
// that each check in scripts/windows-test.sh is seen to fail on what it guards:
//   FAULT_CDECL      GiveFnptrsToDll is cdecl: the caller's stack is left 8 bytes low.
//   FAULT_DECORATED  exported by dllexport alone: the name becomes GiveFnptrsToDll@8.
//   FAULT_RUNTIME    linked without -static: a mingw runtime DLL (libgcc_s_dw2-1.dll) is imported.
#include <windows.h>

#if defined(FAULT_DECORATED)
#define FAULTY_EXPORT extern "C" __declspec(dllexport)
#else
#define FAULTY_EXPORT extern "C"
#endif

#if defined(FAULT_CDECL)
#define FAULTY_FNPTRS_CONVENTION
#else
#define FAULTY_FNPTRS_CONVENTION __stdcall
#endif

static void *g_Engine;
static void *g_Globals;

FAULTY_EXPORT void FAULTY_FNPTRS_CONVENTION GiveFnptrsToDll(void *engine, void *globals) {
  g_Engine = engine;
  g_Globals = globals;
}

FAULTY_EXPORT int Meta_Query(char *, void **, void *) { return 1; }
FAULTY_EXPORT int Meta_Attach(int, void *, void *, void *) { return 1; }
FAULTY_EXPORT int Meta_Detach(int, int) { return 1; }
FAULTY_EXPORT int GetEntityAPI2(void *, int *) { return 1; }
FAULTY_EXPORT int GetEngineFunctions(void *, int *) { return 1; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
