// Who each entity of the editor is, for the map's whole life: which block of
// the entity text it owns, where that block came from and whether the game
// finds it by class. The map's entities are matched, in text order, with the
// spawns the game made while the map loaded; placed ones get an identity
// with the block their placement appended. An identity outlives its edict:
// an entity removed and brought back by an undo keeps it on its new edict,
// so every record of a change names the identity, never the edict.
#ifndef TESSARY_MAPDATA_IDENTITIES_H
#define TESSARY_MAPDATA_IDENTITIES_H

#include <stdint.h>

#include "mapdata/entityblocks.h"
#include "sdk/engine.h"

enum {
  OWNED_EDICTS = 8192,        // edict slots looked up; entities beyond have no identity
  ENTITY_IDENTITIES = 16384,  // identities one map may hand out, the map's and placed ones
  NO_IDENTITY = 0
};

enum BlockSource { BLOCK_NONE = 0, BLOCK_FROM_MAP, BLOCK_PLACED };

// A map starts loading: every identity of the last map goes.
void StartMapSpawns();
// The game spawns e while the map loads.
void NoteMapSpawn(const edict_t *e);
// The map's text is loaded: the spawns are matched with its blocks. The
// engine spawns no entity for a block whose spawnflags have `leftOut` (0:
// none), so such blocks are passed over.
void BindMapSpawns(int leftOut);

// A new identity for e, which owns b: a block just appended, or the block
// an entity of no identity was found to have (made by the game or another
// plugin); NO_IDENTITY when the storage is full.
int NewPlacedIdentity(edict_t *e, const TextBlock &b);
int AdoptIdentity(edict_t *e, const TextBlock &b);
// e's identity, adopting one with b when e has none: what a change records
// its entity by. NO_IDENTITY when the storage is full.
int IdentityForBlock(edict_t *e, const TextBlock &b);

// e's identity while e is the entity it was given to, else NO_IDENTITY.
int IdentityOf(const edict_t *e);
// The entity that has the identity now (it may be marked for deletion), or
// null once it was freed.
edict_t *EntityOfIdentity(int id);
// e, made anew by an undo, takes the identity over.
void RebindIdentity(int id, edict_t *e);
// A placement taken back: nothing refers to its identity any more, and a
// later one may have it.
void ReleaseIdentity(int id);

// The identity's block; false when it has none (any more).
bool IdentityBlock(int id, TextBlock *b);
void SetIdentityBlock(int id, const TextBlock &b);

// The game files the map's entities by class when the map starts and finds
// them there; an entity a plugin makes later never is, nor one an undo made
// anew. An entity of no identity is taken to be the game's own.
bool GameFinds(const edict_t *e);

// The block of e's identity.
bool OwnedBlock(const edict_t *e, TextBlock *b);
// Whether the block starting at start belongs to a live entity other than e.
bool BlockOwnedByOther(int32_t start, const edict_t *e);

// The text changed: `removed` bytes at `at` became `inserted` bytes. Blocks
// behind move with their text; a block inside the removed part is gone.
void NoteTextSplice(int32_t at, int32_t removed, int32_t inserted);

#endif
