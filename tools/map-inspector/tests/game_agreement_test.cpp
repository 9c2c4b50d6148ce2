// The map tool's spawn figures, from the file alone, against what the plugin
// says and draws of the same map in the simulated server: the two use the
// same rules, one with the map's clip hull, the other with the engine's
// hull trace.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fill_checker.h"
#include "map_copies.h"
#include "simulator/sim.h"
#include "spawn_check.h"
#include "spawn_fixtures.h"
#include "tool_run.h"

namespace {

std::vector<std::string> Maps() {
  std::vector<std::string> maps = {std::string(TESSARY_BUNDLED_MAPS) + "/tessary_box.bsp"};
  for (const char* m : {"co_sava.bsp", "de_tw.bsp", "deathrun_waterlevel_final.bsp", "demo_vis_editor.bsp",
                        "frozen_city.bsp", "regamedll_test_map_v8.bsp", "tessary_box_norad.bsp"}) {
    std::string path = std::string(TESSARY_SHARED_MAPS) + "/" + m;
    if (FILE* f = fopen(path.c_str(), "rb")) {
      fclose(f);
      maps.push_back(path);
    }
  }
  return maps;
}

std::string NameOf(const std::string& path) {
  std::string file = path.substr(path.find_last_of('/') + 1);
  return file.substr(0, file.size() - 4);
}

// What the client draws of a box: a particle every 2 units along the 24
// edges of its faces, and one at each end.
int Particles(const sim::NetMessage& box) {
  int steps = 0;
  for (int k = 0; k < 3; k++) steps += static_cast<int>(std::floor((box.Float(4 + k) - box.Float(1 + k)) / 2.0f));
  return 8 * steps + 24;
}
const int kOutlineParticles = 8 * (16 + 16 + 36) + 24;   // the standing player's box

// The plugin loaded, the map running and the host's client editing it, one
// frame on.
void EditOnMap(sim::Server& s, const std::string& path, sim::ConnectResult* admin) {
  ASSERT_TRUE(s.LoadPlugin(TESSARY_PLUGIN_PATH)) << s.Host().Error();
  s.AddMapFile(path);
  s.LoadMap(NameOf(path));
  *admin = s.Connect("host", "loopback");
  ASSERT_TRUE(admin->admitted);
  s.RunFrame(0.1f);
}

std::string TeamLine(const char* team, const char* cls, const TeamFigures& f) {
  return "Spawn check: " + std::string(team) + " (" + cls + ") takes " + std::to_string(f.players) + " players, " +
         std::to_string(f.atOnce) + " can spawn at one round start, " + std::to_string(f.stuck) + " stuck\n";
}

TEST(GameAgreement, TheToolAndTheGameGiveTheSameFigures) {
  std::vector<std::string> maps = Maps();
  if (maps.size() == 1) std::cout << "../shared/maps is absent: only the bundled map is compared\n";
  for (const std::string& path : maps) {
    SCOPED_TRACE(path);
    mapinspect::MapFileCheck tool;
    mapinspect::SpawnCheck c;
    std::string error;
    ASSERT_TRUE(tool.Check(path, &c, &error)) << error;

    sim::Server s;
    sim::ConnectResult admin;
    ASSERT_NO_FATAL_FAILURE(EditOnMap(s, path, &admin));   // the first overlay, with its outlines
    std::array<size_t, 2> outlines = {0, 0};   // stuck, crowded
    std::vector<std::array<float, 4>> marks;   // the spot under each outline, and 1 for stuck
    int particles = 0, zoneParticles = 0;
    for (const sim::NetMessage& m : s.Messages().TempEntities(31, admin.index)) {
      particles += Particles(m);
      if (m.Int(7) == 50) zoneParticles += Particles(m);
      if (m.Int(7) != 10) continue;
      bool stuck = m.Int(8) == 255 && m.Int(9) == 0 && m.Int(10) == 255;
      bool crowded = m.Int(8) == 255 && m.Int(9) == 255 && m.Int(10) == 0;
      if (!stuck && !crowded) continue;
      outlines[stuck ? 0 : 1]++;
      // The standing player's box at the spawn position, a unit above the spot.
      marks.push_back({m.Float(1) + 16, m.Float(2) + 16, m.Float(3) + 35, stuck ? 1.0f : 0.0f});
    }
    EXPECT_LE(particles, 3000) << "one overlay stays within what the client can draw";
    s.Messages().Clear();
    s.ClientCommand(admin.index, {"slot2"});
    std::vector<std::string> told;
    for (const sim::NetMessage& m : s.Messages().UserMessages("SayText", admin.index)) {
      std::string line = m.Str(1);
      if (line.rfind("Spawn check: ", 0) == 0) told.push_back(line);
    }

    std::vector<std::string> expected;
    if (mapinspect::HasTrouble(c)) {
      expected = {TeamLine("CT", "info_player_start", c.ct), TeamLine("T", "info_player_deathmatch", c.t),
                  "Spawn check: VIP (info_vip_start) has " + std::to_string(c.vipSpots) + " spawn points, " +
                      std::to_string(c.vipStuck) + " stuck\n"};
    }
    EXPECT_EQ(told, expected);
    size_t stuck = 0, crowded = 0;
    int outlineParticles = 0;
    for (const mapinspect::SpotFault& f : c.faults) {
      stuck += f.stuck;
      crowded += !f.stuck && f.crowded;
      if (f.stuck || f.crowded) outlineParticles += kOutlineParticles;
    }
    // Every outline marks a spot the tool finds at fault, in the same way.
    for (const auto& mark : marks) {
      bool found = false;
      for (const mapinspect::SpotFault& f : c.faults) {
        bool same = std::fabs(f.origin[0] - mark[0]) < 0.25f && std::fabs(f.origin[1] - mark[1]) < 0.25f &&
                    std::fabs(f.origin[2] - mark[2]) < 0.25f;
        found = found || (same && (mark[3] != 0.0f ? f.stuck : !f.stuck && f.crowded));
      }
      EXPECT_TRUE(found) << "an outline at " << mark[0] << " " << mark[1] << " " << mark[2] << " marks no such spot";
    }
    // All of them while they fit the client's particles; the nearest that
    // fit otherwise.
    if (outlineParticles <= 3000 - zoneParticles) {
      EXPECT_EQ(outlines[0], stuck);
      EXPECT_EQ(outlines[1], crowded);
    } else {
      EXPECT_LE(outlines[0] + outlines[1], stuck + crowded);
    }
  }
}

}  // namespace

