// `diff`: what an edit changed, and whether players who have the original
// map can still join a server running the saved one.
#include <cstdio>

#include "block_diff.h"
#include "commands.h"
#include "entity_kinds.h"
#include "loaded_map.h"
#include "number_text.h"
#include "spawn_check.h"
#include "spawn_text.h"

namespace mapinspect {

namespace {

std::string Whereabouts(const PlacedEntity& e) {
  if (e.hasOrigin) return "origin " + VectorText(e.origin);
  if (e.hasBounds) return "bounds " + VectorText(e.bounds.mins) + " to " + VectorText(e.bounds.maxs);
  return "no origin";
}

void PrintBlocks(char sign, const char* what, const std::vector<size_t>& indices, const LoadedMap& map) {
  for (size_t index : indices) {
    const bsp::EntityBlock& block = map.blocks[index];
    const PlacedEntity e = Classify(block, map.geometry);
    std::printf("%c %s block %zu (%s), %s:\n", sign, what, index + 1, e.classname.c_str(), Whereabouts(e).c_str());
    const std::string text = BlockText(block);
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find('\n', start);
      std::printf("%c     %s\n", sign, text.substr(start, end - start).c_str());
      start = end + 1;
    }
  }
}

std::string Change(const std::string& before, const std::string& after) {
  return before == after ? before + " (unchanged)" : before + " -> " + after;
}

// How the edit changes the way the spawn points serve at a round start.
void CompareSpawns(const LoadedMap& a, const LoadedMap& b) {
  const SpawnCheck before = CheckSpawns(a.blocks, a.geometry), after = CheckSpawns(b.blocks, b.geometry);
  std::printf("spawns (original -> saved):\n");
  std::printf("  CT: %s\n", Change(TeamText(before.ct), TeamText(after.ct)).c_str());
  std::printf("  T: %s\n", Change(TeamText(before.t), TeamText(after.t)).c_str());
  std::printf("  VIP: %s\n", Change(VipText(before), VipText(after)).c_str());
  std::printf("  trouble: %s\n", Change(TroubleText(before), TroubleText(after)).c_str());
}

// Offset of the first byte where lump index differs, or -1 when it is equal.
int64_t FirstDifference(const LoadedMap& a, const LoadedMap& b, int index) {
  const int32_t la = a.header.lumps[index].length, lb = b.header.lumps[index].length;
  const uint8_t* pa = LumpBytes(a, index);
  const uint8_t* pb = LumpBytes(b, index);
  const int32_t common = la < lb ? la : lb;
  for (int32_t i = 0; i < common; ++i)
    if (pa[i] != pb[i]) return i;
  return la == lb ? -1 : common;
}

// Prints each lump's comparison; returns the names of those that differ.
std::vector<std::string> CompareLumps(const LoadedMap& a, const LoadedMap& b) {
  std::vector<std::string> differing;
  std::printf("lumps (entities aside):\n");
  for (int i = bsp::kEntities + 1; i < bsp::kLumpCount; ++i) {
    const int64_t at = FirstDifference(a, b, i);
    const int32_t la = a.header.lumps[i].length, lb = b.header.lumps[i].length;
    if (at < 0) {
      std::printf("  %2d %-13s same (%d bytes)\n", i, bsp::LumpName(i), la);
      continue;
    }
    differing.push_back(bsp::LumpName(i));
    if (la == lb)
      std::printf("  %2d %-13s DIFFERS from byte %lld (%d bytes in both)\n", i, bsp::LumpName(i),
                  static_cast<long long>(at), la);
    else
      std::printf("  %2d %-13s DIFFERS from byte %lld (%d bytes, now %d)\n", i, bsp::LumpName(i),
                  static_cast<long long>(at), la, lb);
  }
  return differing;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
  return text;
}

void PrintVerdict(const LoadedMap& a, const LoadedMap& b, const std::vector<std::string>& differing) {
  char checksums[64];
  std::snprintf(checksums, sizeof checksums, "%08x", a.checksum);
  if (a.checksum == b.checksum) {
    std::printf("verdict: players who have %s can join a server running %s (same checksum %s)\n", a.path.c_str(),
                b.path.c_str(), checksums);
    return;
  }
  std::snprintf(checksums, sizeof checksums, "%08x, saved %08x", a.checksum, b.checksum);
  std::printf("verdict: players who have %s cannot join a server running %s (checksum %s): lump%s %s differ%s\n",
              a.path.c_str(), b.path.c_str(), checksums, differing.size() == 1 ? "" : "s",
              JoinNames(differing).c_str(), differing.size() == 1 ? "s" : "");
}

}  // namespace

int RunDiff(const std::string& originalPath, const std::string& savedPath) {
  LoadedMap original, saved;
  std::string error;
  if (!OpenUsableMap(originalPath, &original, &error)) return ReportFailure(error);
  if (!OpenUsableMap(savedPath, &saved, &error)) return ReportFailure(error);
  std::printf("original: %s (%zu entity blocks, checksum %08x)\n", originalPath.c_str(), original.blocks.size(),
              original.checksum);
  std::printf("saved:    %s (%zu entity blocks, checksum %08x)\n", savedPath.c_str(), saved.blocks.size(),
              saved.checksum);
  const BlockDiff diff = DiffBlocks(original.blocks, saved.blocks);
  std::printf("entity blocks: %zu removed, %zu added\n", diff.removed.size(), diff.added.size());
  PrintBlocks('-', "removed", diff.removed, original);
  PrintBlocks('+', "added", diff.added, saved);
  CompareSpawns(original, saved);
  const std::vector<std::string> differing = CompareLumps(original, saved);
  PrintVerdict(original, saved, differing);
  return 0;
}

}  // namespace mapinspect
