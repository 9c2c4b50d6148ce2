// What placing, moving, filling and taking back changes share: where a new
// spot or item goes, how entities are put in the game, and how their blocks
// are written and found.
#ifndef TESSARY_EDITING_PLACING_H
#define TESSARY_EDITING_PLACING_H

#include "editing/blocktext.h"
#include "mapdata/entityblocks.h"
#include "sdk/engine.h"

enum { BLOCK_BUFFER = 256 };


// Where a spawn point placed now goes: 5 units above the administrator
// standing, whether or not they crouch.
Vector SpawnPointSpot();
// Where the administrator's sight line meets a surface; false unless that
// surface faces upward.
bool FindGroundInSight(Vector *hit);
// A point in whole numbers, as a block holds it ("%.0f" of each coordinate).
Vector WholeSpot(const Vector &exact);
// The same for a spawn point: when that rounding would leave a player stuck
// there and another whole neighbour of the point would not, the nearest such
// neighbour.
Vector WholeSpawnSpot(const Vector &exact);

// The entity at origin, level, facing the administrator's way.
void PlaceFacingAdmin(edict_t *e, const Vector &origin);

// A new spawn point entity at the whole-numbered spot for `origin` (see
// WholeSpawnSpot) with angles, its block appended and owned, its model given; null (and nothing left of it) when the game has no
// such class or the block does not fit, `why` saying which.
enum PlaceFailure { PLACE_NO_CLASS, PLACE_NO_ROOM };
edict_t *PlaceSpawnPoint(const char *classname, const Vector &origin, const Vector &angles, PlaceFailure *why);
// The chat line and sound of a spawn point that could not be placed.
void ReportPlaceFailure(PlaceFailure why, const char *classname);

// Appends the block of the new entity e (formatted: it fit its buffer) and
// makes it e's; false, with e marked to leave the game, when it cannot be.
bool AppendOwnBlock(edict_t *e, const char *block, bool formatted);

// The game's own key handling and spawn of an entity the plugin created,
// with every precache of a name the map did not load held back; true when
// something was held back.
void GiveGameKey(edict_t *e, const char *classname, const char *key, const char *value);
bool RunGameSpawn(edict_t *e);

// The block of e in the entity text: its own, or for an entity without one
// the first block of its class within a unit of its origin that no other
// entity of the game owns. False when there is none.
bool EntityBlockOf(const edict_t *e, const char *classname, TextBlock *b);

// An entity a removal marked comes back before the engine freed it: the
// engine may free its game object again.
void KeepNoGameObjectOf(const edict_t *e);

// A player spawning on a spawn point at origin could never move, by the
// engine's own hull trace.
bool SpawnSpotIsStuck(const Vector &origin);

// One of the spawn point types' classes.
bool IsSpawnPointClass(const char *classname);

#endif
