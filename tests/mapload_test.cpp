// A map file that is missing or whose directory cannot be trusted is refused
// whole: one console line says why, nothing of it is copied, and a save or a
// dump then has nothing to work on. (The sanitizer build catches any read
// outside the engine's image of the file.)
#include "tests/support/mapdata_session.h"

namespace {

struct RefusalCase {
  const char* name;
  sim::Bytes image;     // empty: no file at all
  const char* reason;   // a word the console line must hold
};

sim::Bytes Box() { return mapdata::BoxBytes(); }

// The bundled map's lumps with one directory entry forced.
sim::Bytes WithEntry(int lump, int32_t offset, int32_t length) {
  fixture::Map m = mapdata::BoxLumps();
  m.overrides.push_back({lump, offset, length});
  return m.Build();
}

// The textures lump, laid out last, running one byte past the end.
sim::Bytes TexturesPastTheEnd() {
  fixture::Map m = mapdata::BoxLumps();
  m.order = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 2};
  sim::Bytes image = m.Build();
  int32_t at = fixture::ReadInt(image, 4 + 8 * 2);
  m.overrides.push_back({2, at, (int32_t)image.size() - at + 1});
  return m.Build();
}

sim::Bytes ShorterThanHeader() {
  sim::Bytes box = Box();
  return sim::Bytes(box.begin(), box.begin() + 123);
}

// One leaf more than the store's 8,192.
sim::Bytes TooManyLeafs() {
  fixture::Map m = mapdata::BoxLumps();
  m.lumps[10].resize(8193 * 28, 0);
  return m.Build();
}

std::vector<RefusalCase> Cases() {
  return {
    {"missing file", {}, "missing"},
    {"shorter than the header", ShorterThanHeader(), "short"},
    {"negative offset", WithEntry(14, -64, 64), "negative"},
    {"negative length", WithEntry(0, 124, -1), "negative"},
    {"range one byte past the end", TexturesPastTheEnd(), "past"},
    {"range whose end wraps a 32-bit sum", WithEntry(8, 0x7FFFFFF0, 0x20), "past"},
    {"lump above its capacity", TooManyLeafs(), "more than"},
  };
}

void ExpectNothingLoaded(sim::Server& s, int admin) {
  mapdata::Mark before = mapdata::MarkOutput(s, admin);
  s.ClientCommand(admin, {"dumpent"});
  EXPECT_EQ(mapdata::PrintsSince(s, before), std::vector<std::string>{mapdata::kDumpHeader});
  EXPECT_TRUE(s.RootFileExists("tessary_mm-cur.txt"));
  EXPECT_EQ(s.ReadRootText("tessary_mm-cur.txt"), "");

  before = mapdata::MarkOutput(s, admin);
  mapdata::SaveThroughMenu(s, admin, "after_refusal");
  EXPECT_EQ(mapdata::ChatSince(s, admin, before), std::vector<std::string>{mapdata::kNoMapLoaded});
  EXPECT_EQ(mapdata::CommandsSince(s, admin, before), std::vector<std::string>{harness::kErrorCue});
  EXPECT_FALSE(s.GameFileExists("maps/after_refusal.bsp"));
}

