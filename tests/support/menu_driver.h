// Drives the administrator's side of a session key by key and frame by
// frame, and sorts what each step sent to the administrator's client.
#ifndef TESSARY_TESTS_SUPPORT_MENU_DRIVER_H
#define TESSARY_TESTS_SUPPORT_MENU_DRIVER_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/harness.h"

namespace menu {

enum State { kNone = 0, kMainState = 1, kAddSpawnState, kAddItemState, kConfirmRemoveState, kConfirmReloadState,
             kConfirmSaveState, kFillState, kMoreState, kConfirmMoveState };

// The menus with the default settings.
inline const std::string kMain = harness::kMainMenu;
inline const std::string kAddSpawn =
    "Add spawn point\n\nSpawn point types:\n1 - info_player_start\n2 - info_player_deathmatch\n"
    "3 - info_vip_start\n4 - info_vip_start\n\n5 - Cancel\n";
inline const std::string kAddItem =
    "Add item\n\nItem types:\n1 - AWP\n2 - MP5 Navy\n3 - Flashbang\n4 - HE Grenade\n\n5 - Cancel\n";
inline const std::string kConfirmReload = "Discard changes and reload map ?\n\n1 - OK\n2 - Cancel\n";
inline const std::string kMore =
    "More commands:\n1 - Move nearest entity here\n2 - Go to next spawn point\n3 - Repair spawn points\n\n5 - Back\n";

inline std::string FillMenu(int count) {
  return "Fill spawn points to " + std::to_string(count) +
         " per team:\n1 - CT (info_player_start)\n2 - T (info_player_deathmatch)\n3 - Both teams\n\n5 - Cancel\n";
}

inline std::string ConfirmSave(const std::string& name) {
  return "Save map to \"" + name + "\" ?\nUse \"map_save_name\" CVAR to change\n\n1 - OK\n2 - Cancel\n";
}

// origin: the three numbers as the menu shows them, e.g. "-400, -400, 36".
inline std::string ConfirmRemove(const std::string& classname, const std::string& origin) {
  return "Remove entity:\n\"" + classname + "\" (" + origin + ")\n\n1 - OK\n2 - Cancel\n";
}

inline std::string ConfirmMove(const std::string& classname, const std::string& origin) {
  return "Move entity:\n\"" + classname + "\" (" + origin + ")\n\n1 - OK\n2 - Cancel\n";
}

inline std::string Format(const char* format, float x, float y, float z) {
  char text[128];
  snprintf(text, sizeof text, format, x, y, z);
  return text;
}

// "%.0f, %.0f, %.0f" of a position, as the removal confirmation shows it.
inline std::string Whole(const sim::Vec3& v) { return Format("%.0f, %.0f, %.0f", v[0], v[1], v[2]); }
// "%.1f, %.1f, %.1f", as the chat lines show it.
inline std::string Tenths(const sim::Vec3& v) { return Format("%.1f, %.1f, %.1f", v[0], v[1], v[2]); }

struct Box {
  sim::Vec3 mins{};
  sim::Vec3 maxs{};
  int life = 0;
  int red = 0, green = 0, blue = 0;
  bool operator==(const Box& o) const {
    return mins == o.mins && maxs == o.maxs && life == o.life && red == o.red && green == o.green && blue == o.blue;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "box (" << b.mins[0] << " " << b.mins[1] << " " << b.mins[2] << ")-(" << b.maxs[0] << " "
             << b.maxs[1] << " " << b.maxs[2] << ") life " << b.life << " rgb " << b.red << " " << b.green << " "
             << b.blue;
}

// What reached the administrator over one step.
struct Received {
  std::vector<std::string> menus;   // whole menus, their parts joined
  std::vector<std::string> chat;
  std::vector<std::string> cues;    // client commands sent to the administrator
  std::vector<Box> boxes;           // drawn with particles
  std::vector<Box> zones;           // boxes drawn as twelve beams, one along each edge
  std::vector<std::string> hud;
  std::vector<std::string> console; // server console lines
  // One letter per message as sent: m menu (its last part), b box, z a zone's
  // twelfth beam, h HUD, c chat.
  std::string order;
  size_t toOthers = 0;              // messages to anyone else

