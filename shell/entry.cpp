// The six entry points the host looks up, and the hook tables.
#include <string.h>

#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/moddir.h"
#include "shell/services.h"
#include "shell/settings.h"
#include "shell/text.h"

// Static, so entries not assigned below stay null, which tells the host that the call is not
// hooked.
static DLL_FUNCTIONS g_DllHooks;
static enginefuncs_t g_EngineHooks;
static enginefuncs_t g_EnginePostHooks;
static NEW_DLL_FUNCTIONS g_NewDllPostHooks;

// Declared ahead for g_MetaFunctions, which names them before their definitions.
TS_EXPORT TS_ENTRY int GetEntityAPI2(DLL_FUNCTIONS *pFunctionTable, int *interfaceVersion);
TS_EXPORT TS_ENTRY int GetEngineFunctions(enginefuncs_t *pengfuncsFromEngine, int *interfaceVersion);
static TS_ENTRY int GetEngineFunctions_Post(enginefuncs_t *pengfuncsFromEngine, int *interfaceVersion);
static TS_ENTRY int GetNewDLLFunctions_Post(NEW_DLL_FUNCTIONS *pNewFunctionTable, int *interfaceVersion);

// Filled by position: each kind of table has a slot for hooks run before the real function and one
// for those run after it, and NULL means this plugin offers none of that kind.
static META_FUNCTIONS g_MetaFunctions = {
  NULL, NULL, GetEntityAPI2, NULL, NULL, GetNewDLLFunctions_Post, GetEngineFunctions, GetEngineFunctions_Post,
};

// Runs before the other entry points. The function table is copied, cut to the 155 known entries,
// while gpGlobals keeps pointing at the engine's live record.
TS_EXPORT TS_ENTRY void TS_STDCALL GiveFnptrsToDll(enginefuncs_t *pengfuncsFromEngine, globalvars_t *pGlobals) {
  memcpy(&g_engfuncs, pengfuncsFromEngine, sizeof(enginefuncs_t));
  gpGlobals = pGlobals;
}

// Reads "major:minor" as "%d:%d" would: a part that does not parse stays 0.
static void ReadInterfaceVersion(const char *text, int *major, int *minor) {
  *major = 0;
  *minor = 0;
  const char *p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n') p++;
  // Kept from before the sign, so that ReadInteger gets it too. "5:10" gives 5 and 10, "5" gives 5
  // and 0, and "x" gives 0 and 0.
  const char *digits = p;
  if (*p == '+' || *p == '-') p++;
  if (*p < '0' || *p > '9') return;
  *major = ReadInteger(digits);
  while (*p >= '0' && *p <= '9') p++;
  if (*p != ':') return;
  *minor = ReadInteger(p + 1);
}

// Answers 1 to be loaded, 0 to be refused. Equal version strings pass at once; otherwise the
// parsed numbers decide.
TS_EXPORT TS_ENTRY int Meta_Query(char *interfaceVersion, plugin_info_t **plinfo, mutil_funcs_t *pMetaUtilFuncs) {
  // Stored first, since the log calls below go through it.
  gpMetaUtilFuncs = pMetaUtilFuncs;
  *plinfo = &Plugin_info;
  if (strcmp(interfaceVersion, Plugin_info.ifvers) == 0) return 1;

  gpMetaUtilFuncs->pfnLogConsole(PLID, "%s: meta-interface version mismatch (metamod: %s, %s: %s)",
                                 Plugin_info.name, interfaceVersion, Plugin_info.name, Plugin_info.ifvers);
  gpMetaUtilFuncs->pfnLogMessage(PLID, "%s: meta-interface version mismatch (metamod: %s, %s: %s)",
                                 Plugin_info.name, interfaceVersion, Plugin_info.name, Plugin_info.ifvers);
  int hostMajor, hostMinor, ownMajor, ownMinor;
  ReadInterfaceVersion(interfaceVersion, &hostMajor, &hostMinor);
  ReadInterfaceVersion("5:10", &ownMajor, &ownMinor);
  // With 5:10 here, a host of 5:9 or 4:20 is too old, and one of 6:0 fails the next test. 5:13
  // passes both: the mismatch is logged but the plugin loads.
  if (ownMajor > hostMajor || (ownMajor == hostMajor && ownMinor > hostMinor)) {
    gpMetaUtilFuncs->pfnLogConsole(PLID, "metamod version is too old for this plugin; update metamod");
    gpMetaUtilFuncs->pfnLogError(PLID, "metamod version is too old for this plugin; update metamod");
    return 0;
  }
  if (ownMajor < hostMajor) {
    gpMetaUtilFuncs->pfnLogConsole(PLID, "metamod version is incompatible with this plugin; please find a newer version of this plugin");
    gpMetaUtilFuncs->pfnLogError(PLID, "metamod version is incompatible with this plugin; please find a newer version of this plugin");
    return 0;
  }
  return 1;
}

