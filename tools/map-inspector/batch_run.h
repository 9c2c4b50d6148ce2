// Many maps at once: each map's verb runs in a child process of its own
// (the plugin code the tool links keeps its state in globals), a few at a
// time, and what each printed comes back whole, in the maps' order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "map_row.h"

namespace mapinspect {

// One map of a batch: the map, where its result goes (empty for a verb that
// writes nothing), and, when the map cannot be taken at all, why not.
struct BatchItem {
  std::string map;
  std::string output;
  std::string refusal;
};

// A verb on one map: prints its lines as for that map alone, fills its row
// and returns the map's exit status (0, 1, or 2 when it could not be used).
using MapVerb = std::function<int(const BatchItem& item, MapRow* row)>;

// What one map's run gave: its standard output and error, and its row
// (row.status is the run's exit status).
struct MapOutcome {
  std::string out, err;
  MapRow row;
};

// Runs verb on every item, at most `jobs` at once (below 1, one for each
// usable core), and calls done(i, outcome) for each in the items' order, as
// soon as it and every item before it are done. An item with a refusal is
// not run: its outcome says why, as a failed run would. A child that dies
// gives an outcome saying so.
void RunBatch(const std::vector<BatchItem>& items, int jobs, const MapVerb& verb,
              const std::function<void(size_t index, const MapOutcome& outcome)>& done);

// What run() writes to file descriptor fd (1 or 2) while it runs.
std::string Captured(int fd, const std::function<void()>& run);

// The processors this process may run on.
int UsableCores();

}  // namespace mapinspect
