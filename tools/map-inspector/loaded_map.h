// One map file opened for inspection: its bytes, what the plugin's loader
// made of it, its geometry and entities.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bsptools/bsp.h"

namespace mapinspect {

struct PluginLoad {
  bool loaded = false;
  std::string reason;                  // why the plugin refused it; empty when loaded
  int32_t counts[bsp::kLumpCount] = {};  // the store's element counts after the load
};

struct LoadedMap {
  std::string path;
  std::vector<uint8_t> bytes;
  bsp::Header header{};
  PluginLoad plugin;
  bsp::Geometry geometry;
  std::vector<bsp::EntityBlock> blocks;
  uint32_t checksum = 0;
};

// How far OpenMap got: a map that is Readable has a valid header, one that
// is Complete also has geometry, entities and checksum.
enum class OpenStage { Failed, Readable, Complete };

// Reads path, runs the plugin's loader on it and decodes it. On failure
// *error holds a one-line reason (without the path). The plugin refusing a
// map whose file is sound is not a failure here: see map->plugin.
OpenStage OpenMap(const std::string& path, LoadedMap* map, std::string* error);

// OpenMap for the commands that need everything, the plugin's consent included.
bool OpenUsableMap(const std::string& path, LoadedMap* map, std::string* error);

// Bytes of lump index as the directory gives them.
const uint8_t* LumpBytes(const LoadedMap& map, int index);

}  // namespace mapinspect
