// `check`: whether every team's spawn points can all be used at one round
// start and none leaves a player stuck, one map in detail.
#include <cstdio>

#include "commands.h"
#include "map_row.h"
#include "spawn_check.h"
#include "spawn_text.h"

namespace mapinspect {

namespace {

constexpr int kTrouble = 1;
// Outranks kTrouble when a run over many maps meets both.
constexpr int kUnreadable = 2;

int Unreadable(const std::string& error) {
  // Pushes out the buffered results first, so that the error on stderr appears after the lines of
  // the maps already checked when both streams share a destination.
  std::fflush(stdout);
  ReportFailure(error);
  return kUnreadable;
}

}  // namespace

int CheckMap(const std::string& path, MapRow* row) {
  SpawnCheck check;
  std::string error;
  if (!MapFileCheck().Check(path, &check, &error)) return Unreadable(error);
  if (row != nullptr) PutFigures(check, row);
  std::printf("map: %s\n", path.c_str());
  std::printf("CT: %s\n", TeamDetailText(check.ct).c_str());
  std::printf("T: %s\n", TeamDetailText(check.t).c_str());
  std::printf("VIP: %s\n", VipText(check).c_str());
  for (const SpotFault& fault : check.faults) std::printf("  %s\n", FaultText(fault).c_str());
  if (!HasTrouble(check)) {
    std::printf("verdict: no trouble: every team's spots can all be used at once and none is stuck\n");
    return 0;
  }
  std::printf("verdict: trouble: %s\n", TroubleText(check).c_str());
  return kTrouble;
}

}  // namespace mapinspect