// One line, naming what was asked for and why it was refused.
void ExpectOneRefusalLine(const std::vector<std::string>& prints, const std::string& names, const char* reason) {
  ASSERT_EQ(prints.size(), 1u);
  const std::string& line = prints[0];
  EXPECT_NE(line.find(names), std::string::npos) << line;
  EXPECT_NE(line.find(reason), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
}

// The bundled map, started as a real map, loads whole after the refusal.
void ExpectGoodMapLoadsAgain(sim::Server& s, int admin) {
  s.LoadMap("tessary_box");
  mapdata::SaveThroughMenu(s, admin, "good_again");
  EXPECT_EQ(mapdata::LumpDifference(Box(), mapdata::SavedMap(s, "good_again")), "");
}

TEST(MapLoad, UnsafeFilesAreRefusedWhole) {
  for (const RefusalCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    mapdata::Mark before = mapdata::MarkOutput(s, session.admin);
    mapdata::SetMapName(s, "unsafe");
    if (c.image.empty()) {
      s.RemoveGameFile("maps/unsafe.bsp");
    } else {
      s.AddMapBytes("unsafe", c.image);
    }
    EXPECT_EQ(mapdata::CallServerActivate(s), hlabi::MRES_IGNORED);
    ExpectOneRefusalLine(mapdata::PrintsSince(s, before), "maps/unsafe.bsp", c.reason);
    EXPECT_EQ(s.OutstandingFileLoads(), 0) << "the image is released";
    ExpectNothingLoaded(s, session.admin);
    ExpectGoodMapLoadsAgain(s, session.admin);
  }
}

// The simulated engine runs these maps, so the whole map start is real.
TEST(MapLoad, EntityLumpCapacityLeavesRoomForTheNul) {
  const std::string base = fixture::EntitiesOf(Box());
  struct Case { int32_t lumpBytes; bool loads; };
  for (Case c : {Case{524287, true}, Case{524288, false}}) {
    SCOPED_TRACE(c.lumpBytes);
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    sim::Bytes image = fixture::WithEntities(Box(), mapdata::TextOfLength(base, (size_t)c.lumpBytes - 1));
    ASSERT_EQ(fixture::LumpOf(image, 0).size(), (size_t)c.lumpBytes);
    s.AddMapBytes("big", image);
    mapdata::Mark before = mapdata::MarkOutput(s, session.admin);
    s.LoadMap("big");
    if (c.loads) {
      EXPECT_TRUE(mapdata::PrintsSince(s, before).empty());
      mapdata::SaveThroughMenu(s, session.admin, "big_saved");
      EXPECT_EQ(mapdata::LumpDifference(image, mapdata::SavedMap(s, "big_saved")), "");
      continue;
    }
    ExpectOneRefusalLine(mapdata::PrintsSince(s, before), "maps/big.bsp", "more than");
    ExpectNothingLoaded(s, session.admin);
    ExpectGoodMapLoadsAgain(s, session.admin);
  }
}

// "maps/" + name + ".bsp" and its NUL must fit 256 bytes: 246 characters do.
TEST(MapLoad, MapNameTooLongForThePathIsRefused) {
  for (size_t length : {246u, 247u}) {
    SCOPED_TRACE(length);
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    const std::string name(length, 'n');
    mapdata::Mark before = mapdata::MarkOutput(s, session.admin);
    EXPECT_EQ(mapdata::ActivateWithoutRunning(s, name, Box()), hlabi::MRES_IGNORED);
    if (length == 246) {
      EXPECT_TRUE(mapdata::PrintsSince(s, before).empty());
      mapdata::SaveThroughMenu(s, session.admin, "long_name");
      EXPECT_EQ(mapdata::LumpDifference(Box(), mapdata::SavedMap(s, "long_name")), "");
      continue;
    }
    ExpectOneRefusalLine(mapdata::PrintsSince(s, before), name, "too long");
    for (const sim::FileLoad& load : s.FileLoads()) EXPECT_EQ(load.path.find(name), std::string::npos) << load.path;
    ExpectNothingLoaded(s, session.admin);
    ExpectGoodMapLoadsAgain(s, session.admin);
  }
}

}  // namespace