  bool Nothing() const {
    return menus.empty() && chat.empty() && cues.empty() && boxes.empty() && zones.empty() && hud.empty() &&
           toOthers == 0;
  }
};

// Twelve beams in a row of one colour outline one box: its corners are the
// least and the greatest of their ends.
class BeamBoxes {
 public:
  // True when the beam completes a box, which goes to `out`.
  bool Add(const sim::NetMessage& m, std::vector<Box>* out) {
    sim::BeamPoints beam;
    if (!sim::DecodeBeamPoints(m, &beam)) return false;
    if (count_ == 0) {
      box_ = Box{beam.start, beam.start, static_cast<int>(std::lround(beam.life * 10.0f)), beam.color[0],
                 beam.color[1], beam.color[2]};
    }
    for (const sim::Vec3& p : {beam.start, beam.end}) {
      for (int k = 0; k < 3; k++) {
        box_.mins[k] = std::min(box_.mins[k], p[k]);
        box_.maxs[k] = std::max(box_.maxs[k], p[k]);
      }
    }
    if (++count_ < 12) return false;
    count_ = 0;
    out->push_back(box_);
    return true;
  }

 private:
  int count_ = 0;
  Box box_;
};

// Collects everything sent since the last mark, without clearing the logs
// that other checks read.
class Recorder {
 public:
  Recorder(sim::Server& s, int admin) : s_(s), admin_(admin) { Mark(); }

  void Mark() {
    messages_ = s_.Messages().All().size();
    commands_ = s_.ClientCommands(admin_).size();
    prints_ = s_.ServerPrints().size();
  }

  Received Take() {
    Received r;
    const std::vector<sim::NetMessage>& all = s_.Messages().All();
    std::vector<sim::NetMessage> menuParts;
    for (size_t i = messages_; i < all.size(); i++) {
      const sim::NetMessage& m = all[i];
      if (m.recipient != admin_) {
        r.toOthers++;
        continue;
      }
      if (m.name == "ShowMenu") {
        menuParts.push_back(m);
        if (m.Int(2) == 0) r.order += 'm';   // "more follows" is 0 on a menu's last part
      } else if (m.name == "SayText" && m.Count() >= 2) {
        r.chat.push_back(m.Str(1));
        r.order += 'c';
      } else if (m.type == hlabi::SVC_TEMPENTITY && m.Count() == 11 && m.Int(0) == hlabi::TE_BOX) {
        Box b;
        for (int axis = 0; axis < 3; axis++) {
          b.mins[axis] = m.Float(1 + axis);
          b.maxs[axis] = m.Float(4 + axis);
        }
        b.life = m.Int(7);
        b.red = m.Int(8);
        b.green = m.Int(9);
        b.blue = m.Int(10);
        r.boxes.push_back(b);
        r.order += 'b';
      } else if (m.type == hlabi::SVC_TEMPENTITY && m.Count() == 17 && m.Int(0) == hlabi::TE_TEXTMESSAGE) {
        r.hud.push_back(m.Str(16));
        r.order += 'h';
      } else if (m.type == hlabi::SVC_TEMPENTITY && m.Count() > 0 && m.Int(0) == sim::kTeBeamPoints) {
        if (beams_.Add(m, &r.zones)) r.order += 'z';
      } else {
        r.order += '?';
      }
    }
    for (const sim::ShownMenu& shown : sim::JoinMenus(menuParts)) r.menus.push_back(shown.text);
    std::vector<sim::ClientCommandRecord> commands = s_.ClientCommands(admin_);
    for (size_t i = commands_; i < commands.size(); i++) r.cues.push_back(commands[i].text);
    const std::vector<std::string>& prints = s_.ServerPrints();
    for (size_t i = prints_; i < prints.size(); i++) r.console.push_back(prints[i]);
    Mark();
    return r;
  }

 private:
  sim::Server& s_;
  int admin_;
  size_t messages_ = 0, commands_ = 0, prints_ = 0;
  BeamBoxes beams_;
};

// A command sent by a client and how the host and the game saw it.
struct Command {
  int mres = 0;
  bool gameRan = false;                  // the host let the game's handler run
  std::vector<std::vector<std::string>> gameGot;   // words the game's ClientCommand received
  Received got;                          // what the administrator received meanwhile
};

inline Command SendCommand(sim::Server& s, Recorder& recorder, int client, const std::vector<std::string>& words) {
  recorder.Mark();
  size_t calls = s.Game().CallCount("ClientCommand");
  Command c;
  c.gameRan = s.ClientCommand(client, words);
  const sim::HookOutcome* outcome = s.LastOutcome("ClientCommand");
  c.mres = outcome != nullptr ? outcome->mres : -1;
  std::vector<sim::GameCall> game = s.Game().Calls("ClientCommand");
  for (size_t i = calls; i < game.size(); i++) c.gameGot.push_back(game[i].args);
  c.got = recorder.Take();
  return c;
}

// A frame short enough that a settled menu stays quiet for hundreds of them;
// a power of two keeps the game time exact.
constexpr float kShortFrame = 1.0f / 1024.0f;

// The administrator of a running session.
class Editor {
 public:
  explicit Editor(harness::Session session)
      : session_(std::move(session)), recorder_(*session_.server, session_.admin) {}

