// Repairing the spawn points in the game: each stuck one, and the later of
// two that crowd one another, moved to the nearest sound place, as the
// engine's own traces find it; in its block only the "origin" value
// changes. One change takes the whole repair back.
#include <stdio.h>
#include <string.h>

#include "admin/output.h"
#include "editing/editing.h"
#include "editing/engineworld.h"
#include "editing/history.h"
#include "editing/placing.h"
#include "editing/spawnrepair.h"
#include "mapdata/entitytext.h"
#include "mapdata/identities.h"
#include "shell/services.h"
#include "shell/text.h"

struct RepairClass {
  int spotClass;   // as the repair numbers its classes
  const char *classname;
};

// The order of the lines: counter-terrorists, terrorists, the VIP's starts.
static const RepairClass g_RepairClasses[] = {
  {REPAIR_SPOT_CT, "info_player_start"},
  {REPAIR_SPOT_T, "info_player_deathmatch"},
  {REPAIR_SPOT_VIP, "info_vip_start"},
};
enum { REPAIR_CLASSES = sizeof(g_RepairClasses) / sizeof(g_RepairClasses[0]) };

// Every spawn point of the three classes, in entity order.
struct RepairSpots {
  int count;
  SpawnSpot spot[SPAWN_REPAIR_MAX_SPOTS];
  int spotClass[SPAWN_REPAIR_MAX_SPOTS];
  edict_t *entity[SPAWN_REPAIR_MAX_SPOTS];
  int number[SPAWN_REPAIR_MAX_SPOTS];   // as the listing numbers it
  const char *classname[SPAWN_REPAIR_MAX_SPOTS];
};

static RepairSpots g_Spots;
static RepairResult g_Repaired;
// Why a spot the repair chose to move stays after all; NULL for one written.
static const char *g_LeftWhy[SPAWN_REPAIR_MAX_SPOTS];
static const char NOT_IN_TEXT[] = "not in the map's entity text";
static const char NO_UNDO_ROOM[] = "no room to record it for undo";

// Puts spot k in entity order among those gathered before it.
static void InsertInEntityOrder(int k) {
  RepairSpots &s = g_Spots;
  while (k > 0 && EntitySlot(s.entity[k - 1]) > EntitySlot(s.entity[k])) {
    int j = k - 1;
    SpawnSpot spot = s.spot[j];
    s.spot[j] = s.spot[k];
    s.spot[k] = spot;
    int c = s.spotClass[j];
    s.spotClass[j] = s.spotClass[k];
    s.spotClass[k] = c;
    edict_t *e = s.entity[j];
    s.entity[j] = s.entity[k];
    s.entity[k] = e;
    int n = s.number[j];
    s.number[j] = s.number[k];
    s.number[k] = n;
    const char *name = s.classname[j];
    s.classname[j] = s.classname[k];
    s.classname[k] = name;
    k = j;
  }
}

static void GatherRepairSpots(FillWorld *world) {
  RepairSpots &s = g_Spots;
  s.count = 0;
  for (int c = 0; c < REPAIR_CLASSES; c++) {
    const char *classname = g_RepairClasses[c].classname;
    int number = 0;
    edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", classname);
    for (; IsValidEntity(e); e = g_engfuncs.pfnFindEntityByString(e, "classname", classname)) {
      if (!EntityIsLive(e)) continue;
      if (s.count >= SPAWN_REPAIR_MAX_SPOTS) return;
      int k = s.count++;
      memcpy(s.spot[k].origin, &e->v.origin.x, sizeof(s.spot[k].origin));
      s.spot[k].stuck = SpotIsStuck(s.spot[k].origin, FillWorldHullInSolid, world);
      s.spot[k].crowded = false;
      s.spot[k].atOrigin = false;
      s.spotClass[k] = g_RepairClasses[c].spotClass;
      s.entity[k] = e;
      s.number[k] = number++;
      s.classname[k] = classname;
      InsertInEntityOrder(k);
    }
  }
}

