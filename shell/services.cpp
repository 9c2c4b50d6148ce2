#include "shell/services.h"

#include <string.h>

enginefuncs_t g_engfuncs;
globalvars_t *gpGlobals;
mutil_funcs_t *gpMetaUtilFuncs;
meta_globals_t *gpMetaGlobals;
gamedll_funcs_t *gpGamedllFuncs;

bool IsValidEntity(const edict_t *e) {
  return e != NULL && g_engfuncs.pfnEntOffsetOfPEntity(e) != 0;
}

bool EntityIsLive(const edict_t *e) {
  return IsValidEntity(e) && !e->free && !(e->v.flags & FL_KILLME);
}

int EntitySlot(const edict_t *e) {
  if (e == NULL) return -1;
  int offset = g_engfuncs.pfnEntOffsetOfPEntity(e);
  if (offset < 0 || offset % (int)sizeof(edict_t) != 0) return -1;
  return offset / (int)sizeof(edict_t);
}

// Engine strings are signed 32-bit offsets; the sums wrap as the engine's do.
const char *STRING(string_t s) {
  return (const char *)((uintptr_t)gpGlobals->pStringBase + (uintptr_t)(intptr_t)(int32_t)s);
}

static bool CopyReadsBack(string_t s, const char *text) {
  return s != 0 && strcmp(STRING(s), text) == 0;
}

// The original engine keeps a backslash and drops the character after it,
// so a doubled backslash comes back single there.
static string_t AllocDoubledBackslashes(const char *text) {
  char doubled[512];
  size_t n = 0;
  for (const char *p = text; *p != '\0'; p++) {
    size_t need = *p == '\\' ? 2 : 1;
    if (n + need >= sizeof(doubled)) return 0;
    doubled[n++] = *p;
    if (*p == '\\') doubled[n++] = '\\';
  }
  doubled[n] = '\0';
  return g_engfuncs.pfnAllocString(doubled);
}

// The offset of the plugin's own text, when a string_t can reach it.
static string_t OffsetOfOwnText(const char *text) {
  uintptr_t offset = (uintptr_t)text - (uintptr_t)gpGlobals->pStringBase;
  if (sizeof(void *) == 4) return (string_t)offset;
  int64_t wide = (int64_t)offset;
  return wide >= INT32_MIN && wide <= INT32_MAX ? (string_t)(int32_t)wide : 0;
}

string_t EngineString(const char *text) {
  if (g_engfuncs.pfnAllocString == NULL) return OffsetOfOwnText(text);
  string_t copy = g_engfuncs.pfnAllocString(text);
  if (CopyReadsBack(copy, text) || strchr(text, '\\') == NULL) return copy;
  string_t doubled = AllocDoubledBackslashes(text);
  if (CopyReadsBack(doubled, text)) return doubled;
  string_t own = OffsetOfOwnText(text);
  return own != 0 ? own : copy;
}

void SetResult(META_RES result) {
  gpMetaGlobals->mres = result;
}
