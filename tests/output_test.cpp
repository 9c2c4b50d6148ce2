// What reaches the administrator's client, field by field.
#include <algorithm>

#include "tests/support/bsp_fixture.h"
#include "tests/support/harness.h"

namespace {

using sim::FieldKind;

// Checks the main menu on the wire: the parts are compared field by field, then joined and
// compared with the expected text, so a lost, repeated or reordered part fails even when each part
// looks right.
TEST(Output, MenuMessage) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  s.RunFrame(0.1f);
  // The main menu is longer than one message may be: two parts, the first
  // saying that another follows, which the client joins.
  std::vector<sim::NetMessage> menus = s.Messages().UserMessages("ShowMenu", session.admin);
  ASSERT_EQ(menus.size(), 2u);
  std::string joined;
  for (size_t i = 0; i < menus.size(); i++) {
    const sim::NetMessage& m = menus[i];
    EXPECT_EQ(m.dest, 1);   // reliable
    EXPECT_EQ(m.type, s.Game().MessageId("ShowMenu"));
    EXPECT_EQ(m.Kinds(), (std::vector<FieldKind>{FieldKind::Short, FieldKind::Char, FieldKind::Byte, FieldKind::String}));
    // The mask keeps the low 16 bits, so a key set read back as -1 and one read back as 65535 both
    // compare equal to 0xFFFF.
    EXPECT_EQ(m.Int(0) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(m.Int(1), -1);
    // The "more follows" flag: with two parts, part 0 must carry 1 and part 1 must carry 0.
    EXPECT_EQ(m.Int(2), i + 1 < menus.size() ? 1 : 0);
    // A part's fixed fields and string terminator take 2 + 1 + 1 + 1 = 5 bytes, which leaves 187
    // bytes of text under this limit.
    EXPECT_LE(m.bytes, 192);
    joined += m.Str(3);
  }
  EXPECT_EQ(joined, harness::kMainMenu);
  // Nothing at all may have gone to another player, whatever the message type.
  EXPECT_TRUE(s.Messages().NotTo(session.admin).empty());
  for (const sim::UserMessageRecord& r : s.UserMessageRegistrations())
    EXPECT_TRUE(r.byGame) << "a game that has the menu message gets no second registration of " << r.name;
}

// With a game that has no menu message, the plugin has to register its own. Several frames must
// still leave a single registration, and the menus must be sent under the id it returned.
TEST(Output, MenuMessageRegisteredOnceWhenTheGameLacksIt) {
  sim::ServerOptions options;
  options.gameRegistersShowMenu = false;
  harness::Session session = harness::StartSession(harness::BundledMap("tessary_box.bsp"), options);
  sim::Server& s = session.s();
  for (int i = 0; i < 4; i++) s.RunFrame(0.6f);   // several menus
  std::vector<sim::UserMessageRecord> own;
  for (const sim::UserMessageRecord& r : s.UserMessageRegistrations())
    if (!r.byGame) own.push_back(r);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].name, "ShowMenu");
  // A size of -1 declares a variable length, which a message ending in a string needs.
  EXPECT_EQ(own[0].size, -1);
  ASSERT_NE(own[0].id, 0);
  std::vector<sim::NetMessage> menus = s.Messages().UserMessages("ShowMenu", session.admin);
  ASSERT_GE(menus.size(), 2u);
  for (const sim::NetMessage& m : menus) EXPECT_EQ(m.type, own[0].id);
}

TEST(Output, LongMenuGoesOutInParts) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  // The names alone come to 100 + 90 + 95 + 1 = 286 bytes, more than one 192-byte message can
  // hold, so the menu has to be split.
  const std::string names[4] = {std::string(100, 'a'), std::string(90, 'b'), std::string(95, 'c'), "d"};
  for (int i = 0; i < 4; i++) s.SetCvar("spawnpoint_type_" + std::to_string(i + 1), names[i] + ";models/player/vip/vip.mdl");
  s.LoadMap("tessary_box");   // settings take effect at the next map start
  s.RunFrame(0.1f);
  s.ClientCommand(session.admin, {"slot1"});
  // Drops the main menu sent in the frame above; otherwise its parts would be joined in front of
  // the submenu's. The submenu itself goes out in the next frame, so clearing after the key press
  // loses none of it.
  s.Messages().Clear();
  s.RunFrame(0.1f);
  std::vector<sim::NetMessage> parts = s.Messages().UserMessages("ShowMenu", session.admin);
  ASSERT_GT(parts.size(), 1u);
  std::string joined;
  for (size_t i = 0; i < parts.size(); i++) {
    EXPECT_LE(parts[i].bytes, 192);
    EXPECT_EQ(parts[i].Int(0) & 0xFFFF, 0xFFFF);
    EXPECT_EQ(parts[i].Int(1), -1);
    EXPECT_EQ(parts[i].Int(2), i + 1 < parts.size() ? 1 : 0);
    joined += parts[i].Str(3);
  }
  std::string expected = "Add spawn point\n\nSpawn point types:\n1 - " + names[0] + "\n2 - " + names[1] +
                         "\n3 - " + names[2] + "\n4 - " + names[3] + "\n\n5 - Cancel\n";
  EXPECT_EQ(joined, expected);
}

