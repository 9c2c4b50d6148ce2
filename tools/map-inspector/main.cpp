// tessary-map: tells a server owner what a map holds, what an edit changed
// and whether the saved map can go on a live server.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "engine_bridge.h"
#include "editing/spawnfill.h"
#include "editing/spawnrepair.h"
#include "editing/spawnrules.h"
#include "entity_kinds.h"

namespace {

const char kUsage[] =
    "usage: tessary-map info MAP | diff ORIGINAL SAVED | plot MAP [MAP2] -o FILE.svg | check MAPS... [-j N] | "
    "fill MAPS... [--ct N] [--t N] [--spare K] [--most] [--repair] [-j N] -o OUT | "
    "repair MAPS... [--ct] [--t] [--radius R] [-j N] -o OUT | report MAPS... [--players N] [-j N] -o FILE.html\n";

// Usage errors print the first line alone.
const char kHelp[] =
    "  info   what a map holds and whether the plugin can take it\n"
    "  diff   what an edit changed and whether players of the original can join\n"
    "  plot   a top-down SVG picture of a map, or of an edit\n"
    "  check  whether each team's spawn points can all be used at one round start\n"
    "         and none is stuck\n"
    "  fill   new spawn points for each team named until N of its players spawn at\n"
    "         one round start and can move, and K spares more where room allows\n"
    "         (a quarter of N by default), written to OUT with the original's\n"
    "         checksum; --most adds what fits when N cannot be reached, --repair\n"
    "         mends the teams' faulty spots first\n"
    "  repair each stuck spawn point, and the later of two that crowd one another,\n"
    "         moved to the nearest sound place within R units (64 by default, 128\n"
    "         at most), horizontally; both teams and the VIP's starts unless --ct\n"
    "         (with the VIP's starts) or --t is named; written to OUT with the\n"
    "         original's checksum\n"
    "  report one HTML page on the maps: a sortable table, each map's picture and check\n"
    "MAPS: map files and folders (every .bsp in them); more than one map, or a\n"
    "folder, are done N at a time (-j, default one per core), each map's lines whole,\n"
    "then a summary table; fill's and repair's OUT is then the folder of the\n"
    "results, each under its map's name\n"
    "exit status: 0 done, 1 a map or file could not be used, 2 a usage error;\n"
    "check: 0 no trouble, 1 trouble found, 2 a map could not be read or a usage error;\n"
    "fill: 0 every team named reaches N (--most: any spot added, or none needed),\n"
    "      1 one has no room (nothing written), 2 a map that cannot be read,\n"
    "      a file that cannot be written or a usage error;\n"
    "repair: 0 every spot sound afterwards, 1 some left (nothing written when none\n"
    "      could be mended), 2 as for fill;\n"
    "many maps: the worst of theirs\n";

int UsageError() {
  std::fputs(kUsage, stderr);
  return 2;
}

// plot's arguments: one or two maps and "-o FILE" anywhere among them.
int Plot(const std::vector<std::string>& args) {
  std::vector<std::string> maps;
  std::string output;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 >= args.size() || !output.empty()) return UsageError();
      output = args[++i];
    } else {
      maps.push_back(args[i]);
    }
  }
  if (output.empty() || maps.empty() || maps.size() > 2) return UsageError();
  return mapinspect::RunPlot(maps, output);
}

// Digits alone, at most maxDigits of them (leading zeros count), making a
// number from low to high.
bool ReadWhole(const std::string& text, size_t maxDigits, int low, int high, int* value) {
  if (text.empty() || text.size() > maxDigits || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *value = std::stoi(text);
  return *value >= low && *value <= high;
}

// "-j N": maps done at once.
bool ReadJobs(const std::string& text, int* jobs) { return ReadWhole(text, 3, 1, 999, jobs); }

// Takes "-j N" at args[*i]; false on a usage error.
bool TakeJobs(const std::vector<std::string>& args, size_t* i, mapinspect::BatchOrder* batch) {
  return *i + 1 < args.size() && ReadJobs(args[++*i], &batch->jobs);
}

// Takes a map, a folder or "-j N" at args[*i]; false on a usage error.
bool TakeMapOrJobs(const std::vector<std::string>& args, size_t* i, mapinspect::BatchOrder* batch) {
  const std::string& a = args[*i];
  if (a == "-j") return TakeJobs(args, i, batch);
  if (a.empty() || a[0] == '-') return false;
  batch->maps.push_back(a);
  return true;
}

// check's arguments: maps, folders and "-j N".
int Check(const std::vector<std::string>& args) {
  mapinspect::BatchOrder batch;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "-j")
      batch.maps.push_back(args[i]);
    else if (!TakeJobs(args, &i, &batch))
      return UsageError();
  }
  if (batch.maps.empty()) return UsageError();
  return mapinspect::IsBatch(batch.maps) ? mapinspect::RunCheckBatch(batch) : mapinspect::CheckMap(batch.maps[0]);
}

// A team's players: a whole number the rules can count.
bool ReadPlayers(const std::string& text, int* players) {
  return ReadWhole(text, 3, 0, SPAWN_RULES_MAX_SPOTS, players);
}

