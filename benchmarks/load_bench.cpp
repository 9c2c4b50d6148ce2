// Map activation against a plain copy of the same number of bytes.
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "benchmarks/engine_stub.h"
#include "benchmarks/map_images.h"
#include "mapdata/entitytext.h"
#include "mapdata/lumpstore.h"
#include "shell/hooks.h"

namespace {

// Times ServerActivate on a served map image and, beside it, a single memcpy of as many bytes, for
// a real map and for one with full lumps. Each pair reports the same byte count, so the
// throughputs compare directly. After the timed loop the activation is checked against the file's
// own header, where a lump's entry is an offset and then a length behind the 4-byte version, hence
// the 8 + 8 * index.
int32_t EntityLumpLength(const bench::MapImage &map) {
  int32_t length;
  memcpy(&length, map.bytes.data() + 8 + 8 * LUMP_ENTITIES, 4);
  return length;
}

void ActivateMap(benchmark::State &state, const bench::MapImage &map) {
  bench::InstallEngine();
  // The stub hands out this buffer itself, so a private copy keeps the shared image out of the
  // plugin's reach.
  std::vector<uint8_t> image = map.bytes;   // the engine's copy of the file
  bench::ServeMapFile(image.data(), (int)image.size());
  int loadsBefore = bench::MapFileLoads();
  for (auto _ : state) {
    // The engine spawns the new map's world before it activates the map.
    state.PauseTiming();
    // Stepping back kAdminIndex slots from the administrator gives slot 0, the world.
    Spawn(bench::Admin() - bench::kAdminIndex);
    state.ResumeTiming();
    ServerActivate(NULL, 0, 0);
  }
  // The load counter runs on across benchmarks, so the difference is compared: exactly one load
  // for each iteration.
  if (!g_MapLoaded || g_EntityTextLength != EntityLumpLength(map) ||
      bench::MapFileLoads() - loadsBefore != (int)state.iterations())
    state.SkipWithError("the map was not loaded whole");
  state.SetBytesProcessed((int64_t)(state.iterations() * map.lumpBytes));
  state.SetLabel(map.name);
}

void CopyLumpBytes(benchmark::State &state, const bench::MapImage &map) {
  std::vector<uint8_t> image = map.bytes;
  // Filled before the clock starts, so the loop does not pay for the first touch of the pages.
  std::vector<uint8_t> store(map.lumpBytes, 1);
  for (auto _ : state) {
    memcpy(store.data(), image.data() + BSP_HEADER_SIZE, map.lumpBytes);
    // Without these two the compiler could drop a copy that nobody reads.
    benchmark::DoNotOptimize(store.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)(state.iterations() * map.lumpBytes));
}

void LoadRealMap(benchmark::State &state) { ActivateMap(state, bench::RealMap()); }
void LoadRealMap_Memcpy(benchmark::State &state) { CopyLumpBytes(state, bench::RealMap()); }
void LoadFullMap(benchmark::State &state) { ActivateMap(state, bench::FullMap()); }
void LoadFullMap_Memcpy(benchmark::State &state) { CopyLumpBytes(state, bench::FullMap()); }

}  // namespace

BENCHMARK(LoadRealMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadRealMap_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadFullMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadFullMap_Memcpy)->Unit(benchmark::kMicrosecond);
