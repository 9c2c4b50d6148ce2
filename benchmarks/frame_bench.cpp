// The frame hook: an idle frame, a frame that sends the menu, and an overlay
// frame with 100 zone entities, each beside the engine work it cannot avoid.
#include <benchmark/benchmark.h>
#include <string.h>

#include "admin/overlay.h"
#include "benchmarks/engine_stub.h"
#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/precaches.h"
#include "shell/services.h"
#include "shell/settings.h"

namespace {

const char kMainMenu[] =
    "Available commands:\n1 - Add spawn point\n2 - List spawn points\n3 - Add item\n4 - Remove nearest entity\n"
    "\n5 - Reload map from disk\n6 - Save map to disk\n7 - Fill spawn points\n8 - Undo last change\n9 - More...\n";
// A menu message holds this much text: the engine's 192 bytes less the
// keys, the display time, the "more follows" byte and the NUL.
const size_t kMenuPiece = 192 - 4 - 1;
const char kBanner[] = "\n\n   Tessary\n   By Corvane\n";
// Also enters the message count that StartFrameOverlay expects.
const int kZonesPerType = 20;

// The administrator in the game, the menu sent, the overlay not due.
void SettleIdle() {
  bench::InstallEngine();
  gpGlobals->time = 10.0f;
  g_Editor.menuDirty = false;
  // The benchmarks here leave the clock at 10, so an overlay time this far ahead is not reached.
  g_Editor.nextOverlayTime = 1.0e9f;
}

void StartFrameIdle(benchmark::State &state) {
  SettleIdle();
  long sent = bench::MessagesSent();
  for (auto _ : state) StartFrame();
  // The message count covers the whole loop, while mres shows just the value last set in it.
  if (bench::MessagesSent() != sent || gpMetaGlobals->mres != MRES_IGNORED) state.SkipWithError("the frame was not idle");
}

void DoNothing() {}

// The least any hook costs: a call through the host's table.
void StartFrameIdle_EmptyHook(benchmark::State &state) {
  // The volatile pointer has to be read again for each call. Without it the compiler could inline
  // the empty function and leave nothing to measure.
  void (*volatile hook)() = DoNothing;
  for (auto _ : state) hook();
}

long MenuPieces() {
  return (long)((sizeof(kMainMenu) - 1 + kMenuPiece - 1) / kMenuPiece);
}

void StartFrameMenu(benchmark::State &state) {
  SettleIdle();
  long sent = bench::MessagesSent();
  for (auto _ : state) {
    g_Editor.menuDirty = true;
    StartFrame();
  }
  if (bench::MessagesSent() - sent != (long)state.iterations() * MenuPieces())
    state.SkipWithError("the menu did not go out once a frame");
}

// The main menu's messages: its text in pieces the client joins.
void SendMenuMessages() {
  const size_t length = sizeof(kMainMenu) - 1;
  char piece[kMenuPiece + 1];
  for (size_t at = 0; at < length;) {
    const size_t n = length - at < kMenuPiece ? length - at : kMenuPiece;
    memcpy(piece, kMainMenu + at, n);
    piece[n] = '\0';
    at += n;
    g_engfuncs.pfnMessageBegin(MSG_ONE, 96, NULL, bench::Admin());
    g_engfuncs.pfnWriteShort(0xFFFF);
    g_engfuncs.pfnWriteChar(-1);
    g_engfuncs.pfnWriteByte(at < length ? 1 : 0);
    g_engfuncs.pfnWriteString(piece);
    g_engfuncs.pfnMessageEnd();
  }
}

void StartFrameMenu_MessageAlone(benchmark::State &state) {
  SettleIdle();
  for (auto _ : state) SendMenuMessages();
}

// 20 entities of each of the five zone types, and a selection, on a map
// where the game has loaded the sprite zones are drawn with.
void PlaceZones() {
  SettleIdle();
  ForgetPrecaches();
  ForgetOverlay();
  NotePrecache(PRECACHE_MODEL, "sprites/laserbeam.spr");
  for (int k = 1; k <= ZONE_TYPES; k++)
    for (int i = 0; i < kZonesPerType; i++)
      bench::SpawnEntity(g_ZoneTypes[k].classname, Vector{(float)(i * 300), (float)(k * 400), 0.0f},
                         Vector{128, 128, 64});
  g_Editor.pSelected = bench::SpawnEntity("info_player_start", Vector{64, 64, 36}, Vector{16, 16, 36});
}

// One second of the overlay: the frame that draws it and the frames after
// that carry what did not fit the first; the messages they sent.
long OverlaySecond() {
  long before = bench::MessagesSent();
  gpGlobals->time += 1.0f;
  g_Editor.nextOverlayTime = 0.0f;
  g_Editor.menuDirty = false;
  for (int frame = 0; frame < 50; frame++) {
    long sent = bench::MessagesSent();
    StartFrame();
    g_Editor.menuDirty = false;
    if (frame > 0 && bench::MessagesSent() == sent) break;
    gpGlobals->time += 0.01f;
  }
  return bench::MessagesSent() - before;
}

// The messages of an overlay second (of its boxes, the selection's among
// them, and the banner), as the client's pools let them go out.
long OverlayMessages() {
  PlaceZones();
  // The first second also looks at the spawn points anew.
  OverlaySecond();
  return OverlaySecond();
}

void StartFrameOverlay(benchmark::State &state) {
  const long expected = OverlayMessages();
  bool same = expected >= 3;
  for (auto _ : state) same = OverlaySecond() == expected && same;
  if (!same) state.SkipWithError("the overlay did not draw the same boxes every second");
}

// The client reads the fields by position: the low corner, the high corner, the life in tenths of
// a second, then the colour. A life of 50 therefore shows the box for 5 seconds.
void SendBox(const edict_t *e, int life, int r, int g, int b) {
  g_engfuncs.pfnMessageBegin(MSG_ONE_UNRELIABLE, SVC_TEMPENTITY, NULL, bench::Admin());
  g_engfuncs.pfnWriteByte(TE_BOX);
  g_engfuncs.pfnWriteCoord(e->v.absmin.x);
  g_engfuncs.pfnWriteCoord(e->v.absmin.y);
  g_engfuncs.pfnWriteCoord(e->v.absmin.z);
  g_engfuncs.pfnWriteCoord(e->v.absmax.x);
  g_engfuncs.pfnWriteCoord(e->v.absmax.y);
  g_engfuncs.pfnWriteCoord(e->v.absmax.z);
  g_engfuncs.pfnWriteShort(life);
  g_engfuncs.pfnWriteByte(r);
  g_engfuncs.pfnWriteByte(g);
  g_engfuncs.pfnWriteByte(b);
  g_engfuncs.pfnMessageEnd();
}

void SendBanner() {
  g_engfuncs.pfnMessageBegin(MSG_ONE_UNRELIABLE, SVC_TEMPENTITY, NULL, bench::Admin());
  g_engfuncs.pfnWriteByte(TE_TEXTMESSAGE);
  g_engfuncs.pfnWriteByte(1);
  g_engfuncs.pfnWriteShort(0);
  g_engfuncs.pfnWriteShort(0);
  g_engfuncs.pfnWriteByte(0);
  // Two colours of four bytes each, at full value.
  for (int i = 0; i < 8; i++) g_engfuncs.pfnWriteByte(255);
  // Times are fixed point with 256 to the second: one second to fade in, one to fade out and half
  // a second held. Effect 0 takes no further time field, so the text follows directly.
  g_engfuncs.pfnWriteShort(256);
  g_engfuncs.pfnWriteShort(256);
  g_engfuncs.pfnWriteShort(128);
  g_engfuncs.pfnWriteString(kBanner);
  g_engfuncs.pfnMessageEnd();
}

void SendBeam(const Vector &a, const Vector &b, int r, int g, int bl) {
  g_engfuncs.pfnMessageBegin(MSG_ONE_UNRELIABLE, SVC_TEMPENTITY, NULL, bench::Admin());
  g_engfuncs.pfnWriteByte(TE_BEAMPOINTS);
  g_engfuncs.pfnWriteCoord(a.x);
  g_engfuncs.pfnWriteCoord(a.y);
  g_engfuncs.pfnWriteCoord(a.z);
  g_engfuncs.pfnWriteCoord(b.x);
  g_engfuncs.pfnWriteCoord(b.y);
  g_engfuncs.pfnWriteCoord(b.z);
  g_engfuncs.pfnWriteShort(1);
  for (int k = 0; k < 5; k++) g_engfuncs.pfnWriteByte(k == 2 ? 10 : k == 3 ? 10 : 0);
  g_engfuncs.pfnWriteByte(r);
  g_engfuncs.pfnWriteByte(g);
  g_engfuncs.pfnWriteByte(bl);
  g_engfuncs.pfnWriteByte(255);
  g_engfuncs.pfnWriteByte(0);
  g_engfuncs.pfnMessageEnd();
}

// A box's twelve edges as beams.
void SendBeamBox(const edict_t *e, int r, int g, int b) {
  const Vector &lo = e->v.absmin, &hi = e->v.absmax;
  for (int edge = 0; edge < 12; edge++) {
    const int axis = edge / 4, other1 = (axis + 1) % 3, other2 = (axis + 2) % 3;
    float a[3] = {lo.x, lo.y, lo.z}, c[3] = {lo.x, lo.y, lo.z};
    const float *l = &lo.x, *h = &hi.x;
    a[other1] = c[other1] = (edge & 1) ? h[other1] : l[other1];
    a[other2] = c[other2] = (edge & 2) ? h[other2] : l[other2];
    a[axis] = l[axis];
    c[axis] = h[axis];
    SendBeam(Vector{a[0], a[1], a[2]}, Vector{c[0], c[1], c[2]}, r, g, b);
  }
}

// The searches the overlay makes and as many messages as it sent, made
// directly: the selection's box, the nearest zones' beams and the banner.
void StartFrameOverlay_EngineCallsAlone(benchmark::State &state) {
  const long beams = OverlayMessages() - 2;
  for (auto _ : state) {
    long left = beams;
    for (int k = 1; k <= ZONE_TYPES; k++) {
      const ZoneType &zone = g_ZoneTypes[k];
      for (edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", zone.classname); e != NULL;
           e = g_engfuncs.pfnFindEntityByString(e, "classname", zone.classname))
        if (left >= 12) {
          SendBeamBox(e, zone.red, zone.green, zone.blue);
          left -= 12;
        }
    }
    SendBox(g_Editor.pSelected, 10, 255, 255, 255);
    SendBanner();
  }
}

}  // namespace

// The target table in main finds these benchmarks by function name, so a renamed one drops out of
// its comparison without an error.
BENCHMARK(StartFrameIdle);
BENCHMARK(StartFrameIdle_EmptyHook);
BENCHMARK(StartFrameMenu);
BENCHMARK(StartFrameMenu_MessageAlone);
BENCHMARK(StartFrameOverlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(StartFrameOverlay_EngineCallsAlone)->Unit(benchmark::kMicrosecond);
