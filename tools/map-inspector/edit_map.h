// A map read for a change of its entity text (`fill`, `repair`), and the
// changed map written beside it with the checksum verdict.
#pragma once

#include <string>
#include <vector>

#include "bsptools/bsp.h"
#include "fill_world.h"
#include "mapped_file.h"

namespace mapinspect {

// What a change reads of a map: all its bytes (they are written again) and
// the lumps its hulls and entities need.
struct EditMap {
  MappedFile bytes;
  bsp::Header header{};
  bsp::Geometry geometry;
  std::vector<bsp::EntityBlock> blocks;
  std::vector<bsp::SolidBrush> brushes;
  std::vector<BuyZone> zones;
};

// false with a one-line reason when the map cannot be read, or a brush or
// zone model's hull lies outside its clip nodes.
bool ReadEditMap(const std::string& path, EditMap* m, std::string* error);
// ReadEditMap, and false too when `output` is the map itself (by any name):
// "OUTPUT is the map itself: write the WHAT map to another file".
bool ReadEditMapFor(const std::string& path, const std::string& output, const char* what, EditMap* m,
                    std::string* error);

// Writes `text` as the entity lump of the map to `output` and prints
// "written: OUTPUT (N entity blocks, NOTE)" and the verdict line, from what
// reached the disk, then brings the map's companion files beside it; false
// with a one-line reason. checksum, when given, gets the written map's
// checksum against the original's in words.
bool WriteEditedMap(const std::string& mapPath, const EditMap& map, const std::string& output,
                    const std::string& text, const std::string& note, std::string* error,
                    std::string* checksum = nullptr);

// The one-line error of a command that cannot go on, after what it printed.
int CannotUse(const std::string& error);

}  // namespace mapinspect
