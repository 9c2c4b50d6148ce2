// The spawn fill as the game runs it on each shared map: both teams to 16
// players, the CT fill first and the T fill clear of its spots; and the
// repair of both teams and the VIP's starts; each against the 50 ms a map
// start or a menu press can spare. The map's hulls stand in for the
// engine's traces. Without ../shared/maps the bundled map stands in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fill_world.h"
#include "spawn_repair.h"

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

// The slowest map's time for both teams, over the runs of each.
double g_SlowestMs = 0;

void FillMap(benchmark::State& state, const FillSubject* s) {
  FillResult ct, t;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    FillBothTeams(*s, &ct, &t);
    benchmark::DoNotOptimize(ct.room + t.room);
  }
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  if (state.iterations() > 0) g_SlowestMs = std::max(g_SlowestMs, spent.count() / state.iterations());
  state.SetLabel("CT room " + std::to_string(ct.room) + " of " + std::to_string(ct.needed) + ", T room " +
                 std::to_string(t.room) + " of " + std::to_string(t.needed));
}

double g_SlowestRepairMs = 0;

void RepairMapOnce(benchmark::State& state, const FillSubject* s) {
  mapinspect::MapRepair repair;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    repair = mapinspect::RepairMap(s->geometry.entities, s->teams, s->world->World(),
                                   REPAIR_CT | REPAIR_T | REPAIR_VIP, SPAWN_REPAIR_RADIUS);
    benchmark::DoNotOptimize(repair.moved);
  }
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  if (state.iterations() > 0) g_SlowestRepairMs = std::max(g_SlowestRepairMs, spent.count() / state.iterations());
  state.SetLabel(std::to_string(repair.moved) + " moved, " + std::to_string(repair.left) + " left");
}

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
    s->zones = mapinspect::BuyZonesOf(s->blocks, s->geometry);
    s->world = std::make_unique<mapinspect::MapFillWorld>(s->geometry, s->brushes, s->zones);
    s->teams = mapinspect::GatherSpawns(s->blocks, s->geometry, s->world->Brushes());
    benchmark::RegisterBenchmark(("Fill/" + s->name).c_str(), FillMap, s.get())->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Repair/" + s->name).c_str(), RepairMapOnce, s.get())
        ->Unit(benchmark::kMillisecond);
    Subjects().push_back(std::move(s));
  }
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nboth teams to %d on each map, slowest %.2f ms, budget %.0f ms: %s\n", kPlayers, g_SlowestMs,
              kBudgetMs, g_SlowestMs <= kBudgetMs ? "met" : "MISSED");
  std::printf("both teams and the VIP's starts repaired on each map, slowest %.2f ms, budget %.0f ms: %s\n",
              g_SlowestRepairMs, kBudgetMs, g_SlowestRepairMs <= kBudgetMs ? "met" : "MISSED");
  benchmark::Shutdown();
  return 0;
}
