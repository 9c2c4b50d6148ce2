// fill's -o brings the map's companion files: read beside the map (its
// folder and the overviews folder next to it), written beside the result the
// same way, the nav file with its map size set to the result's, nothing over
// a file that is there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tool_run.h"

namespace maptest {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void PutInt(Bytes* b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) (*b)[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A nav file as the game writes one: magic, version, from version 4 on the
// map's size, then its body; cut to `length` when given.
Bytes Nav(uint32_t version, uint32_t magic = 0xFEEDFACEu, size_t length = 0) {
  Bytes b(20, 0);
  PutInt(&b, 0, magic);
  PutInt(&b, 4, version);
  PutInt(&b, 8, 999);
  for (size_t i = 12; i < b.size(); ++i) b[i] = static_cast<uint8_t>(3 * i);
  if (length > 0) b.resize(length);
  return b;
}

struct File {
  std::string path;   // under the layout's root: "maps/src.nav"
  Bytes bytes;
};

// root/maps/src.bsp with its companions, and the folders a result goes to.
struct Layout {
  TempDir dir;
  std::string map;
  explicit Layout(const std::vector<File>& files) {
    for (const char* folder : {"maps", "overviews", "out", "out/maps", "out/overviews", "bare"})
      mkdir(dir.File(folder).c_str(), 0755);
    map = dir.File("maps/src.bsp");
    WriteBytes(map, ReadBytes(BundledMap()));
    for (const File& f : files) WriteBytes(dir.File(f.path), f.bytes);
  }
};

std::vector<File> All() {
  return {{"maps/src.nav", Nav(5)},           {"maps/src.txt", Text("briefing")},
          {"maps/src.res", Text("resources")}, {"overviews/src.txt", Text("overview")},
          {"overviews/src.bmp", Text("BM")},   {"overviews/src.tga", Text("tga")}};
}

std::vector<std::string> CompanionLines(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(out))
    if (line.rfind("companion: ", 0) == 0) lines.push_back(line.substr(11));
  return lines;
}

// "maps/src.nav" -> "out/maps/new.nav"
std::string Target(const std::string& path) {
  return "out/" + path.substr(0, path.find('/') + 1) + "new" + path.substr(path.rfind('.'));
}

struct Case {
  const char* what;
  std::vector<File> original;
  std::vector<File> already;          // the new name's own, left as they are
  std::vector<std::string> lines;     // with ROOT for the layout's root and SIZE for the result's size
};

TEST(Companions, FollowTheFilledMap) {
  const std::vector<File> all = All();
  const Case cases[] = {
      {"all of them", all, {},
       {"ROOT/out/maps/new.nav written, its map size set to SIZE", "ROOT/out/maps/new.txt written",
        "ROOT/out/maps/new.res written", "ROOT/out/overviews/new.txt written", "ROOT/out/overviews/new.bmp written",
        "ROOT/out/overviews/new.tga written"}},
      {"some", {all[1], all[4]}, {}, {"ROOT/out/maps/new.txt written", "ROOT/out/overviews/new.bmp written"}},
      {"none", {}, {}, {}},
      {"the new name has two", all, {{"out/maps/new.nav", Text("own mesh")}, {"out/overviews/new.txt", Text("own")}},
       {"ROOT/out/maps/new.nav left: one is there already", "ROOT/out/maps/new.txt written",
        "ROOT/out/maps/new.res written", "ROOT/out/overviews/new.txt left: one is there already",
        "ROOT/out/overviews/new.bmp written", "ROOT/out/overviews/new.tga written"}},
      {"nav version 3", {{"maps/src.nav", Nav(3)}}, {}, {"ROOT/out/maps/new.nav written"}},
      {"nav version 4", {{"maps/src.nav", Nav(4)}}, {}, {"ROOT/out/maps/new.nav written, its map size set to SIZE"}},
      {"nav version 6", {{"maps/src.nav", Nav(6)}}, {},
       {"ROOT/maps/src.nav not copied: not a nav file (unknown version 6)"}},
      {"nav of another magic", {{"maps/src.nav", Nav(5, 0x12345678u)}}, {},
       {"ROOT/maps/src.nav not copied: not a nav file (wrong magic)"}},
      {"nav cut short", {{"maps/src.nav", Nav(5, 0xFEEDFACEu, 9)}}, {},
       {"ROOT/maps/src.nav not copied: not a nav file (too short)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layout layout(c.original);
    for (const File& f : c.already) WriteBytes(layout.dir.File(f.path), f.bytes);
    const std::string result = layout.dir.File("out/maps/new.bsp");
    const ToolRun run = RunTool({"fill", layout.map, "--t", "4", "-o", result});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string size = std::to_string(ReadBytes(result).size());
    std::vector<std::string> expected;
    for (std::string line : c.lines) {
      line.replace(0, 4, layout.dir.Path());
      const size_t at = line.find("SIZE");
      if (at != std::string::npos) line.replace(at, 4, size);
      expected.push_back(line);
    }
    EXPECT_EQ(CompanionLines(run.out), expected);
    if (expected.empty()) {
      EXPECT_EQ(Lines(run.out).size(), 4u) << "the output is today's";
    }
    bool navRefused = false;
    for (const std::string& line : expected) navRefused = navRefused || line.find("not copied") != std::string::npos;
    for (const File& f : c.original) {
      EXPECT_EQ(ReadBytes(layout.dir.File(f.path)), f.bytes) << f.path << " stays as it was";
      const std::string target = layout.dir.File(Target(f.path));
      const File* theirs = nullptr;
      for (const File& a : c.already)
        if (layout.dir.File(a.path) == target) theirs = &a;
      if (theirs != nullptr) {
        EXPECT_EQ(ReadBytes(target), theirs->bytes) << target << " is left as it was";
        continue;
      }
      const bool nav = f.path == "maps/src.nav";
      EXPECT_EQ(FileExists(target), !(nav && navRefused)) << target;
      if (nav && navRefused) continue;
      Bytes want = f.bytes;
      if (nav && f.bytes[4] >= 4) PutInt(&want, 8, static_cast<uint32_t>(std::stoul(size)));
      EXPECT_EQ(ReadBytes(target), want) << target;
    }
  }
}

// A batch's results bring theirs beside them; a result with no overviews
// folder next to its own cannot have the overview.
TEST(Companions, FollowEachResultOfABatch) {
  Layout layout({{"maps/src.nav", Nav(5)}, {"overviews/src.txt", Text("overview")}});
  WriteBytes(layout.dir.File("maps/other.bsp"), ReadBytes(BundledMap()));
  const std::string out = layout.dir.File("bare/maps");
  const ToolRun run = RunTool({"fill", layout.dir.File("maps"), "--t", "4", "-o", out});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string size = std::to_string(ReadBytes(out + "/src.bsp").size());
  EXPECT_EQ(CompanionLines(run.out),
            (std::vector<std::string>{out + "/src.nav written, its map size set to " + size,
                                      layout.dir.File("bare/overviews/src.txt") + " not written: cannot create a file beside " +
                                          layout.dir.File("bare/overviews/src.txt") + ": No such file or directory"}));
  EXPECT_TRUE(FileExists(out + "/src.nav"));
  EXPECT_FALSE(FileExists(out + "/other.nav"));
}

}  // namespace
}  // namespace maptest
