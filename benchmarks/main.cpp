// The benchmark program: Google Benchmark's own flags, then the figures
// against the limits and targets below.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <unistd.h>

#include "benchmarks/engine_stub.h"
#include "benchmarks/ratio_report.h"

namespace {

// Runs the benchmarks and hands their results to a reporter that holds them against this table. A
// row names a benchmark, the one it is compared with or NULL, a bound on their ratio and a limit
// in nanoseconds; 50e6 is thus 50 ms, whatever unit the benchmark prints in. The names are plain
// strings, so renaming a benchmark means changing its row too.
const bench::Target kTargets[] = {
  {"LoadRealMap", "LoadRealMap_Memcpy", 1.3, 0},
  {"LoadFullMap", "LoadFullMap_Memcpy", 1.3, 0},
  {"SaveRealMap", "SaveRealMap_Fwrite", 1.5, 0},
  {"SaveFullMap", "SaveFullMap_Fwrite", 1.5, 0},
  {"RemoveLastBlockOfFullText", "RemoveLastBlockOfFullText_Memmem", 2.0, 0},
  {"AppendToNearlyFullText", "AppendToNearlyFullText_Memcpy", 0, 0},
  {"SelectAmong2000", "SelectAmong2000_SphereWalk", 0, 0},
  {"StartFrameIdle", "StartFrameIdle_EmptyHook", 0, 20.0},
  {"StartFrameMenu", "StartFrameMenu_MessageAlone", 0, 0},
  {"StartFrameOverlay", "StartFrameOverlay_EngineCallsAlone", 0, 0},
  {"PlaceSpawnPointWithChecks", "PlaceSpawnPointWithChecks_ChecksOff", 0, 50000.0},
  {"FillBothTeamsTo16", NULL, 0, 50e6},
  {"FillBothTeamsTo16_MostAdded", NULL, 0, 50e6},
  {"RepairEveryTeam", NULL, 0, 50e6},
  {"RemoveSpawnPoint_Undo", "RemoveSpawnPoint", 1.0, 0},
  {"RemoveSpawnPoint_Move", "RemoveSpawnPoint", 1.0, 0},
};

}  // namespace

int main(int argc, char **argv) {
  // Takes the library's own flags out of argv, so what is left for the next check is unknown and
  // ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::InstallEngine();
  // The row count comes from the array, so a new row needs no other change. Colour is used only on
  // a terminal, which keeps escape codes out of redirected output.
  bench::RatioReporter reporter(kTargets, sizeof(kTargets) / sizeof(kTargets[0]),
                                isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                       : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
