/*
 * Opens a map in stages, each filling more of the LoadedMap: bytes, header, the plugin loader's
 * result, geometry, entity blocks and checksum. The stage returned tells the caller which of these
 * it may use. The plugin's loader works through global state, so its results are copied into the
 * LoadedMap straight after the load. OpenUsableMap turns the stages and the plugin's consent into
 * one yes or no.
 */
#include "loaded_map.h"

#include "engine_bridge.h"
#include "mapdata/lumpstore.h"

namespace mapinspect {

namespace {

// The text after the plugin's "not loaded: ", or its whole line.
std::string RefusalReason(const std::string& line) {
  // "not loaded: too many planes" becomes "too many planes". A line without the marker is kept
  // whole, and an empty one gets a fixed text so the report never ends in a bare colon.
  const std::string marker = "not loaded: ";
  const size_t at = line.find(marker);
  if (at == std::string::npos) return line.empty() ? "refused without a reason" : line;
  return line.substr(at + marker.size());
}

PluginLoad RunPluginLoader(const std::string& path) {
  // The result is dropped here; the call after the load is the one that supplies the refusal line.
  TakeConsoleLine();
  LoadMapFile(path.c_str());
  PluginLoad load;
  load.loaded = g_MapLoaded;
  if (!load.loaded) load.reason = RefusalReason(TakeConsoleLine());
  // The counts sit in globals shared by every load, so they are copied now: a command that opens
  // two maps would otherwise see the second map's counts for both.
  for (int i = 0; i < bsp::kLumpCount; ++i) load.counts[i] = *g_Lumps[i].count;
  return load;
}

}  // namespace

OpenStage OpenMap(const std::string& path, LoadedMap* map, std::string* error) {
  map->path = path;
  if (!bsp::ReadMapFile(path, &map->bytes, error)) return OpenStage::Failed;
  if (map->bytes.empty()) {
    *error = path + ": empty file, not a map";
    return OpenStage::Failed;
  }
  std::string reason;
  if (!bsp::ReadHeader(map->bytes.data(), map->bytes.size(), &map->header, &reason)) {
    *error = path + ": not a BSP version 30 map: " + reason;
    return OpenStage::Failed;
  }
  // Runs once the header is known to be valid and before the geometry is decoded, so a Readable
  // result already carries the plugin's answer.
  map->plugin = RunPluginLoader(path);
  if (!bsp::LoadGeometry(map->bytes.data(), map->bytes.size(), &map->geometry, &reason)) {
    *error = path + ": damaged map data: " + reason;
    return OpenStage::Readable;
  }
  map->blocks = bsp::ParseEntities(map->geometry.entities);
  if (!bsp::MapChecksum(map->bytes.data(), map->bytes.size(), &map->checksum, &reason)) {
    *error = path + ": " + reason;
    return OpenStage::Readable;
  }
  return OpenStage::Complete;
}

bool OpenUsableMap(const std::string& path, LoadedMap* map, std::string* error) {
  if (OpenMap(path, map, error) != OpenStage::Complete) return false;
  if (!map->plugin.loaded) {
    *error = path + ": the plugin cannot load it: " + map->plugin.reason;
    return false;
  }
  return true;
}

// The header must have been read by OpenMap. The pointer leads into map.bytes and lasts as long as
// that vector is neither changed nor destroyed.
const uint8_t* LumpBytes(const LoadedMap& map, int index) {
  return map.bytes.data() + map.header.lumps[index].offset;
}

}  // namespace mapinspect
