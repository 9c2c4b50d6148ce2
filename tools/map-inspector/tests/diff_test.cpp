// `diff` of the bundled map against itself, against copies saved by the
// plugin's own code, and against copies with a lump byte changed.
#include <gtest/gtest.h>

#include "map_copies.h"
#include "plugin_edit.h"
#include "spawn_fixtures.h"
#include "tool_run.h"

namespace maptest {
namespace {

// Runs the diff verb on pairs of map files and compares chosen lines of its standard output with
// exact text. The parameterised suites each take a row from a table, write a copy into a temporary
// directory, run the tool on the bundled map and that copy, and read the block counts, lump lines
// or spawn figures before the verdict. Entity edits must leave the checksum alone and let players
// join, while a changed byte in another lump must not. The exit status is asserted first, because
// the output lines mean nothing after a failed run.
const char kNewSpawn[] =
    "{\n\"classname\" \"info_player_start\"\n\"origin\" \"128 -64 36\"\n\"angles\" \"0 90 0\"\n}\n";
// The same pairs as the map's first armoury item, once as they stand and once reordered.
const char kSameItem[] =
    "{\n\"count\" \"1\"\n\"item\" \"6\"\n\"origin\" \"0 -200 8\"\n\"classname\" \"armoury_entity\"\n}\n";
const char kReorderedItem[] =
    "{\n\"classname\" \"armoury_entity\"\n\"origin\" \"0 -200 8\"\n\"item\" \"6\"\n\"count\" \"1\"\n}\n";

// Builds the body lines as the diff prints them, so they can be compared with SignedLines: the
// sign, five spaces, then the text. With '+' the line { becomes "+     {".
std::vector<std::string> BlockLines(char sign, const std::string& block) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(block)) lines.push_back(std::string(1, sign) + "     " + line);
  return lines;
}

// The lines of the output that belong to added (+) or removed (-) blocks.
std::vector<std::string> SignedLines(const std::string& out, char sign) {
  std::vector<std::string> lines;
  // Only the first column counts, so a heading such as "+ added block 15" is taken along with its
  // body, while indented lines such as "  CT:" are left out.
  for (const std::string& line : Lines(out))
    if (!line.empty() && line[0] == sign) lines.push_back(line);
  return lines;
}

// The checksum is the bundled map's, so this fits only pairs made of that map and copies whose
// entities alone were edited. The paths must be spelled as they were passed to the tool.
std::string JoinVerdict(const std::string& a, const std::string& b) {
  return "verdict: players who have " + a + " can join a server running " + b + " (same checksum 66e6bd71)";
}

