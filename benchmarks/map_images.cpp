/*
 * Supplies two map files held in memory, one read from disk and one made up here with its lumps at
 * full capacity. Each is built on first use and kept until the program ends, so the references
 * handed out stay valid and the cost of building falls outside later calls. In both, the byte
 * count used for throughput is added up from the file's own directory.
 */
#include "benchmarks/map_images.h"

#include <string.h>

#include <fstream>
#include <iterator>

#include "benchmarks/entity_text.h"
#include "mapdata/lumpstore.h"

namespace bench {
namespace {

// A file that cannot be opened gives an empty vector, which the caller takes as absent.
std::vector<uint8_t> ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t DirectoryField(const std::vector<uint8_t> &file, size_t at) {
  int32_t v;
  memcpy(&v, file.data() + at, 4);
  return v;
}

size_t SumOfLumpLengths(const std::vector<uint8_t> &file) {
  size_t sum = 0;
  for (int i = 0; i < HEADER_LUMPS; i++) sum += (size_t)DirectoryField(file, 8 + 8 * i);
  return sum;
}

MapImage LoadFirstPresent() {
  // A Counter-Strike map of the usual size first.
  static const char *const kShared[] = {"de_tw.bsp", "regamedll_test_map_v8.bsp", "co_sava.bsp",
                                        "deathrun_waterlevel_final.bsp"};
  MapImage map;
  for (const char *file : kShared) {
    map.bytes = ReadWholeFile(std::string(TESSARY_SHARED_MAPS) + "/" + file);
    // The first name in the list that yields at least a header wins, whatever its size. A shorter
    // file is passed over like a missing one.
    if (map.bytes.size() >= (size_t)BSP_HEADER_SIZE) {
      map.name = file;
      break;
    }
  }
  if (map.name.empty()) {
    map.bytes = ReadWholeFile(std::string(TESSARY_BUNDLED_MAPS) + "/tessary_box.bsp");
    map.name = "tessary_box.bsp (no shared maps)";
  }
  // The directory can be read only when the header is whole; otherwise lumpBytes stays 0.
  if (map.bytes.size() >= (size_t)BSP_HEADER_SIZE) map.lumpBytes = SumOfLumpLengths(map.bytes);
  return map;
}

// Lumps in the order map compilers write them, each at a multiple of 4.
MapImage BuildFullMap() {
  // This sets the position in the file, while the directory entry still goes by lump number. Each
  // lump must appear once, or another one's entry would stay zero.
  static const int kOrder[HEADER_LUMPS] = {
    LUMP_PLANES, LUMP_LEAFS, LUMP_VERTEXES, LUMP_NODES, LUMP_TEXINFO, LUMP_FACES, LUMP_CLIPNODES,
    LUMP_MARKSURFACES, LUMP_SURFEDGES, LUMP_EDGES, LUMP_MODELS, LUMP_LIGHTING, LUMP_VISIBILITY,
    LUMP_ENTITIES, LUMP_TEXTURES,
  };
  MapImage map;
  map.name = "every lump at capacity";
  // The header's room is taken first, because each lump's offset is the size of the file so far.
  map.bytes.assign(BSP_HEADER_SIZE, 0);
  int32_t version = BSP_VERSION;
  memcpy(map.bytes.data(), &version, 4);
  for (int i : kOrder) {
    int32_t offset = (int32_t)map.bytes.size(), length = g_LumpShapes[i].capacityBytes;
    memcpy(map.bytes.data() + 4 + 8 * i, &offset, 4);
    memcpy(map.bytes.data() + 8 + 8 * i, &length, 4);
    if (i == LUMP_ENTITIES) {
      // One character short of the capacity, since the NUL added below counts towards the lump's
      // length.
      std::string text = FillerText((size_t)length - 1);
      map.bytes.insert(map.bytes.end(), text.begin(), text.end());
      map.bytes.push_back(0);
    } else {
      // A varying pattern: lump 3 starts 3, 134, 9, the third value being 265 cut to a byte. The
      // padding that follows is not part of the recorded length.
      for (int32_t k = 0; k < length; k++) map.bytes.push_back((uint8_t)(k * 131 + i));
    }
    while (map.bytes.size() % 4) map.bytes.push_back(0);
  }
  map.lumpBytes = SumOfLumpLengths(map.bytes);
  return map;
}

}  // namespace

const MapImage &RealMap() {
  static const MapImage map = LoadFirstPresent();
  return map;
}

const MapImage &FullMap() {
  static const MapImage map = BuildFullMap();
  return map;
}

}  // namespace bench
