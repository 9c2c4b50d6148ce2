// Saved maps made the way an edit in the game makes them: the plugin's own
// loader, entity text append and writer.
#pragma once

#include <string>
#include <vector>

namespace maptest {

// Loads original with the plugin's loader, appends each block to the entity
// text and writes the store to saved; false when any step refuses.
bool SaveEditedCopy(const std::string& original, const std::vector<std::string>& blocks, const std::string& saved);

}  // namespace maptest
