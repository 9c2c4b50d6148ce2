// `report`: one HTML page on many maps, each map's check, picture and room
// worked out in a child process of its own.
#include <cstdio>

#include "batch_run.h"
#include "commands.h"
#include "loaded_map.h"
#include "map_rewrite.h"
#include "plot_scene.h"
#include "report_page.h"
#include "svg_picture.h"

namespace mapinspect {

namespace {

// The fill's answer for a team, on the team's row of the check.
void TakeRoom(const TeamRow& fill, TeamRow* team) {
  team->asked = fill.asked;
  team->added = fill.added;
  team->reached = fill.reached;
  team->atMost = fill.atMost;
  team->shortfall = fill.shortfall;
}

// A map of the report: its lines of check (the map's error line when it
// cannot be read), its picture, and what a fill to `players` a team finds,
// nothing written.
int ReportMap(const BatchItem& item, int players, MapRow* row) {
  int status = 2;
  std::string err;
  row->lines = Captured(1, [&] { err = Captured(2, [&] { status = CheckMap(item.map, row); }); });
  row->lines += err;
  // The batch takes an unreadable map's reason from there.
  std::fputs(err.c_str(), stderr);
  if (status >= 2) return status;
  FillOrder order;
  order.map = item.map;
  order.ct = order.t = players;
  MapRow room;
  int filled = 2;
  const std::string fillError = Captured(2, [&] { Captured(1, [&] { filled = RunFill(order, &room); }); });
  for (auto team : {std::make_pair(&room.ct, &row->ct), std::make_pair(&room.t, &row->t)}) {
    if (filled < 2) {
      TakeRoom(*team.first, team.second);
    } else {
      team.second->asked = players;
      team.second->reached = false;
      team.second->atMost = team.second->figures.atOnce;
      team.second->shortfall = "room not known: " + fillError;
    }
  }
  LoadedMap map;
  std::string error;
  if (OpenUsableMap(item.map, &map, &error))
    row->plot = RenderSvg(BuildScene(map, nullptr));
  else
    row->lines += "no picture: " + error + "\n";
  return status;
}

}  // namespace

int RunReport(const BatchOrder& batch, int players) {
  const std::vector<BatchItem> items = ListBatch(batch);
  for (const BatchItem& item : items)
    if (SameFile(item.map, batch.output))
      return ReportFailure(batch.output + " is the map " + item.map + ": write the report to another file");
  std::vector<NamedRow> rows;
  const MapVerb verb = [players](const BatchItem& item, MapRow* row) { return ReportMap(item, players, row); };
  RunBatch(items, batch.jobs, verb,
           [&](size_t i, const MapOutcome& o) { rows.push_back(NamedRow{items[i].map, o.row}); });
  const std::string page = ReportPage(rows, players);
  std::string error;
  if (!WriteFileWhole(batch.output, {iovec{const_cast<char*>(page.data()), page.size()}}, &error))
    return ReportFailure(error);
  std::printf("written: %s (%zu maps)\n", batch.output.c_str(), rows.size());
  return 0;
}

}  // namespace mapinspect