namespace {

// A map whose file the plugin refused can be edited but not saved: the
// administrator hears so as soon as the client takes messages, and again at
// each map start, and the save confirmation says so too.
TEST(MapLoad, TheAdministratorIsToldAtOnceThatTheMapCannotBeSaved) {
  const std::string notice =
      "This map cannot be saved: map file \"maps/refused.bsp\" not loaded: lump 10 (leafs) holds 229404 bytes, "
      "more than the 229376 it can take !\n";
  auto s = harness::StartServer();
  s->AddMapBytes("refused", TooManyLeafs());
  s->LoadMap("refused");
  sim::ConnectResult admin = s->Connect("host", "loopback");
  ASSERT_TRUE(admin.admitted);
  s->SetView(admin.index, {0, 0, 36}, {0, 0, 0});
  mapdata::Mark before = mapdata::MarkOutput(*s, admin.index);
  s->RunFrame(2.0f);
  EXPECT_EQ(mapdata::ChatSince(*s, admin.index, before), std::vector<std::string>{notice});
  EXPECT_EQ(mapdata::CommandsSince(*s, admin.index, before), std::vector<std::string>{harness::kErrorCue});
  before = mapdata::MarkOutput(*s, admin.index);
  for (int i = 0; i < 3; i++) s->RunFrame(0.6f);
  EXPECT_TRUE(mapdata::ChatSince(*s, admin.index, before).empty()) << "once, not every frame";

  s->ClientCommand(admin.index, {"slot6"});
  s->RunFrame(0.01f);
  EXPECT_EQ(harness::MenusShown(*s, admin.index).back(),
            "Save map to \"new_map.bsp\" ?\nUse \"map_save_name\" CVAR to change\n\n1 - OK\n2 - Cancel\n"
            "\nThis map cannot be saved: map file \"maps/refused.bsp\" not loaded: lump 10 (leafs) holds 229404 "
            "bytes, more than the 229376 it can take !\n");
  s->ClientCommand(admin.index, {"slot2"});

  before = mapdata::MarkOutput(*s, admin.index);
  s->LoadMap("refused");   // a restart: told again
  s->RunFrame(2.0f);
  EXPECT_EQ(mapdata::ChatSince(*s, admin.index, before), std::vector<std::string>{notice});

  // A map that loads: no notice, and the confirmation as ever.
  s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
  before = mapdata::MarkOutput(*s, admin.index);
  s->LoadMap("tessary_box");
  s->RunFrame(2.0f);
  EXPECT_TRUE(mapdata::ChatSince(*s, admin.index, before).empty());
  s->ClientCommand(admin.index, {"slot6"});
  s->RunFrame(0.01f);
  EXPECT_EQ(harness::MenusShown(*s, admin.index).back(),
            "Save map to \"new_map.bsp\" ?\nUse \"map_save_name\" CVAR to change\n\n1 - OK\n2 - Cancel\n");
}

}  // namespace

namespace {

// A client still signing on loses what is sent to it, and one just put in
// may not take messages yet: the notice goes out on the reliable channel,
// once the client sent a command of its own or two seconds after the game
// put it in, at the first map and at every map change.
bool ChatDropped(sim::Server& s) {
  for (const sim::NetMessage& m : s.Messages().Dropped())
    if (m.name == "SayText") return true;
  return false;
}

TEST(MapLoad, TheNoticeWaitsUntilTheAdministratorIsInTheGame) {
  const std::string start = "This map cannot be saved: map file \"maps/refused.bsp\" not loaded: ";
  auto s = harness::StartServer();
  s->AddMapBytes("refused", TooManyLeafs());
  s->LoadMap("refused");
  s->SetSignOnFrames(-1);   // until told
  sim::ConnectResult admin = s->Connect("host", "loopback");
  ASSERT_TRUE(admin.admitted);
  for (int i = 0; i < 30; i++) s->RunFrame(0.1f);
  EXPECT_TRUE(harness::ChatLines(*s, admin.index).empty());
  EXPECT_FALSE(ChatDropped(*s)) << "no chat line was sent to be lost";
  s->FinishSignOn(admin.index);
  for (int i = 0; i < 19; i++) s->RunFrame(0.1f);
  EXPECT_TRUE(harness::ChatLines(*s, admin.index).empty()) << "not before two seconds in the server";
  s->RunFrame(0.15f);
  std::vector<sim::NetMessage> said = s->Messages().UserMessages("SayText", admin.index);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].Str(1).rfind(start, 0), 0u) << said[0].Str(1);
  EXPECT_EQ(said[0].dest, hlabi::MSG_ONE) << "reliable: it is told once";

  s->SetSignOnFrames(3);   // a map change: signing on again for a few frames
  s->LoadMap("refused");
  for (int i = 0; i < 4; i++) s->RunFrame(0.1f);
  s->ClientCommand(admin.index, {"slot10"});   // a command: the client is in the game
  s->RunFrame(0.1f);
  std::vector<std::string> chat = harness::ChatLines(*s, admin.index);
  ASSERT_EQ(chat.size(), 2u);
  EXPECT_EQ(chat[1].rfind(start, 0), 0u) << chat[1];
  EXPECT_FALSE(ChatDropped(*s));
}

}  // namespace