// A number of spares: a whole number a fill can add.
bool ReadSpares(const std::string& text, int* spares) { return ReadWhole(text, 2, 0, SPAWN_FILL_MAX_ADDED, spares); }

// How far a repair may move a spot: whole units, 1 to SPAWN_REPAIR_MAX_RADIUS.
bool ReadRadius(const std::string& text, float* radius) {
  int units = 0;
  if (!ReadWhole(text, 3, 1, SPAWN_REPAIR_MAX_RADIUS, &units)) return false;
  *radius = static_cast<float>(units);
  return true;
}

// The arguments of a verb that writes files: maps and folders, "-j N", "-o
// OUT" and the verb's own options, in any order. `option` reads one option
// at args[*i] (moving *i past its value), false for one it does not know or
// a bad value.
template <typename Option>
bool ReadWriteArgs(const std::vector<std::string>& args, mapinspect::BatchOrder* batch, Option option) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o") {
      if (i + 1 >= args.size() || !batch->output.empty() || args[i + 1].empty()) return false;
      batch->output = args[++i];
    } else if (a == "-j" || (!a.empty() && a[0] != '-')) {
      if (!TakeMapOrJobs(args, &i, batch)) return false;
    } else if (!option(args, &i)) {
      return false;
    }
  }
  return !batch->maps.empty() && !batch->output.empty();
}

// fill's options: "--ct N" and "--t N" (at least one), "--spare K",
// "--most" and "--repair".
int Fill(const std::vector<std::string>& args) {
  mapinspect::FillOrder order;
  mapinspect::BatchOrder batch;
  bool spareGiven = false;
  auto option = [&](const std::vector<std::string>& all, size_t* i) {
    const std::string& a = all[*i];
    if (a == "--most" || a == "--repair") {
      bool& flag = a == "--most" ? order.most : order.repair;
      if (flag) return false;
      flag = true;
      return true;
    }
    if ((a != "--ct" && a != "--t" && a != "--spare") || *i + 1 >= all.size()) return false;
    const std::string& value = all[++*i];
    if (a == "--spare") {
      if (spareGiven) return false;
      spareGiven = true;
      return ReadSpares(value, &order.spare);
    }
    int& players = a == "--ct" ? order.ct : order.t;
    return players < 0 && ReadPlayers(value, &players);
  };
  if (!ReadWriteArgs(args, &batch, option) || (order.ct < 0 && order.t < 0)) return UsageError();
  order.output = batch.output;
  if (mapinspect::IsBatch(batch.maps)) return mapinspect::RunFillBatch(order, batch);
  order.map = batch.maps[0];
  return mapinspect::RunFill(order);
}

// repair's options: "--ct", "--t" (neither: both teams and the VIP) and "--radius R".
int Repair(const std::vector<std::string>& args) {
  mapinspect::RepairOrder order;
  mapinspect::BatchOrder batch;
  bool radiusGiven = false;
  auto option = [&](const std::vector<std::string>& all, size_t* i) {
    const std::string& a = all[*i];
    if (a == "--ct" || a == "--t") {
      const int classes = a == "--ct" ? REPAIR_CT | REPAIR_VIP : REPAIR_T;
      if (order.classes & classes) return false;
      order.classes |= classes;
      return true;
    }
    if (a != "--radius" || radiusGiven || *i + 1 >= all.size()) return false;
    radiusGiven = true;
    return ReadRadius(all[++*i], &order.radius);
  };
  if (!ReadWriteArgs(args, &batch, option)) return UsageError();
  if (order.classes == 0) order.classes = REPAIR_CT | REPAIR_T | REPAIR_VIP;
  order.output = batch.output;
  if (mapinspect::IsBatch(batch.maps)) return mapinspect::RunRepairBatch(order, batch);
  order.map = batch.maps[0];
  return mapinspect::RunRepair(order);
}

// report's arguments: maps, "-o FILE", "--players N" and "-j N".
int Report(const std::vector<std::string>& args) {
  mapinspect::BatchOrder batch;
  int players = 16;
  bool hasPlayers = false;
  auto option = [&](const std::vector<std::string>& all, size_t* i) {
    if (all[*i] != "--players" || hasPlayers || *i + 1 >= all.size()) return false;
    hasPlayers = true;
    return ReadPlayers(all[++*i], &players);
  };
  if (!ReadWriteArgs(args, &batch, option)) return UsageError();
  return mapinspect::RunReport(batch, players);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return UsageError();
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "-h" || command == "--help") {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  mapinspect::InstallEngineBridge();
  mapinspect::LoadZoneTypes();
  if (command == "info" && args.size() == 1) return mapinspect::RunInfo(args[0]);
  if (command == "diff" && args.size() == 2) return mapinspect::RunDiff(args[0], args[1]);
  if (command == "plot") return Plot(args);
  if (command == "check") return Check(args);
  if (command == "fill") return Fill(args);
  if (command == "repair") return Repair(args);
  if (command == "report") return Report(args);
  return UsageError();
}
