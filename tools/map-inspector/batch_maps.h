// The maps a batch runs on and where their results go.
#pragma once

#include <string>
#include <vector>

#include "batch_run.h"

namespace mapinspect {

bool IsFolder(const std::string& path);

// The maps named: a file as it is, a folder as every .bsp file in it, by
// name. A file named again, by another path, through a folder given twice
// or a link, is taken once, where it came first; *repeats gets a line for
// each such name. A folder with no map, or one that cannot be read, is an
// item refused with the reason.
std::vector<BatchItem> ListMaps(const std::vector<std::string>& names, std::vector<std::string>* repeats);

// Gives each item its result's path: the map's file name in folder, made
// when missing. An item whose result would be an input, or the result of an
// item before it, is refused. False with a reason when folder is not one and
// cannot be made.
bool PlaceOutputs(const std::string& folder, std::vector<BatchItem>* items, std::string* error);

}  // namespace mapinspect
