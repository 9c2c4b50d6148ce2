// Choosing the nearest removable entity among 2,000, against the engine's
// sphere walk over the same entities alone.
#include <benchmark/benchmark.h>

#include "benchmarks/engine_stub.h"
#include "editing/editing.h"
#include "shell/editor.h"
#include "shell/services.h"

namespace {

// Three classes in ten are removable, as spawn points and items are in a map.
const char *const kClasses[] = {"light", "info_player_start", "func_wall", "armoury_entity", "ambient_generic",
                                "info_player_deathmatch", "env_sprite", "func_door", "trigger_multiple",
                                "info_target"};
const int kEntities = 2000;

bool IsRemovableHere(int k) {
  return k == 1 || k == 3 || k == 5;
}

// Places the entities around the administrator; returns the nearest removable.
edict_t *PopulateMap() {
  bench::InstallEngine();
  bench::Admin()->v.origin = Vector{0.0f, 0.0f, 0.0f};
  edict_t *nearest = NULL;
  float best = 0.0f;
  unsigned seed = 12345;
  for (int i = 0; i < kEntities; i++) {
    float c[3];
    for (float &v : c) {
      seed = seed * 1103515245u + 12345u;
      v = (float)((seed >> 8) % 8000) - 4000.0f;
    }
    int k = i % 10;
    edict_t *e = bench::SpawnEntity(kClasses[k], Vector{c[0], c[1], c[2]}, Vector{16, 16, 16});
    float d2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    if (e != NULL && IsRemovableHere(k) && (nearest == NULL || d2 < best)) {
      nearest = e;
      best = d2;
    }
  }
  return nearest;
}

void SelectAmong2000(benchmark::State &state) {
  edict_t *nearest = PopulateMap();
  bool chosen = true;
  for (auto _ : state) {
    g_Editor.pSelected = NULL;
    chosen = SelectNearestRemovable() && chosen;
  }
  if (!chosen || g_Editor.pSelected != nearest) state.SkipWithError("the nearest removable entity was not chosen");
}

void SelectAmong2000_SphereWalk(benchmark::State &state) {
  PopulateMap();
  const float *centre = &bench::Admin()->v.origin.x;
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (edict_t *e = g_engfuncs.pfnFindEntityInSphere(NULL, centre, 9999.0f); IsValidEntity(e);
         e = g_engfuncs.pfnFindEntityInSphere(e, centre, 9999.0f))
      found++;
    benchmark::DoNotOptimize(found);
  }
  // The administrator is in the sphere as well.
  if (found != kEntities + 1) state.SkipWithError("the walk did not meet every entity");
}

}  // namespace

BENCHMARK(SelectAmong2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectAmong2000_SphereWalk)->Unit(benchmark::kMicrosecond);
