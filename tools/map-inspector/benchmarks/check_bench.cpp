// `check`'s work on every shared map, in-process, beside reading all the
// bytes of the same files as `cat` does; prints the ratio against the 2x
// target. Without ../shared/maps the bundled map stands in.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine_bridge.h"
#include "entity_kinds.h"
#include "spawn_check.h"
#include "spawn_text.h"

namespace {

// The bound is inclusive: a ratio of exactly 2.0 prints "met". It decides only the printed word,
// so a missed target leaves the exit status at 0.
constexpr double kTarget = 2.0;

struct MapSet {
  std::vector<std::string> paths;
  std::string label;
  size_t bytes = 0;
};

MapSet FindMaps() {
  MapSet set;
  std::error_code ignored;
  // With an error code passed in, a missing folder gives an empty range instead of an exception,
  // which is what lets the bundled map take over below.
  for (const auto& entry : std::filesystem::directory_iterator(TESSARY_SHARED_MAPS, ignored))
    if (entry.path().extension() == ".bsp") set.paths.push_back(entry.path().string());
  // Directory order is unspecified, so sorting gives both benchmarks and repeated runs the same
  // sequence of files.
  std::sort(set.paths.begin(), set.paths.end());
  set.label = std::to_string(set.paths.size()) + " shared maps";
  if (set.paths.empty()) {
    set.paths.push_back(std::string(TESSARY_BUNDLED_MAPS) + "/tessary_box.bsp");
    set.label = "the bundled map alone (no shared maps here)";
  }
  // This overload of file_size throws when a file cannot be read, so a missing bundled map ends
  // the program here.
  for (const std::string& path : set.paths) set.bytes += std::filesystem::file_size(path);
  set.label += ", " + std::to_string(set.bytes) + " bytes";
  return set;
}

// The folder is scanned once, on the first call. Both benchmarks and the final line therefore
// share one list and one byte total, without which the ratio would compare different work.
const MapSet& Maps() {
  static const MapSet set = FindMaps();
  return set;
}

// What `check` does for each map of a folder: read, check, the line it prints.
void CheckAllMaps(benchmark::State& state) {
  for (auto _ : state) {
    // One reader serves all the maps of an iteration, as in CheckMany, and a new one starts the
    // next iteration.
    mapinspect::MapFileCheck reader;
    for (const std::string& path : Maps().paths) {
      mapinspect::SpawnCheck check;
      std::string error;
      if (!reader.Check(path, &check, &error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      std::string line = path + ": " + mapinspect::FiguresLine(check);
      // Marks the text as used, so the compiler cannot drop the building of a line that nothing
      // prints.
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Maps().bytes));
  state.SetLabel(Maps().label);
}

// The limit: every byte of the same files read as cat reads them.
void ReadAllMaps(benchmark::State& state) {
  static char buffer[128 * 1024];
  for (auto _ : state) {
    for (const std::string& path : Maps().paths) {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        state.SkipWithError(("cannot open " + path).c_str());
        return;
      }
      while (read(fd, buffer, sizeof buffer) > 0) benchmark::DoNotOptimize(buffer);
      close(fd);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Maps().bytes));
}

// The function names registered here are the keys Finalize looks up. Renaming one without the
// other makes the ratio line vanish silently.
BENCHMARK(CheckAllMaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadAllMaps)->Unit(benchmark::kMicrosecond);

// The usual table, then the check beside its limit (medians when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using benchmark::ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // The adjusted time is per iteration in the run's own unit; a run of 500 us is divided by
      // 1e6 and stored as 0.0005 s.
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string& name = run.run_name.function_name;
      if (run.run_type != Run::RT_Aggregate)
        singles_[name] = seconds;
      else if (run.aggregate_name == "median")
        medians_[name] = seconds;
    }
  }

  void Finalize() override {
    double check = 0, read = 0;
    // Prints no ratio when a filter left out either benchmark or one of them failed, and the last
    // test avoids dividing by zero.
    if (!Seconds("CheckAllMaps", &check) || !Seconds("ReadAllMaps", &read) || read <= 0) return;
    const double ratio = check / read;
    std::fprintf(stdout, "\ncheck of %s: %.1f us; reading their bytes: %.1f us; ratio %.2fx, target <= %.1fx: %s\n",
                 Maps().label.c_str(), check * 1e6, read * 1e6, ratio, kTarget, ratio <= kTarget ? "met" : "MISSED");
  }

 private:
  bool Seconds(const std::string& name, double* out) const {
    // The order matters: a median wins over a single run. Without repetitions there is no median,
    // and the single time is used.
    for (const auto* table : {&medians_, &singles_}) {
      const auto it = table->find(name);
      if (it != table->end()) {
        *out = it->second;
        return true;
      }
    }
    return false;
  }

  // Seconds per iteration, keyed by function name. With repetitions, each single run overwrites
  // the one before it.
  std::map<std::string, double> singles_, medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Initialize removes the flags it knows from argv, so whatever is left afterwards is reported as
  // unrecognized.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // As main.cpp: the zone classes that Classify looks up.
  mapinspect::InstallEngineBridge();
  mapinspect::LoadZoneTypes();
  RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
