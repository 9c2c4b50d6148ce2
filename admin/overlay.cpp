#include "admin/overlay.h"

#include <math.h>
#include <string.h>

#include "admin/output.h"
#include "shell/editor.h"

struct QueuedBox {
  Vector mins, maxs;
  int life, red, green, blue;
  bool always;
  float distance2;   // from the administrator to the box, 0 inside it
  int particles;
};

// In the order the boxes came, the order they go out in.
static QueuedBox g_Boxes[OVERLAY_BOXES];
static int g_BoxCount;

// Each face's four edges get a particle every 2 units and one at their end:
// every edge of the box is drawn twice, by the two faces it bounds.
int BoxParticles(const Vector &mins, const Vector &maxs) {
  const float *lo = &mins.x, *hi = &maxs.x;
  float steps = 0.0f;
  for (int k = 0; k < 3; k++) steps += hi[k] > lo[k] ? floorf((hi[k] - lo[k]) / 2.0f) : 0.0f;
  // A box beyond any map's size counts as more than an overlay may take.
  return steps < 100000.0f ? 8 * (int)steps + 24 : OVERLAY_PARTICLES + 1;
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

void BeginOverlayBoxes() {
  g_BoxCount = 0;
}

// Whether a has the better claim on the client's particles: the selection,
// then the nearer, and at one distance the cheaper, so that more fit.
static bool Before(const QueuedBox &a, const QueuedBox &b) {
  if (a.always != b.always) return a.always;
  if (a.distance2 != b.distance2) return a.distance2 < b.distance2;
  return a.particles < b.particles;
}

// The queued box with the weakest claim: the one a nearer box may replace.
static int LastOfQueue() {
  int last = 0;
  for (int i = 1; i < g_BoxCount; i++)
    if (Before(g_Boxes[last], g_Boxes[i])) last = i;
  return last;
}

void QueueOverlayBox(const Vector &mins, const Vector &maxs, int life, int red, int green, int blue, bool always) {
  if (g_Editor.pAdmin == NULL) return;
  QueuedBox box = {mins, maxs, life, red, green, blue, always, Distance2ToBox(mins, maxs), BoxParticles(mins, maxs)};
  if (g_BoxCount == OVERLAY_BOXES) {
    int last = LastOfQueue();
    if (!Before(box, g_Boxes[last])) return;
    // The newcomer goes out last, as it came: the weakest gives up its place.
    memmove(&g_Boxes[last], &g_Boxes[last + 1], (size_t)(g_BoxCount - last - 1) * sizeof(QueuedBox));
    g_BoxCount--;
  }
  g_Boxes[g_BoxCount++] = box;
}

// Boxes by their claim on the particles, best first: an insertion sort of
// indices, the queue being short.
static int g_Claim[OVERLAY_BOXES];
static bool g_Chosen[OVERLAY_BOXES];

static void RankClaims() {
  for (int i = 0; i < g_BoxCount; i++) {
    int j = i;
    for (; j > 0 && Before(g_Boxes[i], g_Boxes[g_Claim[j - 1]]); j--) g_Claim[j] = g_Claim[j - 1];
    g_Claim[j] = i;
  }
}

// The nearest boxes that fit, the selection's whatever it costs; a box too
// dear for what is left gives way, and a smaller one farther off may still fit.
static void ChooseBoxes() {
  RankClaims();
  int spent = 0;
  for (int k = 0; k < g_BoxCount; k++) {
    const QueuedBox &b = g_Boxes[g_Claim[k]];
    bool fits = b.always || spent + b.particles <= OVERLAY_PARTICLES;
    g_Chosen[g_Claim[k]] = fits;
    if (fits) spent += b.particles;
  }
}

void SendOverlayBoxes() {
  ChooseBoxes();
  for (int i = 0; i < g_BoxCount; i++) {
    const QueuedBox &b = g_Boxes[i];
    if (g_Chosen[i]) DrawBox(b.mins, b.maxs, b.life, b.red, b.green, b.blue);
  }
  g_BoxCount = 0;
}
