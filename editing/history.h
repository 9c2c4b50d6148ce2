// The changes of the map since it started, latest last, so that each can be
// taken back: what the text held before, and how the game had the entities.
// Fixed storage: when it is full the oldest change is forgotten.
#ifndef TESSARY_EDITING_HISTORY_H
#define TESSARY_EDITING_HISTORY_H

#include <stdint.h>

#include "editing/spawnfill.h"
#include "sdk/engine.h"

enum {
  HISTORY_CHANGES = 96,            // changes remembered at the most
  HISTORY_TEXT = 128 * 1024,       // bytes of old text they keep, in all
  CHANGE_ENTITIES = 2 * SPAWN_FILL_MAX_ADDED,   // a fill of both teams
  CHANGE_LINE = 192                // the chat line that told of the change
};

enum ChangeKind { CHANGE_PLACE, CHANGE_REMOVE, CHANGE_MOVE, CHANGE_FILL };

// An entity the change made, removed or moved, and its block after the change.
struct ChangedEntity {
  edict_t *entity;
  int serial;
  int32_t start;
  int32_t length;
};

// How the game had a removed or moved entity before the change.
struct EntityBefore {
  string_t classname;
  string_t model;
  int modelindex;
  int effects;
  int solid;
  Vector origin;
  Vector angles;
  bool freed;          // the removal freed it; otherwise it was only taken out of the game's searches
  uint8_t source;      // where its block came from (a BlockSource)
};

struct Change {
  ChangeKind kind;
  char line[CHANGE_LINE];
  int entityCount;
  ChangedEntity entities[CHANGE_ENTITIES];
  EntityBefore before;     // removals and moves
  int32_t textAt;          // where the old text stood in the entity text
  int32_t oldBytes;        // its length; kept in the history's store
  int32_t keptAt;          // where in the store
};

void ForgetChanges();
// A new change at the top, or null when even an empty history has no room
// for `oldBytes` of old text, which it keeps from `oldText`.
Change *RecordChange(ChangeKind kind, int32_t textAt, const char *oldText, int32_t oldBytes);
// The chat line just printed tells of the change; or this one (its line
// break is dropped).
void NoteChangeLine(Change *c);
void SetChangeLine(Change *c, const char *line);
void NoteChangedEntity(Change *c, edict_t *e, int32_t start, int32_t length);
Change *LatestChange();
const char *OldTextOf(const Change *c);
void DropLatestChange();

#endif
