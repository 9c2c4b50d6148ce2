// The engine and host references the plugin keeps, and the three conventions
// every hook follows: the entity validity test, engine strings, result codes.
#ifndef TESSARY_SHELL_SERVICES_H
#define TESSARY_SHELL_SERVICES_H

#include "sdk/metamod.h"

extern enginefuncs_t g_engfuncs;
extern globalvars_t *gpGlobals;
extern mutil_funcs_t *gpMetaUtilFuncs;
extern meta_globals_t *gpMetaGlobals;
extern gamedll_funcs_t *gpGamedllFuncs;
extern plugin_info_t Plugin_info;

#define PLID (&Plugin_info)

// Usable: not null and not the world.
bool IsValidEntity(const edict_t *e);
// Usable and still the game's: not freed and not marked for deletion.
bool EntityIsLive(const edict_t *e);
// e's place in the engine's edict array (the world is 0); -1 for null or a
// pointer outside the array's slots.
int EntitySlot(const edict_t *e);

// The text of an engine string.
const char *STRING(string_t s);

// An engine-owned copy of text, so that nothing the engine keeps points into
// the plugin once it is unloaded. The engine rewrites backslashes as it
// copies; where no copy reads back as text, the plugin's own text is used
// (its offset from the string base) rather than a changed one.
string_t EngineString(const char *text);

void SetResult(META_RES result);

#endif
