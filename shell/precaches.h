// What the engine has precached this map, as its answers to the game's
// precaches tell. The engine stops the server when a model, sound, event or
// generic file is precached after the map started unless it was precached
// already, so code the plugin runs late (the game's spawn of a placed item)
// is kept from precaching anything new.
#ifndef TESSARY_SHELL_PRECACHES_H
#define TESSARY_SHELL_PRECACHES_H

enum PrecacheKind { PRECACHE_MODEL, PRECACHE_SOUND, PRECACHE_EVENT, PRECACHE_GENERIC, PRECACHE_KINDS };

// A new map: nothing is precached yet, and nothing is held back.
void ForgetPrecaches();
// A name the engine has on its list now.
void NotePrecache(PrecacheKind kind, const char *name);
// Whether the engine has it on its list, so that asking for its index is safe.
bool IsPrecached(PrecacheKind kind, const char *name);

// While held, a precache or model of a name not on the list never reaches
// the engine. The release says whether anything was held back.
void HoldBackNewPrecaches();
bool ReleasePrecaches();

#endif