namespace {

// The fill in the game (main menu 7) chooses with the engine's traces what
// `tessary-map fill` chooses with the map's hulls: the same spots, and a
// judge that shares no code with the fill finds each of them sound.
struct FillAsked {
  const char* key;      // of the fill menu: slot1 CT, slot2 T, slot3 both
  std::vector<std::string> options;   // of the tool
};

// Fills the map in the game and with the tool, each team to n: the same
// spots, or no room in both with the same figure; and the judge finds the
// game's sound.
void ExpectTheGameFillsAsTheTool(const std::string& path, const FillAsked& asked, int n) {
  maptest::TempDir dir;
  const std::string byTool = dir.File("tool.bsp");
  std::vector<std::string> args = {"fill", path};
  for (const std::string& option : asked.options) args.insert(args.end(), {option, std::to_string(n)});
  // The game's fill adds what fits, spares among them.
  args.insert(args.end(), {"--most", "-o", byTool});
  const maptest::ToolRun run = maptest::RunTool(args);
  ASSERT_TRUE(run.status == 0 || run.status == 1) << run.out << run.err;

  sim::Server s;
  sim::ConnectResult admin;
  ASSERT_NO_FATAL_FAILURE(EditOnMap(s, path, &admin));
  s.SetCvar("spawnpoint_fill_count", std::to_string(n));
  s.Messages().Clear();
  s.ClientCommand(admin.index, {"slot7"});
  s.ClientCommand(admin.index, {asked.key});
  std::vector<std::string> told;
  for (const sim::NetMessage& m : s.Messages().UserMessages("SayText", admin.index)) told.push_back(m.Str(1));
  ASSERT_EQ(told.size(), asked.options.size());
  for (const std::string& line : told) {
    if (line.rfind("Room for no more ", 0) != 0) continue;
    // No room in the game, none in the tool.
    EXPECT_EQ(run.status, 1) << line << run.out;
    EXPECT_NE(run.out.find("no room: 0 of "), std::string::npos) << line << run.out;
  }
  if (run.status == 1) return;
  s.SetCvar("map_save_name", "filled");
  s.ClientCommand(admin.index, {"slot6"});
  s.ClientCommand(admin.index, {"slot1"});
  const std::string byGame = s.GameDirPath() + "/maps/filled.bsp";
  ASSERT_TRUE(maptest::FileExists(byGame)) << told[0];
  const maptest::FillJudgement game = maptest::JudgeFill(path, byGame);
  const maptest::FillJudgement tool = maptest::JudgeFill(path, byTool);
  ASSERT_TRUE(game.readable && tool.readable);
  EXPECT_TRUE(game.faults.empty()) << game.faults.front();
  ASSERT_EQ(game.added.size(), tool.added.size()) << told[0];
  for (size_t i = 0; i < game.added.size(); i++) {
    EXPECT_EQ(game.added[i].classname, tool.added[i].classname);
    EXPECT_EQ(game.added[i].origin, tool.added[i].origin) << "spot " << i;
    EXPECT_EQ(game.added[i].yaw, tool.added[i].yaw) << "spot " << i;
  }
}

// The fill in the game (main menu 7) chooses with the engine's traces what
// `tessary-map fill` chooses with the map's hulls.
TEST(GameAgreement, TheGamesFillIsTheToolsAndIsSound) {
  std::vector<std::string> maps = Maps();
  if (maps.size() == 1) std::cout << "../shared/maps is absent: only the bundled map is filled\n";
  for (const std::string& path : maps) {
    for (const FillAsked& asked : {FillAsked{"slot1", {"--ct"}}, FillAsked{"slot2", {"--t"}}}) {
      SCOPED_TRACE(path + " " + asked.options[0]);
      ExpectTheGameFillsAsTheTool(path, asked, 16);
    }
  }
}

// The box room with a fixture for each rule, filled in the game: walls and
// steps of solid brush entities, a ledge, a pen, the buy zones (one of no
// team, none of the team), a stuck spot, the other team, both teams at
// once, the nearest spot's facing.
TEST(GameAgreement, EachRulesFixtureFillsInTheGameAsWithTheTool) {
  using maptest::Brush;
  using maptest::BrushBlock;
  using maptest::SpotBlock;
  auto wall = [](const char* origin) { return BrushBlock(Brush{"func_wall", 1, nullptr, origin}); };
  auto zone = [](int model, const char* team) {
    std::string block = "{\n\"classname\" \"func_buyzone\"\n\"model\" \"*" + std::to_string(model) + "\"\n";
    if (team != nullptr) block += std::string("\"team\" \"") + team + "\"\n";
    return block + "}\n";
  };
  struct Fixture {
    const char* name;
    std::vector<std::string> blocks;
    FillAsked asked;
    int n;
  };
  const FillAsked ct = {"slot1", {"--ct"}}, t = {"slot2", {"--t"}}, both = {"slot3", {"--ct", "--t"}};
  const Fixture fixtures[] = {
    {"against a wall", {SpotBlock({"CT", "-414 0 36"})}, ct, 9},
    {"beside a crate", {SpotBlock({"CT", "-100 0 36"})}, ct, 12},
    {"up a step", {SpotBlock({"CT", "232 250 36"}), wall("600 400 -112")}, ct, 16},
    {"on a ledge", {SpotBlock({"CT", "232 32 64"}), wall("600 400 -100")}, ct, 9},
    {"behind walls", {SpotBlock({"CT", "-400 -400 36"}), wall("256 0 0"), wall("0 256 0"), wall("256 256 0")}, ct, 9},
    {"in the buy zone", {SpotBlock({"CT", "-400 -400 36"}), SpotBlock({"CT", "-400 -300 36"}), zone(1, "2"), zone(2, "1")},
     ct, 15},
    {"no room outside the buy zone", {SpotBlock({"T", "400 400 36"}), zone(1, "2"), zone(2, "1")}, t, 16},
    {"a zone of no team serves both", {SpotBlock({"T", "-400 -400 36"}), zone(1, "3")}, t, 6},
    {"no zone of the team", {SpotBlock({"CT", "-400 -400 36"}), zone(1, "1")}, ct, 20},
    {"past a stuck spot", {SpotBlock({"CT", "-400 -400 36"}), SpotBlock({"CT", "520 0 36"})}, ct, 3},
    {"clear of the other team", {SpotBlock({"CT", "-400 -400 36"}), SpotBlock({"T", "-318 -400 36"})}, ct, 6},
    {"both teams side by side", {SpotBlock({"CT", "-100 300 36"}), SpotBlock({"T", "100 300 36"})}, both, 8},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    maptest::TempDir dir;
    const std::string path = maptest::Room(dir, "fill_room.bsp", f.blocks);
    ExpectTheGameFillsAsTheTool(path, f.asked, f.n);
  }
}

// The repair in the game (More 3) moves what `tessary-map repair` moves, to
// the same places, the judge finds every move sound, and one undo takes it
// all back.
void ExpectTheGameRepairsAsTheTool(const std::string& path, const std::vector<std::string>& told) {
  maptest::TempDir dir;
  const std::string byTool = dir.File("tool.bsp");
  const maptest::ToolRun run = maptest::RunTool({"repair", path, "-o", byTool});
  ASSERT_TRUE(run.status == 0 || run.status == 1) << run.out << run.err;

  sim::Server s;
  sim::ConnectResult admin;
  ASSERT_NO_FATAL_FAILURE(EditOnMap(s, path, &admin));
  s.ClientCommand(admin.index, {"dumpent"});
  const std::string original = s.ReadRootText("tessary_mm-cur.txt");
  s.Messages().Clear();
  s.ClientCommand(admin.index, {"slot9"});
  s.ClientCommand(admin.index, {"slot3"});
  std::vector<std::string> said;
  for (const sim::NetMessage& m : s.Messages().UserMessages("SayText", admin.index)) said.push_back(m.Str(1));
  EXPECT_EQ(said, told);
  s.SetCvar("map_save_name", "repaired");
  s.ClientCommand(admin.index, {"slot6"});
  s.ClientCommand(admin.index, {"slot1"});
  const std::string byGame = s.GameDirPath() + "/maps/repaired.bsp";
  ASSERT_TRUE(maptest::FileExists(byGame));
  const maptest::RepairJudgement game = maptest::JudgeRepair(path, byGame, 64);
  ASSERT_TRUE(game.readable);
  EXPECT_TRUE(game.faults.empty()) << game.faults.front();
  if (run.status == 0 || maptest::FileExists(byTool)) {
    const maptest::RepairJudgement tool = maptest::JudgeRepair(path, byTool, 64);
    ASSERT_EQ(game.moved.size(), tool.moved.size()) << run.out;
    for (size_t i = 0; i < game.moved.size(); i++) {
      EXPECT_EQ(game.moved[i].block, tool.moved[i].block);
      EXPECT_EQ(game.moved[i].to, tool.moved[i].to) << "spot " << i;
    }
  } else {
    EXPECT_TRUE(game.moved.empty());
  }
  s.Messages().Clear();
  s.ClientCommand(admin.index, {"slot8"});
  std::vector<std::string> undone;
  for (const sim::NetMessage& m : s.Messages().UserMessages("SayText", admin.index)) undone.push_back(m.Str(1));
  ASSERT_FALSE(undone.empty());
  if (!game.moved.empty()) {
    EXPECT_EQ(undone[0].rfind("Undone: Spawn points repaired: ", 0), 0u) << undone[0];
  }
  s.ClientCommand(admin.index, {"dumpent"});
  EXPECT_EQ(s.ReadRootText("tessary_mm-cur.txt"), original)
      << "one undo takes the whole repair back";
}

// The box room, no buy zones: a fixture for each fault a repair mends or
// leaves.
TEST(GameAgreement, EachRepairFixtureInTheGameAsWithTheTool) {
  using maptest::Brush;
  using maptest::BrushBlock;
  using maptest::SpotBlock;
  const std::string soundT = "Every info_player_deathmatch spawn point is sound.\n";
  const std::string soundCT = "Every info_player_start spawn point is sound.\n";
  const std::string soundVip = "Every info_vip_start spawn point is sound.\n";
  struct Fixture {
    const char* name;
    std::vector<std::string> blocks;
    std::vector<std::string> told;
  };
  const Fixture fixtures[] = {
    {"stuck into the floor", {SpotBlock({"CT", "-300 -300 30"}), SpotBlock({"CT", "-100 -300 36"})},
     {"Spawn points repaired: 1 info_player_start moved.\n", soundT, soundVip}},
    {"stuck against the +x wall", {SpotBlock({"CT", "300 0 36"}), SpotBlock({"CT", "496 0 36"})},
     {"Spawn points repaired: 1 info_player_start moved.\n", soundT, soundVip}},
    {"stuck in a solid brush entity",
     {SpotBlock({"CT", "-100 -300 36"}), SpotBlock({"CT", "-250 -300 36"}), BrushBlock(Brush{"func_wall", 1, nullptr, "0 0 0"})},
     {"Spawn points repaired: 1 info_player_start moved.\n", soundT, soundVip}},
    {"a crowded pair: the later moves", {SpotBlock({"CT", "-300 100 36"}), SpotBlock({"CT", "-300 140 36"})},
     {"Spawn points repaired: 1 info_player_start moved.\n", soundT, soundVip}},
    {"no room near it: left", {SpotBlock({"CT", "300 0 36"}), SpotBlock({"CT", "600 0 36"})},
     {"Spawn points repaired: 0 info_player_start moved, 1 left.\n",
      "info_player_start #1 at 600 0 36: stuck: no sound place within 64 units, left\n", soundT, soundVip}},
    {"a team whose only spot is stuck", {SpotBlock({"T", "200 200 30"})},
     {soundCT, "Spawn points repaired: 1 info_player_deathmatch moved.\n", soundVip}},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    maptest::TempDir dir;
    const std::string path = maptest::Room(dir, "repair_room.bsp", f.blocks);
    ExpectTheGameRepairsAsTheTool(path, f.told);
  }
}

}  // namespace
