// The administrator's "dumpent": the text goes to tessary_mm-cur.txt and to
// the server console in the pieces a 255-byte line reader gives, then a chat
// line; no sound cue.
#include <algorithm>
#include <fstream>

#include "tests/support/mapdata_session.h"

namespace {

const char kDumpFile[] = "tessary_mm-cur.txt";

struct DumpRun {
  std::vector<std::string> prints;
  std::vector<std::string> chat;
  std::vector<std::string> commands;
};

// The mark is taken before the command, so that only what the dump itself adds is returned and not
// the output of map start or of an earlier dump.
DumpRun Dump(sim::Server& s, int admin) {
  mapdata::Mark mark = mapdata::MarkOutput(s, admin);
  s.ClientCommand(admin, {"dumpent"});
  return {mapdata::PrintsSince(s, mark), mapdata::ChatSince(s, admin, mark), mapdata::CommandsSince(s, admin, mark)};
}

// The header is one print of its own, followed by the pieces of the text in order.
std::vector<std::string> ExpectedPrints(const std::string& text) {
  std::vector<std::string> prints = {mapdata::kDumpHeader};
  for (const std::string& piece : mapdata::ConsolePieces(text)) prints.push_back(piece);
  return prints;
}

// Starts an ordinary session and then changes to a copy of the box map that carries the given
// entity text. storedNul says whether the lump ends with a NUL, so both forms can be tried.
harness::Session SessionWithText(const std::string& text, bool storedNul = true) {
  harness::Session session = harness::StartSession();
  session.s().AddMapBytes("dump", fixture::WithEntities(mapdata::BoxBytes(), text, storedNul));
  session.s().LoadMap("dump");
  return session;
}

// line may hold several lines joined by line breaks; they all land inside the worldspawn block.
std::string WorldWithLine(const std::string& line) {
  return "{\n\"classname\" \"worldspawn\"\n" + line + "\n}\n";
}

struct DumpCase {
  const char* name;
  std::string text;
  bool storedNul;
};

TEST(EntityDump, FileConsoleAndChat) {
  // The 9 characters taken off are the 8 of "note", the space and the opening quote, plus the
  // closing quote: 8 + 590 + 1 = 599.
  const std::string longLine = "\"note\" \"" + std::string(599 - 9, 'x') + "\"";
  const std::string crOnly = "{\r\"classname\" \"worldspawn\"\r\"note\" \"" + std::string(700, 'c') + "\"\r}\r";
  const DumpCase cases[] = {
    {"the bundled map", fixture::EntitiesOf(mapdata::BoxBytes()), true},
    {"a line of 599 characters", WorldWithLine(longLine), true},
    {"lines of 253 and 254 characters", WorldWithLine(std::string(253, 'a') + "\n" + std::string(254, 'b')), true},
    {"CR line ends only", crOnly, true},
    {"percent signs", WorldWithLine("\"message\" \"100%s %d %n %% done\""), true},
    {"a lump stored without its NUL", fixture::EntitiesOf(mapdata::BoxBytes()), false},
    {"an empty text", "", false},
  };
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    harness::Session session = SessionWithText(c.text, c.storedNul);
    sim::Server& s = session.s();
    DumpRun run = Dump(s, session.admin);
    EXPECT_TRUE(s.RootFileExists(kDumpFile));
    // The file must hold the text byte for byte. Cutting long lines and changing line ends applies
    // to the console prints only.
    EXPECT_EQ(s.ReadRootText(kDumpFile), c.text);
    EXPECT_EQ(run.prints, ExpectedPrints(c.text));
    EXPECT_EQ(run.chat, std::vector<std::string>{mapdata::kDumpChat});
    EXPECT_TRUE(run.commands.empty()) << "the dump plays no cue";
    const sim::HookOutcome* outcome = s.LastOutcome("ClientCommand");
    ASSERT_NE(outcome, nullptr);
    // The command is taken over by the plugin, so the game's own handler must not see it.
    EXPECT_EQ(outcome->mres, hlabi::MRES_SUPERCEDE);
    EXPECT_FALSE(outcome->originalRan);
  }
}

