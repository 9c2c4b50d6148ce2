/*
 * Reads a map so that its entity text can be changed, and writes the result as a new map. Reading
 * gathers the geometry, the raw bytes and what is derived from the entities, and refuses a map
 * whose hulls do not check out. Writing puts the new text in place of the entity lump, then reads
 * the output back to compare its lumps and checksum with the original's. An EditMap must have been
 * filled by ReadEditMap before WriteEditedMap gets it, since the bytes and header come from there.
 */
#include "edit_map.h"

#include <cstdio>
#include <cstring>

#include "commands.h"
#include "companion_files.h"
#include "hull_file.h"
#include "map_rewrite.h"
#include "map_verdict.h"

namespace mapinspect {

namespace {

constexpr int kCannotUse = 2;

bool SameDirectory(const bsp::Header& a, const bsp::Header& b) {
  return a.version == b.version && std::memcmp(a.lumps, b.lumps, sizeof a.lumps) == 0;
}

// The zones' models are traced as the brushes' are: their heads must lie in the clipnodes.
bool CheckZoneHulls(const std::string& path, const EditMap& m, std::string* error) {
  std::vector<bsp::SolidBrush> models;
  for (const BuyZone& z : m.zones) models.push_back(bsp::SolidBrush{z.model, z.origin});
  return CheckBrushHulls(path, m.geometry, models, error);
}

}  // namespace

// Flushed first so that lines already printed on stdout come before the error where both streams
// share a terminal or log.
int CannotUse(const std::string& error) {
  std::fflush(stdout);
  ReportFailure(error);
  return kCannotUse;
}

bool ReadEditMap(const std::string& path, EditMap* m, std::string* error) {
  if (!ReadHullFile(path, &m->geometry, error) || !m->bytes.Open(path, error)) return false;
  std::string reason;
  // The path is opened twice, once for the geometry and once for the bytes. Equal versions and
  // lump directories tie the two reads together; otherwise the offsets in one could be wrong for
  // the other.
  if (!bsp::ReadHeader(m->bytes.Data(), m->bytes.Size(), &m->header, &reason) ||
      !SameDirectory(m->header, m->geometry.header)) {
    *error = path + ": changed while it was read";
    return false;
  }
  m->blocks = bsp::ParseEntities(m->geometry.entities);
  m->brushes = bsp::SolidBrushes(m->blocks, m->geometry);
  m->zones = BuyZonesOf(m->blocks, m->geometry);
  // Brushes go first and a failure ends the check, so the error names the first trouble found.
  return CheckBrushHulls(path, m->geometry, m->brushes, error) && CheckZoneHulls(path, *m, error);
}

bool ReadEditMapFor(const std::string& path, const std::string& output, const char* what, EditMap* m,
                    std::string* error) {
  if (!ReadEditMap(path, m, error)) return false;
  // Compared only after a good read, so an unreadable map is reported as such even when both names
  // match.
  if (!SameFile(path, output)) return true;
  *error = output + " is the map itself: write the " + what + " map to another file";
  return false;
}

bool WriteEditedMap(const std::string& mapPath, const EditMap& map, const std::string& output,
                    const std::string& text, const std::string& note, std::string* error, std::string* checksum) {
  // Digested here: a run that writes nothing never needs the original's checksum.
  uint32_t original = 0;
  std::string reason;
  // Done before the write, so a map whose checksum cannot be had leaves no output behind.
  if (!bsp::MapChecksum(map.bytes.Data(), map.bytes.Size(), &original, &reason)) {
    *error = mapPath + ": " + reason;
    return false;
  }
  if (!WriteWithEntityLump(output, map.bytes.Data(), map.header, text, error)) return false;
  // What players will meet is what reached the disk.
  MappedFile written;
  // The output exists from here on, so a false return no longer means that nothing was written.
  if (!written.Open(output, error)) return false;
  const MapBytes a{mapPath, map.bytes.Data(), map.header, original};
  MapBytes b{output, written.Data(), {}, 0};
  if (!bsp::ReadHeader(written.Data(), written.Size(), &b.header, &reason)) {
    *error = output + ": " + reason;
    return false;
  }
  const std::vector<std::string> differing = DifferingLumps(a, b);
  // The checksum runs over those lumps alone: found equal byte for byte,
  // they give the original's.
  b.checksum = a.checksum;
  if (!differing.empty() && !bsp::MapChecksum(written.Data(), written.Size(), &b.checksum, &reason)) {
    *error = output + ": " + reason;
    return false;
  }
  size_t blocks = 0;
  // Counted in the new text, as map.blocks still holds the original's: 40 blocks with 3 added
  // print 43.
  for (bsp::EntityScan scan(text); scan.Next();) ++blocks;
  std::printf("written: %s (%zu entity blocks, %s)\n", output.c_str(), blocks, note.c_str());
  std::printf("%s\n", VerdictLine(a, b, differing).c_str());
  // Comes after the write because a nav file takes its map size from the output on disk. A
  // companion that cannot be copied gives a printed line and does not change the result.
  for (const std::string& line : CopyCompanions(mapPath, output)) std::printf("%s\n", line.c_str());
  if (checksum != nullptr) *checksum = ChecksumText(a, b);
  return true;
}

}  // namespace mapinspect