// Chat lines are sent while the command is handled, unlike menus: the messages are read with no
// frame run after the key press.
TEST(Output, ChatLineAndCue) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  s.RunFrame(0.1f);
  s.Messages().Clear();
  s.ClientCommand(session.admin, {"slot2"});   // list spawn points
  std::vector<sim::NetMessage> chat = s.Messages().UserMessages("SayText", session.admin);
  ASSERT_FALSE(chat.empty());
  const sim::NetMessage& m = chat[0];
  EXPECT_EQ(m.dest, 8);   // unreliable
  EXPECT_EQ(m.type, s.Game().MessageId("SayText"));
  EXPECT_EQ(m.Kinds(), (std::vector<FieldKind>{FieldKind::Byte, FieldKind::String}));
  EXPECT_EQ(m.Int(0), session.admin) << "the sender is the administrator";
  EXPECT_EQ(m.Str(1), "==== SPAWN POINTS TOTALS ====\n");
  EXPECT_TRUE(s.Messages().NotTo(session.admin).empty());
}

TEST(Output, LongChatLineIsCutToFitItsMessage) {
  // A spawn point class of the longest length a setting can give, whose
  // block in the map has no origin; an entity of it that the game made
  // later has no block of its own: both removal messages exceed one message.
  const std::string longClass(127, 'q');
  // Starts from a bare server instead of a ready session, because the setting and the edited map
  // must be in place before the map loads and the administrator joins.
  auto s = harness::StartServer();
  s->SetCvar("spawnpoint_type_1", longClass + ";models/player/urban/urban.mdl");
  sim::Bytes box = harness::ReadFile(harness::BundledMap("tessary_box.bsp"));
  std::string text = fixture::EntitiesOf(box) + "{\n\"classname\" \"" + longClass + "\"\n}\n";
  s->AddMapBytes("longclass", fixture::WithEntities(box, text));
  s->LoadMap("longclass");
  sim::ConnectResult admin = s->Connect("host", "loopback");
  s->SetView(admin.index, {0, 0, 36}, {0, 0, 0});
  // Created after the map has loaded, so the entity exists in the game with no matching block in
  // the map's entity text. It stands close to the administrator's view point.
  s->CreateEntity(longClass, {0, 0, 30});
  s->RunFrame(0.1f);
  s->ClientCommand(admin.index, {"slot4"});
  s->ClientCommand(admin.index, {"slot1"});
  std::vector<sim::NetMessage> chat = s->Messages().UserMessages("SayText", admin.index);
  ASSERT_EQ(chat.size(), 2u);
  // With the 127-byte class this line is 202 bytes long and the next one 201, so both need
  // cutting.
  const std::string parse = "Error parsing entdata: At least one " + longClass + " entity can't be identified by origin!\n";
  const std::string missing = "Error removing entity: No " + longClass + " matching entity marked for removal in entdata!\n";
  // Cut to fit, the line break kept.
  EXPECT_EQ(chat[0].Str(1), parse.substr(0, 189) + "\n");
  // The 189 bytes kept plus the line break make 190; the sender byte and the string terminator
  // bring the message to exactly 192.
  EXPECT_EQ(chat[1].Str(1), missing.substr(0, 189) + "\n");
  for (const sim::NetMessage& m : chat) EXPECT_LE(m.bytes, 192);
}

