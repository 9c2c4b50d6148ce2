// Files that are no usable map, and command lines that make no sense: one
// line on stderr naming the file and the fault, a non-zero exit, no crash.
#include <gtest/gtest.h>

#include <cstring>

#include "map_copies.h"
#include "tool_run.h"

namespace maptest {
namespace {

struct BadFile {
  const char* name;
  Bytes (*make)();
  const char* fault;   // what the error line must say
  int checkStatus;     // 2: `check` refuses it too; 0: the lumps it reads are sound
};

Bytes Bundled() { return ReadBytes(BundledMap()); }

Bytes Empty() { return {}; }

Bytes TenRandomBytes() { return {0x9c, 0x3e, 0x71, 0x05, 0xd2, 0x48, 0xee, 0x1b, 0x60, 0xa7}; }

// A header-sized file of text: what a map source file looks like to the reader.
Bytes TextFile() {
  const std::string text = "// Game: Counter-Strike\n{\n\"classname\" \"worldspawn\"\n}\n" + std::string(100, ' ');
  return Bytes(text.begin(), text.end());
}

Bytes LumpPastTheEnd() {
  Bytes map = Bundled();
  SetDirectoryEntry(&map, 7, DirectoryField(map, 7, 0), static_cast<int32_t>(map.size()));
  return map;
}

Bytes NegativeOffset() {
  Bytes map = Bundled();
  SetDirectoryEntry(&map, 3, -4, DirectoryField(map, 3, 1));
  return map;
}

Bytes Truncated() {
  Bytes map = Bundled();
  map.resize(map.size() / 2);
  return map;
}

Bytes OverCapacity() { return WithLumpGrownTo(Bundled(), 4, 0x200000 + 1); }

// Faces that point past the end of the surfedges.
Bytes BrokenGeometry() {
  Bytes map = Bundled();
  const int32_t faces = DirectoryField(map, 7, 0);
  const int32_t huge = 0x7FFFFF00;
  std::memcpy(map.data() + faces + 4, &huge, 4);
  return map;
}

// The lumps `check` reads: a clipnodes lump cut mid-element, a clip tree
// that points out of its array, no world model.
Bytes ClipnodesCut() {
  Bytes map = Bundled();
  SetDirectoryEntry(&map, 9, DirectoryField(map, 9, 0), DirectoryField(map, 9, 1) - 3);
  return map;
}

Bytes ClipnodeChildOutside() {
  Bytes map = Bundled();
  const int16_t far = 30000;
  std::memcpy(map.data() + DirectoryField(map, 9, 0) + 4, &far, 2);
  return map;
}

Bytes NoModels() {
  Bytes map = Bundled();
  SetDirectoryEntry(&map, 14, DirectoryField(map, 14, 0), 0);
  return map;
}

// Model 1 (the CT buy zone's brush) with its standing hull's head past the
// clipnodes; `check` traces it only where it makes a solid brush entity.
Bytes ZoneHeadOutside() {
  Bytes map = Bundled();
  const int32_t far = 30000;
  std::memcpy(map.data() + DirectoryField(map, 14, 0) + 64 + 36 + 4, &far, 4);
  return map;
}

Bytes WallHeadOutside() {
  return WithEntityText(ZoneHeadOutside(), "{\n\"classname\" \"worldspawn\"\n}\n"
                                           "{\n\"classname\" \"func_wall\"\n\"model\" \"*1\"\n}\n");
}

const BadFile kBadFiles[] = {
    {"Empty", Empty, "empty file", 2},
    {"TenRandomBytes", TenRandomBytes, "shorter than the 124-byte header", 2},
    {"TextFile", TextFile, "not a BSP version 30 map", 2},
    {"LumpPastTheEnd", LumpPastTheEnd, "lump 7 (faces) runs past the end of the file", 2},
    {"NegativeOffset", NegativeOffset, "lump 3 (vertexes) has a negative offset", 2},
    {"Truncated", Truncated, "runs past the end of the file", 2},
    {"OverCapacity", OverCapacity, "lump 4 (visibility) holds 2097153 bytes, more than the 2097152 it can take", 0},
    {"BrokenGeometry", BrokenGeometry, "damaged map data", 0},
    {"ClipnodesCut", ClipnodesCut, "damaged map data: lump 9 (clipnodes) is 669 bytes, not a multiple", 2},
    {"ClipnodeChildOutside", ClipnodeChildOutside, "damaged map data: clipnode 0 child 0 points at clipnode 30000", 2},
    {"NoModels", NoModels, "damaged map data: no models (the world is missing)", 2},
    {"ZoneHeadOutside", ZoneHeadOutside, "damaged map data: model 1 hull 1 head clipnode 30000 of 84", 0},
    {"WallHeadOutside", WallHeadOutside, "damaged map data: model 1 hull 1 head clipnode 30000 of 84", 2},
};

class BadMapFile : public testing::TestWithParam<BadFile> {};

void ExpectOneLineError(const ToolRun& run, const std::string& path, const std::string& fault, int status = 1) {
  EXPECT_EQ(run.status, status);
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_EQ(lines[0].rfind("tessary-map: " + path + ": ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(fault), std::string::npos) << lines[0];
}

TEST_P(BadMapFile, EveryCommandRefusesItInOneLine) {
  const BadFile& bad = GetParam();
  TempDir dir;
  const std::string path = dir.File(std::string(bad.name) + ".bsp");
  WriteBytes(path, bad.make());
  const std::vector<std::vector<std::string>> commands = {
      {"info", path},
      {"diff", path, BundledMap()},
      {"diff", BundledMap(), path},
      {"plot", path, "-o", dir.File("out.svg")},
      {"plot", BundledMap(), path, "-o", dir.File("out.svg")},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    ExpectOneLineError(RunTool(command), path, bad.fault);
  }
  EXPECT_FALSE(FileExists(dir.File("out.svg")));
  // `check` reads the few lumps it needs; 2 tells an unreadable map from
  // trouble, and a map after an unreadable one is still checked.
  for (const std::vector<std::string>& command : {std::vector<std::string>{"check", path},
                                                   std::vector<std::string>{"check", path, BundledMap()}}) {
    SCOPED_TRACE("check of " + std::to_string(command.size() - 1));
    const ToolRun run = RunTool(command);
    if (bad.checkStatus == 2) {
      ExpectOneLineError(run, path, bad.fault, 2);
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
    }
    if (command.size() == 3) {
      EXPECT_EQ(LineStarting(run.out, "map: " + BundledMap()), "map: " + BundledMap());
      const std::string row = LineStarting(run.out, path + " ");
      EXPECT_EQ(row.find("  unreadable: " + path + ": ") != std::string::npos, bad.checkStatus == 2) << row;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadMapFile, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(BadInput, MissingFileIsNamed) {
  TempDir dir;
  const std::string path = dir.File("no_such_map.bsp");
  for (const char* command : {"info", "check"}) {
    const ToolRun run = RunTool({command, path});
    EXPECT_EQ(run.status, command[0] == 'c' ? 2 : 1) << command;
    EXPECT_EQ(run.err, "tessary-map: cannot open " + path + ": No such file or directory\n") << command;
  }
}

TEST(BadInput, UnwritablePictureIsNamed) {
  TempDir dir;
  const std::string out = dir.File("no_such_folder/map.svg");
  const ToolRun run = RunTool({"plot", BundledMap(), "-o", out});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tessary-map: " + out + ": cannot create the picture\n");
}

TEST(BadInput, UsageErrorsExitTwoWithTheUsageLine) {
  const std::string map = BundledMap();
  const std::vector<std::vector<std::string>> commandLines = {
      {},
      {"show", map},
      {"info"},
      {"info", map, map},
      {"diff", map},
      {"diff", map, map, map},
      {"plot", map},
      {"plot", map, "-o"},
      {"plot", "-o", "a.svg"},
      {"plot", map, map, map, "-o", "a.svg"},
      {"plot", map, "-o", "a.svg", "-o", "b.svg"},
      {"check"},
  };
  for (const auto& args : commandLines) {
    const ToolRun run = RunTool(args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.err.rfind("usage: tessary-map ", 0), 0u) << shown << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << shown;
    EXPECT_EQ(run.out, "") << shown;
  }
}

}  // namespace
}  // namespace maptest