TS_EXPORT TS_ENTRY int Meta_Attach(PLUG_LOADTIME now, META_FUNCTIONS *pFunctionTable, meta_globals_t *pMGlobals,
                                   gamedll_funcs_t *pGamedllFuncs) {
  // Load phases are ordered numbers, so a larger now means later than the plugin allows. Nothing
  // has been stored yet when this refuses.
  if (now > Plugin_info.loadable) {
    gpMetaUtilFuncs->pfnLogConsole(PLID, "%s: plugin NOT attaching (can't load plugin right now)", Plugin_info.name);
    gpMetaUtilFuncs->pfnLogError(PLID, "%s: plugin NOT attaching (can't load plugin right now)", Plugin_info.name);
    return 0;
  }
  gpMetaGlobals = pMGlobals;
  memcpy(pFunctionTable, &g_MetaFunctions, sizeof(META_FUNCTIONS));
  gpGamedllFuncs = pGamedllFuncs;

  char modDir[MOD_DIR_BUFFER];
  GetModDirName(modDir);
  // Compared exactly, case included: any other spelling of the directory turns the key binding on.
  if (strcmp(modDir, "cstrike") != 0) g_Editor.bindSlotKeys = true;

  gpMetaUtilFuncs->pfnLogConsole(PLID, "%s: plugin attaching", Plugin_info.name);
  gpMetaUtilFuncs->pfnLogMessage(PLID, "%s: plugin attaching", Plugin_info.name);
  RegisterSettings();
  return 1;
}

TS_EXPORT TS_ENTRY int Meta_Detach(PLUG_LOADTIME now, PL_UNLOAD_REASON reason) {
  // Agrees when the phase still allows it, and also when the unload is forced, whatever the phase;
  // 0 asks to stay loaded.
  if (now <= Plugin_info.unloadable || reason == PNL_CMD_FORCED) return 1;
  gpMetaUtilFuncs->pfnLogConsole(PLID, "%s: plugin NOT detaching (can't unload plugin right now)", Plugin_info.name);
  gpMetaUtilFuncs->pfnLogError(PLID, "%s: plugin NOT detaching (can't unload plugin right now)", Plugin_info.name);
  return 0;
}

// Hands over the hooks that run before the game's own functions.
TS_EXPORT TS_ENTRY int GetEntityAPI2(DLL_FUNCTIONS *pFunctionTable, int * /*interfaceVersion*/) {
  g_DllHooks.pfnSpawn = Spawn;
  g_DllHooks.pfnClientConnect = ClientConnect;
  g_DllHooks.pfnClientDisconnect = ClientDisconnect;
  g_DllHooks.pfnClientPutInServer = ClientPutInServer;
  g_DllHooks.pfnClientCommand = ClientCommand;
  g_DllHooks.pfnServerActivate = ServerActivate;
  g_DllHooks.pfnServerDeactivate = ServerDeactivate;
  g_DllHooks.pfnStartFrame = StartFrame;
  // Replaces the whole table, so entries without a hook reach the host as null.
  memcpy(pFunctionTable, &g_DllHooks, sizeof(DLL_FUNCTIONS));
  return 1;
}

// In spite of its name, the parameter is a table to fill, not the engine's own functions; those
// are in g_engfuncs.
TS_EXPORT TS_ENTRY int GetEngineFunctions(enginefuncs_t *pengfuncsFromEngine, int * /*interfaceVersion*/) {
  g_EngineHooks.pfnCreateFakeClient = CreateFakeClient;
  // Guards: a precache the map did not load never reaches the engine while
  // the plugin runs the game's code late.
  g_EngineHooks.pfnPrecacheModel = PrecacheModel;
  g_EngineHooks.pfnPrecacheSound = PrecacheSound;
  g_EngineHooks.pfnPrecacheEvent = PrecacheEvent;
  g_EngineHooks.pfnPrecacheGeneric = PrecacheGeneric;
  g_EngineHooks.pfnSetModel = SetModel;
  memcpy(pengfuncsFromEngine, &g_EngineHooks, sizeof(enginefuncs_t));
  return 1;
}

// Observing only: what the engine answered to the game's precaches.
static TS_ENTRY int GetEngineFunctions_Post(enginefuncs_t *pengfuncsFromEngine, int * /*interfaceVersion*/) {
  g_EnginePostHooks.pfnPrecacheModel = PrecacheModel_Post;
  g_EnginePostHooks.pfnPrecacheSound = PrecacheSound_Post;
  g_EnginePostHooks.pfnPrecacheEvent = PrecacheEvent_Post;
  g_EnginePostHooks.pfnPrecacheGeneric = PrecacheGeneric_Post;
  memcpy(pengfuncsFromEngine, &g_EnginePostHooks, sizeof(enginefuncs_t));
  return 1;
}

// After the game let go of a freed entity: a removed spawn point's game
// object is kept, since the game still points at it.
static TS_ENTRY int GetNewDLLFunctions_Post(NEW_DLL_FUNCTIONS *pNewFunctionTable, int * /*interfaceVersion*/) {
  g_NewDllPostHooks.pfnOnFreeEntPrivateData = OnFreeEntPrivateData_Post;
  memcpy(pNewFunctionTable, &g_NewDllPostHooks, sizeof(NEW_DLL_FUNCTIONS));
  return 1;
}

#if defined(_WIN32)
#include <windows.h>
// Nothing to set up at load: the real start is GiveFnptrsToDll, then Meta_Query and Meta_Attach.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}
#endif
