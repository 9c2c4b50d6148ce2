/*
 * Builds entity text from spots and brushes and writes it into a copy of the bundled map, which
 * itself is only read. BoxWith turns its lists into blocks and hands them to Room, which puts the
 * world's block first. Values are pasted between quotes as they are, so none may hold a double
 * quote.
 */
#include "spawn_fixtures.h"

#include <cstring>

#include "map_copies.h"

namespace maptest {

namespace {

// Any team but "CT" and "T" gets the VIP class, a misspelt one included.
const char* ClassOfTeam(const char* team) {
  if (std::strcmp(team, "CT") == 0) return "info_player_start";
  if (std::strcmp(team, "T") == 0) return "info_player_deathmatch";
  return "info_vip_start";
}

}  // namespace

std::string SpotBlock(const Spot& spot) {
  std::string block = std::string("{\n\"classname\" \"") + ClassOfTeam(spot.team) + "\"\n";
  if (spot.origin != nullptr) block += std::string("\"origin\" \"") + spot.origin + "\"\n";
  return block + "\"angles\" \"0 90 0\"\n}\n";
}

std::string BrushBlock(const Brush& brush) {
  std::string block = std::string("{\n\"classname\" \"") + brush.classname + "\"\n";
  block += "\"model\" \"*" + std::to_string(brush.model) + "\"\n";
  if (brush.spawnflags != nullptr) block += std::string("\"spawnflags\" \"") + brush.spawnflags + "\"\n";
  if (brush.origin != nullptr) block += std::string("\"origin\" \"") + brush.origin + "\"\n";
  // Goes in verbatim, so it must bring its own quotes and last newline.
  if (brush.keys != nullptr) block += brush.keys;
  return block + "}\n";
}

std::string Room(const TempDir& dir, const std::string& name, const std::vector<std::string>& blocks) {
  std::string text = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"tessary_test.wad\"\n}\n";
  for (const std::string& b : blocks) text += b;
  // A folder in name must exist already, and the file lasts only as long as dir.
  const std::string path = dir.File(name);
  WriteBytes(path, WithEntityText(ReadBytes(BundledMap()), text));
  return path;
}

std::string BoxWith(const TempDir& dir, const std::string& name, const std::vector<Spot>& spots,
                    const std::vector<Brush>& brushes) {
  std::vector<std::string> blocks;
  for (const Spot& spot : spots) blocks.push_back(SpotBlock(spot));
  for (const Brush& brush : brushes) blocks.push_back(BrushBlock(brush));
  return Room(dir, name, blocks);
}

}  // namespace maptest
