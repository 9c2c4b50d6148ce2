#!/usr/bin/env bash
# Builds the three release binaries and lays out dist/ as it is unpacked into
# the game directory (cstrike/ for Counter-Strike).
set -euo pipefail
cd "$(dirname "$0")/.."

for preset in linux-i386 linux-x86_64 windows-x86; do
  echo "== $preset =="
  cmake --preset "$preset" > /dev/null
  cmake --build --preset "$preset" -j2 --target tessary_mm
done

root=dist/addons/tessary
rm -rf dist
mkdir -p "$root/dlls"
# Debug info stays in build/; a server needs only the code and the exports.
strip --strip-debug -o "$root/dlls/tessary_mm_i386.so" build/linux-i386/tessary_mm_i386.so
strip --strip-debug -o "$root/dlls/tessary_mm_amd64.so" build/linux-x86_64/tessary_mm_amd64.so
i686-w64-mingw32-strip --strip-debug -o "$root/dlls/tessary_mm.dll" build/windows-x86/tessary_mm.dll

cat > "$root/tessary.cfg" <<'EOF'
// Tessary settings, shown at their defaults.
//
// Run this file from the server's configuration, e.g. add to listenserver.cfg
// (listen server) or server.cfg (dedicated server):
//     exec addons/tessary/tessary.cfg
//
// Values are fields separated by ';'. Empty fields are skipped (";;" counts as
// one separator), a value is read up to its first 127 characters, and an empty
// value, or a field left out, keeps what the previous map start read.
// The thirteen type settings are read when a map starts: a change takes effect
// at the next map start (changelevel or the editor's restart). map_save_name
// is read each time the map is saved.

// Spawn points the editor can add, list and remove: "class;model".
// class: the spawn entity (info_player_start: counter-terrorist spawn,
// info_player_deathmatch: terrorist spawn, info_vip_start: VIP start).
// model: the player model drawn half-transparent on each spawn point of that
// class while editing.
spawnpoint_type_1 "info_player_start;models/player/urban/urban.mdl"
spawnpoint_type_2 "info_player_deathmatch;models/player/terror/terror.mdl"
spawnpoint_type_3 "info_vip_start;models/player/vip/vip.mdl"
spawnpoint_type_4 "info_vip_start;models/player/vip/vip.mdl"

// Armoury items the editor can add where you look at the floor:
// "name;count;item". name: shown in the menu and the reports. count: how many
// a player can pick up there ("count" key of armoury_entity). item: the
// game's armoury item number ("item" key): 0 MP5, 1 TMP, 2 P90, 3 MAC-10,
// 4 AK-47, 5 SG 552, 6 M4A1, 7 AUG, 8 Scout, 9 G3SG1, 10 AWP, 11 M3,
// 12 XM1014, 13 M249, 14 Flashbang, 15 HE Grenade, 16 Kevlar,
// 17 Kevlar and helmet, 18 Smoke Grenade.
customitem_type_1 "AWP;2;10"
customitem_type_2 "MP5 Navy;2;0"
customitem_type_3 "Flashbang;2;14"
customitem_type_4 "HE Grenade;2;15"

// Special zones outlined while editing, renewed once a second:
// "class;red;green;blue", each colour 0 to 255.
specialzone_type_1 "func_buyzone;0;255;0"
specialzone_type_2 "func_bomb_target;255;0;0"
specialzone_type_3 "func_hostage_rescue;0;0;255"
specialzone_type_4 "func_vip_safetyzone;0;0;255"
specialzone_type_5 "func_escapezone;0;0;255"

// File that "save" writes, in the game directory's maps folder
// (cstrike/maps/new_map.bsp). ".bsp" is added when the name holds neither
// ".bsp" nor ".BSP"; an empty name saves as new_map.bsp. A file of that name
// is replaced.
map_save_name "new_map.bsp"

// Spawn checks: 1 (on) says when a spawn point you place, move or visit is
// stuck in the world or too close to a spawn point of either team, adds each
// team's figures to the listing when a team cannot all spawn at once or a
// spawn point is stuck, and outlines such spawn points. 0 turns them off.
spawnpoint_checks "1"

// How many players of each team "Fill spawn points" (main menu 7) makes room
// for at one round start; 0: half the server's player slots, rounded up.
spawnpoint_fill_count "0"

// Spare spawn points the fill adds beyond those, where room allows, for the
// players of the last round still standing near the spawn points when the
// next one starts: -1 a quarter of the count, rounded up; 0 none.
spawnpoint_fill_spare "-1"
EOF

cat > "$root/plugins.ini.txt" <<'EOF'
Add the line for your system to Metamod's plugin list, plugins.ini.

Linux:
linux addons/tessary/dlls/tessary_mm_i386.so

Windows:
win32 addons/tessary/dlls/tessary_mm.dll

A 64-bit Linux server (the usual engine is 32-bit) loads the 64-bit library:
linux addons/tessary/dlls/tessary_mm_amd64.so

Where plugins.ini lives:
- Metamod-P: <game directory>/addons/metamod/plugins.ini (its plugins_file
  setting can point elsewhere; without that file it reads
  <game directory>/metamod.ini).
- Metamod-R: plugins.ini in the folder that holds the Metamod library itself,
  or else in that folder's parent (e.g. addons/metamod/plugins.ini when the
  library is in addons/metamod/dlls/); the localinfo setting mm_pluginsfile
  can point elsewhere.

Paths are relative to the game directory (cstrike/ for Counter-Strike) and use
forward slashes on both systems. The plugin attaches only when loaded at server
start-up, so restart the server after editing plugins.ini.
EOF

echo "dist/ ready:"
find dist -type f | sort
