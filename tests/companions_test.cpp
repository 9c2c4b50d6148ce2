// A map saved under a new name, or kept as the recovery file, brings the
// files the game finds by the map's name: the nav file with its map size set
// to the new file's, the rest as they are, each only where the new name has
// none; one chat line after the save's own says what was written and left.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/bsp_fixture.h"
#include "tests/support/editing_session.h"
#include "tests/support/mapdata_session.h"

namespace {

using editing::Listener;

const char kSaved[] = "Map saved to \"cstrike/maps/de_new.bsp\" !\n";

// A nav file's header as the game's nav writer lays it out (magic, version,
// from version 4 on the map's size) and a few bytes of body; cut to `length`
// bytes when given.
sim::Bytes Nav(uint32_t version, uint32_t magic = 0xFEEDFACEu, size_t length = 0) {
  sim::Bytes bytes(24, 0);
  fixture::WriteInt(bytes, 0, static_cast<int32_t>(magic));
  fixture::WriteInt(bytes, 4, static_cast<int32_t>(version));
  fixture::WriteInt(bytes, 8, version >= 4 ? 12345 : 7);   // an older map's size, or the body's first word
  for (size_t i = 12; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  if (length > 0) bytes.resize(length);
  return bytes;
}

// A nav file as the save writes it: its map size that of the new map file.
sim::Bytes SizedNav(const sim::Bytes& nav, size_t size) {
  sim::Bytes bytes = nav;
  fixture::WriteInt(bytes, 8, static_cast<int32_t>(size));
  return bytes;
}

// The original's companion files, by path under the game folder.
struct Companion {
  const char* path;
  sim::Bytes bytes;
};

std::vector<Companion> AllOfThem() {
  return {{"maps/tessary_box.nav", Nav(5)},
          {"maps/tessary_box.txt", mapdata::BytesOf("Defuse the bomb.\n")},
          {"maps/tessary_box.res", mapdata::BytesOf("\"resources\"\n{\n}\n")},
          {"overviews/tessary_box.txt", mapdata::BytesOf("global\n{\n ZOOM 1.0\n}\n")},
          {"overviews/tessary_box.bmp", mapdata::BytesOf("BM radar picture")},
          {"overviews/tessary_box.tga", mapdata::BytesOf("radar picture, tga")}};
}

// "maps/tessary_box.nav" -> "maps/de_new.nav"
std::string Renamed(const std::string& path, const std::string& name) {
  const size_t slash = path.find('/'), dot = path.rfind('.');
  return path.substr(0, slash + 1) + name + path.substr(dot);
}

struct SaveCase {
  const char* what;
  std::vector<Companion> original;
  std::vector<Companion> already;   // files the new name has before the save
  const char* line;                 // the chat line after the save's; "" for none
};

TEST(Companions, FollowASaveUnderANewName) {
  const std::vector<Companion> all = AllOfThem();
  const SaveCase cases[] = {
      {"all of them", all, {},
       "Companion files of de_new: .nav, .txt, .res, overview .txt, overview .bmp, overview .tga written.\n"},
      {"some", {all[0], all[3]}, {}, "Companion files of de_new: .nav, overview .txt written.\n"},
      {"none", {}, {}, ""},
      {"the new name has some already", all,
       {{"maps/de_new.nav", mapdata::BytesOf("an owner's own mesh")},
        {"overviews/de_new.bmp", mapdata::BytesOf("an owner's own radar")}},
       "Companion files of de_new: .txt, .res, overview .txt, overview .tga written; .nav, overview .bmp left "
       "(one is there already).\n"},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    for (const Companion& f : c.original) s.AddGameFile(f.path, f.bytes);
    for (const Companion& f : c.already) s.AddGameFile(f.path, f.bytes);
    Listener heard(s, session.admin);
    mapdata::SaveThroughMenu(s, session.admin, "de_new");
    std::vector<std::string> expected = {kSaved};
    if (c.line[0] != '\0') expected.push_back(c.line);
    EXPECT_EQ(heard.Chat(), expected);
    EXPECT_EQ(heard.Cues(), std::vector<std::string>{harness::kSavedCue});
    const size_t mapSize = s.ReadGameFile("maps/de_new.bsp").size();
    ASSERT_GT(mapSize, 0u);
    for (const Companion& f : c.original) {
      const std::string target = Renamed(f.path, "de_new");
      bool theirs = false;
      for (const Companion& a : c.already)
        if (target == a.path) {
          EXPECT_EQ(s.ReadGameFile(target), a.bytes) << target << " is untouched";
          theirs = true;
        }
      if (theirs) continue;
      const sim::Bytes want = target == "maps/de_new.nav" ? SizedNav(f.bytes, mapSize) : f.bytes;
      EXPECT_EQ(s.ReadGameFile(target), want) << target;
      EXPECT_EQ(s.ReadGameFile(f.path), f.bytes) << f.path << " stays as it was";
    }
    EXPECT_FALSE(s.GameFileExists("maps/de_new.nav.tmp"));
  }
}

struct NavCase {
  const char* what;
  sim::Bytes nav;
  bool copied;
  bool sized;           // its map size set to the new file's
  const char* reason;   // why not, when not copied
};

// The game's nav loader: the magic, a version up to its own (5), the map's
// size from version 4 on.
TEST(Companions, ANavFileOfEachVersion) {
  const NavCase cases[] = {
      {"version 1", Nav(1), true, false, ""},
      {"version 2", Nav(2), true, false, ""},
      {"version 3", Nav(3), true, false, ""},
      {"version 4", Nav(4), true, true, ""},
      {"version 5", Nav(5), true, true, ""},
      {"version 6", Nav(6), false, false, "unknown version 6"},
      {"wrong magic", Nav(5, 0xFACEFEEDu), false, false, "wrong magic"},
      {"no version", Nav(5, 0xFEEDFACEu, 6), false, false, "too short"},
      {"no map size", Nav(4, 0xFEEDFACEu, 10), false, false, "too short"},
      {"a header alone, version 3", Nav(3, 0xFEEDFACEu, 8), true, false, ""},
  };
  for (const NavCase& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    s.AddGameFile("maps/tessary_box.nav", c.nav);
    Listener heard(s, session.admin);
    mapdata::SaveThroughMenu(s, session.admin, "de_new");
    const std::string line = c.copied ? "Companion files of de_new: .nav written.\n"
                                      : std::string("Companion files of de_new: .nav not copied (not a nav file: ") +
                                            c.reason + ").\n";
    EXPECT_EQ(heard.Chat(), (std::vector<std::string>{kSaved, line}));
    EXPECT_EQ(s.GameFileExists("maps/de_new.nav"), c.copied);
    if (!c.copied) continue;
    const sim::Bytes written = s.ReadGameFile("maps/de_new.nav");
    ASSERT_EQ(written.size(), c.nav.size());
    const sim::Bytes want = c.sized ? SizedNav(c.nav, s.ReadGameFile("maps/de_new.bsp").size()) : c.nav;
    EXPECT_EQ(written, want);
    if (c.sized) {
      EXPECT_NE(fixture::ReadInt(written, 8), 12345);
    }
  }
}

// The engine may find the original's files elsewhere than in the game
// folder (a pak file, the base game's folder): they are read through it. A
// file the game folder has no folder for is not written, and said so.
TEST(Companions, ReadThroughTheEngineWrittenUnderTheGameFolder) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  s.SetLoaderBytes("maps/tessary_box.nav", Nav(5));
  s.SetLoaderBytes("overviews/tessary_box.txt", mapdata::BytesOf("global\n{\n}\n"));
  ASSERT_FALSE(s.GameFileExists("maps/tessary_box.nav"));
  Listener heard(s, session.admin);
  mapdata::SaveThroughMenu(s, session.admin, "de_new");
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{
                              kSaved, "Companion files of de_new: .nav written; overview .txt could not be written.\n"}));
  EXPECT_EQ(s.ReadGameFile("maps/de_new.nav"), SizedNav(Nav(5), s.ReadGameFile("maps/de_new.bsp").size()));
  EXPECT_FALSE(s.GameFileExists("overviews/de_new.txt"));
}