// A coordinate in the fewest digits, up to tenths, as the map tool writes one.
static void PutShortNumber(char *out, size_t size, float v) {
  snprintf(out, size, "%.1f", (double)v);
  char *dot = strchr(out, '.');
  if (dot != NULL) {
    char *end = out + strlen(out) - 1;
    while (end > dot && *end == '0') *end-- = '\0';
    if (end == dot) *end = '\0';
  }
  if (strcmp(out, "-0") == 0) snprintf(out, size, "0");
}

static void FormatShortTriple(char *out, size_t size, const float v[3]) {
  char x[48], y[48], z[48];
  PutShortNumber(x, sizeof(x), v[0]);
  PutShortNumber(y, sizeof(y), v[1]);
  PutShortNumber(z, sizeof(z), v[2]);
  snprintf(out, size, "%s %s %s", x, y, z);
}

// "info_player_start #3 at -624 -1376 36: stuck: no sound place within 64
// units, left", as the map tool names a spot it left.
static void ReportLeft(const RepairedSpot &r, float radius) {
  char at[160], other[160], why[96];
  FormatShortTriple(at, sizeof(at), r.from);
  if (g_LeftWhy[r.index] != NULL) {
    CopyText(why, sizeof(why), g_LeftWhy[r.index]);
  } else {
    char distance[48];
    PutShortNumber(distance, sizeof(distance), radius);
    snprintf(why, sizeof(why), "no sound place within %s units", distance);
  }
  if (r.reason == REPAIR_STUCK) {
    ChatPrint("%s #%d at %s: stuck: %s, left\n", g_Spots.classname[r.index], g_Spots.number[r.index], at, why);
    return;
  }
  FormatShortTriple(other, sizeof(other), g_Spots.spot[r.crowds].origin);
  ChatPrint("%s #%d at %s: crowds %s #%d at %s: %s, both left\n", g_Spots.classname[r.index],
            g_Spots.number[r.index], at, g_Spots.classname[r.crowds], g_Spots.number[r.crowds], other, why);
}

// The moved spots' identities (NO_IDENTITY, and the spot left, for one
// the text holds no block of, or one past what the change can record: the
// undo takes back every spot moved); the bytes of their blocks in all.
static int32_t FindMovedBlocks(int identities[SPAWN_REPAIR_MAX_SPOTS]) {
  int32_t bytes = 0;
  int recorded = 0;
  for (int i = 0; i < g_Repaired.count; i++) {
    const RepairedSpot &r = g_Repaired.spot[i];
    identities[i] = NO_IDENTITY;
    if (!r.moved) continue;
    edict_t *e = g_Spots.entity[r.index];
    TextBlock b;
    if (!EntityBlockOf(e, g_Spots.classname[r.index], &b)) {
      g_LeftWhy[r.index] = NOT_IN_TEXT;
      continue;
    }
    if (recorded >= CHANGE_ENTITIES || bytes + (b.end - b.start) > HISTORY_TEXT) {
      g_LeftWhy[r.index] = NO_UNDO_ROOM;
      continue;
    }
    int identity = IdentityForBlock(e, b);
    if (identity == NO_IDENTITY) {
      g_LeftWhy[r.index] = NOT_IN_TEXT;
      continue;
    }
    identities[i] = identity;
    bytes += b.end - b.start;
    recorded++;
  }
  return bytes;
}

enum { REPAIRED_BLOCK_BUFFER = 4096 };
static char g_Rewritten[REPAIRED_BLOCK_BUFFER];

