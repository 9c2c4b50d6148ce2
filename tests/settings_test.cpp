// The type tables built from the settings at each map start, as the menus,
// the zone boxes, the spawn point models and the items' keys show them.
#include <algorithm>
#include <array>

#include "tests/support/editing_session.h"

namespace {

using editing::Press;

// The row ItemRowGrammar starts from: name, count, item. A 3 or a 5 seen after a restart therefore
// means that field was kept, not read from the new value.
const char kGun[] = "Gun;3;5";
const char kTypeA[] = "info_tessary_a;models/player/gign/gign.mdl";

// The whole menu text is built, so a comparison also pins the order of the rows, the blank lines
// and the cancel key.
std::string SpawnMenu(const std::string& r1, const std::string& r2, const std::string& r3, const std::string& r4) {
  return "Add spawn point\n\nSpawn point types:\n1 - " + r1 + "\n2 - " + r2 + "\n3 - " + r3 + "\n4 - " + r4 +
         "\n\n5 - Cancel\n";
}

std::string ItemMenu(const std::string& r1, const std::string& r2, const std::string& r3, const std::string& r4) {
  return "Add item\n\nItem types:\n1 - " + r1 + "\n2 - " + r2 + "\n3 - " + r3 + "\n4 - " + r4 + "\n\n5 - Cancel\n";
}

// Opens a type menu, reads it, and cancels back to the main menu.
std::string ShownTypeMenu(sim::Server& s, int admin, int mainKey) {
  // Key 1 opens the spawn point types and key 3 the item types; both menus put Cancel on 5, which
  // is why one helper serves both. The menu has to be read before that key is pressed.
  Press(s, admin, {mainKey});
  std::string menu = editing::NextMenu(s, admin);
  Press(s, admin, {5});
  return menu;
}

using Colour = std::array<int, 3>;

// The colours of the zone boxes of the next overlay, in drawing order.
// Zones are outlined with twelve beams each: one colour for every twelve.
std::vector<Colour> NextZoneColours(sim::Server& s, int admin) {
  // The message log keeps earlier overlays, so the count taken here marks where the next one
  // begins.
  size_t before = s.Messages().TempEntities(sim::kTeBeamPoints, admin).size();
  s.RunFrame(1.5f);
  // An overlay's messages are spread over a few frames.
  for (int i = 0; i < 4; i++) s.RunFrame(0.01f);
  std::vector<sim::NetMessage> beams = s.Messages().TempEntities(sim::kTeBeamPoints, admin);
  std::vector<Colour> colours;
  // Only full groups of twelve count. With 24 beams before and 48 after, i takes 24 and 36 and
  // gives two colours; with 47 after, the second group is incomplete and is dropped.
  for (size_t i = before; i + 11 < beams.size(); i += 12) {
    sim::BeamPoints beam;
    // Only the first beam of each group is decoded. One that cannot be decoded adds no colour, so
    // the caller's comparison fails on the length.
    if (sim::DecodeBeamPoints(beams[i], &beam)) colours.push_back({beam.color[0], beam.color[1], beam.color[2]});
  }
  return colours;
}

// The second map start reads the changed setting; the first filled the row.
void RestartWith(sim::Server& s, const std::string& name, const std::string& value) {
  // The setting must be changed before the load, because a running map keeps the table it was
  // started with.
  s.SetCvar(name, value);
  s.LoadMap(s.MapName());
}

// With no setting given, the built-in rows must show up alike in the menus, the outlines, the
// models of the map's spawn points and the keys of placed items.
TEST(Settings, DefaultTables) {
  // One entity for each class the default tables are expected to name: three spawn point classes
  // and five zone classes, hence five colours below.
  const std::string text = editing::BoxWorldspawn() + editing::PointEntity("info_player_start", "-300 0 36") +
                           editing::PointEntity("info_player_deathmatch", "300 0 36") +
                           editing::PointEntity("info_vip_start", "0 300 36") +
                           editing::PointEntity("func_buyzone", "10 0 0") +
                           editing::PointEntity("func_bomb_target", "20 0 0") +
                           editing::PointEntity("func_hostage_rescue", "30 0 0") +
                           editing::PointEntity("func_vip_safetyzone", "40 0 0") +
                           editing::PointEntity("func_escapezone", "50 0 0");
  harness::Session session = editing::Start(text);
  sim::Server& s = session.s();
  const int admin = session.admin;
  s.SetView(admin, {0, 0, 36}, {0, 0, 0});

  EXPECT_EQ(ShownTypeMenu(s, admin, 1),
            SpawnMenu("info_player_start", "info_player_deathmatch", "info_vip_start", "info_vip_start"));
  EXPECT_EQ(ShownTypeMenu(s, admin, 3), ItemMenu("AWP", "MP5 Navy", "Flashbang", "HE Grenade"));
  EXPECT_EQ(NextZoneColours(s, admin),
            (std::vector<Colour>{{0, 255, 0}, {255, 0, 0}, {0, 0, 255}, {0, 0, 255}, {0, 0, 255}}));

  // Three entries stand for four rows, since rows 3 and 4 both name info_vip_start.
  const std::pair<const char*, const char*> models[] = {{"info_player_start", "models/player/urban/urban.mdl"},
                                                        {"info_player_deathmatch", "models/player/terror/terror.mdl"},
                                                        {"info_vip_start", "models/player/vip/vip.mdl"}};
  for (const auto& m : models) {
    std::vector<int> found = s.FindByClass(m.first);
    // An assertion and not an expectation, because found[0] is read next and an empty result must
    // end the test first.
    ASSERT_EQ(found.size(), 1u) << m.first;
    EXPECT_EQ(s.Ent(found[0]).Model(), m.second);
    EXPECT_EQ(s.Ent(found[0]).Rendermode(), hlabi::kRenderTransAlpha);
    EXPECT_FLOAT_EQ(s.Ent(found[0]).Renderamt(), 150.0f);
  }

  // The expected count and item of each type, in menu order: type 3 is looked up as keys[2], count
  // 2 and item 14.
  const std::pair<const char*, const char*> keys[] = {{"2", "10"}, {"2", "0"}, {"2", "14"}, {"2", "15"}};
  for (int type = 1; type <= 4; type++) {
    SCOPED_TRACE("item type " + std::to_string(type));
    std::vector<int> before = s.FindByClass("armoury_entity");
    // The ground spot is queued before the item is added. Each type gets its own, 40 units further
    // along x: type 3 lands at 120.
    editing::QueueGround(s, {type * 40.0f, 0, 0});
    editing::AddItem(s, admin, type);
    // Items of earlier rounds stay on the map, so only what was not in the list taken before
    // counts as this round's.
    std::vector<int> added = editing::NewOfClass(s, "armoury_entity", before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(s.Game().KeyValue(added[0], "count"), keys[type - 1].first);
    EXPECT_EQ(s.Game().KeyValue(added[0], "item"), keys[type - 1].second);
  }
}

// A value given to row 1 while it holds kTypeA, with the class and model the row must have after
// the next map start.
struct SpawnRowCase {
  const char* what;
  std::string value;
  std::string classname;
  std::string model;
};

TEST(Settings, SpawnPointRowGrammar) {
  const std::string longClass(127, 'x');
  // The 127 letters fill everything that is read of a value, so the separator and the model behind
  // them are lost and the old model stays. The tail is 27 characters long, which makes 154, and 46
  // filler letters bring the value to 200.
  std::string longValue = longClass + ";models/player/sas/sas.mdl;";
  longValue += std::string(200 - longValue.size(), 'p');
  const SpawnRowCase cases[] = {
    {"separators before, between and after", ";info_tessary_b;;models/player/sas/sas.mdl;", "info_tessary_b",
     "models/player/sas/sas.mdl"},
    {"fields beyond the row are ignored", "info_tessary_b;models/player/sas/sas.mdl;extra;more", "info_tessary_b",
     "models/player/sas/sas.mdl"},
    {"too few fields keep the model", "info_tessary_b", "info_tessary_b", "models/player/gign/gign.mdl"},
    {"an empty value keeps the row", "", "info_tessary_a", "models/player/gign/gign.mdl"},
    {"separators only keep the row", ";;;", "info_tessary_a", "models/player/gign/gign.mdl"},
    {"200 characters are read as their first 127", longValue, longClass, "models/player/gign/gign.mdl"},
  };
  ASSERT_EQ(longValue.size(), 200u);
  for (const SpawnRowCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own session, so a field kept by one case cannot leak into the next.
    harness::Session session = editing::Start("", {{"spawnpoint_type_1", kTypeA}});
    sim::Server& s = session.s();
    s.SetCvar("spawnpoint_type_1", c.value);
    // Rows 2 to 4 are not configured here and must keep their defaults whatever row 1 is given.
    const std::string rest[3] = {"info_player_deathmatch", "info_vip_start", "info_vip_start"};
    EXPECT_EQ(ShownTypeMenu(s, session.admin, 1), SpawnMenu("info_tessary_a", rest[0], rest[1], rest[2]))
        << "a change waits for the next map start";
    s.LoadMap("tessary_box");
    EXPECT_EQ(ShownTypeMenu(s, session.admin, 1), SpawnMenu(c.classname, rest[0], rest[1], rest[2]));

    s.SetView(session.admin, {0, 0, 36}, {0, 0, 0});
    editing::AddSpawnPoint(s, session.admin, 1);
    // The map has no entity of these made-up classes, so a count of one is the spawn point just
    // placed.
    std::vector<int> added = s.FindByClass(c.classname);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(s.Ent(added[0]).Model(), c.model);
  }
}

// The new value for a row that holds kGun, and the three fields expected afterwards. Count and
// item are strings because they are passed on as text and never turned into numbers.
struct ItemRowCase {
  const char* what;
  std::string value;
  std::string name, count, item;
};

TEST(Settings, ItemRowGrammar) {
  // Two limits overlap here. The whole value is cut first: 125 letters and ";7" make 127
  // characters, so the 7 is read, ";8" is lost and the item stays 5. Then each field is cut to its
  // own size: the name to 95, count and item to 31.
  const ItemRowCase cases[] = {
    {"separators before, between and after", ";;Knife;;7;;9;", "Knife", "7", "9"},
    {"name and count only keep the item", "Rifle;4", "Rifle", "4", "5"},
    {"a name only keeps count and item", "Rifle", "Rifle", "3", "5"},
    {"an empty value keeps the row", "", "Gun", "3", "5"},
    {"a name of 100 characters keeps its first 95", std::string(100, 'n') + ";2;0", std::string(95, 'n'), "2", "0"},
    {"a field past character 127 is not read", std::string(125, 'm') + ";7;8", std::string(95, 'm'), "7", "5"},
    {"count and item keep their first 31", "Gun;" + std::string(40, '1') + ";" + std::string(40, '2'), "Gun",
     std::string(31, '1'), std::string(31, '2')},
    {"texts that are no numbers stay texts", "Odd;two;x y", "Odd", "two", "x y"},
  };
  for (const ItemRowCase& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session session = editing::Start("", {{"customitem_type_1", kGun}});
    sim::Server& s = session.s();
    RestartWith(s, "customitem_type_1", c.value);
    EXPECT_EQ(ShownTypeMenu(s, session.admin, 3), ItemMenu(c.name, "MP5 Navy", "Flashbang", "HE Grenade"));

    s.SetView(session.admin, {0, 0, 36}, {0, 0, 0});
    // Taken after the restart, since the map load builds the entities anew and an older list would
    // not match them.
    std::vector<int> before = s.FindByClass("armoury_entity");
    editing::QueueGround(s, {64, 64, 0});
    editing::AddItem(s, session.admin, 1);
    std::vector<int> added = editing::NewOfClass(s, "armoury_entity", before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(s.Game().KeyValue(added[0], "count"), c.count);
    EXPECT_EQ(s.Game().KeyValue(added[0], "item"), c.item);
    std::string text = editing::EntityText(s, session.admin);
    // The saved text must be the box map's own plus exactly one block, which shows that the odd
    // texts reach the file unchanged and nothing else was touched.
    EXPECT_EQ(text, editing::BoxText() + editing::ArmouryBlock({64, 64, 0}, {0, 0, 0}, c.count, c.item));
  }
}

struct ZoneRowCase {
  const char* what;
  std::string value;
  std::vector<Colour> boxes;   // the box map's two buy zones
};

TEST(Settings, ZoneRowGrammar) {
  // A colour field that is present but has no digits becomes 0, while one that is absent keeps the
  // old value: "255x;abc;7" gives 255, 0, 7, but "10;20" leaves the blue at 3.
  const ZoneRowCase cases[] = {
    {"digits then a letter, and no digits", "func_buyzone;255x;abc;7", {{255, 0, 7}, {255, 0, 7}}},
    {"a missing blue keeps its value", "func_buyzone;10;20", {{10, 20, 3}, {10, 20, 3}}},
    {"blanks and signs before the digits", "func_buyzone; 12;+13;\t14", {{12, 13, 14}, {12, 13, 14}}},
    {"separators before, between and after", ";;func_buyzone;;40;;50;;60;;", {{40, 50, 60}, {40, 50, 60}}},
    {"an empty value keeps the row", "", {{1, 2, 3}, {1, 2, 3}}},
    {"another class outlines other entities", "func_nothing;9;9;9", {}},
  };
  for (const ZoneRowCase& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session session = editing::Start("", {{"specialzone_type_1", "func_buyzone;1;2;3"}});
    sim::Server& s = session.s();
    // Proves that the first map start filled the row; without it, a kept 3 for blue would show
    // nothing.
    ASSERT_EQ(NextZoneColours(s, session.admin), (std::vector<Colour>{{1, 2, 3}, {1, 2, 3}}));
    RestartWith(s, "specialzone_type_1", c.value);
    EXPECT_EQ(NextZoneColours(s, session.admin), c.boxes);
  }
}

// Both rows are applied to the one entity in row order, so the model of the later row is the one
// that remains.
TEST(Settings, SameClassInTwoRowsTakesBothModelsInTurn) {
  const std::string text = editing::BoxWorldspawn() + editing::PointEntity("info_vip_start", "0 300 36");
  harness::Session session = editing::Start(text, {{"spawnpoint_type_3", "info_vip_start;models/player/gign/gign.mdl"},
                                                   {"spawnpoint_type_4", "info_vip_start;models/player/sas/sas.mdl"}});
  sim::Server& s = session.s();
  std::vector<int> vip = s.FindByClass("info_vip_start");
  ASSERT_EQ(vip.size(), 1u);
  std::vector<std::string> models;
  // The log holds the calls for every entity, so it is narrowed to this edict to see the order of
  // its two models.
  for (const sim::SetModelCall& call : s.SetModelCalls())
    if (call.edict == vip[0]) models.push_back(call.model);
  EXPECT_EQ(models, (std::vector<std::string>{"models/player/gign/gign.mdl", "models/player/sas/sas.mdl"}));
  EXPECT_EQ(s.Ent(vip[0]).Model(), "models/player/sas/sas.mdl");
}

// The game precaches only its own player models; a configured model of
// another file is precached by the plugin, or the engine would stop at the
// first spawn point of that type.
TEST(Settings, ConfiguredModelIsPrecachedAtWorldSpawn) {
  const char kModel[] = "models/tessary/marker.mdl";
  // The server is started by hand because the model file and the setting must both be in place
  // before the first map load.
  auto server = harness::StartServer();
  sim::Server& s = *server;
  s.AddGameFile(kModel, sim::Bytes{'I', 'D', 'S', 'T', 10, 0, 0, 0});
  s.SetCvar("spawnpoint_type_1", std::string("info_player_start;") + kModel);
  s.AddMapFile(harness::BundledMap("tessary_box.bsp"));
  s.LoadMap("tessary_box");

  std::vector<std::string> precached = s.Precached();
  EXPECT_NE(std::find(precached.begin(), precached.end(), kModel), precached.end());
  std::vector<int> starts = s.FindByClass("info_player_start");
  ASSERT_EQ(starts.size(), 2u);
  for (int i : starts) EXPECT_EQ(s.Ent(i).Model(), kModel);

  sim::ConnectResult admin = s.Connect("host", "loopback");
  s.SetView(admin.index, {0, 0, 36}, {0, 0, 0});
  editing::AddSpawnPoint(s, admin.index, 1);
  // The map's two spawn points are passed as the known ones, so only the placed one is left.
  std::vector<int> added = editing::NewOfClass(s, "info_player_start", starts);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(s.Ent(added[0]).Model(), kModel);
}

// Precaching or setting a missing model stops the real engine: the run
// getting through the map start and a placement shows neither happened.
TEST(Settings, MissingModelIsNamedOnceAndLeftOut) {
  const char kModel[] = "models/tessary/absent.mdl";
  harness::Session session = editing::Start("", {{"spawnpoint_type_1", std::string("info_player_start;") + kModel}});
  sim::Server& s = session.s();

  // Two spawn points of the map use the row, yet the model may be named in one line only.
  int lines = 0;
  for (const std::string& p : s.ServerPrints()) lines += p.find(kModel) != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1);
  const std::vector<std::string>& calls = s.PrecacheCalls();
  EXPECT_EQ(std::find(calls.begin(), calls.end(), kModel), calls.end());

  std::vector<int> starts = s.FindByClass("info_player_start");
  ASSERT_EQ(starts.size(), 2u);
  for (int i : starts) {
    // The translucent look comes with the model: without one, the entity keeps its normal
    // rendering too.
    EXPECT_EQ(s.Ent(i).Model(), "");
    EXPECT_EQ(s.Ent(i).Rendermode(), hlabi::kRenderNormal);
  }
  // The bad model affects its own row only; the other team's spawn points still get theirs.
  for (int i : s.FindByClass("info_player_deathmatch")) EXPECT_EQ(s.Ent(i).Model(), "models/player/terror/terror.mdl");

  s.SetView(session.admin, {-200, 200, 36}, {0, 0, 0});
  editing::Listener heard(s, session.admin);
  editing::AddSpawnPoint(s, session.admin, 1);
  std::vector<int> added = editing::NewOfClass(s, "info_player_start", starts);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(s.Ent(added[0]).Model(), "");
  // Comparing the whole chat shows that the placement does not complain about the model again. The
  // height is the administrator's 36 plus 5.
  EXPECT_EQ(heard.Chat(), (std::vector<std::string>{"Spawn point created at -200.0, 200.0, 41.0 (info_player_start)...\n"}));
  EXPECT_EQ(heard.Cues(), (std::vector<std::string>{harness::kPlacedCue}));
}

}  // namespace
