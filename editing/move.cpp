// Moving the selected entity where the administrator is: in the game at once,
// and in its block only the values of "origin" and "angles".
#include <stdio.h>
#include <string.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "editing/history.h"
#include "editing/placing.h"
#include "mapdata/blockowners.h"
#include "mapdata/entitytext.h"
#include "shell/editor.h"
#include "shell/services.h"
#include "shell/text.h"

// The block with its "origin" and "angles" values rewritten, and an "angles"
// key added before its "}" when it had none (there it also outweighs an
// "angle" key, which the engine would turn into angles).
enum { MOVED_BLOCK_BUFFER = 4096 };
static char g_Moved[MOVED_BLOCK_BUFFER];

struct Writer {
  char *out;
  size_t used;
  bool fits;
};

static void Put(Writer *w, const char *text, size_t n) {
  if (!w->fits || w->used + n >= MOVED_BLOCK_BUFFER) {
    w->fits = false;
    return;
  }
  memcpy(w->out + w->used, text, n);
  w->used += n;
}

static bool KeyIs(const BlockPair &pair, const char *key) {
  return pair.keyLength == strlen(key) && memcmp(pair.key, key, pair.keyLength) == 0;
}

// The line break the block's lines end with.
static const char *LineBreakOf(const TextBlock &b) {
  const char *p = g_EntityText + b.start + 1;
  if (p[0] == '\r' && p[1] == '\n') return "\r\n";
  return p[0] == '\r' ? "\r" : "\n";
}

static int32_t RewriteBlock(const TextBlock &b, const char *origin, const char *angles) {
  Writer w = {g_Moved, 0, true};
  int32_t at = 0, copied = b.start;
  bool hadAngles = false;
  BlockPair pair;
  while (NextBlockPair(g_EntityText, b, &at, &pair)) {
    const char *value = KeyIs(pair, "origin") ? origin : KeyIs(pair, "angles") ? angles : NULL;
    if (value == NULL) continue;
    hadAngles = hadAngles || value == angles;
    Put(&w, g_EntityText + copied, (size_t)(pair.valueStart - copied));
    Put(&w, "\"", 1);
    Put(&w, value, strlen(value));
    Put(&w, "\"", 1);
    copied = pair.valueEnd;
  }
  // The block's "}": its last character, or the one before its line break.
  int32_t close = b.end - 1;
  while (close > copied && g_EntityText[close] != '}') close--;
  if (!hadAngles) {
    Put(&w, g_EntityText + copied, (size_t)(close - copied));
    copied = close;
    char line[96];
    int n = snprintf(line, sizeof(line), "\"angles\" \"%s\"%s", angles, LineBreakOf(b));
    if (n > 0 && n < (int)sizeof(line)) Put(&w, line, (size_t)n); else w.fits = false;
  }
  Put(&w, g_EntityText + copied, (size_t)(b.end - copied));
  return w.fits ? (int32_t)w.used : -1;
}

// Where the entity goes: a spawn point where the administrator stands, an
// item where their sight meets the floor.
static bool Destination(const char *classname, Vector *to) {
  if (IsSpawnPointClass(classname)) {
    *to = SpawnPointSpot();
    return true;
  }
  if (FindGroundInSight(to)) return true;
  ChatPrint("Entity must be created on the ground !\n");
  PlayAdminSound(SOUND_ERROR);
  return false;
}

static void Refuse(const char *format, const char *classname) {
  ChatPrint(format, classname);
  PlayAdminSound(SOUND_ERROR);
}

void MoveSelectedEntity() {
  if (!IsValidEntity(g_Editor.pSelected)) return;
  edict_t *e = LiveSelection();
  g_Editor.pSelected = NULL;
  // Freed or deleted since it was chosen: there is nothing left to move.
  if (e == NULL) return;
  char classname[256];
  CopyText(classname, sizeof(classname), STRING(e->v.classname));
  Vector to;
  if (!Destination(classname, &to)) return;
  TextBlock b;
  if (!EntityBlockOf(e, classname, &b)) {
    Refuse("Error moving entity: No %s matching entity in entdata !\n", classname);
    return;
  }
  const Vector angles = {0.0f, g_Editor.pAdmin->v.angles.y, 0.0f};
  char origin[96], facing[96];
  FormatWholeTriple(origin, to);
  FormatWholeTriple(facing, angles);
  int32_t moved = RewriteBlock(b, origin, facing);
  BlockSource source = SourceOf(e);
  Change *c = moved < 0 ? NULL : RecordChange(CHANGE_MOVE, b.start, g_EntityText + b.start, b.end - b.start);
  if (moved < 0 || !SpliceEntityText(b.start, b.end - b.start, g_Moved, moved)) {
    if (c != NULL) DropLatestChange();
    ChatPrint("Error moving entity: Too much entity data in map !\n");
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  if (c != NULL) {
    c->before.origin = e->v.origin;
    c->before.angles = e->v.angles;
    c->before.source = (uint8_t)(source != BLOCK_NONE ? source : BLOCK_FROM_MAP);
    NoteChangedEntity(c, e, b.start, moved);
  }
  GiveBlock(e, source != BLOCK_NONE ? source : BLOCK_FROM_MAP, TextBlock{b.start, b.start + moved});
  g_engfuncs.pfnSetOrigin(e, &to.x);
  e->v.angles = angles;
  MarkSpawnChecksStale();
  ChatPrint("Moved %s to %.1f, %.1f, %.1f...\n", classname, e->v.origin.x, e->v.origin.y, e->v.origin.z);
  if (c != NULL) NoteChangeLine(c);
  PlayAdminSound(SOUND_PLACED);
  if (IsSpawnPointClass(classname)) ReportNewSpawnPointCheck(e);
}
