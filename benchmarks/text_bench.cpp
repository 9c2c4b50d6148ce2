// Edits of a full entity text: an append at its end, and the removal of its
// last block against a plain search of the text for the class.
#include <benchmark/benchmark.h>
#include <string.h>

#include <string>

#include "benchmarks/engine_stub.h"
#include "benchmarks/entity_text.h"
#include "editing/editing.h"
#include "mapdata/entitytext.h"
#include "shell/editor.h"

namespace {

const char kClass[] = "info_player_deathmatch";
const Vector kSpot = {1024.0f, -512.0f, 36.0f};

// A text of `length` bytes counting its NUL, put in place as a load would.
void PlaceText(const std::string &text) {
  memcpy(g_EntityText, text.c_str(), text.size() + 1);
  g_EntityTextLength = (int32_t)text.size() + 1;
  NoteNewEntityText();
}

// Room for the block and 64 bytes more.
struct NearlyFull {
  std::string block = bench::PointBlock(kClass, kSpot);
  int32_t length = (int32_t)(ENTITY_TEXT_CAPACITY - block.size() - 64);
  NearlyFull() {
    bench::InstallEngine();
    PlaceText(bench::FillerText((size_t)length - 1));
  }
  // The appended block cut off again: the text as it was.
  void Restore() const {
    CutEntityText(g_EntityText + length - 1, g_EntityText + EntityTextCharacters());
  }
};

void AppendToNearlyFullText(benchmark::State &state) {
  NearlyFull text;
  for (auto _ : state) {
    const char *block = text.block.c_str();
    benchmark::DoNotOptimize(block);
    if (!AppendEntityBlock(block)) {
      state.SkipWithError("the block was refused");
      break;
    }
    text.Restore();
  }
}

void AppendToNearlyFullText_Memcpy(benchmark::State &state) {
  NearlyFull text;
  for (auto _ : state) {
    const char *block = text.block.c_str();
    benchmark::DoNotOptimize(block);
    memcpy(g_EntityText + text.length - 1, block, strlen(block) + 1);
    benchmark::ClobberMemory();
    g_EntityText[text.length - 1] = '\0';
  }
}

// 524,288 bytes with the NUL; the one block of the class is the last.
struct FullWithTargetLast {
  std::string last = bench::PointBlock(kClass, kSpot);
  std::string text;
  edict_t *target = NULL;
  FullWithTargetLast() {
    bench::InstallEngine();
    text = bench::FillerText(ENTITY_TEXT_CAPACITY - 1 - last.size()) + last;
    PlaceText(text);
    target = bench::SpawnEntity(kClass, Vector{kSpot.x + 0.25f, kSpot.y - 0.25f, kSpot.z}, Vector{16, 16, 36});
  }
  bool Removed() const { return g_EntityTextLength == (int32_t)(text.size() - last.size() + 1); }
  void Restore() const {
    memcpy(g_EntityText + text.size() - last.size(), last.c_str(), last.size() + 1);
    g_EntityTextLength = (int32_t)text.size() + 1;
    NoteNewEntityText();
    target->v.flags = 0;
    g_Editor.pSelected = target;
    g_Editor.selectedSerial = target->serialnumber;
  }
};

void RemoveLastBlockOfFullText(benchmark::State &state) {
  FullWithTargetLast full;
  if (g_EntityTextLength != ENTITY_TEXT_CAPACITY) {
    state.SkipWithError("the text is not full");
    return;
  }
  full.Restore();
  for (auto _ : state) {
    RemoveSelectedEntity();
    state.PauseTiming();
    bool removed = full.Removed();
    full.Restore();
    state.ResumeTiming();
    if (!removed) {
      state.SkipWithError("the block was not removed");
      break;
    }
  }
  state.SetBytesProcessed((int64_t)(state.iterations() * full.text.size()));
}

void RemoveLastBlockOfFullText_Memmem(benchmark::State &state) {
  FullWithTargetLast full;
  const char *expected = g_EntityText + full.text.size() - full.last.size();
  for (auto _ : state) {
    const char *hit = (const char *)memmem(g_EntityText, full.text.size(), kClass, sizeof(kClass) - 1);
    benchmark::DoNotOptimize(hit);
    if (hit == NULL || hit < expected) {
      state.SkipWithError("memmem did not find the last block");
      break;
    }
  }
  state.SetBytesProcessed((int64_t)(state.iterations() * full.text.size()));
}

}  // namespace

BENCHMARK(AppendToNearlyFullText);
BENCHMARK(AppendToNearlyFullText_Memcpy);
BENCHMARK(RemoveLastBlockOfFullText)->Unit(benchmark::kMicrosecond);
BENCHMARK(RemoveLastBlockOfFullText_Memmem)->Unit(benchmark::kMicrosecond);
