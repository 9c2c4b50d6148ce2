// `info` against hand counts of the bundled map and the facts recorded for
// the shared real maps.
#include <gtest/gtest.h>

#include "map_copies.h"
#include "spawn_fixtures.h"
#include "tool_run.h"

namespace maptest {
namespace {

// The count printed on "label N" lines of the class table.
int ClassCount(const std::string& out, const std::string& classname) {
  for (const std::string& line : Lines(out)) {
    // The closing space stops a name from matching a longer one that starts with it: "light" would
    // otherwise take the line of a class such as "light_spot".
    const std::string prefix = "  " + classname + " ";
    // std::stoi skips the padding before the number. The first match wins, and zone rows such as "
    // func_buyzone           from -496" have the same prefix, so the class table has to be printed
    // before them: on "from" std::stoi would throw.
    if (line.compare(0, prefix.size(), prefix) == 0) return std::stoi(line.substr(prefix.size()));
  }
  // A class with no line in the table counts as 0, which is what the maps recorded with no buy
  // zones rely on.
  return 0;
}

TEST(Info, BundledMapMatchesItsSource) {
  const ToolRun run = RunTool({"info", BundledMap()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(LineStarting(run.out, "version:"), "version: 30, 103652 bytes");
  EXPECT_EQ(LineStarting(run.out, "plugin:"), "plugin: loads this map");
  EXPECT_EQ(LineStarting(run.out, "entities:"), "entities: 14");
  EXPECT_EQ(LineStarting(run.out, "spawn points:"), "spawn points: 2 T, 2 CT, 0 VIP");
  EXPECT_EQ(LineStarting(run.out, "armoury items:"), "armoury items: 3");
  EXPECT_EQ(LineStarting(run.out, "zones:"), "zones: 2");
  EXPECT_EQ(LineStarting(run.out, "checksum:"), "checksum: 66e6bd71");
  // Each team's two spots stand 100 units apart on the open floor.
  EXPECT_EQ(LineStarting(run.out, "CT spawns:"), "CT spawns: 2 players, 2 at once, 0 stuck, 0 crowded, 0 at 0 0 0");
  EXPECT_EQ(LineStarting(run.out, "T spawns:"), "T spawns: 2 players, 2 at once, 0 stuck, 0 crowded, 0 at 0 0 0");
  EXPECT_EQ(LineStarting(run.out, "VIP spawns:"), "VIP spawns: 0 spots, 0 stuck");
  // Counted by hand in tessary_box.map.
  const std::pair<const char*, int> classes[] = {
      {"worldspawn", 1}, {"info_player_start", 2}, {"info_player_deathmatch", 2}, {"func_buyzone", 2},
      {"armoury_entity", 3}, {"light", 3}, {"info_map_parameters", 1}};
  // The seven counts add up to 14, the figure on the "entities:" line, so the table leaves no
  // class out.
  for (const auto& c : classes) EXPECT_EQ(ClassCount(run.out, c.first), c.second) << c.first;
}

TEST(Info, ListsPositionsFacingAndZoneBounds) {
  const ToolRun run = RunTool({"info", BundledMap()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The buy zone brushes of tessary_box.map span these corners.
  const char* expected[] = {
      "  CT   at -400 -300 36             facing 45",
      "  T    at 400 400 36               facing 225",
      "  item 15   count 3    at -200 0 8",
      "  func_buyzone           from -496 -496 0 to -240 -240 128  outlined in 0 255 0",
      "  func_buyzone           from 240 240 0 to 496 496 128  outlined in 0 255 0"};
  // The added newline ties each match to the end of its line, so "facing 45" can't pass on "facing
  // 450". The padding between columns is compared too.
  for (const char* line : expected) EXPECT_NE(run.out.find(std::string(line) + "\n"), std::string::npos) << line;
}

TEST(Info, SpawnFiguresFollowTheGamesRules) {
  TempDir dir;
  // The two CT spots are 40 units apart, too close for both to be used at once. The T spot is
  // inside the +x wall and the VIP spot inside the middle crate.
  const std::string map = BoxWith(dir, "spots.bsp", {{"CT", "-400 -400 36"}, {"CT", "-360 -400 36"},
                                                     {"T", "520 0 36"}, {"VIP", "0 0 36"}});
  const ToolRun run = RunTool({"info", map});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LineStarting(run.out, "spawn points:"), "spawn points: 1 T, 2 CT, 1 VIP");
  // Both spots of a close pair count as crowded, yet one of them can still be used: 2 crowded, 1
  // at once.
  EXPECT_EQ(LineStarting(run.out, "CT spawns:"), "CT spawns: 2 players, 1 at once, 0 stuck, 2 crowded, 0 at 0 0 0");
  // A stuck spot still counts towards the players a team takes, but not towards those who spawn at
  // once.
  EXPECT_EQ(LineStarting(run.out, "T spawns:"), "T spawns: 1 player, 0 at once, 1 stuck, 0 crowded, 0 at 0 0 0");
  EXPECT_EQ(LineStarting(run.out, "VIP spawns:"), "VIP spawns: 1 spot, 1 stuck");
}

TEST(Info, DirectoryShowsEachLumpAgainstItsCapacity) {
  const ToolRun run = RunTool({"info", BundledMap()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The columns are offset, length, capacity and share used: 1500 of 655340 bytes is 0.2%. Offset
  // 124 is the end of the header, a 4-byte version and 15 directory entries of 8 bytes.
  EXPECT_NE(run.out.find("  1  planes               124       1500     655340  0.2%\n"), std::string::npos);
  EXPECT_NE(run.out.find(" 14  models             10648        192      25600  0.8%\n"), std::string::npos);
  EXPECT_EQ(run.out.find("OVER CAPACITY"), std::string::npos);
}

TEST(Info, OverCapacityMapIsReportedThenRefused) {
  TempDir dir;
  const std::string path = dir.File("big_vis.bsp");
  // One byte past the capacity of 2097152, the smallest excess. The grown lump goes at the end of
  // the file, so the entity lump stays readable and the spawn count below still holds.
  WriteBytes(path, WithLumpGrownTo(ReadBytes(BundledMap()), 4, 0x200000 + 1));
  const ToolRun run = RunTool({"info", path});
  EXPECT_EQ(run.status, 1);
  // The share rounds to 100%, so only the flag tells this lump from one that is exactly full.
  EXPECT_NE(LineStarting(run.out, "        4  visibility").find("2097153    2097152  100%  OVER CAPACITY"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(LineStarting(run.out, "plugin:"),
            "plugin: cannot load this map: lump 4 (visibility) holds 2097153 bytes, more than the 2097152 it can take");
  EXPECT_EQ(LineStarting(run.out, "spawn points:"), "spawn points: 2 T, 2 CT, 0 VIP");
  EXPECT_EQ(run.err, "tessary-map: " + path + ": the plugin cannot load it: lump 4 (visibility) holds 2097153 "
                     "bytes, more than the 2097152 it can take\n");
}

// The README of the shared maps: entity, spawn and item counts, and the
// checksum the engine computes.
struct SharedMap {
  const char* file;
  // The T count comes before the CT count, as on the tool's "spawn points:" line: co_sava.bsp has
  // 0 T and 33 CT.
  int entities, t, ct, armoury, buyzones;
  const char* checksum;
};

// The two tessary_box maps agree in every count, so only the checksum tells them apart.
const SharedMap kSharedMaps[] = {
    {"co_sava.bsp", 252, 0, 33, 0, 0, "cbe38a77"},
    {"de_tw.bsp", 395, 14, 14, 0, 0, "4c48e977"},
    {"deathrun_waterlevel_final.bsp", 449, 3, 29, 132, 0, "380b1203"},
    {"demo_vis_editor.bsp", 13, 0, 1, 0, 0, "16be93db"},
    {"frozen_city.bsp", 11, 0, 0, 0, 0, "f7fa5887"},
    {"regamedll_test_map_v8.bsp", 443, 4, 5, 0, 5, "4e845001"},
    {"tessary_box.bsp", 14, 2, 2, 3, 2, "66e6bd71"},
    {"tessary_box_norad.bsp", 14, 2, 2, 3, 2, "848833b8"},
};

class SharedMapInfo : public testing::TestWithParam<SharedMap> {};

TEST_P(SharedMapInfo, MatchesTheRecordedFacts) {
  const SharedMap& m = GetParam();
  const std::string path = SharedMapsDir() + "/" + m.file;
  // Each map is a test of its own, so an absent file skips that map alone.
  if (!FileExists(path)) GTEST_SKIP() << path << " is absent; the shared maps are not on this machine";
  const ToolRun run = RunTool({"info", path});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LineStarting(run.out, "checksum:"), std::string("checksum: ") + m.checksum);
  EXPECT_EQ(LineStarting(run.out, "plugin:"), "plugin: loads this map");
  EXPECT_EQ(LineStarting(run.out, "entities:"), "entities: " + std::to_string(m.entities));
  // rfind from position 0 tests only the start of the line: the table records no VIP count, so the
  // rest is left unchecked.
  EXPECT_EQ(LineStarting(run.out, "spawn points:").rfind(
                "spawn points: " + std::to_string(m.t) + " T, " + std::to_string(m.ct) + " CT,", 0),
            0u)
      << run.out;
  EXPECT_EQ(LineStarting(run.out, "armoury items:"), "armoury items: " + std::to_string(m.armoury));
  EXPECT_EQ(ClassCount(run.out, "func_buyzone"), m.buyzones);
}

INSTANTIATE_TEST_SUITE_P(Maps, SharedMapInfo, testing::ValuesIn(kSharedMaps),
                         [](const testing::TestParamInfo<SharedMap>& info) {
                           std::string name = info.param.file;
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so "de_tw.bsp" becomes "de_tw_bsp". The results must also stay
                           // distinct from one another.
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace maptest
