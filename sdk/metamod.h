// The Metamod host's plugin interface: the identity record, the result code,
// the attach records and the host's utility table.
#ifndef TESSARY_SDK_METAMOD_H
#define TESSARY_SDK_METAMOD_H

#include "sdk/engine.h"

// Describes what passes between the plugin and its host when it is loaded, attached and called.
// The plugin identifies itself with plugin_info_t and offers its table getters in META_FUNCTIONS.
// During hooks, the two exchange results through meta_globals_t. Enumerator order carries meaning,
// since the load phases are compared with < and >.
enum PLUG_LOADTIME { PT_NEVER = 0, PT_STARTUP, PT_CHANGELEVEL, PT_ANYTIME, PT_ANYPAUSE };

enum PL_UNLOAD_REASON {
  PNL_NULL = 0, PNL_INI_DELETED, PNL_FILE_NEWER, PNL_COMMAND, PNL_CMD_FORCED,
  PNL_DELAYED, PNL_PLUGIN, PNL_PLG_FORCED, PNL_RELOAD
};

// Ordered by strength, so status >= MRES_SUPERCEDE is a valid test for a skipped original call.
enum META_RES { MRES_UNSET = 0, MRES_IGNORED, MRES_HANDLED, MRES_OVERRIDE, MRES_SUPERCEDE };

struct plugin_info_t {
  const char *ifvers;
  const char *name;
  const char *version;
  const char *date;
  const char *author;
  const char *url;
  const char *logtag;
  PLUG_LOADTIME loadable;
  PLUG_LOADTIME unloadable;
};
typedef plugin_info_t *plid_t;

// Only the plugin's view of the record: the host's own may be longer.
struct meta_globals_t {
  META_RES mres;
  META_RES prev_mres;
  META_RES status;
  // Points to the original call's return value, whose type depends on the hooked function; cast it
  // accordingly and check for null first.
  void *orig_ret;
  void *override_ret;
};

typedef int (*GETENTITYAPI_FN)(DLL_FUNCTIONS *pFunctionTable, int interfaceVersion);
typedef int (*GETENTITYAPI2_FN)(DLL_FUNCTIONS *pFunctionTable, int *interfaceVersion);
typedef int (*GETNEWDLLFUNCTIONS_FN)(NEW_DLL_FUNCTIONS *pFunctionTable, int *interfaceVersion);
typedef int (*GET_ENGINE_FUNCTIONS_FN)(enginefuncs_t *pengfuncsFromEngine, int *interfaceVersion);

// Positions matter because g_MetaFunctions is initialized by order; a null entry means the plugin
// offers no such table.
struct META_FUNCTIONS {
  GETENTITYAPI_FN pfnGetEntityAPI;
  GETENTITYAPI_FN pfnGetEntityAPI_Post;
  GETENTITYAPI2_FN pfnGetEntityAPI2;
  GETENTITYAPI2_FN pfnGetEntityAPI2_Post;
  GETNEWDLLFUNCTIONS_FN pfnGetNewDLLFunctions;
  GETNEWDLLFUNCTIONS_FN pfnGetNewDLLFunctions_Post;
  GET_ENGINE_FUNCTIONS_FN pfnGetEngineFunctions;
  GET_ENGINE_FUNCTIONS_FN pfnGetEngineFunctions_Post;
};

struct gamedll_funcs_t {
  DLL_FUNCTIONS *dllapi_table;
  NEW_DLL_FUNCTIONS *newapi_table;
};

// Log calls take the plugin's plid_t first, then a printf format with its arguments.
struct mutil_funcs_t {
  void (*pfnLogConsole)(plid_t plid, const char *fmt, ...);
  void (*pfnLogMessage)(plid_t plid, const char *fmt, ...);
  void (*pfnLogError)(plid_t plid, const char *fmt, ...);
  ts_slot_t pfnLogDeveloper;
  ts_slot_t pfnCenterSay;
  ts_slot_t pfnCenterSayParms;
  ts_slot_t pfnCenterSayVarargs;
  ts_slot_t pfnCallGameEntity;
  int (*pfnGetUserMsgID)(plid_t plid, const char *msgname, int *size);
  ts_slot_t pfnGetUserMsgName;
  ts_slot_t pfnGetPluginPath;
  ts_slot_t pfnGetGameInfo;
  ts_slot_t pfnLoadPlugin;
  ts_slot_t pfnUnloadPlugin;
  ts_slot_t pfnUnloadPluginByHandle;
  ts_slot_t pfnIsQueryingClientCvar;
  ts_slot_t pfnMakeRequestID;
  ts_slot_t pfnGetHookTables;
};

#endif
