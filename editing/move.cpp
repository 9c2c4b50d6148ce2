// Moving the selected entity where the administrator is: in the game at once,
// and in its block only the values of "origin" and "angles".
#include <stdio.h>
#include <string.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "editing/history.h"
#include "editing/placing.h"
#include "mapdata/identities.h"
#include "mapdata/entitytext.h"
#include "shell/editor.h"
#include "shell/services.h"
#include "shell/text.h"

// The moved entity's block.
enum { MOVED_BLOCK_BUFFER = 4096 };
static char g_Moved[MOVED_BLOCK_BUFFER];

// Where the entity goes, in whole numbers as its block holds it: a spawn
// point where the administrator stands, an item where their sight meets the
// floor.
static bool Destination(const char *classname, Vector *to) {
  if (IsSpawnPointClass(classname)) {
    *to = WholeSpawnSpot(SpawnPointSpot());
    return true;
  }
  Vector ground;
  if (FindGroundInSight(&ground)) {
    *to = WholeSpot(ground);
    return true;
  }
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
  int32_t moved = RewritePlace(b, origin, facing, g_Moved, sizeof(g_Moved));
  // Whatever is changed has an identity an undo can find it by.
  int identity = moved >= 0 ? IdentityForBlock(e, b) : NO_IDENTITY;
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
    NoteChangedEntity(c, identity, b.start, moved);
  }
  SetIdentityBlock(identity, TextBlock{b.start, b.start + moved});
  g_engfuncs.pfnSetOrigin(e, &to.x);
  e->v.angles = angles;
  MarkSpawnChecksStale();
  char where[160];
  FormatTenthsTriple(where, sizeof(where), e->v.origin);
  ChatPrint("Moved %s to %s...\n", classname, where);
  if (c != NULL) NoteChangeLine(c);
  PlayAdminSound(SOUND_PLACED);
  if (IsSpawnPointClass(classname)) ReportNewSpawnPointCheck(e);
}
