// Placing a spawn point beside one of the map's own, with the spawn checks
// (the stuck test through the world's clip hull, the search for a crowding
// neighbour) and without, on the largest shared map.
#include <benchmark/benchmark.h>

#include "benchmarks/engine_stub.h"
#include "benchmarks/played_map.h"
#include "bsptools/bsp.h"
#include "editing/editing.h"
#include "mapdata/entitytext.h"
#include "mapdata/lumpstore.h"
#include "shell/hooks.h"
#include "shell/services.h"

namespace {

void Place(benchmark::State &state, bool checks) {
  const bench::PlayedMap &map = bench::LargestMap();
  if (!bench::StandOnTheMap(map)) {
    state.SkipWithError("no map with a counter-terrorist spawn point");
    return;
  }
  bench::SetSpawnChecks(checks);
  const int32_t length = g_EntityTextLength;
  bool placed = true;
  for (auto _ : state) {
    AddSpawnPoint(1);
    // Back as it was, so that every placement meets the same map: the
    // editor's own undo, which also lets go of the entity's record.
    state.PauseTiming();
    placed = g_EntityTextLength > length && placed;
    UndoLastChange();
    bench::ClearKilledEntities();
    state.ResumeTiming();
  }
  bench::SetSpawnChecks(true);
  if (!placed || g_EntityTextLength != length) state.SkipWithError("the spawn point was not placed and taken back");
  state.SetLabel(map.name);
}

void PlaceSpawnPointWithChecks(benchmark::State &state) { Place(state, true); }
void PlaceSpawnPointWithChecks_ChecksOff(benchmark::State &state) { Place(state, false); }

}  // namespace

BENCHMARK(PlaceSpawnPointWithChecks)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlaceSpawnPointWithChecks_ChecksOff)->Unit(benchmark::kMicrosecond);