// The pieces themselves, spelled out for the cases the reader's buffer shapes.
TEST(EntityDump, LongLinesComeInPiecesOf254) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
    {std::string(599, 'y') + "\n", {std::string(254, 'y'), std::string(254, 'y'), std::string(91, 'y') + "\n"}},
    {std::string(254, 'z') + "\n" + std::string(253, 'w') + "\n", {std::string(254, 'z'), "\n", std::string(253, 'w') + "\n"}},
    // The console copy ends with a line break even where the text has none.
    {std::string(300, 'v'), {std::string(254, 'v'), std::string(46, 'v') + "\n"}},
    // A CR alone ends a line there; CR LF stays as it is.
    {"ab\rcd\r\nef\r", {"ab\n", "cd\r\n", "ef\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    harness::Session session = SessionWithText(c.text);
    DumpRun run = Dump(session.s(), session.admin);
    std::vector<std::string> expected = {mapdata::kDumpHeader};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(run.prints, expected);
  }
}

TEST(EntityDump, SharedMapWithCarriageReturnsOnly) {
  const std::string path = harness::SharedMap("co_sava.bsp");
  if (path.empty()) GTEST_SKIP() << "../shared/maps is absent: co_sava.bsp is not there";
  harness::Session session = harness::StartSession(path);
  const std::string text = fixture::EntitiesOf(harness::ReadFile(path));
  ASSERT_EQ(text.find('\n'), std::string::npos);
  // With no LF in the text, each CR ends one line, so this count is the least number of prints
  // expected after the header. Lines that are cut give more.
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\r'));
  DumpRun run = Dump(session.s(), session.admin);
  // One console line for each of the text's lines, none longer than a piece.
  ASSERT_GE(run.prints.size(), 1 + lines);
  // Starts at 1 because the first print is the header and not part of the text.
  for (size_t i = 1; i < run.prints.size(); i++) {
    EXPECT_LE(run.prints[i].size(), 254u) << "piece " << i;
    EXPECT_EQ(run.prints[i].find('\r'), std::string::npos) << "piece " << i;
  }
  EXPECT_EQ(run.prints, ExpectedPrints(text));
  EXPECT_EQ(session.s().ReadRootText(kDumpFile), text);
}

TEST(EntityDump, EachDumpRewritesTheFile) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  const std::string text = fixture::EntitiesOf(mapdata::BoxBytes());
  // The stream is a temporary, closed at the end of this statement, so the 5000 bytes are on disk
  // before the size is checked.
  std::ofstream(s.Root() + "/" + kDumpFile) << std::string(5000, '#');
  ASSERT_EQ(s.ReadRootText(kDumpFile).size(), 5000u);
  Dump(s, session.admin);
  EXPECT_EQ(s.ReadRootText(kDumpFile), text) << "an older, longer file is emptied first";
  // Fixes the position and angles of the point added next, so the block expected at the end of the
  // second dump is known. That dump must show the edited entities and not just the text the map
  // was loaded with.
  s.SetView(session.admin, {0, 0, 0}, {0, 0, 0});
  mapdata::AddSpawnPoint(s, session.admin);
  Dump(s, session.admin);
  EXPECT_EQ(s.ReadRootText(kDumpFile), text + mapdata::SpawnBlock({0, 0, 0}, {0, 0, 0}, "info_player_start"));
}

TEST(EntityDump, UnwritableFileStillPrintsAndSaysSo) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  // A folder under the dump's name makes opening the file for writing fail. The console output
  // must still be complete, and only the chat line changes.
  mapdata::MakeFolder(s.Root() + "/" + kDumpFile);
  DumpRun run = Dump(s, session.admin);
  EXPECT_EQ(run.prints, ExpectedPrints(fixture::EntitiesOf(mapdata::BoxBytes())));
  EXPECT_EQ(run.chat, std::vector<std::string>{
                          "Map entity data dumped to console only: \"tessary_mm-cur.txt\" could not be written !\n"});
  // The failed dump must leave the folder as it was and not replace it with a file.
  EXPECT_TRUE(mapdata::IsFolder(s.Root() + "/" + kDumpFile));
}

}  // namespace
