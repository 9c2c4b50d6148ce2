// Driving the editing operations through the administrator's keys, and
// reading back what they left in the game, in the entity text and on disk.
#ifndef TESSARY_TESTS_SUPPORT_EDITING_SESSION_H
#define TESSARY_TESTS_SUPPORT_EDITING_SESSION_H

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/bsp_fixture.h"
#include "tests/support/harness.h"

namespace editing {

using Pairs = std::vector<std::pair<std::string, std::string>>;

inline sim::Bytes BoxBytes() { return harness::ReadFile(harness::BundledMap("tessary_box.bsp")); }
inline std::string BoxText() { return fixture::EntitiesOf(BoxBytes()); }

// The box's worldspawn block: every fixture map starts with it.
inline std::string BoxWorldspawn() {
  std::string text = BoxText();
  return text.substr(0, text.find("}\n") + 2);
}

// One entity block laid out as the map compiler and the plugin write them.
inline std::string Block(const Pairs& pairs) {
  std::string b = "{\n";
  for (const auto& kv : pairs) b += "\"" + kv.first + "\" \"" + kv.second + "\"\n";
  return b + "}\n";
}

inline std::string PointEntity(const std::string& classname, const std::string& origin) {
  return Block({{"origin", origin}, {"classname", classname}});
}

inline const char* const kFixtureMap = "edit_fixture";

// A session on the box map, or on the box's geometry with the given entity
// text; the settings are set before the first map start reads them.
inline harness::Session Start(const std::string& entityText = "", const Pairs& settings = {},
                              const sim::ServerOptions& options = sim::ServerOptions()) {
  harness::Session session;
  session.server = harness::StartServer(options);
  sim::Server& s = *session.server;
  for (const auto& kv : settings) s.SetCvar(kv.first, kv.second);
  if (entityText.empty()) {
    s.AddMapFile(harness::BundledMap("tessary_box.bsp"));
    s.LoadMap("tessary_box");
  } else {
    s.AddMapBytes(kFixtureMap, fixture::WithEntities(BoxBytes(), entityText));
    s.LoadMap(kFixtureMap);
  }
  sim::ConnectResult admin = s.Connect("host", "loopback");
  EXPECT_TRUE(admin.admitted);
  session.admin = admin.index;
  return session;
}

// The administrator's number keys, as "slotN" commands.
inline void Press(sim::Server& s, int admin, std::initializer_list<int> keys) {
  for (int key : keys) s.ClientCommand(admin, {"slot" + std::to_string(key)});
}

inline void AddSpawnPoint(sim::Server& s, int admin, int type) { Press(s, admin, {1, type}); }
inline void AddItem(sim::Server& s, int admin, int type) { Press(s, admin, {3, type}); }
inline void SelectNearest(sim::Server& s, int admin) { Press(s, admin, {4}); }
inline void RemoveNearest(sim::Server& s, int admin) { Press(s, admin, {4, 1}); }
inline void SaveMap(sim::Server& s, int admin) { Press(s, admin, {6, 1}); }

// A scripted sight line that ends on a surface with that normal.
inline void QueueGround(sim::Server& s, const sim::Vec3& at, const sim::Vec3& normal = {0.0f, 0.0f, 1.0f}) {
  sim::TraceScript t;
  t.fraction = 0.25f;
  t.endPos = at;
  t.planeNormal = normal;
  s.QueueTrace(t);
}

// The entity text as the plugin holds it, through its own dump.
inline std::string EntityText(sim::Server& s, int admin) {
  s.ClientCommand(admin, {"dumpent"});
  return s.ReadRootText("tessary_mm-cur.txt");
}

// The menu that the next frame sends, or "" when none goes out.
inline std::string NextMenu(sim::Server& s, int admin) {
  size_t before = harness::MenusShown(s, admin).size();
  s.RunFrame(0.01f);
  std::vector<std::string> menus = harness::MenusShown(s, admin);
  return menus.size() > before ? menus.back() : std::string();
}

inline std::string ConfirmRemoveMenu(const std::string& classname, const sim::Vec3& origin) {
  char head[64];
  snprintf(head, sizeof head, "\" (%.0f, %.0f, %.0f)\n\n1 - OK\n2 - Cancel\n", origin[0], origin[1], origin[2]);
  return "Remove entity:\n\"" + classname + head;
}

// What the administrator was told, and what the console printed, from the
// moment the listener was made.
class Listener {
 public:
  Listener(sim::Server& s, int admin)
      : s_(s), admin_(admin), chat_(harness::ChatLines(s, admin).size()),
        cues_(harness::CommandsTo(s, admin).size()), prints_(s.ServerPrints().size()) {}
  std::vector<std::string> Chat() const { return Tail(harness::ChatLines(s_, admin_), chat_); }
  std::vector<std::string> Cues() const { return Tail(harness::CommandsTo(s_, admin_), cues_); }
  std::vector<std::string> Console() const { return Tail(s_.ServerPrints(), prints_); }

 private:
  static std::vector<std::string> Tail(const std::vector<std::string>& all, size_t from) {
    return from < all.size() ? std::vector<std::string>(all.begin() + (long)from, all.end())
                             : std::vector<std::string>();
  }
  sim::Server& s_;
  int admin_;
  size_t chat_, cues_, prints_;
};

// The blocks that placement appends, composed as the plugin composes them.
inline std::string SpawnPointBlock(const sim::Vec3& o, const sim::Vec3& a, const std::string& classname) {
  std::vector<char> b(classname.size() + 512);
  snprintf(b.data(), b.size(), "{\n\"origin\" \"%.0f %.0f %.0f\"\n\"angles\" \"%.0f %.0f %.0f\"\n\"classname\" \"%s\"\n}\n",
           o[0], o[1], o[2], a[0], a[1], a[2], classname.c_str());
  return b.data();
}

inline std::string ArmouryBlock(const sim::Vec3& o, const sim::Vec3& a, const std::string& count,
                                const std::string& item) {
  std::vector<char> b(count.size() + item.size() + 512);
  snprintf(b.data(), b.size(),
           "{\n\"origin\" \"%.0f %.0f %.0f\"\n\"angles\" \"%.0f %.0f %.0f\"\n\"count\" \"%s\"\n\"item\" \"%s\"\n"
           "\"classname\" \"armoury_entity\"\n}\n",
           o[0], o[1], o[2], a[0], a[1], a[2], count.c_str(), item.c_str());
  return b.data();
}

// Entities of a class that were not there before.
inline std::vector<int> NewOfClass(const sim::Server& s, const std::string& classname, const std::vector<int>& before) {
  std::vector<int> added;
  for (int i : s.FindByClass(classname)) {
    bool old = false;
    for (int b : before) old = old || b == i;
    if (!old) added.push_back(i);
  }
  return added;
}

}  // namespace editing

#endif
