// The repair in the game (More 3) when it has more spots to move than one
// change can record: it moves as many as the change holds, tells of the rest
// as left, and one undo puts back every spot it moved.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bsptools/bsp.h"
#include "tests/support/editing_session.h"

namespace {

using editing::Listener;
using editing::Press;

const int kRecorded = 128;   // the entities one change records
const int kSide = 12;        // a square of places, 84 units apart: none crowds another

// Where each spot stands, its origin 6 units into the floor: every place of
// the square clear of the box's middle block and of its pillar, so that each
// spot's sound place is just above it.
std::vector<std::pair<int, int>> Places() {
  std::vector<std::pair<int, int>> out;
  for (int j = 0; j < kSide; j++) {
    for (int i = 0; i < kSide; i++) {
      const int x = -470 + 84 * i, y = -470 + 84 * j;
      const bool middle = x > -81 && x < 81 && y > -81 && y < 81;
      const bool pillar = x > 183 && x < 281 && y > -317 && y < -219;
      if (!middle && !pillar) out.push_back({x, y});
    }
  }
  return out;
}

std::string SpotOrigin(const std::pair<int, int>& at, int z) {
  return std::to_string(at.first) + " " + std::to_string(at.second) + " " + std::to_string(z);
}

std::string SinkingSpots() {
  std::string text = editing::BoxWorldspawn();
  for (const auto& at : Places()) text += editing::PointEntity("info_player_start", SpotOrigin(at, 30));
  return text;
}

// The spots as the game has them and as the text says, in the same order.
std::vector<std::string> InTheGame(sim::Server& s) {
  std::vector<std::string> out;
  for (int e : s.FindByClass("info_player_start")) {
    sim::Vec3 o = s.Ent(e).Origin();
    char line[96];
    snprintf(line, sizeof line, "%.0f %.0f %.0f", o[0], o[1], o[2]);
    out.push_back(line);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> InTheText(const std::string& text) {
  std::vector<std::string> out;
  std::vector<bsp::EntityBlock> blocks = bsp::ParseEntities(text);
  for (size_t i = 1; i < blocks.size(); i++)
    if (blocks[i].Get("classname") == "info_player_start") out.push_back(blocks[i].Get("origin"));
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(GameRepair, SpotsPastWhatTheChangeRecordsAreLeftAndOneUndoTakesAllBack) {
  const std::vector<std::pair<int, int>> places = Places();
  const int spots = (int)places.size();
  ASSERT_GT(spots, kRecorded);
  harness::Session session = editing::Start(SinkingSpots(), {{"spawnpoint_checks", "0"}});
  sim::Server& s = session.s();
  const int admin = session.admin;
  ASSERT_EQ(s.FindByClass("info_player_start").size(), (size_t)spots);
  const std::string before = editing::EntityText(s, admin);
  const std::vector<std::string> game = InTheGame(s);
  ASSERT_EQ(game, Sorted(InTheText(before)));

  Listener heard(s, admin);
  Press(s, admin, {9, 3});
  const std::string line = "Spawn points repaired: 128 info_player_start moved, " +
                           std::to_string(spots - kRecorded) + " left.";
  std::vector<std::string> told = {line + "\n"};
  for (int i = kRecorded; i < spots; i++)
    told.push_back("info_player_start #" + std::to_string(i) + " at " + SpotOrigin(places[i], 30) +
                   ": stuck: no room to record it for undo, left\n");
  told.push_back("Every info_player_deathmatch spawn point is sound.\n");
  told.push_back("Every info_vip_start spawn point is sound.\n");
  EXPECT_EQ(heard.Chat(), told);

  // The recorded ones stand on the floor, the rest stay where they were.
  const std::vector<std::string> origins = InTheText(editing::EntityText(s, admin));
  ASSERT_EQ(origins.size(), (size_t)spots);
  for (int i = 0; i < spots; i++)
    EXPECT_EQ(origins[i], SpotOrigin(places[i], i < kRecorded ? 36 : 30)) << "spot " << i;
  EXPECT_EQ(InTheGame(s), Sorted(origins)) << "the game's spots as the text has them";

  Listener undone(s, admin);
  Press(s, admin, {8});
  EXPECT_EQ(undone.Chat(), std::vector<std::string>{"Undone: " + line + "\n"});
  s.RunFrame(0.1f);
  EXPECT_EQ(editing::EntityText(s, admin), before);
  EXPECT_EQ(InTheGame(s), game) << "every moved spot back where it stood";
}

}  // namespace
