// Which block of the entity text each entity came from. The map's entities
// are matched, in text order, with the spawns the game made while the map
// loaded; placed ones with the block their placement appended. A removal
// then cuts the block of the entity it removes wherever the entity has
// moved (items fall to the floor), and never another's.
#ifndef TESSARY_MAPDATA_BLOCKOWNERS_H
#define TESSARY_MAPDATA_BLOCKOWNERS_H

#include <stdint.h>

#include "mapdata/entityblocks.h"
#include "sdk/engine.h"

enum {
  OWNED_EDICTS = 8192   // edict slots the record covers; entities beyond have no block
};

enum BlockSource { BLOCK_NONE = 0, BLOCK_FROM_MAP, BLOCK_PLACED };

// A map starts loading: every record of the last map goes.
void StartMapSpawns();
// The game spawns e while the map loads.
void NoteMapSpawn(const edict_t *e);
// The map's text is loaded: the spawns are matched with its blocks.
void BindMapSpawns();

// e's block was just appended.
void NotePlacedBlock(const edict_t *e, const TextBlock &b);

// Where e came from, while e is the entity the record was made for.
BlockSource SourceOf(const edict_t *e);
// e's block; false when e has none (any more).
bool OwnedBlock(const edict_t *e, TextBlock *b);
// Whether the block starting at start belongs to a live entity other than e.
bool BlockOwnedByOther(int32_t start, const edict_t *e);
// e owns b from now on: its block back after an undo, or its moved one.
void GiveBlock(const edict_t *e, BlockSource source, const TextBlock &b);

// The text changed: `removed` bytes at `at` became `inserted` bytes. Blocks
// behind move with their text; a block inside the removed part is gone.
void NoteTextSplice(int32_t at, int32_t removed, int32_t inserted);

#endif
