#include "editing/placing.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "admin/output.h"
#include "editing/blocktext.h"
#include "editing/editing.h"
#include "mapdata/identities.h"
#include "mapdata/entitytext.h"
#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/precaches.h"
#include "shell/services.h"
#include "shell/settings.h"
#include "shell/text.h"

// How far a crouching player's origin lies below a standing one's.
static const float CROUCH_DROP = 18.0f;

static bool AdminCrouches() {
  const entvars_t &v = g_Editor.pAdmin->v;
  float height = v.maxs.z - v.mins.z;
  return (v.flags & FL_DUCKING) != 0 || (height > 0.0f && height < 54.0f);
}

Vector SpawnPointSpot() {
  Vector origin = g_Editor.pAdmin->v.origin;
  // A spawn point serves standing players, whatever the administrator does.
  origin.z += 5.0f + (AdminCrouches() ? CROUCH_DROP : 0.0f);
  return origin;
}

bool FindGroundInSight(Vector *hit) {
  const edict_t *admin = g_Editor.pAdmin;
  g_engfuncs.pfnMakeVectors(&admin->v.v_angle.x);
  Vector eye = admin->v.origin;
  eye.x += admin->v.view_ofs.x;
  eye.y += admin->v.view_ofs.y;
  eye.z += admin->v.view_ofs.z;
  const Vector &forward = gpGlobals->v_forward;
  Vector end = {eye.x + forward.x * 9999.0f, eye.y + forward.y * 9999.0f, eye.z + forward.z * 9999.0f};
  TraceResult trace;
  memset(&trace, 0, sizeof(trace));
  g_engfuncs.pfnTraceLine(&eye.x, &end.x, 1, g_Editor.pAdmin, &trace);
  if (!(trace.vecPlaneNormal.z > 0.5f)) return false;
  *hit = trace.vecEndPos;
  return true;
}

static float WholeOf(float v) {
  return (float)Whole((float)rint(v));
}

Vector WholeSpot(const Vector &exact) {
  return Vector{WholeOf(exact.x), WholeOf(exact.y), WholeOf(exact.z)};
}

// The whole neighbours of a point, the nearest rounding first and then the
// others by their distance from it: on each axis the rounding and, where
// the coordinate is not whole, the integer on its other side.
enum { WHOLE_NEIGHBOURS = 8 };

static int WholeNeighbours(const Vector &exact, Vector *out) {
  const float *v = &exact.x;
  float pick[3][2];
  int choices[3];
  for (int k = 0; k < 3; k++) {
    pick[k][0] = WholeOf(v[k]);
    float other = pick[k][0] <= v[k] ? floorf(v[k]) + 1.0f : ceilf(v[k]) - 1.0f;
    choices[k] = pick[k][0] == v[k] ? 1 : 2;
    pick[k][1] = (float)Whole(other);
  }
  int n = 0;
  float distance[WHOLE_NEIGHBOURS];
  for (int i = 0; i < choices[0]; i++)
    for (int j = 0; j < choices[1]; j++)
      for (int k = 0; k < choices[2]; k++) {
        Vector c = {pick[0][i], pick[1][j], pick[2][k]};
        float dx = c.x - exact.x, dy = c.y - exact.y, dz = c.z - exact.z;
        float d = dx * dx + dy * dy + dz * dz;
        // Insertion by distance; the rounding itself stays first.
        int at = n;
        while (at > 1 && distance[at - 1] > d) {
          out[at] = out[at - 1];
          distance[at] = distance[at - 1];
          at--;
        }
        out[at] = c;
        distance[at] = d;
        n++;
      }
  return n;
}

Vector WholeSpawnSpot(const Vector &exact) {
  Vector candidates[WHOLE_NEIGHBOURS];
  int n = WholeNeighbours(exact, candidates);
  // A whole point is its own rounding, stuck or not: no trace tells more.
  if (n == 1) return candidates[0];
  for (int i = 0; i < n; i++)
    if (!SpawnSpotIsStuck(candidates[i])) return candidates[i];
  return candidates[0];
}

