// Map loading: any bytes as the map file, through map activation, then a
// save. A file whose directory is safe loads and saves back with the same
// lumps (cut to whole elements); any other is refused with the store left
// empty and the save refused. Nothing is read outside the image (the image is
// allocated to its exact size, so AddressSanitizer sees any overread).
#include <algorithm>
#include <cstdint>
#include <string>

#include "editing/editing.h"
#include "fuzz/stub_engine.h"
#include "mapdata/entitytext.h"
#include "mapdata/lumpstore.h"
#include "tests/support/bsp_fixture.h"

namespace {

const char kSavePath[] = "cstrike/maps/new_map.bsp";
const char kTemporaryPath[] = "cstrike/maps/new_map.bsp.tmp";

// What a lump may hold, by index: its buffer, less the terminator's byte for
// the entity text.
const int32_t kCapacity[fixture::kLumps] = {
  0x80000 - 1, 32767 * 20, 0x400000, 65535 * 12, 0x200000, 32767 * 24, 32767 * 40, 65535 * 20,
  0x400000, 32767 * 8, 8192 * 28, 65536 * 2, 256000 * 4, 512000 * 4, 400 * 64,
};

bool DirectoryIsSafe(const fixture::Bytes& file) {
  if (file.size() < (size_t)fixture::kHeaderSize) return false;
  for (int i = 0; i < fixture::kLumps; i++) {
    int64_t offset = fixture::ReadInt(file, 4 + 8 * i), length = fixture::ReadInt(file, 8 + 8 * i);
    if (offset < 0 || length < 0 || offset + length > (int64_t)file.size() || length > kCapacity[i]) return false;
  }
  return true;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

void CheckStoreHolds(const fixture::Bytes& file) {
  for (int i = 0; i < fixture::kLumps; i++) {
    int32_t length = fixture::ReadInt(file, 8 + 8 * i);
    FUZZ_CHECK(*g_Lumps[i].count == length / fixture::kElementSize[i], "lump %d counts %d for %d bytes", i,
               (int)*g_Lumps[i].count, (int)length);
  }
  FUZZ_CHECK(g_EntityText[g_EntityTextLength] == '\0', "no NUL after the entity lump of %d bytes",
             (int)g_EntityTextLength);
}

void CheckStoreEmpty() {
  for (int i = 0; i < fixture::kLumps; i++)
    FUZZ_CHECK(*g_Lumps[i].count == 0, "a refused map left lump %d with count %d", i, (int)*g_Lumps[i].count);
  FUZZ_CHECK(g_EntityText[0] == '\0', "a refused map left an entity text");
  const std::vector<std::string>& prints = stub::Log().prints;
  FUZZ_CHECK(prints.size() == 1 && prints[0].find("maps/fuzz.bsp") != std::string::npos,
             "a refused map is told in one console line naming it (%zu lines)", prints.size());
}

void CheckSavedBack(const fixture::Bytes& original) {
  std::string saved;
  FUZZ_CHECK(stub::ReadRootFile(kSavePath, &saved), "a loaded map saved no file");
  fixture::Bytes file(saved.begin(), saved.end());
  std::string layout = fixture::CheckWrittenLayout(file);
  FUZZ_CHECK(layout.empty(), "saved layout: %s", layout.c_str());
  for (int i = 0; i < fixture::kLumps; i++) {
    fixture::Bytes want = fixture::WholeElements(fixture::LumpOf(original, i), i);
    // The engine reads the entity lump's length exactly: a saved one always has its NUL.
    if (i == 0 && std::find(want.begin(), want.end(), 0) == want.end()) want.push_back(0);
    FUZZ_CHECK(fixture::LumpOf(file, i) == want, "lump %d saved back with other bytes", i);
  }
  FUZZ_CHECK(HasLine(stub::ChatLines(), std::string("Map saved to \"") + kSavePath + "\" !\n"), "no save line");
}

void CheckSaveRefused() {
  std::string saved;
  FUZZ_CHECK(!stub::ReadRootFile(kSavePath, &saved), "a refused map was saved");
  FUZZ_CHECK(HasLine(stub::ChatLines(), "Error saving map: no map file is loaded !\n"), "no refusal line");
}

void CheckTrace(const char* path) {
  std::string trace;
  FUZZ_CHECK(stub::ReadRootFile(path, &trace), "no trace file %s", path);
  FUZZ_CHECK(trace == std::string(g_EntityText), "trace file %s differs from the entity text", path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  stub::Install();
  stub::ResetWorld();
  fixture::Bytes file(data, data + size);
  stub::SetMapImage(data, size);
  // One input in eight also writes the trace files.
  bool tracing = size % 8 == 0;
  if (tracing) stub::SetCvar("developer", "2");
  stub::RemoveRootFile(kSavePath);

  FUZZ_CHECK(stub::ActivateMap() == MRES_IGNORED, "ServerActivate must let the game run");
  FUZZ_CHECK(stub::OutstandingFileLoads() == 0, "the map image was not freed");
  bool safe = DirectoryIsSafe(file);
  FUZZ_CHECK(g_MapLoaded == safe, "a map with a %s directory was %s", safe ? "safe" : "unsafe",
             g_MapLoaded ? "loaded" : "refused");
  if (safe)
    CheckStoreHolds(file);
  else
    CheckStoreEmpty();
  if (tracing) CheckTrace("tessary_mm-in.txt");

  FUZZ_CHECK(stub::Connect(1, "loopback"), "the host's client was refused");
  stub::ClearLog();
  SaveMap();
  if (safe)
    CheckSavedBack(file);
  else
    CheckSaveRefused();
  std::string leftover;
  FUZZ_CHECK(!stub::ReadRootFile(kTemporaryPath, &leftover), "the save left its temporary file");

  FUZZ_CHECK(stub::DeactivateMap() == MRES_IGNORED, "ServerDeactivate must let the game run");
  if (tracing) CheckTrace("tessary_mm-out.txt");
  return 0;
}
