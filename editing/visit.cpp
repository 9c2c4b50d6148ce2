// Standing on each spawn point in turn, to see what a player will see.
#include <string.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "shell/editor.h"
#include "shell/services.h"
#include "shell/settings.h"

// The spot visited last; the next visit takes the one after it in entity
// order, round.
static int g_VisitedSlot = -1;

void ForgetVisits() {
  g_VisitedSlot = -1;
}

// The first row of each class: a class in two rows is visited once.
static bool FirstRowOfClass(int row) {
  for (int earlier = 1; earlier < row; earlier++)
    if (strcmp(g_SpawnPointTypes[earlier].classname, g_SpawnPointTypes[row].classname) == 0) return false;
  return true;
}

struct Visit {
  edict_t *spot;
  int slot;
  int number;   // as the listing numbers it
  int count;
};

// Among the spawn points of a class, the first after `after` in entity order
// (any when after is -1), keeping the nearer one already found.
static void ConsiderClass(const char *classname, int after, Visit *best) {
  int number = 0, count = 0;
  Visit found = {NULL, -1, 0, 0};
  edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", classname);
  // Numbered as the listing numbers them: an entity marked for deletion is gone already.
  for (; IsValidEntity(e); e = g_engfuncs.pfnFindEntityByString(e, "classname", classname)) {
    if (!EntityIsLive(e)) continue;
    count++;
    int slot = EntitySlot(e);
    if (slot > after && found.spot == NULL) found = Visit{e, slot, number, 0};
    number++;
  }
  found.count = count;
  if (found.spot != NULL && (best->spot == NULL || found.slot < best->slot)) *best = found;
}

static Visit NextSpot(int after) {
  Visit best = {NULL, -1, 0, 0};
  for (int row = 1; row <= SPAWN_POINT_TYPES; row++)
    if (FirstRowOfClass(row)) ConsiderClass(g_SpawnPointTypes[row].classname, after, &best);
  return best;
}

void VisitNextSpawnPoint() {
  Visit v = NextSpot(g_VisitedSlot);
  if (v.spot == NULL) v = NextSpot(-1);
  if (v.spot == NULL) {
    ChatPrint("No spawn point to go to !\n");
    PlayAdminSound(SOUND_ERROR);
    return;
  }
  g_VisitedSlot = v.slot;
  edict_t *admin = g_Editor.pAdmin;
  // Where a player spawns: a unit above the spot, facing its way, at rest.
  Vector at = v.spot->v.origin;
  at.z += 1.0f;
  g_engfuncs.pfnSetOrigin(admin, &at.x);
  admin->v.angles = v.spot->v.angles;
  admin->v.v_angle = v.spot->v.angles;
  admin->v.fixangle = 1;
  admin->v.velocity = Vector{0.0f, 0.0f, 0.0f};
  const Vector &o = v.spot->v.origin;
  ChatPrint("%s #%d of %d at %.0f, %.0f, %.0f\n", STRING(v.spot->v.classname), v.number, v.count, o.x, o.y, o.z);
  ReportNewSpawnPointCheck(v.spot);
}
