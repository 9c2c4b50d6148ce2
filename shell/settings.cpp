/*
 * Defines the plugin's console variables with their default texts and registers them with the
 * engine. The type rows are later read back by name and cut at ';' into the type tables.
 */
#include "shell/settings.h"

#include "shell/services.h"

// Each name ending in a number must match the pattern and row range that RebuildTypeTables asks
// for.
cvar_t g_Settings[SETTING_COUNT] = {
  {"spawnpoint_type_1", "info_player_start;models/player/urban/urban.mdl", FCVAR_EXTDLL, 0, NULL},
  {"spawnpoint_type_2", "info_player_deathmatch;models/player/terror/terror.mdl", FCVAR_EXTDLL, 0, NULL},
  {"spawnpoint_type_3", "info_vip_start;models/player/vip/vip.mdl", FCVAR_EXTDLL, 0, NULL},
  {"spawnpoint_type_4", "info_vip_start;models/player/vip/vip.mdl", FCVAR_EXTDLL, 0, NULL},
  {"customitem_type_1", "AWP;2;10", FCVAR_EXTDLL, 0, NULL},
  {"customitem_type_2", "MP5 Navy;2;0", FCVAR_EXTDLL, 0, NULL},
  {"customitem_type_3", "Flashbang;2;14", FCVAR_EXTDLL, 0, NULL},
  {"customitem_type_4", "HE Grenade;2;15", FCVAR_EXTDLL, 0, NULL},
  {"specialzone_type_1", "func_buyzone;0;255;0", FCVAR_EXTDLL, 0, NULL},
  {"specialzone_type_2", "func_bomb_target;255;0;0", FCVAR_EXTDLL, 0, NULL},
  {"specialzone_type_3", "func_hostage_rescue;0;0;255", FCVAR_EXTDLL, 0, NULL},
  {"specialzone_type_4", "func_vip_safetyzone;0;0;255", FCVAR_EXTDLL, 0, NULL},
  {"specialzone_type_5", "func_escapezone;0;0;255", FCVAR_EXTDLL, 0, NULL},
  {"map_save_name", "new_map.bsp", FCVAR_EXTDLL, 0, NULL},
  {"spawnpoint_checks", "1", FCVAR_EXTDLL, 0, NULL},
  {"spawnpoint_fill_count", "0", FCVAR_EXTDLL, 0, NULL},
  {"spawnpoint_fill_spare", "-1", FCVAR_EXTDLL, 0, NULL},
};

void RegisterSettings() {
  // The engine links the cvar_t itself into its list, so the array has to be static storage that
  // stays in place.
  for (int i = 0; i < SETTING_COUNT; i++) g_engfuncs.pfnCVarRegister(&g_Settings[i]);
}
