// The fill in the game (main menu 7): up to the count, spares beyond it where
// room allows, and what fits when the count cannot be reached, each said in
// one line a team. The bundled map's buy zones hold 15 spots a team.
#include "tests/support/editing_session.h"

namespace {

using editing::Listener;
using editing::Press;

struct FillCase {
  const char* what;
  const char* count;
  const char* spare;
  int fills;                       // the fill asked this many times; the last one's line
  std::string told;
  const char* cue;
  int added;                       // counter-terrorists' spots more than the map's two
};

TEST(GameFill, SparesAndWhatFitsEachSaidInOneLine) {
  const FillCase cases[] = {
    {"spares, a quarter of the count by default", "4", "-1", 1,
     "Spawn points added: 3 info_player_start, 5 can spawn at one round start (1 spare).\n", harness::kPlacedCue, 3},
    {"no spares", "4", "0", 1, "Spawn points added: 2 info_player_start, 4 can spawn at one round start.\n",
     harness::kPlacedCue, 2},
    {"already enough", "2", "0", 1, "info_player_start already serves 2 at one round start.\n", nullptr, 0},
    {"short of the count: what fits goes in", "16", "0", 1,
     "Spawn points added: 13 info_player_start, 15 can spawn at one round start (16 asked).\n", harness::kErrorCue, 13},
    {"no room at all", "16", "0", 2, "Room for no more info_player_start near the team's spawn points: none added !\n",
     harness::kErrorCue, 13},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.what);
    harness::Session session = editing::Start(
        "", {{"spawnpoint_checks", "0"}, {"spawnpoint_fill_count", c.count}, {"spawnpoint_fill_spare", c.spare}});
    sim::Server& s = session.s();
    const int admin = session.admin;
    const size_t before = s.FindByClass("info_player_start").size();
    for (int i = 0; i + 1 < c.fills; i++) Press(s, admin, {7, 1});
    Listener heard(s, admin);
    Press(s, admin, {7, 1});
    EXPECT_EQ(heard.Chat(), std::vector<std::string>{c.told});
    EXPECT_EQ(heard.Cues(), c.cue != nullptr ? std::vector<std::string>{c.cue} : std::vector<std::string>());
    EXPECT_EQ(s.FindByClass("info_player_start").size(), before + (size_t)c.added);
  }
}

}  // namespace
