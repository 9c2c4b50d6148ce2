// `plot`: the SVG is well-formed, marks what the map holds and what an edit
// changed, and a real browser draws it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "bsptools/bsp.h"
#include "plugin_edit.h"
#include "spawn_fixtures.h"
#include "svg_facts.h"
#include "tool_run.h"

namespace maptest {
namespace {

// Reads the map through bsptools rather than the tool, so the picture is held against a separate
// count. Model 0 is the world, which leaves brush entities out. A failed load marks the test as
// failed but does not stop it; the caller's comparison still runs.
size_t WorldFaceCount(const std::string& map) {
  bsp::Geometry g;
  std::string error;
  if (!bsp::LoadGeometryFile(map, &g, &error)) ADD_FAILURE() << error;
  return bsp::FaceOutlines(g, 0).size();
}

TEST(Plot, BundledMapHasOneMarkerPerEntityOfEachKind) {
  TempDir dir;
  const std::string svg = dir.File("box.svg");
  const ToolRun run = RunTool({"plot", BundledMap(), "-o", svg});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const SvgFacts facts = CheckSvg(svg);
  ASSERT_TRUE(facts.wellFormed);
  // These counts are the bundled map's own entities, so a change to that map has to be followed
  // here.
  EXPECT_EQ(Count(facts, "spawn-t"), 2);
  EXPECT_EQ(Count(facts, "spawn-ct"), 2);
  EXPECT_EQ(Count(facts, "spawn-vip"), 0);
  EXPECT_EQ(Count(facts, "item"), 3);
  EXPECT_EQ(Count(facts, "zone"), 2);
  // One map alone has nothing to compare with, so no edit marks may appear. A class the picture
  // lacks counts as 0, the same as one that is there without elements.
  EXPECT_EQ(Count(facts, "added"), 0);
  EXPECT_EQ(Count(facts, "removed"), 0);
  EXPECT_EQ(Count(facts, "stuck"), 0);
  EXPECT_EQ(Count(facts, "crowded"), 0);
  for (const char* part : {"legend", "scale-bar", "compass", "world"}) EXPECT_EQ(Count(facts, part), 1) << part;
  // worldSubpaths stays -1 when the checker prints no such line; the cast turns that into a huge
  // number, so a missing line fails here as well.
  EXPECT_EQ(static_cast<size_t>(facts.worldSubpaths), WorldFaceCount(BundledMap()));
  // Buy zones in the default colour of the first zone type.
  EXPECT_EQ(facts.zoneStrokes, (std::vector<std::string>{"rgb(0,255,0)", "rgb(0,255,0)"}));
}

TEST(Plot, FacingLinesFollowTheYaw) {
  TempDir dir;
  const std::string svg = dir.File("box.svg");
  ASSERT_EQ(RunTool({"plot", BundledMap(), "-o", svg}).status, 0);
  const SvgFacts facts = CheckSvg(svg);
  // Two CT and two T spawn points, one line each; items and zones add none.
  ASSERT_EQ(facts.facing.size(), 4u);
  // CT spawns face 45 degrees (north-east: right and up the picture), T spawns 225 (south-west).
  for (const std::string& f : facts.facing) {
    // An entry reads "spawn-ct DX DY" or "spawn-t DX DY", so the numbers start after 9 or 8
    // characters.
    const bool ct = f.rfind("spawn-ct ", 0) == 0;
    double dx = 0, dy = 0;
    ASSERT_EQ(std::sscanf(f.c_str() + (ct ? 9 : 8), "%lf %lf", &dx, &dy), 2) << f;
    EXPECT_NEAR(dx, ct ? 10.6 : -10.6, 0.2) << f;
    EXPECT_NEAR(dy, ct ? -10.6 : 10.6, 0.2) << f;
  }
}

TEST(Plot, SecondMapMarksWhatTheEditAddedAndRemoved) {
  TempDir dir;
  const std::string saved = dir.File("saved.bsp");
  // This class is a CT spawn point, which takes the CT count from 2 to 3. The lamp below is
  // neither spawn nor item, yet it must still count as added or removed.
  const char spawn[] = "{\n\"classname\" \"info_player_start\"\n\"origin\" \"128 -64 36\"\n\"angles\" \"0 90 0\"\n}\n";
  const char lamp[] = "{\n\"classname\" \"light\"\n\"origin\" \"0 0 100\"\n}\n";
  ASSERT_TRUE(SaveEditedCopy(BundledMap(), {spawn, lamp}, saved));
  struct Case { std::string first, second; int added, removed, ct; };
  // The second map is the outcome of the edit, so swapping the two turns both additions into
  // removals. The CT count is 3 either way, because a removed spawn point is still drawn.
  const Case cases[] = {{BundledMap(), saved, 2, 0, 3}, {saved, BundledMap(), 0, 2, 3}};
  for (const Case& c : cases) {
    const std::string svg = dir.File("edit.svg");
    const ToolRun run = RunTool({"plot", c.first, c.second, "-o", svg});
    ASSERT_EQ(run.status, 0) << run.err;
    const SvgFacts facts = CheckSvg(svg);
    ASSERT_TRUE(facts.wellFormed);
    EXPECT_EQ(Count(facts, "added"), c.added) << c.first;
    EXPECT_EQ(Count(facts, "removed"), c.removed) << c.first;
    EXPECT_EQ(Count(facts, "spawn-ct"), c.ct) << c.first;
    EXPECT_EQ(Count(facts, "spawn-t"), 2);
    EXPECT_EQ(Count(facts, "item"), 3);
  }
}

// Compares the whole row, so the number at its end is checked too.
bool HasRow(const SvgFacts& facts, const std::string& row) {
  for (const std::string& r : facts.legendRows)
    if (r == row) return true;
  return false;
}

TEST(Plot, MarksStuckAndCrowdedSpawnPoints) {
  TempDir dir;
  // The CT spots are 40 apart, so their 32-wide hulls do not overlap but still count as crowded.
  // The T spot at x 520 is past the wall's inner face at 512, hence stuck.
  const std::string map =
      BoxWith(dir, "spots.bsp", {{"CT", "-400 -400 36"}, {"CT", "-360 -400 36"}, {"T", "520 0 36"}});
  const std::string svg = dir.File("spots.svg");
  const ToolRun run = RunTool({"plot", map, "-o", svg});
  ASSERT_EQ(run.status, 0) << run.err;
  const SvgFacts facts = CheckSvg(svg);
  ASSERT_TRUE(facts.wellFormed);
  EXPECT_EQ(Count(facts, "spawn-ct"), 2);
  EXPECT_EQ(Count(facts, "spawn-t"), 1);
  EXPECT_EQ(Count(facts, "stuck"), 1);
  // Both spots of the pair are marked, not just the later one.
  EXPECT_EQ(Count(facts, "crowded"), 2);
  EXPECT_TRUE(HasRow(facts, "stuck spawn (no room to stand): 1"));
  EXPECT_TRUE(HasRow(facts, "crowded spawn (another within reach): 2"));
}

// A kept spot is judged in the map that comes of the edit, a removed one in
// the map it left.
TEST(Plot, EditJudgesEachSpotInItsOwnMap) {
  TempDir dir;
  const std::string saved = dir.File("saved.bsp");
  ASSERT_TRUE(SaveEditedCopy(BundledMap(), {SpotBlock({"CT", "-360 -400 36"})}, saved));
  struct Case { std::string first, second; int crowded; };
  // With the added spot in the second map, it and its kept neighbour crowd each other: 2. Swapped,
  // the kept spot is judged in the bundled map, where it has room, and only the removed one is
  // judged beside its neighbour: 1.
  const Case cases[] = {{BundledMap(), saved, 2}, {saved, BundledMap(), 1}};
  for (const Case& c : cases) {
    const std::string svg = dir.File("edit.svg");
    ASSERT_EQ(RunTool({"plot", c.first, c.second, "-o", svg}).status, 0);
    const SvgFacts facts = CheckSvg(svg);
    ASSERT_TRUE(facts.wellFormed);
    EXPECT_EQ(Count(facts, "crowded"), c.crowded) << c.first;
    EXPECT_EQ(Count(facts, "stuck"), 0) << c.first;
  }
}

TEST(Plot, EveryRealMapGivesWellFormedSvg) {
  const char* maps[] = {"co_sava.bsp", "de_tw.bsp", "regamedll_test_map_v8.bsp"};
  TempDir dir;
  for (const char* name : maps) {
    const std::string path = SharedMapsDir() + "/" + name;
    // The skip leaves the whole test, so the maps listed after an absent one are not plotted
    // either.
    if (!FileExists(path)) GTEST_SKIP() << path << " is absent; the shared maps are not on this machine";
    const std::string svg = dir.File("real.svg");
    const ToolRun run = RunTool({"plot", path, "-o", svg});
    ASSERT_EQ(run.status, 0) << run.err;
    const SvgFacts facts = CheckSvg(svg);
    EXPECT_TRUE(facts.wellFormed) << name;
    EXPECT_EQ(static_cast<size_t>(facts.worldSubpaths), WorldFaceCount(path)) << name;
  }
}

TEST(Plot, ChromiumRendersThePicture) {
  // "command -v" is built into the shell, not a program of its own, so it has to go through sh.
  if (RunProgram("sh", {"-c", "command -v chromium"}).status != 0)
    GTEST_SKIP() << "chromium is not on PATH; the browser rendering is not checked";
  TempDir dir;
  const std::string svg = dir.File("box.svg"), png = dir.File("box.png");
  ASSERT_EQ(RunTool({"plot", BundledMap(), "-o", svg}).status, 0);
  // The profile goes in the temporary directory, so the run neither reads nor changes the user's
  // own and leaves nothing behind.
  std::vector<std::string> args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update",
                                   "--disable-sync", "--user-data-dir=" + dir.File("profile"),
                                   "--screenshot=" + png, "--window-size=800,800"};
  // Chromium refuses to start as root while its sandbox is on.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("file://" + svg);
  const ToolRun browser = RunProgram("chromium", args);
  ASSERT_EQ(browser.status, 0) << browser.err;
  const ToolRun colours = RunPython("png_colours.py", {png});
  ASSERT_EQ(colours.status, 0) << colours.out;
  // Empty unless exactly one line matches, so the assertion keeps std::stoi from throwing on an
  // empty string. The number follows the 8 characters of "colours ".
  const std::string line = LineStarting(colours.out, "colours ");
  ASSERT_FALSE(line.empty()) << colours.out;
  // White page, the drawing's background, grey faces and coloured markers at the least.
  EXPECT_GT(std::stoi(line.substr(8)), 4) << colours.out;
}

}  // namespace
}  // namespace maptest
