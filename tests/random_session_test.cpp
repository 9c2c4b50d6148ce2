// A long random editing session in the simulated server: keys in every menu,
// moves, aims, dumps, saves, restarts, disconnects and reconnects. The test
// keeps its own copy of the entity text and applies to it what each step must
// do; every step's chat lines, cues and menus are checked against it, a dump
// every few hundred steps compares the whole text, each save compares the
// saved entity lump (its length counts the one terminator), and at the end of
// every episode every entity the text holds a block for is removed for real.
//
// TESSARY_RANDOM_STEPS sets the steps per map (default 100000; 1000000 for a
// long run), TESSARY_RANDOM_SEED the seed (default 1), TESSARY_RANDOM_MAP the
// real map from the shared folder (default de_tw.bsp), and
// TESSARY_RANDOM_DUMP_EVERY the steps between full comparisons (1 finds the
// very step at fault). A failure names the seed, the map and the step; the
// same seed replays the same session.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/bsp_fixture.h"
#include "tests/support/harness.h"

namespace {

using sim::Vec3;

// The default settings: what the plugin places and may remove.
const char* const kSpawnClasses[4] = {"info_player_start", "info_player_deathmatch", "info_vip_start",
                                      "info_vip_start"};
struct ItemRow {
  const char* name;
  const char* count;
  const char* item;
};
const ItemRow kItems[4] = {{"AWP", "2", "10"}, {"MP5 Navy", "2", "0"}, {"Flashbang", "2", "14"},
                           {"HE Grenade", "2", "15"}};
const char kArmoury[] = "armoury_entity";
const char kSavedLine[] = "Map saved to \"cstrike/maps/new_map.bsp\" !\n";

enum State { MAIN = 1, ADD_SPAWN, ADD_ITEM, CONFIRM_REMOVE, CONFIRM_RELOAD, CONFIRM_SAVE };
const char* const kMenuStarts[7] = {"", "Available commands:\n", "Add spawn point\n", "Add item\n",
                                    "Remove entity:\n", "Discard changes and reload map ?\n", "Save map to \""};

long EnvOr(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

// The same numbers on every platform, unlike the standard distributions.
struct Random {
  uint64_t state;
  explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return (uint32_t)(state >> 11);
  }
  int Below(int n) { return (int)(Next() % (uint32_t)n); }
  float Between(float a, float b) { return a + (b - a) * (float)(Next() % 100000) / 100000.0f; }
};

// A whole number as the plugin writes it: "%.0f", but never "-0".
double Whole(float v) { return v >= -0.5f && v <= 0.0f ? 0.0 : v; }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// Where two long texts part, with a little of each from there.
std::string FirstDifference(const std::string& got, const std::string& want) {
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) at++;
  size_t from = at > 80 ? at - 80 : 0;
  return "at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + " (expected " +
         std::to_string(want.size()) + "):\n  got  ..." + got.substr(from, 200) + "\n  want ..." + want.substr(from, 200);
}

bool IsRemovableClass(const std::string& cls) {
  for (const char* c : kSpawnClasses)
    if (cls == c) return true;
  return cls == kArmoury;
}

// --- the removal search, as the entity text must answer it -------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number (blanks, sign, digits, fraction, exponent) as a float; 0
// when there is none.
float ReadNumber(const std::string& text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) at++;
  size_t i = at;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) i++;
  size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) i++, digits++;
  if (i < text.size() && text[i] == '.') {
    i++;
    while (i < text.size() && IsDigit(text[i])) i++, digits++;
  }
  if (digits == 0) return 0.0f;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) j++;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) j++;
      i = j;
    }
  }
  return (float)std::strtod(text.substr(at, std::min<size_t>(i - at, 63)).c_str(), nullptr);
}

struct Search {
  bool found = false;
  size_t start = 0, end = 0;
  int parseMessages = 0;   // blocks of the class without an origin key, passed over
};

