// Every name the engine keeps (the class of a placed entity, a spawn point's
// model in the precache list and in the entity) is a copy in the engine's
// own string pool, so nothing points into the plugin once it is gone; the
// copies read back exactly, whatever the engine does to backslashes.
#include "tests/support/editing_session.h"

namespace {

struct Case {
  const char* what;
  sim::StringEscapes escapes;
  bool farPool;
  std::string classname;   // of spawn point type 1
  std::string model;       // its model, a file in the game
  bool inPool;             // an exact engine copy can be made
};

TEST(EngineStrings, NamesTheEngineKeepsAreItsOwnExactCopies) {
  const Case cases[] = {
    {"plain names", sim::StringEscapes::Shipped, false, "info_player_start", "models/player/urban/urban.mdl", true},
    {"plain names, a 64-bit engine's far pool", sim::StringEscapes::Shipped, true, "info_player_start",
     "models/player/urban/urban.mdl", true},
    {"backslashes, the engine as shipped", sim::StringEscapes::Shipped, false, "my\\class", "models/odd\\x.mdl", true},
    {"backslashes, the original engine", sim::StringEscapes::Original, false, "my\\class", "models/odd\\x.mdl", true},
    {"backslashes, Xash", sim::StringEscapes::Xash, false, "my\\class", "models/odd\\x.mdl", true},
    // No engine copies "\n" as two characters: the plugin's own text is
    // used rather than a changed one.
    {"backslash-n, the engine as shipped", sim::StringEscapes::Shipped, false, "my\\nclass", "models/odd\\x.mdl",
     false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.farPool && sizeof(void*) == 4) continue;   // 32-bit: every address is near
    sim::ServerOptions options;
    options.stringEscapes = c.escapes;
    options.farStringPool = c.farPool;
    harness::Session session;
    session.server = harness::StartServer(options);
    sim::Server& s = session.s();
    std::string file = c.model;
#if defined(_WIN32)
    for (char& ch : file) ch = ch == '\\' ? '/' : ch;   // a backslash separates folders there
#endif
    s.AddGameFile(file, sim::Bytes{'I', 'D', 'S', 'T'});
    s.SetCvar("spawnpoint_type_1", c.classname + ";" + c.model);
    s.AddMapFile(harness::BundledMap("tessary_box.bsp"));
    s.LoadMap("tessary_box");
    session.admin = s.Connect("host", "loopback").index;
    s.SetView(session.admin, {-100, -100, 36}, {0, 90, 0});
    std::vector<int> before = s.FindByClass(c.classname);
    editing::AddSpawnPoint(s, session.admin, 1);
    editing::QueueGround(s, {-50, -100, 0});
    editing::AddItem(s, session.admin, 1);

    std::vector<int> spawn = editing::NewOfClass(s, c.classname, before);
    std::vector<int> items = s.FindByClass("armoury_entity");
    ASSERT_EQ(spawn.size(), 1u);
    sim::Entity e = s.Ent(spawn[0]), item = s.Ent(items.back());
    EXPECT_EQ(e.Classname(), c.classname);
    EXPECT_EQ(e.Model(), c.model);
    EXPECT_EQ(item.Classname(), "armoury_entity");
    EXPECT_TRUE(s.InStringPool(item.StringAddress(hlabi::entvars::classname)));
    EXPECT_TRUE(s.InStringPool(e.StringAddress(hlabi::entvars::model)));
    EXPECT_EQ(s.InStringPool(e.StringAddress(hlabi::entvars::classname)), c.inPool);
    bool precached = false;
    for (const std::string& p : s.Precached()) precached = precached || p == c.model;
    EXPECT_TRUE(precached);
    for (const sim::EngineString& es : s.EngineStrings()) {
      if (es.where.rfind("SetModel", 0) == 0 && es.text == c.model) {
        EXPECT_TRUE(s.InStringPool(es.address)) << es.where;
      }
    }
    EXPECT_EQ(harness::ChatLines(s, session.admin).back(), "AWP created at -50.0, -100.0, 0.0 (armoury_entity)...\n");
  }
}

}  // namespace
