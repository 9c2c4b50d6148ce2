// The editor's comforts on the largest shared map: filling both teams to 16
// (the whole command, the engine's traces through the world included; also
// on the map where it adds most), repairing every team's spawn points, and
// an undo and a move beside the removal they should cost no more than.
#include <benchmark/benchmark.h>

#include "benchmarks/engine_stub.h"
#include "benchmarks/played_map.h"
#include "editing/editing.h"
#include "mapdata/entitytext.h"
#include "shell/editor.h"
#include "shell/services.h"

namespace {

void Fill(benchmark::State &state, const bench::PlayedMap &map) {
  if (!bench::StandOnTheMap(map)) {
    state.SkipWithError("no map with a counter-terrorist spawn point");
    return;
  }
  const int32_t length = EntityTextCharacters();
  int32_t filled = length;
  for (auto _ : state) {
    FillSpawnPoints(FILL_CT | FILL_T);
    filled = EntityTextCharacters();
    // Back as it was, so that every fill meets the same map.
    state.PauseTiming();
    if (filled != length) UndoLastChange();
    bench::ClearKilledEntities();
    state.ResumeTiming();
  }
  state.SetLabel(map.name + (filled != length ? ", spots added" : ", no spot needed or no room"));
}

void FillBothTeamsTo16(benchmark::State &state) { Fill(state, bench::LargestMap()); }
// The shared map where the fill adds most: 13 terrorist spots.
void FillBothTeamsTo16_MostAdded(benchmark::State &state) {
  Fill(state, bench::SharedMap("deathrun_waterlevel_final.bsp"));
}

// The repair of every team's spawn points (More 3), the engine's traces
// through the world included, against the 50 ms a menu press may take:
// co_sava, the largest shared map, has nine crowded pairs to mend.
void RepairEveryTeam(benchmark::State &state) {
  const bench::PlayedMap &map = bench::LargestMap();
  if (!bench::StandOnTheMap(map)) {
    state.SkipWithError("no map with a counter-terrorist spawn point");
    return;
  }
  const int32_t length = EntityTextCharacters();
  bool changed = false;
  for (auto _ : state) {
    MendSpawnPoints();
    state.PauseTiming();
    changed = EntityTextChangedSinceSave();
    if (changed) UndoLastChange();
    state.ResumeTiming();
  }
  state.SetLabel(map.name + (changed ? ", spots moved" : ", every spot sound") +
                 (EntityTextCharacters() == length ? "" : ", text not restored"));
}

// The removal of the spawn point underfoot, with the spawn checks off so that
// the three operations do the same work around the text.
bool StandReady(benchmark::State &state) {
  if (!bench::StandOnTheMap(bench::LargestMap())) {
    state.SkipWithError("no map with a counter-terrorist spawn point");
    return false;
  }
  bench::SetSpawnChecks(false);
  state.SetLabel(bench::LargestMap().name);
  return true;
}

void RemoveSpawnPoint(benchmark::State &state) {
  if (!StandReady(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    SelectNearestRemovable();
    state.ResumeTiming();
    RemoveSelectedEntity();
    state.PauseTiming();
    UndoLastChange();
    state.ResumeTiming();
  }
  bench::SetSpawnChecks(true);
}

void RemoveSpawnPoint_Undo(benchmark::State &state) {
  if (!StandReady(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    SelectNearestRemovable();
    RemoveSelectedEntity();
    state.ResumeTiming();
    UndoLastChange();
  }
  bench::SetSpawnChecks(true);
}

void RemoveSpawnPoint_Move(benchmark::State &state) {
  if (!StandReady(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    SelectNearestRemovable();
    state.ResumeTiming();
    MoveSelectedEntity();
    state.PauseTiming();
    UndoLastChange();
    state.ResumeTiming();
  }
  bench::SetSpawnChecks(true);
}

}  // namespace

BENCHMARK(FillBothTeamsTo16)->Unit(benchmark::kMillisecond);
BENCHMARK(FillBothTeamsTo16_MostAdded)->Unit(benchmark::kMillisecond);
BENCHMARK(RepairEveryTeam)->Unit(benchmark::kMillisecond);
BENCHMARK(RemoveSpawnPoint)->Unit(benchmark::kMicrosecond);
BENCHMARK(RemoveSpawnPoint_Undo)->Unit(benchmark::kMicrosecond);
BENCHMARK(RemoveSpawnPoint_Move)->Unit(benchmark::kMicrosecond);