TEST(Diff, MapAgainstItselfReportsNothing) {
  const ToolRun run = RunTool({"diff", BundledMap(), BundledMap()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LineStarting(run.out, "entity blocks:"), "entity blocks: 0 removed, 0 added");
  EXPECT_TRUE(SignedLines(run.out, '+').empty());
  EXPECT_TRUE(SignedLines(run.out, '-').empty());
  EXPECT_EQ(run.out.find("DIFFERS"), std::string::npos);
  EXPECT_EQ(LineStarting(run.out, "  CT:"), "  CT: 2 players, 2 at once, 0 stuck (unchanged)");
  EXPECT_EQ(LineStarting(run.out, "verdict:"), JoinVerdict(BundledMap(), BundledMap()));
}

struct SpawnEdit {
  const char* name;
  Spot spot;
  const char* changed;    // the line of the team the spot joins
  const char* trouble;
};

// The bundled map's CT spots stand at -400 -400 36 and -400 -300 36.
const SpawnEdit kSpawnEdits[] = {
    {"OpenFloor", {"CT", "128 -64 36"}, "  CT: 2 players, 2 at once, 0 stuck -> 3 players, 3 at once, 0 stuck",
     "  trouble: none (unchanged)"},
    {"FortyUnitsFromACtSpot", {"CT", "-360 -400 36"},
     "  CT: 2 players, 2 at once, 0 stuck -> 3 players, 2 at once, 0 stuck", "  trouble: none -> CT 2 of 3 at once"},
    {"VipInTheWall", {"VIP", "520 0 36"}, "  VIP: 0 spots, 0 stuck -> 1 spot, 1 stuck",
     "  trouble: none -> VIP 1 stuck"},
};

class SpawnPointEdit : public testing::TestWithParam<SpawnEdit> {};

// A new spot raises the player count even when it adds no room. The one at -360 -400 is 40 units
// from the spot at -400 -400, so the line goes to 3 players but stays at 2 at once.
TEST_P(SpawnPointEdit, SaysHowTheSpawnFiguresChange) {
  const SpawnEdit& edit = GetParam();
  TempDir dir;
  const std::string saved = dir.File("saved.bsp");
  ASSERT_TRUE(SaveEditedCopy(BundledMap(), {SpotBlock(edit.spot)}, saved));
  const ToolRun run = RunTool({"diff", BundledMap(), saved});
  ASSERT_EQ(run.status, 0) << run.err;
  // The indent and the colon make the prefix exact: "  T:" cannot match the "  CT:" line.
  const std::string prefix = std::string("  ") + edit.spot.team + ":";
  EXPECT_EQ(LineStarting(run.out, prefix), edit.changed);
  // No row adds a terrorist spot, so this line must stay unchanged; a row for T would contradict
  // it.
  EXPECT_EQ(LineStarting(run.out, "  T:"), "  T: 2 players, 2 at once, 0 stuck (unchanged)");
  EXPECT_EQ(LineStarting(run.out, "  trouble:"), edit.trouble);
  EXPECT_EQ(LineStarting(run.out, "verdict:"), JoinVerdict(BundledMap(), saved));
}

// The row's name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Spots, SpawnPointEdit, testing::ValuesIn(kSpawnEdits),
                         [](const testing::TestParamInfo<SpawnEdit>& info) { return std::string(info.param.name); });

struct Edit {
  const char* name;
  const char* block;
  // Blocks are numbered from 1 and the bundled map holds 14, so an appended block is number 15.
  const char* heading;   // the line that introduces the added block
};

const Edit kEdits[] = {
    {"NewSpawnPoint", kNewSpawn, "+ added block 15 (info_player_start), origin 128 -64 36:"},
    // A second copy of a block the map holds is still one more block.
    {"DuplicateItem", kSameItem, "+ added block 15 (armoury_entity), origin 0 -200 8:"},
    // Key order is part of a block's text.
    {"ReorderedItem", kReorderedItem, "+ added block 15 (armoury_entity), origin 0 -200 8:"},
};

class PluginEdit : public testing::TestWithParam<Edit> {};

TEST_P(PluginEdit, ListsExactlyTheAppendedBlockAndPlayersCanJoin) {
  const Edit& edit = GetParam();
  TempDir dir;
  const std::string saved = dir.File("saved.bsp");
  ASSERT_TRUE(SaveEditedCopy(BundledMap(), {edit.block}, saved));
  const ToolRun run = RunTool({"diff", BundledMap(), saved});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LineStarting(run.out, "entity blocks:"), "entity blocks: 0 removed, 1 added");
  std::vector<std::string> expected = {edit.heading};
  // The body is expected exactly as it was handed to the save, so a reordered block must be
  // printed in its own key order.
  for (const std::string& line : BlockLines('+', edit.block)) expected.push_back(line);
  // The whole list is compared, so a second added block or a stray line fails as well as a missing
  // one.
  EXPECT_EQ(SignedLines(run.out, '+'), expected);
  EXPECT_TRUE(SignedLines(run.out, '-').empty());
  EXPECT_EQ(run.out.find("DIFFERS"), std::string::npos);
  EXPECT_EQ(LineStarting(run.out, "verdict:"), JoinVerdict(BundledMap(), saved));
}

