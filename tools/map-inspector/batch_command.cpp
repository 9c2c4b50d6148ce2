// check and fill over many maps: one child process a map, their lines in
// the maps' order, then the summary.
#include <algorithm>
#include <cstdio>

#include "batch_maps.h"
#include "batch_run.h"
#include "batch_table.h"
#include "commands.h"

namespace mapinspect {

namespace {

// Writes by length, so a zero byte in the text does not cut it short. The flush after each piece
// keeps standard output and error in order when both go to one place.
void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The callback runs in this process, in the items' order, so rows needs no sorting. The result is
// the highest status met: 0, 2 and 1 give 2, and an empty list gives 0.
int RunAndSum(const std::vector<BatchItem>& items, int jobs, const MapVerb& verb, bool writes) {
  std::vector<NamedRow> rows;
  int worst = 0;
  RunBatch(items, jobs, verb, [&](size_t i, const MapOutcome& o) {
    if (!o.out.empty()) Print(stdout, o.out + "\n");
    Print(stderr, o.err);
    rows.push_back(NamedRow{items[i].map, o.row});
    worst = std::max(worst, o.row.status);
  });
  Print(stdout, SummaryTable(rows, writes) + CountsLine(rows) + "\n");
  return worst;
}

}  // namespace

std::vector<BatchItem> ListBatch(const BatchOrder& batch) {
  std::vector<std::string> repeats;
  const std::vector<BatchItem> items = ListMaps(batch.maps, &repeats);
  for (const std::string& line : repeats) Print(stderr, "tessary-map: " + line + "\n");
  return items;
}

// A single folder counts as a batch even when it holds one map; a single file does not.
bool IsBatch(const std::vector<std::string>& maps) { return maps.size() > 1 || (maps.size() == 1 && IsFolder(maps[0])); }

int RunCheckBatch(const BatchOrder& batch) {
  return RunAndSum(ListBatch(batch), batch.jobs, [](const BatchItem& item, MapRow* row) { return CheckMap(item.map, row); },
                   false);
}

namespace {

// A verb that writes a map of each: the results in the output folder,
// each under its map's name.
template <typename Order, typename Run>
int RunWritingBatch(const Order& order, const BatchOrder& batch, Run run) {
  std::vector<BatchItem> items = ListBatch(batch);
  std::string error;
  // Only a failure of the folder itself ends the batch here, before a child is started. Items
  // refused one by one stay in the list and get their rows.
  if (!PlaceOutputs(batch.output, &items, &error)) {
    ReportFailure(error);
    return 2;
  }
  // order is held by reference, which holds because RunAndSum returns only after its last use of
  // verb. The copy gives each map its own map and output.
  const MapVerb verb = [&order, run](const BatchItem& item, MapRow* row) {
    Order one = order;
    one.map = item.map;
    one.output = item.output;
    return run(one, row);
  };
  return RunAndSum(items, batch.jobs, verb, true);
}

}  // namespace

int RunFillBatch(const FillOrder& order, const BatchOrder& batch) {
  return RunWritingBatch(order, batch, [](const FillOrder& one, MapRow* row) { return RunFill(one, row); });
}

int RunRepairBatch(const RepairOrder& order, const BatchOrder& batch) {
  return RunWritingBatch(order, batch, [](const RepairOrder& one, MapRow* row) { return RunRepair(one, row); });
}

}  // namespace mapinspect