TEST(Output, OverlayBannerAndZoneBoxes) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  s.RunFrame(0.1f);   // menu and overlay on the first frame
  std::vector<sim::NetMessage> hud = s.Messages().TempEntities(29, session.admin);
  ASSERT_EQ(hud.size(), 1u);
  const sim::NetMessage& h = hud[0];
  EXPECT_EQ(h.dest, 8);
  EXPECT_EQ(h.type, 23);
  const std::vector<FieldKind> hudKinds = {FieldKind::Byte,  FieldKind::Byte,  FieldKind::Short, FieldKind::Short,
                                           FieldKind::Byte,  FieldKind::Byte,  FieldKind::Byte,  FieldKind::Byte,
                                           FieldKind::Byte,  FieldKind::Byte,  FieldKind::Byte,  FieldKind::Byte,
                                           FieldKind::Byte,  FieldKind::Short, FieldKind::Short, FieldKind::Short,
                                           FieldKind::String};
  EXPECT_EQ(h.Kinds(), hudKinds);
  // The values of fields 0 to 15 in order; the first repeats the kind asked for above, and field
  // 16, the text, is compared separately.
  const int hudValues[] = {29, 1, 0, 0, 0, 128, 0, 0, 1, 255, 255, 255, 1, 256, 256, 128};
  for (size_t i = 0; i < 16; i++) EXPECT_EQ(h.Int(i), hudValues[i]) << "field " << i;
  EXPECT_EQ(h.Str(16), harness::kBanner);

  // The bundled map's two buy zones, twelve beams each along their edges,
  // drawn with the laser sprite the game loaded, living one overlay.
  std::vector<int> zones = s.FindByClass("func_buyzone");
  ASSERT_EQ(zones.size(), 2u);
  std::vector<std::string> models = s.Precached(sim::PrecacheKind::Model);
  // Model indexes count from 1 in precache order. If the sprite is missing, find returns the end
  // and this becomes size + 1, which the next check rejects.
  const int laser = (int)(std::find(models.begin(), models.end(), "sprites/laserbeam.spr") - models.begin()) + 1;
  ASSERT_LE(laser, (int)models.size());
  std::vector<sim::NetMessage> beams = s.Messages().TempEntities(0, session.admin);
  ASSERT_EQ(beams.size(), 24u);
  for (size_t k = 0; k < beams.size(); k++) {
    const sim::NetMessage& b = beams[k];
    EXPECT_EQ(b.dest, 8);
    const std::vector<FieldKind> beamKinds = {FieldKind::Byte,  FieldKind::Coord, FieldKind::Coord, FieldKind::Coord,
                                              FieldKind::Coord, FieldKind::Coord, FieldKind::Coord, FieldKind::Short,
                                              FieldKind::Byte,  FieldKind::Byte,  FieldKind::Byte,  FieldKind::Byte,
                                              FieldKind::Byte,  FieldKind::Byte,  FieldKind::Byte,  FieldKind::Byte,
                                              FieldKind::Byte,  FieldKind::Byte};
    EXPECT_EQ(b.Kinds(), beamKinds);
    sim::BeamPoints beam;
    ASSERT_TRUE(sim::DecodeBeamPoints(b, &beam));
    EXPECT_EQ(beam.model, laser);
    EXPECT_FLOAT_EQ(beam.life, 1.0f);
    EXPECT_EQ(beam.color[0], 0);
    EXPECT_EQ(beam.color[1], 255);
    EXPECT_EQ(beam.color[2], 0);
    EXPECT_EQ(beam.brightness, 255);
    // Along one axis of one of the zones' boxes, from corner to corner.
    bool onAZone = false;
    for (int z : zones) {
      sim::Entity zone = s.Ent(z);
      // "along" counts the axes on which the beam's ends differ, "corners" the end coordinates
      // lying on the box's bounds. For a box from 0 to 10 on each axis, the edge (0,0,0)-(10,0,0)
      // gives 1 and 6; a diagonal gives 3 and 6; a line through the middle of a face,
      // (0,5,0)-(10,5,0), gives 1 and 4.
      int along = 0, corners = 0;
      for (int axis = 0; axis < 3; axis++) {
        along += beam.start[axis] != beam.end[axis];
        for (float at : {beam.start[axis], beam.end[axis]})
          corners += at == zone.AbsMin()[axis] || at == zone.AbsMax()[axis];
      }
      onAZone = onAZone || (along == 1 && corners == 6);
    }
    EXPECT_TRUE(onAZone) << "beam " << k;
  }

  // A box the client draws with particles: the selection's, white.
  s.SetView(session.admin, {-390, -390, 36}, {0, 0, 0});
  s.ClientCommand(session.admin, {"slot4"});
  // The frame lasts longer than the one second the beams live, so the overlay is drawn again, now
  // with the selection.
  s.RunFrame(1.5f);
  std::vector<sim::NetMessage> boxes = s.Messages().TempEntities(31, session.admin);
  // Messages have not been cleared since the session began, so a count of one also shows that no
  // such box was drawn before the selection.
  ASSERT_EQ(boxes.size(), 1u);
  const sim::NetMessage& b = boxes[0];
  EXPECT_EQ(b.dest, 8);
  EXPECT_EQ(b.Count(), 11u);
  for (int axis = 0; axis < 3; axis++) EXPECT_EQ(b.Kind(1 + axis), FieldKind::Coord);
  EXPECT_EQ(b.Kind(7), FieldKind::Short);
  EXPECT_EQ(b.Int(7), 10);
  EXPECT_EQ(b.Int(8), 255);
  EXPECT_EQ(b.Int(9), 255);
  EXPECT_EQ(b.Int(10), 255);
}

}  // namespace

