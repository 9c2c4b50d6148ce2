// A map written under a new name by the tool brings the files the game
// finds by the map's name (mapdata/companions.h): read beside the original
// (its folder, and the overviews folder next to that), written beside the
// new map the same way.
#pragma once

#include <string>
#include <vector>

namespace mapinspect {

// Copies what the map at `from` has to follow the map just written at
// `to`; a line for each file the original has, saying what became of it.
std::vector<std::string> CopyCompanions(const std::string& from, const std::string& to);

}  // namespace mapinspect
