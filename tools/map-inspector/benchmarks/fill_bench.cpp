// The spawn fill as the game runs it on each shared map: both teams to 16
// players, the CT fill first and the T fill clear of its spots, against
// the 50 ms a map start can spare. The map's hulls stand in for the
// engine's traces. Without ../shared/maps the bundled map stands in.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fill_world.h"

namespace {

constexpr double kBudgetMs = 50.0;
constexpr int kPlayers = 16;

// One map, read once, with the fill's world over it.
struct FillSubject {
  std::string name;
  bsp::Geometry geometry;
  std::vector<bsp::EntityBlock> blocks;
  std::vector<bsp::SolidBrush> brushes;
  std::vector<mapinspect::BuyZone> zones;
  bool hasZones = false;
  mapinspect::SpawnTeams teams;
  std::unique_ptr<mapinspect::MapFillWorld> world;
};

std::vector<std::string> MapPaths() {
  std::vector<std::string> paths;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(TESSARY_SHARED_MAPS, ignored))
    if (entry.path().extension() == ".bsp") paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) paths.push_back(std::string(TESSARY_BUNDLED_MAPS) + "/tessary_box.bsp");
  return paths;
}

std::vector<std::unique_ptr<FillSubject>>& Subjects() {
  static std::vector<std::unique_ptr<FillSubject>> subjects;
  return subjects;
}

// Both teams, as the game's fill at a map start.
void FillBothTeams(const FillSubject& s, FillResult* ct, FillResult* t) {
  mapinspect::TeamFill cf, tf;
  mapinspect::BuildTeamFill(s.teams, s.blocks, s.geometry, mapinspect::Kind::SpawnCT, kPlayers, &cf);
  FillTeam(s.world->World(), cf.request, ct);
  mapinspect::BuildTeamFill(s.teams, s.blocks, s.geometry, mapinspect::Kind::SpawnT, kPlayers, &tf);
  mapinspect::AddRivalSpots(*ct, &tf);
  FillTeam(s.world->World(), tf.request, t);
}

void FillMap(benchmark::State& state, const FillSubject* s) {
  FillResult ct, t;
  for (auto _ : state) {
    FillBothTeams(*s, &ct, &t);
    benchmark::DoNotOptimize(ct.room + t.room);
  }
  state.SetLabel("CT room " + std::to_string(ct.room) + " of " + std::to_string(ct.needed) + ", T room " +
                 std::to_string(t.room) + " of " + std::to_string(t.needed));
}

// Each map's median beside the budget.
class BudgetReporter : public benchmark::ConsoleReporter {
 public:
  using benchmark::ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
      worst_ = std::max(worst_, ms);
    }
  }

  void Finalize() override {
    std::fprintf(stdout, "\nboth teams to %d on each map, slowest %.2f ms, budget %.0f ms: %s\n", kPlayers, worst_,
                 kBudgetMs, worst_ <= kBudgetMs ? "met" : "MISSED");
  }

 private:
  double worst_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const std::string& path : MapPaths()) {
    auto s = std::make_unique<FillSubject>();
    std::string error;
    if (!bsp::LoadGeometryFile(path, &s->geometry, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    s->name = std::filesystem::path(path).filename().string();
    s->blocks = bsp::ParseEntities(s->geometry.entities);
    s->brushes = bsp::SolidBrushes(s->blocks, s->geometry);
    s->zones = mapinspect::BuyZonesOf(s->blocks, s->geometry, &s->hasZones);
    s->teams = mapinspect::GatherSpawns(s->blocks, s->geometry, s->brushes);
    s->world = std::make_unique<mapinspect::MapFillWorld>(s->geometry, s->brushes, s->zones, s->hasZones);
    benchmark::RegisterBenchmark(("Fill/" + s->name).c_str(), FillMap, s.get())->Unit(benchmark::kMillisecond);
    Subjects().push_back(std::move(s));
  }
  BudgetReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