namespace {

// Whole UTF-8 characters only: no lead byte without its continuation bytes.
bool WholeUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and pass as
    // ASCII.
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // Zero means a stray continuation byte or an impossible lead. The length test comes first so
    // that the loop below stays inside the text.
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; k++)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; i++) out += piece;
  return out;
}

}  // namespace

TEST(Output, MenusFitWhatTheClientKeeps) {
  // The client keeps 511 characters of a menu: long names are cut in the
  // menu (never inside a character) so that its last line still shows.
  const std::string cyrillic = "x" + Repeat("\xD0\xAF", 63);   // 'x' and 63 times 'Я': 127 bytes
  // Four names of 127 bytes make 508, leaving 3 of the 511 for all other text, so the names must
  // be shortened.
  const std::string names[4] = {std::string(127, 'a'), cyrillic, std::string(127, 'c'), std::string(127, 'd')};
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::string last;                  // the menu's last line
    std::vector<std::string> shown;    // names whose lines must show a prefix of them
  };
  const Case cases[] = {
    {"four long spawn point classes", {"slot1"}, "\n\n5 - Cancel\n", {names[0], names[1], names[2], names[3]}},
    {"a long save name", {"slot6"}, "\n\n1 - OK\n2 - Cancel\n", {std::string(700, 's')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    for (int i = 0; i < 4; i++) s.SetCvar("spawnpoint_type_" + std::to_string(i + 1), names[i] + ";models/player/vip/vip.mdl");
    s.SetCvar("map_save_name", std::string(700, 's'));
    s.LoadMap("tessary_box");
    s.RunFrame(0.1f);
    for (const std::string& key : c.keys) s.ClientCommand(session.admin, {key});
    s.RunFrame(0.1f);
    std::string menu = harness::MenusShown(s, session.admin).back();
    EXPECT_LE(menu.size(), 511u);
    EXPECT_TRUE(WholeUtf8(menu)) << menu;
    ASSERT_GE(menu.size(), c.last.size());
    EXPECT_EQ(menu.substr(menu.size() - c.last.size()), c.last) << menu;
    for (const std::string& name : c.shown) {
      // Twenty bytes are enough to find the line, since the names begin with different letters.
      // The search is by bytes, so a prefix ending inside a character still matches.
      size_t at = menu.find(name.substr(0, 20));
      ASSERT_NE(at, std::string::npos) << menu;
      // A shown name ends at its line break or at a closing quote.
      size_t end = menu.find_first_of("\n\"", at);
      std::string line = menu.substr(at, end - at);
      ASSERT_GT(line.size(), 3u);
      ASSERT_EQ(line.substr(line.size() - 3), "...") << "a cut name says so: " << line;
      // rfind from position 0 is a "starts with" test: what precedes the dots must be an unaltered
      // beginning of the name.
      EXPECT_EQ(name.rfind(line.substr(0, line.size() - 3), 0), 0u) << line;
    }
  }
}

TEST(Output, LongChatLineIsCutBetweenCharactersAndKeepsItsLineBreak) {
  // A map whose file the plugin cannot read: the line naming it is longer
  // than one message, and its cut falls inside a two-byte character.
  const std::string name = "x" + Repeat("\xD0\xBA", 80);   // 'x' and 80 times 'к'
  auto s = harness::StartServer();
  s->AddMapBytes(name, harness::ReadFile(harness::BundledMap("tessary_box.bsp")));
  // The server still gets the complete map to run, while the file read under this path holds three
  // bytes, the count quoted in the message below.
  s->SetLoaderBytes("maps/" + name + ".bsp", sim::Bytes{'B', 'S', 'P'});
  s->LoadMap(name);
  sim::ConnectResult admin = s->Connect("host", "loopback");
  s->RunFrame(2.0f);
  std::vector<std::string> chat = harness::ChatLines(*s, admin.index);
  ASSERT_EQ(chat.size(), 1u);
  // The name starts at byte 41 and its two-byte characters at even offsets from 42. Keeping 189
  // bytes would end on the lead byte at 188; dropping it leaves 188 bytes, 189 with the line
  // break.
  const std::string full = "This map cannot be saved: map file \"maps/" + name +
                           ".bsp\" not loaded: the file is 3 bytes, too short for a map header !\n";
  // Makes sure the uncut line really is too long, so that the checks below test a cut.
  ASSERT_GT(full.size(), 190u);
  EXPECT_LE(chat[0].size(), 190u);
  EXPECT_TRUE(WholeUtf8(chat[0])) << chat[0];
  EXPECT_EQ(chat[0].back(), '\n');
  // The final line break is taken off before comparing, because in the full text the cut point is
  // followed by more of the name.
  EXPECT_EQ(full.rfind(chat[0].substr(0, chat[0].size() - 1), 0), 0u) << chat[0];
  EXPECT_GE(chat[0].size(), 188u) << "only the split character is dropped";
}
