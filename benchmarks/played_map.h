// The largest shared map loaded in the plugin and its entities in the game,
// for the benchmarks of the editing operations.
#ifndef TESSARY_BENCHMARKS_PLAYED_MAP_H
#define TESSARY_BENCHMARKS_PLAYED_MAP_H

#include <stdint.h>

#include <string>
#include <vector>

#include "bsptools/bsp.h"

namespace bench {

struct PlayedMap {
  std::string name;
  std::vector<uint8_t> bytes;
  bsp::Geometry world;
  std::vector<bsp::EntityBlock> blocks;
};

// The largest shared map by file size; the bundled one without that folder.
const PlayedMap &LargestMap();
// The shared map of that file name; the bundled one without that folder.
const PlayedMap &SharedMap(const char *file);

// The map loaded and its entities in the game (with the world's clip hulls
// traced); the administrator stands on its first counter-terrorist spawn
// point. False when it has none.
bool StandOnTheMap(const PlayedMap &map);

}  // namespace bench

#endif
