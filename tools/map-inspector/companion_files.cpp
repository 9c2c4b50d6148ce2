/*
 * Brings the side files listed in g_CompanionFiles along when a map is written under a new name.
 * For each entry, the path is worked out once for the old map and once for the new, and the bytes
 * are copied across unless the source is missing or the target is taken. A nav file also has the
 * map size in its header replaced by the new map's, so the new map must be on disk first.
 */
#include "companion_files.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "map_rewrite.h"
#include "mapdata/companions.h"
#include "mapped_file.h"

namespace mapinspect {

namespace fs = std::filesystem;

namespace {

// Where a companion of the map at `map` lies: beside it, or in the
// overviews folder next to its folder.
std::string CompanionPath(const std::string& map, const CompanionFile& f) {
  const fs::path file(map);
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  char name[4096];
  MapNameOf(file.filename().string().c_str(), name, sizeof name);
  // The step up is resolved in the text alone: maps/a.bsp with folder overviews gives
  // maps/../overviews, then overviews.
  if (std::strcmp(f.folder, "maps") != 0) folder = (folder / ".." / f.folder).lexically_normal();
  return (folder / (std::string(name) + f.extension)).string();
}

// lstat does not follow links, so a dangling link at the target also counts as a file and is left
// alone.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string CopyOne(const CompanionFile& f, const std::string& from, const std::string& to, uint32_t mapBytes) {
  const std::string source = CompanionPath(from, f), target = CompanionPath(to, f);
  // An empty line means the original has no such companion; CopyCompanions drops it.
  if (!Exists(source)) return std::string();
  if (Exists(target)) return target + " left: one is there already";
  MappedFile bytes;
  std::string error;
  if (!bytes.Open(source, &error)) return source + " not copied: " + error;
  int32_t sizeAt = -1;
  char why[NAV_REASON_BUFFER];
  const int32_t length = static_cast<int32_t>(bytes.Size());
  if (f.nav && !CheckNavHeader(bytes.Data(), length, &sizeAt, why, sizeof why))
    return source + " not copied: not a nav file (" + why + ")";
  uint8_t size[4];
  // Lowest byte first: 0x00012345 becomes 45 23 01 00.
  for (int k = 0; k < 4; ++k) size[k] = static_cast<uint8_t>(mapBytes >> (8 * k));
  uint8_t* data = const_cast<uint8_t*>(bytes.Data());
  std::vector<iovec> pieces = {iovec{data, bytes.Size()}};
  // sizeAt stays -1 for anything but a nav file. The four new bytes take the place of four old
  // ones, so the length is kept: 100 bytes with sizeAt 8 go out as 8 + 4 + 88.
  if (sizeAt >= 0)
    pieces = {iovec{data, static_cast<size_t>(sizeAt)}, iovec{size, 4},
              iovec{data + sizeAt + 4, bytes.Size() - static_cast<size_t>(sizeAt) - 4}};
  if (!WriteFileWhole(target, pieces, &error)) return target + " not written: " + error;
  return target + " written" + (sizeAt >= 0 ? ", its map size set to " + std::to_string(mapBytes) : std::string());
}

}  // namespace

std::vector<std::string> CopyCompanions(const std::string& from, const std::string& to) {
  std::vector<std::string> lines;
  struct stat info;
  if (stat(to.c_str(), &info) != 0) return lines;
  for (const CompanionFile& f : g_CompanionFiles) {
    const std::string line = CopyOne(f, from, to, static_cast<uint32_t>(info.st_size));
    if (!line.empty()) lines.push_back("companion: " + line);
  }
  return lines;
}

}  // namespace mapinspect
