// Entity blocks compared as multisets of their text: the same pairs in the
// same order are the same block, wherever it stands in the lump.
#pragma once

#include <string>
#include <vector>

#include "bsptools/bsp.h"

namespace mapinspect {

// A block written back in the entity lump's own form: "{", one
// "key" "value" line per pair, "}", each line ending in a newline.
std::string BlockText(const bsp::EntityBlock& block);

struct BlockDiff {
  std::vector<size_t> removed;   // indices into the first map's blocks, in file order
  std::vector<size_t> added;     // indices into the second map's blocks, in file order
};

// Where a text occurs n times in one map and m in the other, the last
// |n - m| occurrences of the larger side are the ones reported.
BlockDiff DiffBlocks(const std::vector<bsp::EntityBlock>& before, const std::vector<bsp::EntityBlock>& after);

}  // namespace mapinspect
