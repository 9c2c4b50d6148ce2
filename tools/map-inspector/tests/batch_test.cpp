// Many maps at once: folders, each map's lines whole in the maps' order
// whatever the jobs, the summary, the worst exit status, and fill's results
// in a folder of their own, never over a map given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "spawn_fixtures.h"
#include "tool_run.h"

namespace maptest {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The summary after the blocks: the table's rows by map, and the last line.
struct Summary {
  std::vector<std::string> rows;   // without the heading
  std::string counts;
};

// `blocks` is the length in bytes of the text before the summary. It is cut to the output's size
// because substr throws past the end, and output with fewer than two lines gives an empty Summary,
// which then fails the caller's checks instead of crashing the test.
Summary SummaryAfter(const std::string& out, size_t blocks) {
  Summary s;
  std::vector<std::string> lines = Lines(out.substr(std::min(blocks, out.size())));
  if (lines.size() < 2) return s;
  s.counts = lines.back();
  // The first line is the heading and the last the counts, so exactly two lines leave no rows.
  s.rows.assign(lines.begin() + 1, lines.end() - 1);
  return s;
}

// A folder of maps in name order: sound, crowded, damaged, a link to the
// first, stuck; and what is no map: a text file and a folder named .bsp.
struct MapFolder {
  TempDir dir;
  std::string folder, sound, crowded, damaged, link, stuck;
  MapFolder() {
    folder = dir.File("maps");
    mkdir(folder.c_str(), 0755);
    // A folder whose name ends in .bsp shows that the name alone must not make something a map.
    mkdir((folder + "/sub.bsp").c_str(), 0755);
    WriteBytes(folder + "/notes.txt", {'n', 'o'});
    sound = folder + "/a_sound.bsp";
    WriteBytes(sound, ReadBytes(BundledMap()));
    // Two CT spots 40 units apart, which the counts below expect to be short of room.
    crowded = BoxWith(dir, "maps/b_crowded.bsp", {{"CT", "-400 -400 36"}, {"CT", "-360 -400 36"}});
    damaged = folder + "/c_damaged.bsp";
    std::vector<uint8_t> half = ReadBytes(BundledMap());
    // Half the file keeps the header but leaves lump data past the end, so the map cannot be read.
    half.resize(half.size() / 2);
    WriteBytes(damaged, half);
    link = folder + "/d_link.bsp";
    // The target is relative to the link's own folder, so it still resolves when that folder is
    // reached by another path.
    EXPECT_EQ(symlink("a_sound.bsp", link.c_str()), 0);
    stuck = BoxWith(dir, "maps/e_stuck.bsp", {{"T", "400 400 36"}, {"VIP", "520 0 36"}});
  }
};

TEST(BatchCheck, AFolderOfGoodDamagedAndRepeatedMaps) {
  MapFolder f;
  // The folder twice: every map of it is done once, where it came first.
  const std::vector<std::string> jobs = {"1", "2", "8"};
  std::string first;
  for (const std::string& j : jobs) {
    SCOPED_TRACE("-j " + j);
    // The option stands between the two folders, so arguments after it must still be taken as
    // maps.
    const ToolRun run = RunTool({"check", f.folder, "-j", j, f.folder});
    EXPECT_EQ(run.status, 2);
    // Only the three readable maps have a block; the damaged one shows up as a summary row and an
    // error line.
    const std::string blocks = Blocks({{"check", f.sound}, {"check", f.crowded}, {"check", f.stuck}});
    ASSERT_EQ(run.out.substr(0, blocks.size()), blocks);
    const Summary s = SummaryAfter(run.out, blocks.size());
    ASSERT_EQ(s.rows.size(), 4u) << run.out;
    const std::vector<std::string> order = {f.sound, f.crowded, f.damaged, f.stuck};
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(s.rows[i].rfind(order[i] + "  ", 0), 0u) << s.rows[i];
    EXPECT_NE(s.rows[2].find("  unreadable: " + f.damaged + ": "), std::string::npos) << s.rows[2];
    // The crowded and the stuck map are the two short of room; the link is not counted, being the
    // sound map again.
    EXPECT_EQ(s.counts, "4 maps: 1 sound, 0 mended, 2 with room short, 1 unreadable");
    const std::vector<std::string> err = Lines(run.err);
    // One notice for the link on the first pass, five for the .bsp files of the folder's second
    // pass, and one error for the damaged map: 1 + 5 + 1 = 7.
    ASSERT_EQ(err.size(), 7u) << run.err;
    EXPECT_EQ(err[0], "tessary-map: " + f.link + " is " + f.sound + " again: it is done once");
    for (size_t i = 1; i < 6; ++i) EXPECT_NE(err[i].find(" again: it is done once"), std::string::npos) << err[i];
    EXPECT_EQ(err[6].rfind("tessary-map: " + f.damaged + ": ", 0), 0u) << err[6];
    // The run with one job sets the output that the runs with 2 and 8 must match byte for byte.
    if (first.empty()) first = run.out;
    EXPECT_EQ(run.out, first) << "the jobs change nothing that is printed";
  }
}

// Maps that take their time unevenly, done many at once: each one's lines
// stay whole and in order.
TEST(BatchCheck, ManyJobsNeverMixTheirLines) {
  TempDir dir;
  mkdir(dir.File("maps").c_str(), 0755);
  std::vector<std::vector<std::string>> alone;
  for (int i = 0; i < 24; ++i) {
    char name[32];
    // Two digits keep name order and number order the same; without the zero, m10 would sort
    // before m2 and the blocks would not line up with `alone`.
    std::snprintf(name, sizeof name, "maps/m%02d.bsp", i);
    const std::string path = i % 3 == 0   ? BoxWith(dir, name, {{"CT", "-400 -400 36"}, {"CT", "-360 -400 36"}})
                             : i % 3 == 1 ? BoxWith(dir, name, {{"T", "520 0 36"}, {"T", "300 0 36"}})
                                          : BoxWith(dir, name, {{"CT", "-400 -400 36"}});
    alone.push_back({"check", path});
  }
  const ToolRun run = RunTool({"check", "-j", "8", dir.File("maps")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  const std::string blocks = Blocks(alone);
  ASSERT_EQ(run.out.substr(0, blocks.size()), blocks);
  // Each of the three layouts is used 8 times in 24 maps. Only the single CT spot is sound, so 8
  // are sound and 16 short of room.
  EXPECT_EQ(SummaryAfter(run.out, blocks.size()).counts, "24 maps: 8 sound, 0 mended, 16 with room short, 0 unreadable");
}

TEST(BatchCheck, StatusIsTheWorstOfTheMaps) {
  MapFolder f;
  struct Case {
    std::vector<std::string> maps;
    int status;
  };
  // A repeated map leaves the status at 0, room short gives 1 and an unreadable map 2. The stuck
  // map comes before the sound one to show that the last map does not decide the status.
  const Case cases[] = {
      {{f.sound, f.link}, 0}, {{f.sound, f.crowded}, 1}, {{f.stuck, f.sound}, 1}, {{f.crowded, f.damaged}, 2},
      {{f.dir.File("empty_folder")}, 2},
  };
  // The cases hold only the path, so the folder can be made here, but it must exist before the
  // first run.
  mkdir(f.dir.File("empty_folder").c_str(), 0755);
  for (const Case& c : cases) {
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), c.maps.begin(), c.maps.end());
    EXPECT_EQ(RunTool(args).status, c.status) << c.maps[0];
  }
  const ToolRun empty = RunTool({"check", f.dir.File("empty_folder")});
  EXPECT_EQ(empty.err, "tessary-map: " + f.dir.File("empty_folder") + " holds no .bsp file\n");
  // A folder without maps takes a place in the summary as one unreadable entry, which is also why
  // its status is 2.
  EXPECT_EQ(Lines(empty.out).back(), "1 maps: 0 sound, 0 mended, 0 with room short, 1 unreadable");
}

TEST(BatchFill, ResultsInTheirFolderUnderTheMapsNames) {
  MapFolder f;
  // The test makes neither "filled" nor "16", so the fill has to create both levels.
  const std::string out = f.dir.File("filled/16");
  const ToolRun run = RunTool({"fill", f.folder, "--t", "4", "-o", out});
  EXPECT_EQ(run.status, 2) << run.err;   // the damaged map
  // Each map's lines are the ones its fill alone gives for the same result.
  std::vector<std::vector<std::string>> alone;
  std::vector<std::vector<uint8_t>> results;
  for (const std::string& m : {f.sound, f.crowded, f.stuck}) {
    // The substring keeps its slash, so the result is `out` plus "/a_sound.bsp".
    const std::string result = out + m.substr(m.rfind('/'));
    EXPECT_EQ(FileExists(result), m != f.crowded) << result;
    // Read now, because the fills run alone below write to the same paths; reading afterwards
    // would compare their files with themselves.
    results.push_back(ReadBytes(result));
    alone.push_back({"fill", m, "--t", "4", "-o", result});
  }
  const std::string blocks = Blocks(alone);
  ASSERT_EQ(run.out.substr(0, blocks.size()), blocks);
  for (size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(ReadBytes(alone[i].back()), results[i]) << alone[i].back();
  const Summary s = SummaryAfter(run.out, blocks.size());
  ASSERT_EQ(s.rows.size(), 4u) << run.out;
  // Two spots for the four players asked, and a quarter of four spare.
  EXPECT_NE(s.rows[0].find("  T +3  "), std::string::npos) << s.rows[0];
  EXPECT_EQ(s.rows[0].substr(s.rows[0].size() - 15), "  same 66e6bd71") << s.rows[0];
  // The crowded map's terrorists have no spot to walk from.
  EXPECT_NE(s.rows[1].find("  none: room for T 0 of 4  -"), std::string::npos) << s.rows[1];
  EXPECT_NE(s.rows[2].find("  unreadable: "), std::string::npos) << s.rows[2];
  // The sound and the stuck map both get a result and count as mended; the crowded one has no T
  // spot to start from and stays short.
  EXPECT_EQ(s.counts, "4 maps: 0 sound, 2 mended, 1 with room short, 1 unreadable");
  EXPECT_FALSE(FileExists(out + "/c_damaged.bsp"));
  EXPECT_FALSE(FileExists(out + "/d_link.bsp"));
}

TEST(BatchFill, NeverOverAMapGiven) {
  MapFolder f;
  // The bytes as they were before any fill, compared again after every case.
  const std::vector<uint8_t> sound = ReadBytes(f.sound), crowded = ReadBytes(f.crowded);
  ASSERT_EQ(symlink("maps", f.dir.File("same_folder").c_str()), 0);
  // A result whose name is a link to a map given.
  mkdir(f.dir.File("out").c_str(), 0755);
  // The link sits where the crowded map's result would go, so writing through it would change the
  // map itself.
  ASSERT_EQ(symlink(f.crowded.c_str(), f.dir.File("out/b_crowded.bsp").c_str()), 0);
  struct Case {
    const char* what;
    std::vector<std::string> maps;
    std::string output;
    std::vector<std::string> refusals;   // per map, "" when written
  };
  const std::string linkedCrowded = f.dir.File("out/b_crowded.bsp");
  // Same file name as the sound map but in another folder, so both results would want one path in
  // out2.
  const std::string other = BoxWith(f.dir, "a_sound.bsp", {{"T", "400 400 36"}});
  // Refusals are per map: in the last two cases the first map is expected to be written though the
  // second is refused, and the status is 2 all the same.
  const Case cases[] = {
      {"into their own folder", {f.sound, f.crowded}, f.folder,
       {f.sound + " is the map " + f.sound, f.crowded + " is the map " + f.crowded}},
      {"into their folder by a link", {f.sound, f.crowded}, f.dir.File("same_folder"),
       {f.dir.File("same_folder/a_sound.bsp") + " is the map " + f.sound,
        f.dir.File("same_folder/b_crowded.bsp") + " is the map " + f.crowded}},
      {"over a link to a map given", {f.sound, f.crowded}, f.dir.File("out"),
       {"", linkedCrowded + " is the map " + f.crowded}},
      {"two maps of one name", {f.sound, other}, f.dir.File("out2"),
       {"", f.dir.File("out2/a_sound.bsp") + " is the result of " + f.sound + " already: " + other + " not done"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"fill", "--t", "4", "-o", c.output};
    args.insert(args.end(), c.maps.begin(), c.maps.end());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 2);
    std::vector<std::string> err;
    for (const std::string& refusal : c.refusals)
      if (!refusal.empty()) err.push_back("tessary-map: " + refusal + (refusal.find(" is the map ") != std::string::npos ? ": nothing is written over a map given" : ""));
    // Compared whole, so a map that is written must add nothing to stderr.
    EXPECT_EQ(run.err, Joined(err));
    EXPECT_EQ(ReadBytes(f.sound), sound);
    EXPECT_EQ(ReadBytes(f.crowded), crowded);
  }
  char target[4096] = {};
  // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
  ASSERT_GT(readlink(linkedCrowded.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), f.crowded) << "the link is left as it was";
}

TEST(BatchFill, AnOutputThatIsNoFolder) {
  MapFolder f;
  const std::string file = f.dir.File("a_file");
  WriteBytes(file, {'x'});
  // With two maps -o must name a folder. The empty stdout below shows that the run stops before
  // any map's lines are printed.
  const ToolRun run = RunTool({"fill", f.sound, f.crowded, "--t", "4", "-o", file});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tessary-map: " + file + " is not a folder: with many maps -o names the folder of the results\n");
}

TEST(Batch, ArgumentsRefused) {
  MapFolder f;
  // Covers a value that is missing, zero or no number, a command without maps, a report without
  // -o, and options given twice.
  const std::vector<std::vector<std::string>> cases = {
      {"check", "-j"}, {"check", f.folder, "-j", "0"}, {"check", f.folder, "-j", "x"}, {"check", "-j", "4"},
      {"report", f.folder}, {"report", "-o", f.dir.File("r.html")}, {"report", f.folder, "--players", "x", "-o", "r"},
      {"report", f.folder, "-o", "a", "-o", "b"}, {"report", f.folder, "--players", "4", "--players", "5", "-o", "r"},
  };
  ExpectUsageErrors(cases, f.dir.File("r.html"));
}

}  // namespace
}  // namespace maptest
