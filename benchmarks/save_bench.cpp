// Saving the store against a plain write of the same bytes, to the same
// folder, with the same flush and fsync.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "benchmarks/engine_stub.h"
#include "benchmarks/map_images.h"
#include "editing/editing.h"
#include "mapdata/lumpstore.h"
#include "shell/hooks.h"

namespace {

const char kSaveName[] = "bench_save.bsp";
// Where the benchmarks look for the file SaveMap writes under kSaveName, so the two names must
// agree. Both paths are relative to the scratch root.
const char kSavePath[] = "cstrike/maps/bench_save.bsp";
const char kFloorPath[] = "cstrike/maps/bench_fwrite.bsp";

// A game directory of its own under TESSARY_BENCH_DIR (else the temporary
// folder): the disk under it decides the figures.
struct ScratchGame {
  std::string root;
  // root stays empty when mkdtemp fails, which InScratchGame takes as having no folder. An
  // environment variable set to an empty string counts as unset.
  ScratchGame() {
    const char *base = getenv("TESSARY_BENCH_DIR");
    if (base == NULL || base[0] == '\0') base = getenv("TMPDIR");
    if (base == NULL || base[0] == '\0') base = "/tmp";
    std::string pattern = std::string(base) + "/tessary-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == NULL) return;
    root = name.data();
    mkdir((root + "/cstrike").c_str(), 0755);
    mkdir((root + "/cstrike/maps").c_str(), 0755);
  }
  ~ScratchGame() {
    if (root.empty()) return;
    // rmdir removes only empty directories, so the files go first, then the folders from the
    // innermost out.
    remove((root + "/" + kSavePath).c_str());
    remove((root + "/" + kFloorPath).c_str());
    rmdir((root + "/cstrike/maps").c_str());
    rmdir((root + "/cstrike").c_str());
    rmdir(root.c_str());
  }
};

ScratchGame &Scratch() {
  // Built on first use and destroyed at program exit, so the benchmarks of one run share a single
  // folder.
  static ScratchGame game;
  return game;
}

// The plugin writes relative to the current directory, as the engine's is.
struct InScratchGame {
  std::string previous;
  bool entered = false;
  InScratchGame() {
    char here[4096];
    if (Scratch().root.empty() || getcwd(here, sizeof(here)) == NULL) return;
    previous = here;
    entered = chdir(Scratch().root.c_str()) == 0;
  }
  ~InScratchGame() {
    if (entered && chdir(previous.c_str()) != 0) perror("chdir");
  }
};

// The size WriteMapFile gives the store as loaded from the map: each lump cut
// to whole elements and padded to 4.
long SavedSize(const bench::MapImage &map) {
  long size = BSP_HEADER_SIZE;
  for (int i = 0; i < HEADER_LUMPS; i++) {
    int32_t length;
    // A directory entry is an offset then a length, after the 4-byte version: lump i's length is
    // at 4 + 8 * i + 4.
    memcpy(&length, map.bytes.data() + 8 + 8 * i, 4);
    // With 20-byte elements a length of 50 counts as 40, already a multiple of 4; with 1-byte
    // elements 45 stays 45 and is padded to 48.
    int32_t whole = length / g_LumpShapes[i].elementSize * g_LumpShapes[i].elementSize;
    size += (whole + 3) & ~3;
  }
  return size;
}

long FileSize(const char *path) {
  struct stat sb;
  return stat(path, &sb) == 0 ? (long)sb.st_size : -1;
}

// The caller owns the image, so the pointer given to ServeMapFile stays valid after this returns.
// The map is served before ServerActivate runs.
void LoadIntoStore(const bench::MapImage &map, std::vector<uint8_t> *image) {
  bench::InstallEngine();
  *image = map.bytes;
  bench::ServeMapFile(image->data(), (int)image->size());
  ServerActivate(NULL, 0, 0);
  bench::SetSaveName(kSaveName);
}

void SaveThroughMenu(benchmark::State &state, const bench::MapImage &map) {
  std::vector<uint8_t> image;
  LoadIntoStore(map, &image);
  InScratchGame inside;
  if (!inside.entered) {
    state.SkipWithError("no scratch folder");
    return;
  }
  for (auto _ : state) SaveMap();
  // Checked once after the loop, outside the timing, on the file as the last save left it. A
  // missing file gives -1 and fails here too.
  if (FileSize(kSavePath) != SavedSize(map)) state.SkipWithError("the map was not saved whole");
  state.SetBytesProcessed((int64_t)state.iterations() * SavedSize(map));
  state.SetLabel(map.name);
}

bool WriteFlushSync(const char *path, const std::vector<uint8_t> &bytes) {
  FILE *file = fopen(path, "wb");
  if (file == NULL) return false;
  // fsync covers only what the kernel already holds, so fflush must first empty the stdio buffer.
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && fflush(file) == 0 &&
            fsync(fileno(file)) == 0;
  // fclose comes first in the test so that the file is closed even after a failed write.
  return fclose(file) == 0 && ok;
}

void WriteSameBytes(benchmark::State &state, const bench::MapImage &map) {
  std::vector<uint8_t> image;
  LoadIntoStore(map, &image);
  InScratchGame inside;
  if (!inside.entered) {
    state.SkipWithError("no scratch folder");
    return;
  }
  // The very bytes the plugin writes.
  SaveMap();
  std::vector<uint8_t> bytes((size_t)SavedSize(map));
  FILE *saved = fopen(kSavePath, "rb");
  // A file shorter than SavedSize makes fread come up short, so the floor is not timed on partly
  // filled bytes.
  bool read = saved != NULL && fread(bytes.data(), 1, bytes.size(), saved) == bytes.size();
  if (saved != NULL) fclose(saved);
  if (!read) {
    state.SkipWithError("the plugin's file could not be read back");
    return;
  }
  for (auto _ : state) {
    if (!WriteFlushSync(kFloorPath, bytes)) {
      state.SkipWithError("fwrite failed");
      // SkipWithError does not leave a range-for loop by itself.
      break;
    }
  }
  state.SetBytesProcessed((int64_t)(state.iterations() * bytes.size()));
}

void SaveRealMap(benchmark::State &state) { SaveThroughMenu(state, bench::RealMap()); }
void SaveRealMap_Fwrite(benchmark::State &state) { WriteSameBytes(state, bench::RealMap()); }
void SaveFullMap(benchmark::State &state) { SaveThroughMenu(state, bench::FullMap()); }
void SaveFullMap_Fwrite(benchmark::State &state) { WriteSameBytes(state, bench::FullMap()); }

}  // namespace

// Real time, because a save waits on the disk in fsync and CPU time would leave that wait out.
BENCHMARK(SaveRealMap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveRealMap_Fwrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveFullMap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveFullMap_Fwrite)->Unit(benchmark::kMillisecond)->UseRealTime();
