// The frame hook: an idle frame, a frame that sends the menu, and an overlay
// frame with 100 zone entities, each beside the engine work it cannot avoid.
#include <benchmark/benchmark.h>

#include "benchmarks/engine_stub.h"
#include "shell/editor.h"
#include "shell/hooks.h"
#include "shell/services.h"
#include "shell/settings.h"

namespace {

const char kMainMenu[] =
    "Available commands:\n1 - Add spawn point\n2 - List spawn points\n3 - Add item\n4 - Remove nearest entity\n"
    "\n5 - Reload map from disk\n6 - Save map to disk\n";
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

void StartFrameMenu(benchmark::State &state) {
  SettleIdle();
  long sent = bench::MessagesSent();
  for (auto _ : state) {
    // Raised before each frame, so that no frame in the loop is an idle one.
    g_Editor.menuDirty = true;
    StartFrame();
  }
  // The counts must be equal: 1000 iterations have to add 1000 messages, and a surplus fails as a
  // shortfall does.
  if (bench::MessagesSent() - sent != (long)state.iterations()) state.SkipWithError("the menu did not go out once a frame");
}

// The menu's message written straight to the engine's table with no plugin code between, as the
// floor under StartFrameMenu. MSG_ONE makes it a reliable message, unlike the boxes and the banner
// below.
void SendMenuMessage() {
  g_engfuncs.pfnMessageBegin(MSG_ONE, 96, NULL, bench::Admin());
  g_engfuncs.pfnWriteShort(0xFFFF);
  g_engfuncs.pfnWriteChar(-1);
  g_engfuncs.pfnWriteByte(0);
  g_engfuncs.pfnWriteString(kMainMenu);
  g_engfuncs.pfnMessageEnd();
}

void StartFrameMenu_MessageAlone(benchmark::State &state) {
  SettleIdle();
  for (auto _ : state) SendMenuMessage();
}

// 20 entities of each of the five zone types, and a selection.
void PlaceZones() {
  // This has to come first: InstallEngine frees the entities, so zones placed before it would be
  // lost.
  SettleIdle();
  // Zone types count from 1. The boxes are 256 wide and stand 300 apart along x and 400 along y,
  // so no two touch; the last of each type is at x = 5700.
  for (int k = 1; k <= ZONE_TYPES; k++)
    for (int i = 0; i < kZonesPerType; i++)
      bench::SpawnEntity(g_ZoneTypes[k].classname, Vector{(float)(i * 300), (float)(k * 400), 0.0f},
                         Vector{128, 128, 64});
  g_Editor.pSelected = bench::SpawnEntity("info_player_start", Vector{64, 64, 36}, Vector{16, 16, 36});
}

void StartFrameOverlay(benchmark::State &state) {
  PlaceZones();
  long sent = bench::MessagesSent();
  for (auto _ : state) {
    // Zero lies behind the clock's 10, which makes the overlay due in each frame. The menu flag
    // stays down so that a menu message does not enter the count.
    g_Editor.nextOverlayTime = 0.0f;
    g_Editor.menuDirty = false;
    StartFrame();
  }
  // A box per zone, the selection's box and the banner.
  long expected = (long)state.iterations() * (ZONE_TYPES * kZonesPerType + 2);
  // With five types this is 5 * 20 + 2 = 102 messages a frame, so a zone left out changes the
  // total.
  if (bench::MessagesSent() - sent != expected) state.SkipWithError("the overlay did not draw every box");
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

// The searches and messages the overlay needs, made directly.
void StartFrameOverlay_EngineCallsAlone(benchmark::State &state) {
  PlaceZones();
  for (auto _ : state) {
    for (int k = 1; k <= ZONE_TYPES; k++) {
      const ZoneType &zone = g_ZoneTypes[k];
      // Each search resumes after the entity found last, so a zone type costs one walk through the
      // entities.
      for (edict_t *e = g_engfuncs.pfnFindEntityByString(NULL, "classname", zone.classname); e != NULL;
           e = g_engfuncs.pfnFindEntityByString(e, "classname", zone.classname))
        SendBox(e, 50, zone.red, zone.green, zone.blue);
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