// A save over the running map's own name brings nothing: its files are
// there already, and nothing is said of them.
TEST(Companions, NoneForTheMapsOwnName) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  for (const Companion& f : AllOfThem()) s.AddGameFile(f.path, f.bytes);
  Listener heard(s, session.admin);
  mapdata::SaveThroughMenu(s, session.admin, "TESSARY_BOX");
  EXPECT_EQ(heard.Chat(), std::vector<std::string>{"Map saved to \"cstrike/maps/TESSARY_BOX.bsp\" !\n"});
  for (const Companion& f : AllOfThem()) EXPECT_EQ(s.ReadGameFile(f.path), f.bytes) << f.path;
}

// The recovery file the game's own change of map leaves gets them too; the
// console says so, after its own line.
TEST(Companions, FollowTheRecoveryFile) {
  harness::Session session = editing::Start();
  sim::Server& s = session.s();
  s.AddGameFile("maps/tessary_box.nav", Nav(5));
  s.AddGameFile("maps/tessary_box.txt", mapdata::BytesOf("Defuse the bomb.\n"));
  s.SetView(session.admin, {-200, 200, 36}, {0, 90, 0});
  editing::AddSpawnPoint(s, session.admin, 1);
  Listener heard(s, session.admin);
  s.LoadMap("tessary_box");
  const std::string kept = "Tessary: unsaved changes of tessary_box kept in \"cstrike/maps/tessary_box-unsaved.bsp\"\n";
  const std::string line = "Tessary: Companion files of tessary_box-unsaved: .nav, .txt written.\n";
  const std::vector<std::string> console = heard.Console();
  bool found = false;
  for (size_t i = 0; i + 1 < console.size(); ++i) found = found || (console[i] == kept && console[i + 1] == line);
  EXPECT_TRUE(found) << s.ServerPrintText();
  EXPECT_EQ(s.ReadGameFile("maps/tessary_box-unsaved.nav"),
            SizedNav(Nav(5), s.ReadGameFile("maps/tessary_box-unsaved.bsp").size()));
  EXPECT_EQ(s.ReadGameFile("maps/tessary_box-unsaved.txt"), mapdata::BytesOf("Defuse the bomb.\n"));
}

}  // namespace