  sim::Server& s() { return *session_.server; }
  int admin() const { return session_.admin; }
  Recorder& recorder() { return recorder_; }

  // What the frame sent, after what an earlier Overlay kept for it.
  Received Frame(float dt = kShortFrame) {
    recorder_.Mark();
    s().RunFrame(dt);
    Received r = recorder_.Take();
    if (kept_.empty()) return r;
    Received all = kept_.front();
    kept_.clear();
    Append(&all, r);
    return all;
  }

  // A frame that draws an overlay, with the outlines of it that go out in
  // the frames after (an overlay is spread over frames when it does not fit
  // one): everything else those frames sent is kept for the next Frame.
  Received Overlay(float dt) {
    Received r = Frame(dt);
    for (int i = 0; i < 16; i++) {
      recorder_.Mark();
      s().RunFrame(kShortFrame);
      Received more = recorder_.Take();
      bool outlines = !more.zones.empty() || !more.boxes.empty();
      r.zones.insert(r.zones.end(), more.zones.begin(), more.zones.end());
      r.boxes.insert(r.boxes.end(), more.boxes.begin(), more.boxes.end());
      more.zones.clear();
      more.boxes.clear();
      more.order.erase(std::remove_if(more.order.begin(), more.order.end(), [](char c) { return c == 'z' || c == 'b'; }),
                       more.order.end());
      if (kept_.empty()) kept_.push_back(more); else Append(&kept_.front(), more);
      if (!outlines) break;
    }
    return r;
  }

  Command Send(const std::vector<std::string>& words) { return SendCommand(s(), recorder_, admin(), words); }

  // The first menu and overlay are out and the overlay's menu too: nothing is
  // pending, and the next overlay is due a second after the first frame.
  void Settle() {
    Received first = Frame(0.25f);
    EXPECT_EQ(first.hud.size(), 1u) << "the first frame draws the overlay";
    Received second = Frame();
    EXPECT_EQ(second.menus.size(), 1u) << "the overlay's mark sends the menu on the next frame";
  }

  // The menu of the current state, without moving it: an overlay marks the
  // menu dirty and the frame after it sends the menu.
  std::string CurrentMenu() {
    Received overlay = Frame(1.0f);
    EXPECT_EQ(overlay.hud.size(), 1u) << "a second later the overlay is due";
    Received next = Frame();
    if (next.menus.size() != 1u) {
      ADD_FAILURE() << "the frame after an overlay sent " << next.menus.size() << " menus";
      return "";
    }
    return next.menus[0];
  }

  // Moves from a settled main menu into `state` and lets its menu go out.
  void Enter(int state) {
    static const std::vector<std::string> kKeys[] = {{}, {"slot10"}, {"slot1"}, {"slot3"}, {"slot4"}, {"slot5"},
                                                     {"slot6"}, {"slot7"}, {"slot9"}, {"slot9", "slot1"}};
    for (const std::string& key : kKeys[state]) {
      Command c = Send({key});
      EXPECT_EQ(c.mres, hlabi::MRES_IGNORED);
    }
    Received shown = Frame();
    EXPECT_EQ(shown.menus.size(), 1u) << "entering state " << state;
  }

 private:
  static void Append(Received* to, const Received& from) {
    to->menus.insert(to->menus.end(), from.menus.begin(), from.menus.end());
    to->chat.insert(to->chat.end(), from.chat.begin(), from.chat.end());
    to->cues.insert(to->cues.end(), from.cues.begin(), from.cues.end());
    to->boxes.insert(to->boxes.end(), from.boxes.begin(), from.boxes.end());
    to->zones.insert(to->zones.end(), from.zones.begin(), from.zones.end());
    to->hud.insert(to->hud.end(), from.hud.begin(), from.hud.end());
    to->console.insert(to->console.end(), from.console.begin(), from.console.end());
    to->order += from.order;
    to->toOthers += from.toOthers;
  }

