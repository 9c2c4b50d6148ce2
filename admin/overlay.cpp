#include "admin/overlay.h"

#include <string.h>

#include "admin/output.h"
#include "shell/editor.h"
#include "shell/precaches.h"
#include "shell/services.h"

// The game loads this sprite at every map: zones are drawn with it as beams,
// which take no particles. Without it they are boxes like the rest.
static const char BEAM_SPRITE[] = "sprites/laserbeam.spr";

enum {
  BOX_MESSAGE_BYTES = 19,    // svc_temp_entity, TE_BOX, six coordinates, life, colour
  BEAM_MESSAGE_BYTES = 26,   // svc_temp_entity, TE_BEAMPOINTS, six coordinates, sprite, eight bytes
  BOX_EDGES = 12,
  OVERLAY_LEDGER = 1024      // outlines the client may hold at once
};

struct OverlayItem {
  Vector mins, maxs;
  int red, green, blue;
  OverlayKind kind;
  float distance2;   // from the administrator to the box, 0 inside it
  int particles;     // what it takes of the client's pools
  int beams;
  int bytes;         // of the frame's datagram
  bool done;         // sent, or never to fit
};

static OverlayItem g_Items[OVERLAY_ITEMS];
static int g_ItemCount;

// What the client holds of the editor's, until when.
struct LedgerEntry {
  float until;
  int particles;
  int beams;
};

static LedgerEntry g_Ledger[OVERLAY_LEDGER];
static int g_LedgerCount;

// 0 until looked for at this map, -1 when the game has not loaded it.
static int g_BeamSprite;

// The engine sends a coordinate in eighths of a unit, cut toward zero: the
// client draws the box it receives.
static float SentCoordinate(float v) {
  return (float)(int)(v * 8.0f) / 8.0f;
}

static int EdgeParticles(float low, float high) {
  float length = SentCoordinate(high) - SentCoordinate(low);
  if (!(length >= 0.0f)) length = 0.0f;
  // A box beyond any map's size counts as more than an overlay may take.
  if (length > 200000.0f) return OVERLAY_PARTICLES + 1;
  return (int)(length / 2.0f) + 1;
}

int BoxParticles(const Vector &mins, const Vector &maxs) {
  long sum = (long)EdgeParticles(mins.x, maxs.x) + EdgeParticles(mins.y, maxs.y) + EdgeParticles(mins.z, maxs.z);
  // Every edge is drawn twice, by the two faces it bounds.
  long total = 8 * sum;
  return total > OVERLAY_PARTICLES ? OVERLAY_PARTICLES + 1 : (int)total;
}

static float Distance2ToBox(const Vector &mins, const Vector &maxs) {
  const float *lo = &mins.x, *hi = &maxs.x, *at = &g_Editor.pAdmin->v.origin.x;
  float d2 = 0.0f;
  for (int k = 0; k < 3; k++) {
    float d = at[k] < lo[k] ? lo[k] - at[k] : at[k] > hi[k] ? at[k] - hi[k] : 0.0f;
    d2 += d * d;
  }
  return d2;
}

void ForgetOverlay() {
  g_ItemCount = 0;
  g_LedgerCount = 0;
  g_BeamSprite = 0;
}

static bool ZonesAsBeams() {
  if (g_BeamSprite == 0)
    g_BeamSprite = IsPrecached(PRECACHE_MODEL, BEAM_SPRITE) ? g_engfuncs.pfnPrecacheModel(BEAM_SPRITE) : -1;
  if (g_BeamSprite == 0) g_BeamSprite = -1;
  return g_BeamSprite > 0;
}

void BeginOverlay() {
  g_ItemCount = 0;
}

// Whether a has the better claim: the selection, then the spawn points'
// outlines, then the zones; nearer first, and at one distance the cheaper.
static bool Before(const OverlayItem &a, const OverlayItem &b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.distance2 != b.distance2) return a.distance2 < b.distance2;
  return a.particles + a.beams < b.particles + b.beams;
}

