// Placing a spawn point beside one of the map's own, with the spawn checks
// (the stuck test through the world's clip hull, the search for a crowding
// neighbour) and without, on the largest shared map.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "benchmarks/engine_stub.h"
#include "bsptools/bsp.h"
#include "editing/editing.h"
#include "mapdata/entitytext.h"
#include "mapdata/lumpstore.h"
#include "shell/hooks.h"
#include "shell/services.h"

namespace {

struct PlacementMap {
  std::string name;
  std::vector<uint8_t> bytes;
  bsp::Geometry world;
  std::vector<bsp::EntityBlock> blocks;
};

// The largest shared map by file size; the bundled one without that folder.
const PlacementMap &LargestMap() {
  static PlacementMap map = [] {
    static const char *const kShared[] = {"co_sava.bsp", "de_tw.bsp", "deathrun_waterlevel_final.bsp",
                                          "regamedll_test_map_v8.bsp"};
    PlacementMap best;
    for (const char *file : kShared) {
      std::ifstream in(std::string(TESSARY_SHARED_MAPS) + "/" + file, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.size() > best.bytes.size()) {
        best.name = file;
        best.bytes = bytes;
      }
    }
    if (best.bytes.empty()) {
      std::ifstream in(std::string(TESSARY_BUNDLED_MAPS) + "/tessary_box.bsp", std::ios::binary);
      best.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      best.name = "tessary_box.bsp (no shared maps)";
    }
    bsp::LoadGeometry(best.bytes.data(), best.bytes.size(), &best.world, nullptr);
    best.blocks = bsp::ParseEntities(best.world.entities);
    return best;
  }();
  return map;
}

// The map loaded and its entities in the game; the administrator stands on
// its first counter-terrorist spawn point.
bool StandOnTheMap(const PlacementMap &map) {
  bench::InstallEngine();
  bench::ServeMapFile(const_cast<uint8_t *>(map.bytes.data()), (int)map.bytes.size());
  ServerActivate(NULL, 0, 0);
  bench::TraceThrough(&map.world);
  bool standing = false;
  for (size_t i = 1; i < map.blocks.size(); i++) {
    const bsp::EntityBlock &b = map.blocks[i];
    bsp::Vec3 o = bsp::ParseVec3(b.Get("origin"));
    bench::SpawnEntity(b.Get("classname").c_str(), Vector{o[0], o[1], o[2]}, Vector{0, 0, 0});
    if (!standing && b.Get("classname") == "info_player_start") {
      bench::Admin()->v.origin = Vector{o[0], o[1], o[2] - 5.0f};
      standing = true;
    }
  }
  return g_MapLoaded && standing;
}

void Place(benchmark::State &state, bool checks) {
  const PlacementMap &map = LargestMap();
  if (!StandOnTheMap(map)) {
    state.SkipWithError("no map with a counter-terrorist spawn point");
    return;
  }
  bench::SetSpawnChecks(checks);
  const int32_t length = g_EntityTextLength;
  const int32_t end = EntityTextCharacters();
  for (auto _ : state) {
    AddSpawnPoint(1);
    // Back as it was, so that every placement meets the same map.
    bench::RemoveLastEntity();
    CutEntityText(g_EntityText + end, g_EntityText + EntityTextCharacters());
  }
  bench::SetSpawnChecks(true);
  AddSpawnPoint(1);
  if (g_EntityTextLength <= length) state.SkipWithError("the spawn point was not placed");
  state.SetLabel(map.name);
}

void PlaceSpawnPointWithChecks(benchmark::State &state) { Place(state, true); }
void PlaceSpawnPointWithChecks_ChecksOff(benchmark::State &state) { Place(state, false); }

}  // namespace

BENCHMARK(PlaceSpawnPointWithChecks)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlaceSpawnPointWithChecks_ChecksOff)->Unit(benchmark::kMicrosecond);