// Rewrites one spot's origin in its block and moves its entity; false when
// the text has no room for it.
static bool MoveSpot(const RepairedSpot &r, int identity, Change *c, int32_t *kept) {
  TextBlock b;
  if (!IdentityBlock(identity, &b)) return true;
  const Vector to = {r.to[0], r.to[1], r.to[2]};
  char origin[96];
  FormatWholeTriple(origin, to);
  int32_t n = RewritePlace(b, origin, NULL, g_Rewritten, sizeof(g_Rewritten));
  if (n < 0) return false;
  int32_t oldLength = b.end - b.start;
  edict_t *e = g_Spots.entity[r.index];
  bool recorded = c != NULL && NoteRewrittenEntity(c, identity, TextBlock{b.start, b.start + n}, g_EntityText + b.start,
                                                   oldLength, *kept, e->v.origin);
  if (!SpliceEntityText(b.start, oldLength, g_Rewritten, n)) {
    if (recorded) c->entityCount--;
    return false;
  }
  if (recorded) *kept += oldLength;
  SetIdentityBlock(identity, TextBlock{b.start, b.start + n});
  g_engfuncs.pfnSetOrigin(e, &to.x);
  return true;
}

static int g_Identities[SPAWN_REPAIR_MAX_SPOTS];

// Applies the repair's moves; false when the text ran out of room.
static bool ApplyMoves(Change *c) {
  int32_t kept = 0;
  for (int i = 0; i < g_Repaired.count; i++) {
    const RepairedSpot &r = g_Repaired.spot[i];
    if (!r.moved || g_Identities[i] == NO_IDENTITY) continue;
    if (!MoveSpot(r, g_Identities[i], c, &kept)) return false;
  }
  return true;
}

// One line for a class: what moved and what was left, then the spots left.
// True when spots of it moved; `line` gets its line.
static bool ReportClass(const RepairClass &k, float radius, char line[CHANGE_LINE]) {
  int moved = 0, left = 0;
  for (int i = 0; i < g_Repaired.count; i++) {
    const RepairedSpot &r = g_Repaired.spot[i];
    if (g_Spots.spotClass[r.index] != k.spotClass) continue;
    if (r.moved && g_LeftWhy[r.index] == NULL)
      moved++;
    else
      left++;
  }
  if (moved == 0 && left == 0) {
    ChatPrint("Every %s spawn point is sound.\n", k.classname);
    return false;
  }
  if (left == 0)
    ChatPrint("Spawn points repaired: %d %s moved.\n", moved, k.classname);
  else
    ChatPrint("Spawn points repaired: %d %s moved, %d left.\n", moved, k.classname, left);
  CopyText(line, CHANGE_LINE, LastChatText());
  PlayAdminSound(moved > 0 ? SOUND_PLACED : SOUND_ERROR);
  for (int i = 0; i < g_Repaired.count; i++) {
    const RepairedSpot &r = g_Repaired.spot[i];
    if (g_Spots.spotClass[r.index] == k.spotClass && (!r.moved || g_LeftWhy[r.index] != NULL)) ReportLeft(r, radius);
  }
  return moved > 0;
}

void MendSpawnPoints() {
  FillWorld world;
  EngineFillWorld(&world);
  GatherRepairSpots(&world);
  const RepairRequest request = {g_Spots.spot, g_Spots.spotClass, g_Spots.count, REPAIR_CT | REPAIR_T | REPAIR_VIP,
                                 SPAWN_REPAIR_RADIUS};
  RepairSpawnPoints(world, request, &g_Repaired);
  memset(g_LeftWhy, 0, sizeof(g_LeftWhy));
  int32_t oldBytes = FindMovedBlocks(g_Identities);
  Change *c = oldBytes > 0 ? RecordChange(CHANGE_REPAIR, 0, NULL, oldBytes) : NULL;
  bool whole = ApplyMoves(c);
  MarkSpawnChecksStale();
  if (!whole) {
    ChatPrint("Error repairing spawn points: Too much entity data in map !\n");
    PlayAdminSound(SOUND_ERROR);
  }
  char line[CHANGE_LINE];
  for (int k = 0; k < REPAIR_CLASSES; k++)
    if (ReportClass(g_RepairClasses[k], request.radius, line) && c != NULL) AddChangeLine(c, line);
  if (c != NULL && c->entityCount == 0) DropLatestChange();
}
