#include "shell/services.h"

enginefuncs_t g_engfuncs;
globalvars_t *gpGlobals;
mutil_funcs_t *gpMetaUtilFuncs;
meta_globals_t *gpMetaGlobals;
gamedll_funcs_t *gpGamedllFuncs;

bool IsValidEntity(const edict_t *e) {
  return e != NULL && g_engfuncs.pfnEntOffsetOfPEntity(e) != 0;
}

// Engine strings are signed 32-bit offsets; the sums wrap as the engine's do.
const char *STRING(string_t s) {
  return (const char *)((uintptr_t)gpGlobals->pStringBase + (uintptr_t)(intptr_t)(int32_t)s);
}

string_t MAKE_STRING(const char *text) {
  uintptr_t offset = (uintptr_t)text - (uintptr_t)gpGlobals->pStringBase;
  if (sizeof(void *) == 4) return (string_t)offset;
  int64_t wide = (int64_t)offset;
  if (wide >= INT32_MIN && wide <= INT32_MAX) return (string_t)(int32_t)wide;
  // A 64-bit engine's string base can lie too far from the plugin.
  return g_engfuncs.pfnAllocString(text);
}

void SetResult(META_RES result) {
  gpMetaGlobals->mres = result;
}
