#include "benchmarks/played_map.h"

#include <deque>
#include <fstream>
#include <iterator>

#include "benchmarks/engine_stub.h"
#include "mapdata/lumpstore.h"
#include "shell/hooks.h"

namespace bench {

namespace {

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The map read and parsed; the bundled one when the file is not there.
PlayedMap Parsed(const std::string &name, std::vector<uint8_t> bytes) {
  PlayedMap map;
  map.name = name;
  map.bytes = std::move(bytes);
  if (map.bytes.empty()) {
    map.bytes = ReadFile(std::string(TESSARY_BUNDLED_MAPS) + "/tessary_box.bsp");
    map.name = "tessary_box.bsp (no shared maps)";
  }
  bsp::LoadGeometry(map.bytes.data(), map.bytes.size(), &map.world, nullptr);
  // Works on the text LoadGeometry has just stored, so it must come after it.
  map.blocks = bsp::ParseEntities(map.world.entities);
  return map;
}

}  // namespace

const PlayedMap &LargestMap() {
  static PlayedMap map = [] {
    static const char *const kShared[] = {"co_sava.bsp", "de_tw.bsp", "deathrun_waterlevel_final.bsp",
                                          "regamedll_test_map_v8.bsp"};
    std::string name;
    std::vector<uint8_t> best;
    for (const char *file : kShared) {
      std::vector<uint8_t> bytes = ReadFile(std::string(TESSARY_SHARED_MAPS) + "/" + file);
      // A missing file has size 0 and cannot win, and of two equal sizes the earlier name stays.
      // If none is found, best is empty and Parsed turns to the bundled map.
      if (bytes.size() > best.size()) {
        name = file;
        best = bytes;
      }
    }
    return Parsed(name, best);
  }();
  return map;
}

const PlayedMap &SharedMap(const char *file) {
  static std::deque<PlayedMap> maps;   // read once each; a deque keeps them in place
  for (const PlayedMap &m : maps)
    if (m.name == file) return m;
  maps.push_back(Parsed(file, ReadFile(std::string(TESSARY_SHARED_MAPS) + "/" + file)));
  return maps.back();
}

bool StandOnTheMap(const PlayedMap &map) {
  InstallEngine();
  ServeMapFile(const_cast<uint8_t *>(map.bytes.data()), (int)map.bytes.size());
  // The map's entities spawn before it is activated, as the engine has it.
  Spawn(Admin() - kAdminIndex);
  bool standing = false;
  for (size_t i = 1; i < map.blocks.size(); i++) {
    const bsp::EntityBlock &b = map.blocks[i];
    bsp::Vec3 o = bsp::ParseVec3(b.Get("origin"));
    bsp::Vec3 angles = bsp::ParseVec3(b.Get("angles"));
    edict_t *e = SpawnEntity(b.Get("classname").c_str(), Vector{o[0], o[1], o[2]}, Vector{0, 0, 0});
    if (e == NULL) continue;
    e->v.angles = Vector{angles[0], angles[1], angles[2]};
    Spawn(e);
    if (!standing && b.Get("classname") == "info_player_start") {
      // Off the whole numbers, as a walking player stands: a move there
      // pays for the rounding's stuck test.
      Admin()->v.origin = Vector{o[0] + 0.375f, o[1] - 0.25f, o[2] - 5.0f};
      standing = true;
    }
  }
  ServerActivate(NULL, 0, 0);
  TraceThrough(&map.world);
  return g_MapLoaded && standing;
}

}  // namespace bench