INSTANTIATE_TEST_SUITE_P(Blocks, PluginEdit, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

// The first map is the one compared from: a block that only it holds counts as removed, under the
// number it has there.
TEST(Diff, EditReadBackwardsIsARemoval) {
  TempDir dir;
  const std::string saved = dir.File("saved.bsp");
  ASSERT_TRUE(SaveEditedCopy(BundledMap(), {kNewSpawn}, saved));
  const ToolRun run = RunTool({"diff", saved, BundledMap()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LineStarting(run.out, "entity blocks:"), "entity blocks: 1 removed, 0 added");
  EXPECT_EQ(LineStarting(run.out, "- removed block 15"), "- removed block 15 (info_player_start), origin 128 -64 36:");
  EXPECT_TRUE(SignedLines(run.out, '+').empty());
}

TEST(Diff, ResavedMapWithAnotherLumpOrderLetsPlayersJoin) {
  // Written by an editor with its lumps in index order, entities first; the
  // plugin's writer puts them in its own order.
  const std::string original = SharedMapsDir() + "/demo_vis_editor.bsp";
  if (!FileExists(original)) GTEST_SKIP() << original << " is absent; the shared maps are not on this machine";
  TempDir dir;
  const std::string saved = dir.File("saved.bsp");
  // No blocks are added, so the save changes the file's layout and not its entities.
  ASSERT_TRUE(SaveEditedCopy(original, {}, saved));
  // Field 0 of a directory entry is the lump's offset. If the entity lump had not moved, the two
  // files would not show that the order is ignored.
  ASSERT_NE(DirectoryField(ReadBytes(saved), 0, 0), DirectoryField(ReadBytes(original), 0, 0));
  const ToolRun run = RunTool({"diff", original, saved});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LineStarting(run.out, "entity blocks:"), "entity blocks: 0 removed, 0 added");
  EXPECT_EQ(run.out.find("DIFFERS"), std::string::npos);
  EXPECT_EQ(LineStarting(run.out, "verdict:"), "verdict: players who have " + original +
                                                   " can join a server running " + saved +
                                                   " (same checksum 16be93db)");
}

struct ChangedLump {
  int index;
  const char* name;
  // Counted from 0 within the lump, not the file. The map must still load with this byte changed,
  // since the test expects status 0.
  int32_t at;
};

// Bytes that the geometry reader takes as they come: a plane normal, the
// texture directory, the world model's origin.
const ChangedLump kChangedLumps[] = {{1, "planes", 7}, {2, "textures", 0}, {14, "models", 24}};

class ChangedByte : public testing::TestWithParam<ChangedLump> {};

TEST_P(ChangedByte, VerdictNamesTheLump) {
  const ChangedLump& c = GetParam();
  TempDir dir;
  const std::string saved = dir.File("saved.bsp");
  WriteBytes(saved, WithLumpByteChanged(ReadBytes(BundledMap()), c.index, c.at));
  const ToolRun run = RunTool({"diff", BundledMap(), saved});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(LineStarting(run.out, "entity blocks:"), "entity blocks: 0 removed, 0 added");
  const std::string verdict = LineStarting(run.out, "verdict:");
  // The copy's own checksum is not fixed here, so the verdict is matched in two parts, up to that
  // number and from the bracket after it.
  EXPECT_EQ(verdict.rfind("verdict: players who have " + BundledMap() + " cannot join a server running " + saved +
                              " (checksum 66e6bd71, saved ",
                          0),
            0u)
      << verdict;
  const std::string ending = "): lump " + std::string(c.name) + " differs";
  // Without this, a shorter verdict would make the unsigned subtraction below wrap and substr
  // throw.
  ASSERT_GT(verdict.size(), ending.size());
  // Anchored at both the bracket and the end of the line, so no second lump can be named.
  EXPECT_EQ(verdict.substr(verdict.size() - ending.size()), ending);
  // The index is padded to two columns: "   1 planes" but "  14 models".
  std::string lumpLine = LineStarting(run.out, std::string("  ") + (c.index < 10 ? " " : "") +
                                                   std::to_string(c.index) + " " + c.name);
  // The space after the number keeps byte 7 from matching byte 70.
  EXPECT_NE(lumpLine.find("DIFFERS from byte " + std::to_string(c.at) + " "), std::string::npos) << lumpLine;
  int differing = 0;
  // Each line with the marker adds one. The verdict's lower-case "differs" is not counted, so the
  // total is the number of lumps reported.
  for (const std::string& line : Lines(run.out)) differing += line.find("DIFFERS") != std::string::npos;
  EXPECT_EQ(differing, 1);
}

INSTANTIATE_TEST_SUITE_P(Lumps, ChangedByte, testing::ValuesIn(kChangedLumps),
                         [](const testing::TestParamInfo<ChangedLump>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace maptest