// Placed entities face the administrator's way, level: mappers give these
// entities a yaw only, and a pitch would tilt an item or a spawning player.
void PlaceFacingAdmin(edict_t *e, const Vector &origin) {
  g_engfuncs.pfnSetOrigin(e, &origin.x);
  e->v.angles.x = 0.0f;
  e->v.angles.y = g_Editor.pAdmin->v.angles.y;
  e->v.angles.z = 0.0f;
}

bool AppendOwnBlock(edict_t *e, const char *block, bool formatted) {
  TextBlock b;
  b.start = EntityTextCharacters();
  if (!formatted || !AppendEntityBlock(block)) {
    // An entity no text holds would be counted and chosen, and never removed.
    e->v.flags |= FL_KILLME;
    return false;
  }
  b.end = EntityTextCharacters();
  if (NewPlacedIdentity(e, b) == NO_IDENTITY) {
    SpliceEntityText(b.start, b.end - b.start, NULL, 0);
    e->v.flags |= FL_KILLME;
    return false;
  }
  return true;
}

edict_t *PlaceSpawnPoint(const char *classname, const Vector &spot, const Vector &angles, PlaceFailure *why) {
  // The entity stands where its block says: what is checked is what is saved.
  const Vector origin = WholeSpawnSpot(spot);
  string_t name = EngineString(classname);
  edict_t *e = g_engfuncs.pfnCreateNamedEntity(name);
  if (e == NULL) {
    // The engine gives no entity for a class the game has no code for.
    *why = PLACE_NO_CLASS;
    return NULL;
  }
  e->v.classname = name;
  g_engfuncs.pfnSetOrigin(e, &origin.x);
  e->v.angles = angles;
  char block[BLOCK_BUFFER];
  bool formatted =
      FormatSpawnPointBlock(block, sizeof(block), e->v.origin, e->v.angles, STRING(e->v.classname)) >= 0;
  if (!AppendOwnBlock(e, block, formatted)) {
    *why = PLACE_NO_ROOM;
    return NULL;
  }
  Spawn(e);
  return e;
}

void ReportPlaceFailure(PlaceFailure why, const char *classname) {
  if (why == PLACE_NO_CLASS)
    ChatPrint("Error creating spawn point: the game has no entity class \"%s\" !\n", classname);
  else
    ChatPrint("Error creating spawn point: Too much entity data in map !\n");
  PlayAdminSound(SOUND_ERROR);
}

void GiveGameKey(edict_t *e, const char *classname, const char *key, const char *value) {
  if (!gpGamedllFuncs || !gpGamedllFuncs->dllapi_table || !gpGamedllFuncs->dllapi_table->pfnKeyValue) return;
  // The record's texts are the game's to read, not to keep: copies of the plugin's own.
  static char className[256], keyName[256], valueText[1024];
  CopyText(className, sizeof(className), classname);
  CopyText(keyName, sizeof(keyName), key);
  CopyText(valueText, sizeof(valueText), value);
  KeyValueData data;
  data.szClassName = className;
  data.szKeyName = keyName;
  data.szValue = valueText;
  data.fHandled = 0;
  gpGamedllFuncs->dllapi_table->pfnKeyValue(e, &data);
}

bool RunGameSpawn(edict_t *e) {
  if (!gpGamedllFuncs || !gpGamedllFuncs->dllapi_table || !gpGamedllFuncs->dllapi_table->pfnSpawn) return false;
  HoldBackNewPrecaches();
  gpGamedllFuncs->dllapi_table->pfnSpawn(e);
  return ReleasePrecaches();
}

bool IsSpawnPointClass(const char *classname) {
  for (int row = 1; row <= SPAWN_POINT_TYPES; row++)
    if (strcmp(classname, g_SpawnPointTypes[row].classname) == 0) return true;
  return false;
}