Search FindBlockOf(const std::string& text, const std::string& cls, const Vec3& origin,
                   const std::function<bool(size_t)>& ownedByOther = nullptr) {
  Search r;
  if (cls.empty()) return r;
  size_t from = 0;
  for (size_t hit = text.find(cls, from); hit != std::string::npos; hit = text.find(cls, from)) {
    size_t start = hit;
    while (start > 0 && text[start] != '{') start--;
    size_t close = text.find('}', start);
    if (text[start] != '{' || (close != std::string::npos && close < hit)) {
      from = hit + 1;   // outside every block
      continue;
    }
    // A block takes the line break after its "}", nothing else.
    size_t end = close == std::string::npos ? text.size() : close + 1;
    if (end < text.size() && (text[end] == '\n' || text[end] == '\r')) end++;
    from = end;
    size_t key = text.find("\"origin\"", start);
    if (key == std::string::npos || key + 8 > end) {
      r.parseMessages++;
      continue;
    }
    if (key + 10 > text.size()) continue;
    size_t p = key + 10;
    bool match = true;
    for (int axis = 0; axis < 3 && match; axis++) {
      if (axis > 0) {
        size_t blank = text.find(' ', p);
        if (blank == std::string::npos) {
          match = false;
          break;
        }
        p = blank + 1;
      }
      match = std::fabs(ReadNumber(text, p) - origin[axis]) < 1.0f;
    }
    if (!match || (ownedByOther && ownedByOther(start))) continue;
    r.found = true;
    r.start = start;
    r.end = end;
    return r;
  }
  return r;
}

// The blocks of a text as the engine's parser reads them (quoted tokens may
// hold braces): each from its "{" to its "}" and the one line break after it,
// with its first classname.
struct Span {
  size_t start = 0, end = 0;
  std::string classname;
};

std::vector<Span> BlockSpans(const std::string& text) {
  std::vector<Span> spans;
  size_t i = 0;
  auto skip = [&]() { while (i < text.size() && (unsigned char)text[i] <= ' ') i++; };
  // One token from i: its text without quotes.
  auto token = [&](std::string* out) {
    if (text[i] == '"') {
      size_t close = text.find('"', i + 1);
      size_t end = close == std::string::npos ? text.size() : close + 1;
      *out = text.substr(i + 1, (close == std::string::npos ? text.size() : close) - i - 1);
      i = end;
    } else if (text[i] == '{' || text[i] == '}') {
      *out = text.substr(i++, 1);
    } else {
      size_t b = i;
      while (i < text.size() && (unsigned char)text[i] > ' ' && text[i] != '"' && text[i] != '{' && text[i] != '}') i++;
      if (i == b) i++;
      *out = text.substr(b, i - b);
    }
  };
  std::string t, key, value;
  for (skip(); i < text.size(); skip()) {
    if (text[i] != '{') {
      token(&t);
      continue;
    }
    Span span;
    span.start = i++;
    bool closed = false;
    for (skip(); i < text.size(); skip()) {
      if (text[i] == '{') break;
      token(&key);
      if (key == "}") {
        closed = true;
        break;
      }
      skip();
      if (i >= text.size() || text[i] == '}') continue;
      token(&value);
      if (key == "classname" && span.classname.empty()) span.classname = value;
    }
    if (!closed) break;
    span.end = i;
    if (span.end < text.size() && (text[span.end] == '\n' || text[span.end] == '\r')) span.end++;
    i = span.end;
    spans.push_back(span);
  }
  return spans;
}

// --- the session ----------------------------------------------------------------

class Session {
 public:
  Session(const std::string& mapPath, uint64_t seed)
      : map_(harness::MapNameOf(mapPath)), random_(seed), original_(harness::ReadFile(mapPath)) {
    session_ = harness::StartSession(mapPath);
    text_ = fixture::EntitiesOf(original_);
    BindMapEntities();
    MeasureBounds();
    s().SetView(admin(), Centre(), {0, 0, 0});
    s().RunFrame(0.05f);
    cues_ = s().ClientCommands(admin()).size();
  }

  sim::Server& s() { return session_.s(); }
  int admin() const { return session_.admin; }

  std::string where_;   // seed, map and step, for every failure message

  // How often each outcome came up, so that a session that never reached
  // one is noticed.
  struct Tally {
    long placed = 0, refused = 0, removed = 0, notRemoved = 0, selected = 0, listed = 0, saved = 0, restarted = 0,
         dumped = 0, reconnected = 0;
  } tally_;

  void Step() {
    int roll = random_.Below(100);
    if (roll < 50) PressKey(ChooseKey());
    else if (roll < 72) Move();
    else if (roll < 88) Aim();
    else if (roll < 89) Idle();
    else if (random_.Below(50) == 0) Dump();
    else if (random_.Below(10) == 0) Reconnect();
    else Idle();
    s().Messages().Clear();
    s().Game().ClearCalls();
  }

