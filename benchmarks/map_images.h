// The map files the load and save benchmarks run on.
#ifndef TESSARY_BENCHMARKS_MAP_IMAGES_H
#define TESSARY_BENCHMARKS_MAP_IMAGES_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace bench {

struct MapImage {
  std::string name;             // shown beside the figures
  std::vector<uint8_t> bytes;   // the file
  size_t lumpBytes = 0;         // what a load copies: every lump's length
};

// A real map from the shared folder, or the bundled box map when that folder
// is absent.
const MapImage &RealMap();

// Every lump filled to the capacity of its buffer in the plugin's store, the
// entity lump with a whole text and its NUL.
const MapImage &FullMap();

}  // namespace bench

#endif
