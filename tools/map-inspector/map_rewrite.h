// A map file written again with a new entity text, the safe way onto disk.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bsptools/bsp.h"

namespace mapinspect {

// Writes the map (its bytes and its own directory) to path with `text` and
// its NUL as the entity lump: every other lump byte for byte, the lumps in
// the order the file holds them, each at a 4-byte boundary. The file is
// made beside path under a new name and moved over it only once it is whole
// on disk; false with a one-line reason, path then untouched.
bool WriteWithEntityLump(const std::string& path, const uint8_t* map, const bsp::Header& header,
                         const std::string& text, std::string* error);

// Writes pieces, in order, as the file at path, the same safe way. Their
// bytes must stay until it returns.
bool WriteFileWhole(const std::string& path, const std::vector<iovec>& pieces, std::string* error);

// Whether both paths name one existing file (by links or by another path).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace mapinspect