  harness::Session session_;
  Recorder recorder_;
  std::vector<Received> kept_;   // at most one: what Overlay's extra frames sent
};

// An editor around a server that the test set up itself.
inline Editor EditorOf(std::unique_ptr<sim::Server> server, int admin) {
  harness::Session session;
  session.server = std::move(server);
  session.admin = admin;
  return Editor(std::move(session));
}

inline Editor StartEditor(const std::string& mapPath = harness::BundledMap("tessary_box.bsp"),
                          sim::ServerOptions options = sim::ServerOptions()) {
  return Editor(harness::StartSession(mapPath, options));
}

// The zone boxes an overlay draws with the given type table: for each type in
// order, every entity of its class in the engine's search order.
struct ZoneType {
  std::string classname;
  int red, green, blue;
};

inline const std::vector<ZoneType>& DefaultZoneTypes() {
  static const std::vector<ZoneType> types = {{"func_buyzone", 0, 255, 0},
                                              {"func_bomb_target", 255, 0, 0},
                                              {"func_hostage_rescue", 0, 0, 255},
                                              {"func_vip_safetyzone", 0, 0, 255},
                                              {"func_escapezone", 0, 0, 255}};
  return types;
}

// What the client draws of a box: along each of the 24 edges of its six
// faces a particle every 2 units and one at the end.
inline int Particles(const Box& b) {
  int steps = 0;
  for (int k = 0; k < 3; k++) steps += static_cast<int>(std::floor((b.maxs[k] - b.mins[k]) / 2.0f));
  return 8 * steps + 24;
}

inline float Distance2(const sim::Vec3& p, const Box& b) {
  float d2 = 0.0f;
  for (int k = 0; k < 3; k++) {
    float d = p[k] < b.mins[k] ? b.mins[k] - p[k] : p[k] > b.maxs[k] ? p[k] - b.maxs[k] : 0.0f;
    d2 += d * d;
  }
  return d2;
}

// Nearest to `from` first, at one distance the cheaper, in the order given
// where both tie.
inline std::vector<size_t> ByClaim(const std::vector<Box>& boxes, const sim::Vec3& from) {
  std::vector<size_t> order(boxes.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    float da = Distance2(from, boxes[a]), db = Distance2(from, boxes[b]);
    return da != db ? da < db : Particles(boxes[a]) < Particles(boxes[b]);
  });
  return order;
}

// The particle boxes of one overlay the client can draw, in the order they
// go out: the nearest to `from` first within 3000 particles (`spent` gone
// already on the selection), a box too dear for what is left passed over.
inline std::vector<Box> WithinParticles(const std::vector<Box>& boxes, const sim::Vec3& from, int spent = 0) {
  std::vector<Box> out;
  for (size_t i : ByClaim(boxes, from)) {
    if (spent + Particles(boxes[i]) > 3000) continue;
    spent += Particles(boxes[i]);
    out.push_back(boxes[i]);
  }
  return out;
}

// Every zone entity's box, for each type in order, in the engine's search
// order; each lives one overlay.
inline std::vector<Box> AllZoneBoxes(sim::Server& s, const std::vector<ZoneType>& types = DefaultZoneTypes()) {
  std::vector<Box> boxes;
  for (const ZoneType& t : types) {
    for (int index : s.FindByClass(t.classname)) {
      sim::Entity e = s.Ent(index);
      boxes.push_back(Box{e.AbsMin(), e.AbsMax(), 10, t.red, t.green, t.blue});
    }
  }
  return boxes;
}

// The zones an overlay outlines with beams, in the order they go out: the
// nearest first, ten at the most (twelve beams each, within 120).
inline std::vector<Box> ZoneBoxes(sim::Server& s, int admin, const std::vector<ZoneType>& types = DefaultZoneTypes()) {
  std::vector<Box> all = AllZoneBoxes(s, types), out;
  for (size_t i : ByClaim(all, s.Ent(admin).Origin())) {
    if (out.size() == 10) break;
    out.push_back(all[i]);
  }
  return out;
}

inline Box SelectionBox(const sim::Entity& e) { return Box{e.AbsMin(), e.AbsMax(), 10, 255, 255, 255}; }

}  // namespace menu

#endif