  void Dump() {
    s().Messages().Clear();
    s().ClientCommand(admin(), {"dumpent"});
    ExpectChat({"Map entity data dumped to file & console.\n"}, {});
    std::string dumped = s().ReadRootText("tessary_mm-cur.txt");
    ASSERT_TRUE(dumped == text_) << where_ << ": the dump differs from the text " << FirstDifference(dumped, text_);
    tally_.dumped++;
  }

  // Every entity the text holds a block for can be removed: remove them all,
  // each through the menu, then start the map afresh.
  void EndEpisode() {
    std::set<int> tried;
    for (int guard = 0; guard < 4096; guard++) {
      int target = -1;
      for (int e : s().LiveEntities()) {
        sim::Entity ent = s().Ent(e);
        if (tried.count(e) || !IsRemovableClass(ent.Classname())) continue;
        if (BlockToCut(e).found) {
          target = e;
          break;
        }
      }
      if (target < 0) break;
      tried.insert(target);
      s().SetView(admin(), s().Ent(target).Origin(), {0, 0, 0});
      if (state_ != MAIN) PressKey(0);
      PressKey(4);
      if (::testing::Test::HasFatalFailure()) return;
      ASSERT_EQ(state_, CONFIRM_REMOVE) << where_ << ": entity " << target << " was not offered for removal";
      PressKey(1);
      if (::testing::Test::HasFatalFailure()) return;
      ASSERT_TRUE(s().Ent(target).Free() || !IsRemovableClass(s().Ent(target).Classname()) || !BlockToCut(target).found)
          << where_ << ": entity " << target << " keeps its block and stays";
    }
    if (state_ != MAIN) PressKey(0);
    PressKey(5);
    PressKey(1);
  }

 private:
  harness::Session session_;
  std::string map_;
  Random random_;
  sim::Bytes original_;
  std::string text_;            // what the entity text must be
  // The block each entity came with: the map's, in text order as they
  // spawned, and the placed ones' appends.
  struct Owned {
    int serial = 0;
    size_t start = 0, length = 0;
    bool placed = false;
  };
  std::map<int, Owned> owned_;
  int state_ = MAIN;
  std::vector<int> selection_;  // the entities the removal menu may name
  std::map<int, std::string> classBefore_;   // their classes when named
  size_t cues_ = 0;             // cues seen so far
  std::vector<std::string> expectedCues_;   // since then
  Vec3 low_{}, high_{};

  void BindMapEntities() {
    owned_.clear();
    std::vector<int> spawned;
    for (int e : s().LiveEntities())
      if (e > s().MaxClients()) spawned.push_back(e);
    std::vector<Span> spans = BlockSpans(text_);
    size_t next = 0;
    for (size_t b = 1; b < spans.size() && next < spawned.size(); b++) {
      if (spans[b].classname.empty() || s().Ent(spawned[next]).Classname() != spans[b].classname) continue;
      owned_[spawned[next]] = Owned{s().Ent(spawned[next]).Serial(), spans[b].start, spans[b].end - spans[b].start, false};
      next++;
    }
  }

  // The entity's own block while it is the entity the record was made for.
  const Owned* OwnBlock(int e) {
    auto it = owned_.find(e);
    if (it == owned_.end() || s().Ent(e).Free() || s().Ent(e).Serial() != it->second.serial) return nullptr;
    return &it->second;
  }

  bool OwnedByOther(size_t start, int e) {
    for (const auto& o : owned_)
      if (o.first != e && o.second.start == start && OwnBlock(o.first) &&
          !(s().Ent(o.first).Flags() & hlabi::FL_KILLME))
        return true;
    return false;
  }

  // Where the removal of e cuts: its own block, or for one without, the first
  // block of its class within a unit of its origin that no other entity owns.
  Search BlockToCut(int e) {
    if (const Owned* own = OwnBlock(e)) {
      Search r;
      r.found = true;
      r.start = own->start;
      r.end = own->start + own->length;
      return r;
    }
    sim::Entity ent = s().Ent(e);
    return FindBlockOf(text_, ent.Classname(), ent.Origin(), [this, e](size_t start) { return OwnedByOther(start, e); });
  }

