// The changes of the map since it started, latest last, so that each can be
// taken back: what the text held before, and how the game had the entities.
// Fixed storage: when it is full the oldest change is forgotten.
#ifndef TESSARY_EDITING_HISTORY_H
#define TESSARY_EDITING_HISTORY_H

#include <stdint.h>

#include "editing/spawnfill.h"
#include "mapdata/entityblocks.h"
#include "sdk/engine.h"

enum {
  HISTORY_CHANGES = 96,            // changes remembered at the most
  HISTORY_TEXT = 128 * 1024,       // bytes of old text they keep, in all
  CHANGE_ENTITIES = 2 * SPAWN_FILL_MAX_ADDED,   // a fill of both teams
  CHANGE_LINE = 192,               // a chat line that told of the change
  CHANGE_LINES = 3                 // one per team a fill or repair changed
};

enum ChangeKind { CHANGE_PLACE, CHANGE_REMOVE, CHANGE_MOVE, CHANGE_FILL, CHANGE_REPAIR };

// An entity the change made, removed or moved (by its lasting identity,
// which follows it through an undo that makes it anew), and its block after
// the change.
struct ChangedEntity {
  int identity;
  int32_t start;
  int32_t length;
  // A repair keeps each block it rewrote, and where the entity stood.
  int32_t keptOffset;   // in the change's old text
  int32_t keptLength;
  Vector origin;
};

// How the game had a removed or moved entity before the change.
struct EntityBefore {
  string_t classname;
  Vector origin;
  Vector angles;
};

struct Change {
  ChangeKind kind;
  char lines[CHANGE_LINES][CHANGE_LINE];
  int lineCount;
  int entityCount;
  ChangedEntity entities[CHANGE_ENTITIES];
  EntityBefore before;     // removals and moves
  int32_t textAt;          // where the old text stood in the entity text
  int32_t oldBytes;        // its length; kept in the history's store
  int32_t keptAt;          // where in the store
};

void ForgetChanges();
// A new change at the top, or null when even an empty history has no room
// for `oldBytes` of old text, which it keeps from `oldText` (or room for it,
// filled by NoteRewrittenEntity, when oldText is null).
Change *RecordChange(ChangeKind kind, int32_t textAt, const char *oldText, int32_t oldBytes);
// The chat line just printed tells of the change; or this one (its line
// break is dropped). A change of several teams keeps a line for each.
void NoteChangeLine(Change *c);
void AddChangeLine(Change *c, const char *line);
void NoteChangedEntity(Change *c, int identity, int32_t start, int32_t length);
// The same for a block rewritten in place: its old text goes into the
// change's old text at keptOffset; false when there is no room.
bool NoteRewrittenEntity(Change *c, int identity, const TextBlock &now, const char *old, int32_t oldLength,
                         int32_t keptOffset, const Vector &origin);
Change *LatestChange();
const char *OldTextOf(const Change *c);
void DropLatestChange();

#endif
