// `check`: whether every team's spawn points can all be used at one round
// start and none leaves a player stuck, for one map in detail or for many.
#include <cstdio>

#include "commands.h"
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

int CheckOne(const std::string& path) {
  SpawnCheck check;
  std::string error;
  if (!MapFileCheck().Check(path, &check, &error)) return Unreadable(error);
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

// "A, B, ..." or "none".
std::string ListOrNone(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "none" : text;
}

// Adds "PATH (WHAT)" when the map has `what`.
void Name(std::vector<std::string>* names, const std::string& path, const std::string& what) {
  if (!what.empty()) names->push_back(path + " (" + what + ")");
}

// An unreadable map is reported and skipped, and the rest are still checked. For three maps, one
// unreadable and one troubled, the summary reads "3 maps, 1 unreadable, 1 with trouble" and the
// result is 2.
int CheckMany(const std::vector<std::string>& paths) {
  std::vector<std::string> limit, strand, unreadable;
  int troubled = 0;
  MapFileCheck reader;
  for (const std::string& path : paths) {
    SpawnCheck check;
    std::string error;
    if (!reader.Check(path, &check, &error)) {
      Unreadable(error);
      unreadable.push_back(path);
      continue;
    }
    std::printf("%s: %s\n", path.c_str(), FiguresLine(check).c_str());
    Name(&limit, path, LimitText(check));
    Name(&strand, path, StrandText(check));
    // The bool adds 0 or 1, so a map named in both the limit and the strand list still counts
    // once.
    troubled += HasTrouble(check);
  }
  std::printf("summary: %zu maps, %zu unreadable, %d with trouble\n", paths.size(), unreadable.size(), troubled);
  std::printf("limit a team: %s\n", ListOrNone(limit).c_str());
  std::printf("strand a player: %s\n", ListOrNone(strand).c_str());
  std::printf("unreadable: %s\n", ListOrNone(unreadable).c_str());
  // Tested before trouble, because an unread map leaves the answer for the whole set incomplete.
  if (!unreadable.empty()) return kUnreadable;
  return troubled > 0 ? kTrouble : 0;
}

}  // namespace

// An empty list also goes to CheckMany, which prints a summary of 0 maps with "none" in each list
// and returns 0.
int RunCheck(const std::vector<std::string>& paths) {
  return paths.size() == 1 ? CheckOne(paths[0]) : CheckMany(paths);
}

}  // namespace mapinspect
