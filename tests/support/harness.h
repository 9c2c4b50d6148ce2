// Shared helpers for the tests that run the built plugin in the simulated server.
#ifndef TESSARY_TESTS_SUPPORT_HARNESS_H
#define TESSARY_TESTS_SUPPORT_HARNESS_H

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "simulator/sim.h"

namespace harness {

// A point as an entity block holds it and the editor puts a placed entity:
// each coordinate rounded as "%.0f" writes it, never -0.
inline sim::Vec3 Rounded(const sim::Vec3& v) {
  sim::Vec3 r;
  for (int k = 0; k < 3; ++k) r[k] = std::nearbyint(v[k]) == 0.0f ? 0.0f : std::nearbyint(v[k]);
  return r;
}

inline std::string BundledMap(const std::string& file) {
  return std::string(TESSARY_BUNDLED_MAPS) + "/" + file;
}

// A map from the shared folder, or "" when that folder is absent.
inline std::string SharedMap(const std::string& file) {
  std::string path = std::string(TESSARY_SHARED_MAPS) + "/" + file;
  std::ifstream probe(path, std::ios::binary);
  return probe ? path : std::string();
}

inline std::vector<std::string> SharedMapFiles() {
  static const char* const kMaps[] = {"co_sava.bsp", "de_tw.bsp", "deathrun_waterlevel_final.bsp",
                                      "demo_vis_editor.bsp", "frozen_city.bsp", "regamedll_test_map_v8.bsp",
                                      "tessary_box.bsp", "tessary_box_norad.bsp"};
  std::vector<std::string> found;
  for (const char* m : kMaps)
    if (!SharedMap(m).empty()) found.push_back(SharedMap(m));
  return found;
}

inline sim::Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return sim::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string MapNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  return file.substr(0, file.size() - 4);
}

// A server with the plugin loaded the way the host loads it at start-up.
inline std::unique_ptr<sim::Server> StartServer(sim::ServerOptions options = sim::ServerOptions()) {
  auto server = std::make_unique<sim::Server>(options);
  EXPECT_TRUE(server->LoadPlugin(TESSARY_PLUGIN_PATH)) << server->Host().Error();
  return server;
}

// ...and running a map, with the host's own client connected as the administrator.
struct Session {
  std::unique_ptr<sim::Server> server;
  int admin = -1;
  sim::Server& s() { return *server; }
};

inline Session StartSession(const std::string& mapPath = BundledMap("tessary_box.bsp"),
                            sim::ServerOptions options = sim::ServerOptions()) {
  Session session;
  session.server = StartServer(options);
  session.server->AddMapFile(mapPath);
  session.server->LoadMap(MapNameOf(mapPath));
  sim::ConnectResult admin = session.server->Connect("host", "loopback");
  EXPECT_TRUE(admin.admitted);
  session.admin = admin.index;
  return session;
}

// The chat lines the administrator received, in order.
inline std::vector<std::string> ChatLines(sim::Server& s, int admin) {
  std::vector<std::string> lines;
  for (const sim::NetMessage& m : s.Messages().UserMessages("SayText", admin)) lines.push_back(m.Str(1));
  return lines;
}

// The client commands (sound cues, binds) sent to a client, in order.
inline std::vector<std::string> CommandsTo(sim::Server& s, int client) {
  std::vector<std::string> texts;
  for (const sim::ClientCommandRecord& c : s.ClientCommands(client)) texts.push_back(c.text);
  return texts;
}

// The whole menus the administrator was shown, joined from their parts.
inline std::vector<std::string> MenusShown(sim::Server& s, int admin) {
  std::vector<std::string> menus;
  for (const sim::ShownMenu& m : sim::JoinMenus(s.Messages().UserMessages("ShowMenu", admin))) menus.push_back(m.text);
  return menus;
}

}  // namespace harness



namespace harness {

inline const char* const kMainMenu =
    "Available commands:\n1 - Add spawn point\n2 - List spawn points\n3 - Add item\n4 - Remove nearest entity\n"
    "\n5 - Reload map from disk\n6 - Save map to disk\n7 - Fill spawn points\n8 - Undo last change\n9 - More...\n";
inline const char* const kErrorCue = "play items/suitchargeno1.wav\n";
inline const char* const kPlacedCue = "play weapons/mine_deploy.wav\n";
inline const char* const kRemovedCue = "play weapons/reload1.wav\n";
inline const char* const kSavedCue = "play buttons/bell1.wav\n";
inline const char* const kBanner = "\n\n   Tessary\n   By Corvane\n";

}  // namespace harness
#endif
