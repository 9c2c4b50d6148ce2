// The summary of a batch: a table with a row per map and the last line
// that counts how the maps came out.
#pragma once

#include <string>
#include <vector>

#include "map_row.h"

namespace mapinspect {

struct NamedRow {
  std::string map;
  MapRow row;
};

// The table, its lines each with a newline. A verb that writes maps shows
// what it added or mended and the checksum verdict; one that writes nothing
// shows each map's trouble.
std::string SummaryTable(const std::vector<NamedRow>& rows, bool writes);

// "N maps: K sound, L mended, M with room short, E unreadable"
std::string CountsLine(const std::vector<NamedRow>& rows);

}  // namespace mapinspect