  void Append(int e, const std::string& block) {
    owned_[e] = Owned{s().Ent(e).Serial(), text_.size(), block.size(), true};
    text_ += block;
  }

  void Cut(size_t start, size_t end) {
    text_.erase(start, end - start);
    for (auto it = owned_.begin(); it != owned_.end();) {
      Owned& o = it->second;
      if (o.start >= end) {
        o.start -= end - start;
      } else if (o.start >= start) {
        it = owned_.erase(it);
        continue;
      }
      ++it;
    }
  }

  void MeasureBounds() {
    low_ = {1e9f, 1e9f, 1e9f};
    high_ = {-1e9f, -1e9f, -1e9f};
    for (int e : s().LiveEntities()) {
      Vec3 o = s().Ent(e).Origin();
      for (int k = 0; k < 3; k++) {
        low_[k] = std::min(low_[k], o[k] - 256.0f);
        high_[k] = std::max(high_[k], o[k] + 256.0f);
      }
    }
  }

  Vec3 Centre() const { return {(low_[0] + high_[0]) / 2, (low_[1] + high_[1]) / 2, (low_[2] + high_[2]) / 2}; }

  Vec3 AnyPlace() {
    return {random_.Between(low_[0], high_[0]), random_.Between(low_[1], high_[1]), random_.Between(low_[2], high_[2])};
  }

  void Move() {
    s().SetView(admin(), AnyPlace(), {random_.Between(-89, 89), random_.Between(-180, 180), random_.Between(-10, 10)});
  }

  // Down at the floor mostly, so that items find ground.
  void Aim() { s().SetViewAngles(admin(), {random_.Between(20, 89), random_.Between(-180, 180), 0}); }

  void Idle() { s().RunFrame(random_.Between(0.05f, 1.5f)); }

  void Reconnect() {
    s().Disconnect(admin());
    sim::ConnectResult again = s().Connect("host", "loopback");
    ASSERT_TRUE(again.admitted) << where_ << ": the host was refused after leaving";
    // The cues are counted per client slot: a new slot starts afresh.
    if (again.index != admin()) {
      CheckCues();
      session_.admin = again.index;
      cues_ = s().ClientCommands(admin()).size();
    }
    tally_.reconnected++;
    s().SetView(admin(), AnyPlace(), {0, 0, 0});
  }

  // Mostly what the menu offers; saves and restarts now and then. The main
  // menu's 7, 8 and 9 (fill, undo, more) have tests of their own: this
  // session's copy of the text follows the first six only.
  int ChooseKey() {
    int odd = random_.Below(10);
    if (odd == 0) return random_.Below(7);
    switch (state_) {
      case MAIN: {
        int k = 1 + random_.Below(6);
        return (k == 5 || k == 6) && random_.Below(8) != 0 ? 1 + random_.Below(4) : k;
      }
      case ADD_SPAWN:
      case ADD_ITEM: return 1 + random_.Below(5);
      case CONFIRM_REMOVE: return 1 + random_.Below(2);
      default: return random_.Below(40) == 0 ? 1 : 2;
    }
  }

  std::vector<std::string> KeyWords(int choice) {
    if (random_.Below(2) == 0) return {"menuselect", std::to_string(choice)};
    return {"slot" + std::to_string(choice == 0 ? 10 : choice)};
  }

  std::vector<std::string> NewCues() {
    std::vector<sim::ClientCommandRecord> all = s().ClientCommands(admin());
    std::vector<std::string> fresh;
    for (size_t i = cues_; i < all.size(); i++) fresh.push_back(all[i].text);
    cues_ = all.size();
    return fresh;
  }

 public:
  std::string checkpoint_;   // where the cues were last compared

  void CheckCues() {
    ASSERT_EQ(NewCues(), expectedCues_) << where_ << ": the cues since " << checkpoint_;
    expectedCues_.clear();
    checkpoint_ = where_;
  }

 private:

  // The chat lines now; the cues are collected and compared at the next
  // checkpoint, as reading them back costs a copy of every record.
  // The spawn checks may add lines of their own after a placement and after
  // the listing; nowhere else.
  void ExpectChat(const std::vector<std::string>& chat, const std::vector<std::string>& cues,
                  bool spawnChecksMayFollow = false) {
    std::vector<std::string> got = harness::ChatLines(s(), admin());
    size_t plain = got.size();
    while (spawnChecksMayFollow && plain > 0 && got[plain - 1].rfind("Spawn check: ", 0) == 0) plain--;
    ASSERT_EQ(std::vector<std::string>(got.begin(), got.begin() + (long)plain), chat) << where_;
    expectedCues_.insert(expectedCues_.end(), cues.begin(), cues.end());
  }

