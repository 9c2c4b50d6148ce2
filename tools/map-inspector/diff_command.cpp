// `diff`: what an edit changed, and whether players who have the original
// map can still join a server running the saved one.
#include <cstdio>

#include "block_diff.h"
#include "commands.h"
#include "entity_kinds.h"
#include "loaded_map.h"
#include "map_verdict.h"
#include "number_text.h"
#include "spawn_check.h"
#include "spawn_text.h"

namespace mapinspect {

namespace {

// An entity with both is told by its origin; bounds are the fallback for a brush entity that gives
// none, whose model then lies where it was built.
std::string Whereabouts(const PlacedEntity& e) {
  if (e.hasOrigin) return "origin " + VectorText(e.origin);
  if (e.hasBounds) return "bounds " + VectorText(e.bounds.mins) + " to " + VectorText(e.bounds.maxs);
  return "no origin";
}

// Indices count into the blocks of the map passed with them, so removed ones go with the original
// and added ones with the saved map. The printed number counts from one: index 0 shows as block 1.
void PrintBlocks(char sign, const char* what, const std::vector<size_t>& indices, const LoadedMap& map) {
  for (size_t index : indices) {
    const bsp::EntityBlock& block = map.blocks[index];
    const PlacedEntity e = Classify(block, map.geometry);
    std::printf("%c %s block %zu (%s), %s:\n", sign, what, index + 1, e.classname.c_str(), Whereabouts(e).c_str());
    const std::string text = BlockText(block);
    size_t start = 0;
    while (start < text.size()) {
      // The walk needs a newline after the last line too: without one, end would be npos, end + 1
      // would wrap to 0 and the text would start over.
      const size_t end = text.find('\n', start);
      std::printf("%c     %s\n", sign, text.substr(start, end - start).c_str());
      start = end + 1;
    }
  }
}

// Compares the finished texts, so a difference that the wording does not show reads as unchanged.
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

// The data pointer borrows the map's own bytes, so the LoadedMap must outlive the result.
MapBytes BytesOf(const LoadedMap& map) {
  MapBytes m;
  m.path = map.path;
  m.data = map.bytes.data();
  m.header = map.header;
  m.checksum = map.checksum;
  return m;
}

// Prints each lump's comparison; returns the names of those that differ.
std::vector<std::string> CompareLumps(const MapBytes& a, const MapBytes& b) {
  std::vector<std::string> differing;
  std::printf("lumps (entities aside):\n");
  // Starting past the entity lump keeps the edit itself out of the list, which would otherwise
  // name it as a differing lump; the block diff reports it instead.
  for (int i = bsp::kEntities + 1; i < bsp::kLumpCount; ++i) {
    const int64_t at = FirstLumpDifference(a, b, i);
    const int32_t la = a.header.lumps[i].length, lb = b.header.lumps[i].length;
    if (at < 0) {
      // One length serves for both maps here, as nothing differs.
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

}  // namespace

// A finished comparison returns 0 however much the maps differ. Both maps are opened before the
// first line is printed, so a failure on the second leaves no half report.
int RunDiff(const std::string& originalPath, const std::string& savedPath) {
  LoadedMap original, saved;
  std::string error;
  if (!OpenUsableMap(originalPath, &original, &error)) return ReportFailure(error);
  if (!OpenUsableMap(savedPath, &saved, &error)) return ReportFailure(error);
  std::printf("original: %s (%zu entity blocks, checksum %08x)\n", originalPath.c_str(), original.blocks.size(),
              original.checksum);
  std::printf("saved:    %s (%zu entity blocks, checksum %08x)\n", savedPath.c_str(), saved.blocks.size(),
              saved.checksum);
  // Argument order sets the signs: blocks found in the original alone count as removed, those in
  // the saved map alone as added.
  const BlockDiff diff = DiffBlocks(original.blocks, saved.blocks);
  std::printf("entity blocks: %zu removed, %zu added\n", diff.removed.size(), diff.added.size());
  PrintBlocks('-', "removed", diff.removed, original);
  PrintBlocks('+', "added", diff.added, saved);
  CompareSpawns(original, saved);
  const MapBytes a = BytesOf(original), b = BytesOf(saved);
  const std::vector<std::string> differing = CompareLumps(a, b);
  // The verdict builds on the names CompareLumps gathered, so that call must come first.
  std::printf("%s\n", VerdictLine(a, b, differing).c_str());
  return 0;
}

}  // namespace mapinspect
