// The report's HTML page: everything inline (styles, script, pictures), a
// plain table that a script makes sortable, readable on a phone.
#pragma once

#include <string>
#include <vector>

#include "batch_table.h"

namespace mapinspect {

// The page on rows (each with its check lines and picture), the faulty maps
// first, the room counted for `players` a team.
std::string ReportPage(const std::vector<NamedRow>& rows, int players);

}  // namespace mapinspect