  std::vector<int> Live() { return s().LiveEntities(); }

  int NewEntity(const std::vector<int>& before) {
    std::set<int> old(before.begin(), before.end());
    int found = -1;
    for (int e : Live())
      if (!old.count(e)) {
        EXPECT_EQ(found, -1) << where_ << ": a placement made more than one entity";
        found = e;
      }
    return found;
  }

  void PressKey(int choice) {
    int before = state_;
    std::vector<int> liveBefore = Live();
    size_t tracesBefore = s().Traces().size();
    s().Messages().Clear();
    s().ClientCommand(admin(), KeyWords(choice));
    bool yes = choice == 1;
    switch (before) {
      case MAIN: ApplyMainChoice(choice); break;
      case ADD_SPAWN: if (choice >= 1 && choice <= 4) CheckSpawnPoint(choice, liveBefore); else ExpectChat({}, {}); break;
      case ADD_ITEM: if (choice >= 1 && choice <= 4) CheckItem(choice, liveBefore, tracesBefore); else ExpectChat({}, {}); break;
      case CONFIRM_REMOVE: if (yes) CheckRemoval(); else ExpectChat({}, {}); break;
      case CONFIRM_RELOAD: if (yes) { ExpectChat({}, {}); ExpectRestart(); } else ExpectChat({}, {}); break;
      case CONFIRM_SAVE: if (yes) CheckSave(); else ExpectChat({}, {}); break;
    }
    if (::testing::Test::HasFatalFailure()) return;
    if (before != MAIN) state_ = MAIN;
    s().Messages().Clear();
    s().RunFrame(0.05f);
    CheckMenuShown();
  }

  void ApplyMainChoice(int choice) {
    switch (choice) {
      case 1: state_ = ADD_SPAWN; ExpectChat({}, {}); break;
      case 2: CheckList(); break;
      case 3: state_ = ADD_ITEM; ExpectChat({}, {}); break;
      case 4: CheckSelection(); break;
      case 5: state_ = CONFIRM_RELOAD; ExpectChat({}, {}); break;
      case 6: state_ = CONFIRM_SAVE; ExpectChat({}, {}); break;
      default: ExpectChat({}, {}); break;
    }
  }

  void CheckList() {
    std::vector<std::string> chat = {"==== SPAWN POINTS TOTALS ====\n"};
    for (int t = 0; t < 4; t++)
      chat.push_back(Format("Map has %d type %d (%s) spawn points\n", (int)s().FindByClass(kSpawnClasses[t]).size(),
                            t + 1, kSpawnClasses[t]));
    ExpectChat(chat, {}, true);
    tally_.listed++;
  }

  // Removable entities within radius of the administrator.
  std::vector<int> Candidates(float radius) {
    std::vector<int> found;
    Vec3 a = s().Ent(admin()).Origin();
    for (int e : Live()) {
      sim::Entity ent = s().Ent(e);
      if (!IsRemovableClass(ent.Classname())) continue;
      Vec3 o = ent.Origin();
      float d2 = 0;
      for (int k = 0; k < 3; k++) d2 += (a[k] - o[k]) * (a[k] - o[k]);
      if (d2 < radius * radius) found.push_back(e);
    }
    return found;
  }

