// The per-frame loop: the administrator's upkeep, the menu when it changed,
// and once a second the overlay of zones, selection and banner.
#include <string.h>

#include "admin/menu.h"
#include "admin/output.h"
#include "admin/overlay.h"
#include "editing/editing.h"
#include "mapdata/lumpstore.h"
#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/services.h"
#include "shell/settings.h"

static bool AdminIsEditing() {
  const edict_t *admin = g_Editor.pAdmin;
  if (!IsValidEntity(admin)) return false;
  return !(admin->v.flags & FL_SPECTATOR) && !(admin->v.effects & EF_NODRAW);
}

// Full health, no weapons, no view model, no view punch.
static void KeepAdminEditing(edict_t *admin) {
  admin->v.health = admin->v.max_health;
  admin->v.punchangle.x = 0.0f;
  admin->v.punchangle.y = 0.0f;
  admin->v.punchangle.z = 0.0f;
  admin->v.weapons = 0;
  admin->v.viewmodel = 0;
}

// A map whose file was refused can be edited but not saved: say so when the
// editing starts rather than at the end of the work.
static void GiveMapNotice() {
  g_Editor.mapNoticeDue = false;
  if (g_MapRefusal[0] == '\0') return;
  NoticePrint("This map cannot be saved: %s !\n", g_MapRefusal);
  PlayAdminSound(SOUND_ERROR);
}

// The edits of a map that ended without a save went to a file of their own.
static void GiveKeptChangesNotice() {
  NoticePrint("%s", g_Editor.keptChanges);
  PlayAdminSound(SOUND_ERROR);
  g_Editor.keptChanges[0] = '\0';
}

// How long after the game put the administrator in a client surely takes
// messages, when it has sent no command before.
static const float NOTICE_DELAY = 2.0f;

// A client just put in may not take messages yet: the notices, each sent
// once, wait until it shows it is in the game, by a command of its own or
// by two seconds in the server.
static bool AdminTakesNotices() {
  if (g_Editor.adminInGame) return true;
  return g_Editor.adminPutInTime >= 0.0f && gpGlobals->time - g_Editor.adminPutInTime >= NOTICE_DELAY;
}

static void GiveNotices() {
  if (!AdminTakesNotices()) return;
  if (g_Editor.keptChanges[0] != '\0') GiveKeptChangesNotice();
  if (g_Editor.mapNoticeDue) GiveMapNotice();
}

static void OutlineZones() {
  for (int k = 1; k <= ZONE_TYPES; k++) {
    const ZoneType &zone = g_ZoneTypes[k];
    edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", zone.classname);
    while (IsValidEntity(e)) {
      QueueOverlayBox(e->v.absmin, e->v.absmax, OVERLAY_ZONE, zone.red, zone.green, zone.blue);
      e = g_engfuncs.pfnFindEntityByString(e, "classname", zone.classname);
    }
  }
}

static void DrawOverlay() {
  BeginOverlay();
  OutlineZones();
  DrawSpawnCheckBoxes();
  const edict_t *selected = LiveSelection();
  if (selected != NULL) QueueOverlayBox(selected->v.absmin, selected->v.absmax, OVERLAY_SELECTION, 255, 255, 255);
  SendOverlayStep();
  ShowHudText("\n\n   Tessary\n   By Corvane\n");
  g_Editor.menuDirty = true;
  g_Editor.nextOverlayTime = gpGlobals->time + 1.0f;
}

void StartFrame() {
  SetResult(MRES_IGNORED);
  if (!AdminIsEditing()) return;
  KeepAdminEditing(g_Editor.pAdmin);
  if (g_Editor.menuDirty) {
    SendCurrentMenu();
    g_Editor.menuDirty = false;
  }
  GiveNotices();
  // What of the overlay did not fit its first frame goes in the next ones.
  if (g_Editor.nextOverlayTime < gpGlobals->time)
    DrawOverlay();
  else
    SendOverlayStep();
}