// Where an item of that claim goes in the overlay, kept in claim order;
// OVERLAY_ITEMS when it comes after every one of a full overlay.
static int PlaceFor(const OverlayItem &item) {
  int at = g_ItemCount;
  while (at > 0 && Before(item, g_Items[at - 1])) at--;
  return at;
}

void QueueOverlayBox(const Vector &mins, const Vector &maxs, OverlayKind kind, int red, int green, int blue) {
  if (g_Editor.pAdmin == NULL) return;
  OverlayItem item = {mins, maxs, red, green, blue, kind, Distance2ToBox(mins, maxs), 0, 0, 0, false};
  if (kind == OVERLAY_ZONE && ZonesAsBeams()) {
    item.beams = BOX_EDGES;
    item.bytes = BOX_EDGES * BEAM_MESSAGE_BYTES;
  } else {
    item.particles = BoxParticles(mins, maxs);
    item.bytes = BOX_MESSAGE_BYTES;
  }
  int at = PlaceFor(item);
  if (at >= OVERLAY_ITEMS) return;
  int last = g_ItemCount < OVERLAY_ITEMS ? g_ItemCount : OVERLAY_ITEMS - 1;
  memmove(&g_Items[at + 1], &g_Items[at], (size_t)(last - at) * sizeof(OverlayItem));
  g_Items[at] = item;
  if (g_ItemCount < OVERLAY_ITEMS) g_ItemCount++;
}

// What the client still holds of the editor's, now.
static void ForgetExpired(float now, int *particles, int *beams) {
  int kept = 0;
  *particles = 0;
  *beams = 0;
  for (int i = 0; i < g_LedgerCount; i++) {
    if (g_Ledger[i].until <= now) continue;
    *particles += g_Ledger[i].particles;
    *beams += g_Ledger[i].beams;
    g_Ledger[kept++] = g_Ledger[i];
  }
  g_LedgerCount = kept;
}

// The twelve edges of a box as beams.
static void DrawBoxAsBeams(const OverlayItem &b) {
  const float *lo = &b.mins.x, *hi = &b.maxs.x;
  for (int axis = 0; axis < 3; axis++) {
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int corner = 0; corner < 4; corner++) {
      float start[3], end[3];
      start[axis] = lo[axis];
      end[axis] = hi[axis];
      start[u] = end[u] = (corner & 1) ? hi[u] : lo[u];
      start[v] = end[v] = (corner & 2) ? hi[v] : lo[v];
      DrawBeam(Vector{start[0], start[1], start[2]}, Vector{end[0], end[1], end[2]}, g_BeamSprite, OVERLAY_LIFE,
               b.red, b.green, b.blue);
    }
  }
}

static void Send(const OverlayItem &b) {
  if (b.beams > 0)
    DrawBoxAsBeams(b);
  else
    DrawBox(b.mins, b.maxs, OVERLAY_LIFE, b.red, b.green, b.blue);
}

void SendOverlayStep() {
  if (g_ItemCount == 0) return;
  float now = gpGlobals->time;
  int particles, beams;
  ForgetExpired(now, &particles, &beams);
  int bytes = 0;
  bool waiting = false;
  for (int i = 0; i < g_ItemCount; i++) {
    OverlayItem &b = g_Items[i];
    if (b.done) continue;
    if (b.particles > OVERLAY_PARTICLES || b.beams > OVERLAY_BEAMS) {
      b.done = true;   // never fits
      continue;
    }
    // A box too dear for what the client holds now waits; a cheaper one
    // farther off may still go.
    if (particles + b.particles > OVERLAY_PARTICLES || beams + b.beams > OVERLAY_BEAMS) {
      waiting = true;
      continue;
    }
    if (bytes + b.bytes > OVERLAY_FRAME_BYTES || g_LedgerCount >= OVERLAY_LEDGER) {
      waiting = true;
      break;
    }
    Send(b);
    b.done = true;
    bytes += b.bytes;
    particles += b.particles;
    beams += b.beams;
    g_Ledger[g_LedgerCount++] = LedgerEntry{now + OVERLAY_LIFE / 10.0f, b.particles, b.beams};
  }
  // All of this overlay is out: the frames until the next one look at nothing.
  if (!waiting) g_ItemCount = 0;
}