  float Distance(int e) {
    Vec3 a = s().Ent(admin()).Origin(), o = s().Ent(e).Origin();
    float dx = o[0] - a[0], dy = o[1] - a[1], dz = o[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }

  // The search reaches 9999 units (to the centre of an entity's box): well
  // inside that something must be found, well outside nothing may be.
  void CheckSelection() {
    std::vector<std::string> chat = harness::ChatLines(s(), admin());
    if (!chat.empty()) {
      std::vector<int> near = Candidates(9000.0f);
      ASSERT_TRUE(near.empty() && selection_.empty()) << where_ << ": \"" << chat[0] << "\" with " << near.size()
                                                      << " removable entities near";
      ExpectChat({"No removable entity found !\n"}, {harness::kErrorCue});
      state_ = MAIN;
      return;
    }
    ExpectChat({}, {});
    ASSERT_FALSE(Candidates(11000.0f).empty() && selection_.empty()) << where_ << ": a removal offered with nothing near";
    state_ = CONFIRM_REMOVE;
    tally_.selected++;
  }

  // The removal menu names the selection; it is the nearest removable entity.
  void ReadSelection(const std::string& menu) {
    size_t open = menu.find('"'), close = menu.find('"', open + 1);
    ASSERT_NE(close, std::string::npos) << where_ << ": " << menu;
    std::string cls = menu.substr(open + 1, close - open - 1);
    std::string coordinates = menu.substr(close + 1, menu.find(')', close) - close);
    std::vector<int> named;
    float nearest = 1e30f;
    for (int e : Candidates(9999.0f)) nearest = std::min(nearest, Distance(e));
    for (int e : Live()) {
      sim::Entity ent = s().Ent(e);
      Vec3 o = ent.Origin();
      if (ent.Classname() == cls && Format(" (%.0f, %.0f, %.0f)", o[0], o[1], o[2]) == coordinates) named.push_back(e);
    }
    ASSERT_FALSE(named.empty()) << where_ << ": the removal menu names no entity: " << menu;
    bool nearestNamed = false;
    for (int e : named) nearestNamed = nearestNamed || Distance(e) <= nearest * (1.0f + 1e-5f) + 1e-3f;
    ASSERT_TRUE(nearestNamed) << where_ << ": the selection is not the nearest removable entity: " << menu;
    selection_ = named;
    classBefore_.clear();
    for (int e : named) classBefore_[e] = s().Ent(e).Classname();
  }

  void CheckRemoval() {
    std::vector<std::string> chat = harness::ChatLines(s(), admin());
    std::vector<int> named = selection_;
    selection_.clear();
    std::vector<std::string> namedClasses;
    for (int e : named) namedClasses.push_back(classBefore_.count(e) ? classBefore_[e] : s().Ent(e).Classname());
    int removed = -1;
    std::string cls;
    for (size_t k = 0; k < named.size(); k++) {
      int e = named[k];
      // Every removal goes through the engine's free, spawn points of the map too.
      if ((s().Ent(e).Flags() & hlabi::FL_KILLME) == 0) continue;
      ASSERT_EQ(removed, -1) << where_ << ": one removal took two entities";
      removed = e;
      cls = namedClasses[k];
    }
    for (int e : Live()) {
      if (std::find(named.begin(), named.end(), e) != named.end()) continue;
      ASSERT_FALSE(s().Ent(e).Flags() & hlabi::FL_KILLME) << where_ << ": entity " << e << " was removed, not the one the menu named";
    }
    if (removed >= 0) {
      sim::Entity ent = s().Ent(removed);
      // The class the entity had: the search ran before it was taken out.
      Search found = OwnBlock(removed) ? BlockToCut(removed)
                                       : FindBlockOf(text_, cls, ent.Origin(),
                                                     [this, removed](size_t start) { return OwnedByOther(start, removed); });
      ASSERT_TRUE(found.found) << where_ << ": entity " << removed << " was removed, but the text holds no block for it";
      std::vector<std::string> expected(
          (size_t)found.parseMessages,
          "Error parsing entdata: At least one " + cls + " entity can't be identified by origin!\n");
      Vec3 o = ent.Origin();
      expected.push_back(Format("Removed %s at %.1f, %.1f, %.1f...\n", cls.c_str(), o[0], o[1], o[2]));
      ExpectChat(expected, {harness::kRemovedCue});
      Cut(found.start, found.end);
      owned_.erase(removed);
      tally_.removed++;
      return;
    }
    ASSERT_FALSE(chat.empty()) << where_ << ": a confirmed removal said nothing";
    cls = namedClasses.front();
    // The menu may name several entities alike; the selected one has no block.
    bool oneWithoutBlock = false;
    for (int e : named) oneWithoutBlock = oneWithoutBlock || !BlockToCut(e).found;
    ASSERT_TRUE(oneWithoutBlock) << where_ << ": the entity has a block but was not removed: " << chat.back();
    ASSERT_EQ(chat.back(), "Error removing entity: No " + cls + " matching entity marked for removal in entdata!\n")
        << where_;
    for (size_t i = 0; i + 1 < chat.size(); i++)
      ASSERT_EQ(chat[i], "Error parsing entdata: At least one " + cls + " entity can't be identified by origin!\n")
          << where_;
    expectedCues_.push_back(harness::kErrorCue);
    tally_.notRemoved++;
  }

  void CheckSpawnPoint(int type, const std::vector<int>& before) {
    int e = NewEntity(before);
    std::vector<std::string> chat = harness::ChatLines(s(), admin());
    if (e < 0) {
      ExpectChat({Format("Error creating spawn point: the game has no entity class \"%s\" !\n", kSpawnClasses[type - 1])},
                 {harness::kErrorCue});
      return;
    }
    sim::Entity ent = s().Ent(e);
    Vec3 a = s().Ent(admin()).Origin(), o = ent.Origin(), g = ent.Angles();
    ASSERT_EQ(ent.Classname(), kSpawnClasses[type - 1]) << where_;
    // Where its block says: the whole-numbered point nearest 5 units above
    // the administrator, or a whole neighbour of it when that one is stuck.
    for (int k = 0; k < 3; k++) {
      float exact = k == 2 ? a[2] + 5.0f : a[k];
      ASSERT_TRUE(o[k] == std::nearbyint(o[k]) && std::fabs(o[k] - exact) < 1.0f)
          << where_ << ": a spawn point not at a whole point 5 units above the administrator";
    }
    ASSERT_EQ(g, (Vec3{0.0f, s().Ent(admin()).Angles()[1], 0.0f})) << where_ << ": not level, facing the administrator's way";
    if (chat == std::vector<std::string>{"Error creating spawn point: Too much entity data in map !\n"}) {
      ExpectChat(chat, {harness::kErrorCue});
      return;
    }
    ExpectChat({Format("Spawn point created at %.1f, %.1f, %.1f (%s)...\n", o[0], o[1], o[2], kSpawnClasses[type - 1])},
               {harness::kPlacedCue}, true);
    Append(e, Format("{\n\"origin\" \"%.0f %.0f %.0f\"\n\"angles\" \"%.0f %.0f %.0f\"\n\"classname\" \"%s\"\n}\n",
                     Whole(o[0]), Whole(o[1]), Whole(o[2]), Whole(g[0]), Whole(g[1]), Whole(g[2]),
                     kSpawnClasses[type - 1]));
    tally_.placed++;
  }

  void CheckItem(int type, const std::vector<int>& before, size_t tracesBefore) {
    int e = NewEntity(before);
    std::vector<std::string> chat = harness::ChatLines(s(), admin());
    const std::vector<sim::TraceCall>& traces = s().Traces();
    ASSERT_EQ(traces.size(), tracesBefore + 1) << where_ << ": an item without one sight line";
    bool ground = traces.back().planeNormal[2] > 0.5f;
    if (!ground) {
      ASSERT_EQ(e, -1) << where_ << ": an item placed off the ground";
      ExpectChat({"Entity must be created on the ground !\n"}, {harness::kErrorCue});
      tally_.refused++;
      return;
    }
    if (e < 0) {
      ExpectChat({"Error creating entity: the game has no entity class \"armoury_entity\" !\n"}, {harness::kErrorCue});
      return;
    }
    sim::Entity ent = s().Ent(e);
    Vec3 o = ent.Origin(), g = ent.Angles();
    ASSERT_EQ(ent.Classname(), kArmoury) << where_;
    ASSERT_EQ(o, harness::Rounded(traces.back().endPos)) << where_ << ": an item not where the sight line meets the floor";
    if (chat == std::vector<std::string>{"Error creating entity: Too much entity data in map !\n"}) {
      ExpectChat(chat, {harness::kErrorCue});
      return;
    }
    const ItemRow& row = kItems[type - 1];
    ExpectChat({Format("%s created at %.1f, %.1f, %.1f (%s)...\n", row.name, o[0], o[1], o[2], kArmoury)},
               {harness::kPlacedCue});
    Append(e, Format("{\n\"origin\" \"%.0f %.0f %.0f\"\n\"angles\" \"%.0f %.0f %.0f\"\n\"count\" \"%s\"\n"
                     "\"item\" \"%s\"\n\"classname\" \"armoury_entity\"\n}\n",
                     Whole(o[0]), Whole(o[1]), Whole(o[2]), Whole(g[0]), Whole(g[1]), Whole(g[2]), row.count,
                     row.item));
    tally_.placed++;
  }

  // The saved entity lump is the text and its one terminator, counted; every
  // other lump is the map's own.
  void CheckSave() {
    ExpectChat({kSavedLine}, {harness::kSavedCue});
    sim::Bytes saved = s().ReadGameFile("maps/new_map.bsp");
    ASSERT_EQ(fixture::CheckWrittenLayout(saved), "") << where_;
    sim::Bytes lump = fixture::LumpOf(saved, 0);
    std::string expected = text_ + '\0';
    ASSERT_EQ(std::string(lump.begin(), lump.end()), expected) << where_ << ": the saved entity lump";
    for (int i = 1; i < fixture::kLumps; i++)
      ASSERT_EQ(fixture::LumpOf(saved, i), fixture::WholeElements(fixture::LumpOf(original_, i), i))
          << where_ << ": saved lump " << i;
    tally_.saved++;
  }

  // The restart runs at the next frame: the map is read again from disk.
  void ExpectRestart() {
    ASSERT_FALSE(s().ServerCommands().empty()) << where_;
    ASSERT_EQ(s().ServerCommands().back(), "restart\n") << where_;
    s().RunFrame(0.05f);
    text_ = fixture::EntitiesOf(original_);
    BindMapEntities();
    selection_.clear();
    state_ = MAIN;
    tally_.restarted++;
  }

  void CheckMenuShown() {
    std::vector<std::string> menus = harness::MenusShown(s(), admin());
    if (menus.empty()) return;
    const std::string& menu = menus.back();
    ASSERT_EQ(menu.rfind(kMenuStarts[state_], 0), 0u) << where_ << ": menu state " << state_ << " shows " << menu;
    if (state_ == CONFIRM_REMOVE) ReadSelection(menu);
  }
};

void RunSession(const std::string& mapPath) {
  long steps = EnvOr("TESSARY_RANDOM_STEPS", 100000);
  uint64_t seed = (uint64_t)EnvOr("TESSARY_RANDOM_SEED", 1);
  // Dumps print the text on the console, which the simulator keeps: fewer
  // of them on long runs.
  const long episode = 2000;
  const long dumpEvery = EnvOr("TESSARY_RANDOM_DUMP_EVERY", std::max(500L, steps / 200));
  Session session(mapPath, seed);
  for (long step = 1; step <= steps; step++) {
    session.where_ = "seed " + std::to_string(seed) + ", map " + mapPath + ", step " + std::to_string(step);
    session.Step();
    if (step % dumpEvery == 0) {
      session.Dump();
      session.CheckCues();
    }
    if (step % episode == 0 || step == steps) session.EndEpisode();
    if (::testing::Test::HasFailure()) {
      std::fprintf(stderr, "random session failed: TESSARY_RANDOM_SEED=%llu, %s\n", (unsigned long long)seed,
                   session.where_.c_str());
      return;
    }
  }
  session.CheckCues();
  const Session::Tally& t = session.tally_;
  std::printf("%ld steps on %s: %ld placed, %ld refused, %ld selected, %ld removed, %ld not removed, %ld lists, "
              "%ld saves, %ld restarts, %ld dumps, %ld reconnections\n",
              steps, mapPath.c_str(), t.placed, t.refused, t.selected, t.removed, t.notRemoved, t.listed, t.saved,
              t.restarted, t.dumped, t.reconnected);
  if (steps >= episode) {
    // Every kind of step came up; fewer steps may miss some by chance.
    for (long count : {t.placed, t.refused, t.selected, t.removed, t.listed, t.saved, t.restarted, t.dumped,
                       t.reconnected})
      EXPECT_GT(count, 0) << "the session (seed " << seed << ") missed a kind of step";
  }
}

TEST(RandomSession, BundledMap) { RunSession(harness::BundledMap("tessary_box.bsp")); }

TEST(RandomSession, RealMap) {
  const char* name = std::getenv("TESSARY_RANDOM_MAP");
  std::string path = harness::SharedMap(name && *name ? name : "de_tw.bsp");
  if (path.empty()) GTEST_SKIP() << "../shared/maps is absent: no real map to edit";
  RunSession(path);
}

}  // namespace
