// The map tool's spawn figures, from the file alone, against what the plugin
// says and draws of the same map in the simulated server: the two use the
// same rules, one with the map's clip hull, the other with the engine's
// hull trace.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "simulator/sim.h"
#include "spawn_check.h"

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
    ASSERT_TRUE(s.LoadPlugin(TESSARY_PLUGIN_PATH)) << s.Host().Error();
    s.AddMapFile(path);
    s.LoadMap(NameOf(path));
    sim::ConnectResult admin = s.Connect("host", "loopback");
    ASSERT_TRUE(admin.admitted);
    s.RunFrame(0.1f);   // the first overlay, with its outlines
    std::array<size_t, 2> outlines = {0, 0};   // stuck, crowded
    for (const sim::NetMessage& m : s.Messages().TempEntities(31, admin.index)) {
      if (m.Int(7) != 10) continue;
      if (m.Int(8) == 255 && m.Int(9) == 0 && m.Int(10) == 255) outlines[0]++;
      if (m.Int(8) == 255 && m.Int(9) == 255 && m.Int(10) == 0) outlines[1]++;
    }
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
    for (const mapinspect::SpotFault& f : c.faults) {
      stuck += f.stuck;
      crowded += !f.stuck && f.crowded;
    }
    EXPECT_EQ(outlines[0], stuck);
    EXPECT_EQ(outlines[1], crowded);
  }
}

}  // namespace
