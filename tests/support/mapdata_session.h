// Helpers for the tests of the map file store and the entity text: loading a
// map image into the plugin, saving it back through the menu, reading what the
// administrator and the console were told since a point in the test.
#ifndef TESSARY_TESTS_SUPPORT_MAPDATA_SESSION_H
#define TESSARY_TESTS_SUPPORT_MAPDATA_SESSION_H

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "simulator/raw.h"
#include "tests/support/bsp_fixture.h"
#include "tests/support/harness.h"

namespace mapdata {

inline const char* const kDumpHeader = "Map entity data:\n";
inline const char* const kDumpChat = "Map entity data dumped to file & console.\n";
inline const char* const kNoMapLoaded = "Error saving map: no map file is loaded !\n";

inline sim::Bytes BoxBytes() { return harness::ReadFile(harness::BundledMap("tessary_box.bsp")); }

inline std::string Text(const sim::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline sim::Bytes BytesOf(const std::string& text) { return sim::Bytes(text.begin(), text.end()); }

// A lump store fixture made of the bundled map's lumps, so that the simulated
// engine can still run the map.
inline fixture::Map BoxLumps() {
  sim::Bytes box = BoxBytes();
  fixture::Map m;
  for (int i = 0; i < fixture::kLumps; i++) m.lumps[i] = fixture::LumpOf(box, i);
  return m;
}

// Builds the map with `m.padding` bytes of `fill` after every lump, where a
// compiler would have left zeros.
inline sim::Bytes BuildWithPadByte(const fixture::Map& m, uint8_t fill) {
  sim::Bytes out = m.Build();
  for (int i = 0; i < fixture::kLumps; i++) {
    size_t end = (size_t)fixture::ReadInt(out, 4 + 8 * i) + m.lumps[i].size();
    for (int k = 0; k < m.padding; k++) out[end + k] = fill;
  }
  return out;
}

// Calls the plugin's map-activation hook the way the engine does at a map
// start; returns the result code the hook left.
inline int CallServerActivate(sim::Server& s) {
  using Hook = void (*)(void*, int, int);
  Hook hook = reinterpret_cast<Hook>(s.Host().DllHook(hlabi::dll::pfnServerActivate));
  EXPECT_NE(hook, nullptr);
  if (hook == nullptr) return hlabi::MRES_UNSET;
  sim::Store<int32_t>(s.MetaGlobals(), hlabi::metaglobals::mres, hlabi::MRES_UNSET);
  hook(s.EdictPointer(0), s.EdictCount(), s.MaxClients());
  return sim::Load<int32_t>(s.MetaGlobals(), hlabi::metaglobals::mres);
}

inline void SetMapName(sim::Server& s, const std::string& name) {
  sim::Store<int32_t>(s.Globals(), hlabi::globals::mapname, s.AllocString(name));
}

// The simulated engine stops the test program on a map whose geometry it
// cannot parse (a version other than 30, a ragged element lump, a broken
// directory), yet the plugin must cope with such files. For those the file is
// put in place under the map name and only the plugin's activation runs; the
// engine goes on running the map it loaded before.
inline int ActivateWithoutRunning(sim::Server& s, const std::string& name, const sim::Bytes& image) {
  s.AddMapBytes(name, image);
  SetMapName(s, name);
  return CallServerActivate(s);
}

// Saves as the administrator does: 6 (save) in the main menu, then 1 (OK).
inline void SaveThroughMenu(sim::Server& s, int admin, const std::string& saveName) {
  s.SetCvar("map_save_name", saveName);
  s.ClientCommand(admin, {"slot6"});
  s.ClientCommand(admin, {"slot1"});
}

inline sim::Bytes SavedMap(sim::Server& s, const std::string& saveName) {
  return s.ReadGameFile("maps/" + saveName + ".bsp");
}

// Adds a spawn point of type 1 where the administrator stands: 1, then 1.
inline void AddSpawnPoint(sim::Server& s, int admin) {
  s.ClientCommand(admin, {"slot1"});
  s.ClientCommand(admin, {"slot1"});
}

// The block the plugin appends for a spawn point of that classname when the
// administrator stands at `feet` looking along `angles`.
inline std::string SpawnBlock(const sim::Vec3& feet, const sim::Vec3& angles, const std::string& classname) {
  char block[512];
  float z = feet[2] + 5.0f;
  snprintf(block, sizeof(block), "{\n\"origin\" \"%.0f %.0f %.0f\"\n\"angles\" \"%.0f %.0f %.0f\"\n\"classname\" \"%s\"\n}\n",
           feet[0], feet[1], z, angles[0], angles[1], angles[2], classname.c_str());
  return block;
}

// `base` followed by one more entity block, grown to exactly `characters`.
inline std::string TextOfLength(const std::string& base, size_t characters) {
  const std::string head = "{\n\"classname\" \"info_target\"\n\"note\" \"", tail = "\"\n}\n";
  size_t fixed = base.size() + head.size() + tail.size();
  EXPECT_GE(characters, fixed);
  if (characters < fixed) return base;
  return base + head + std::string(characters - fixed, 'x') + tail;
}

// The pieces a 255-byte line reader gives for the text: up to and including
// each newline, at most 254 characters.
// The console's pieces of a text: up to and including a line break, at most
// 254 characters; a CR alone is a line break and reaches the console as a
// newline, and the last piece always ends with one.
inline std::vector<std::string> ConsolePieces(const std::string& text) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at < text.size()) {
    std::string piece;
    bool lineEnd = false;
    while (at < text.size() && piece.size() < 254 && !lineEnd) {
      char c = text[at++];
      lineEnd = c == '\n' || (c == '\r' && (at >= text.size() || text[at] != '\n'));
      piece += lineEnd ? '\n' : c;
    }
    if (at >= text.size() && !lineEnd) piece += '\n';
    pieces.push_back(piece);
  }
  return pieces;
}

// "" when every lump of the saved file is the source's lump cut to whole
// elements (an entity lump without a NUL gets one); otherwise the first lump
// that differs.
inline std::string LumpDifference(const sim::Bytes& source, const sim::Bytes& saved) {
  for (int i = 0; i < fixture::kLumps; i++) {
    sim::Bytes want = fixture::WholeElements(fixture::LumpOf(source, i), i);
    if (i == 0 && std::find(want.begin(), want.end(), 0) == want.end()) want.push_back(0);
    sim::Bytes got = fixture::LumpOf(saved, i);
    if (got != want)
      return "lump " + std::to_string(i) + ": saved " + std::to_string(got.size()) + " bytes, expected " +
             std::to_string(want.size()) + (got.size() == want.size() ? " (contents differ)" : "");
  }
  return "";
}

// Where each output recorder stood at a point of the test.
struct Mark {
  size_t prints = 0;
  size_t chat = 0;
  size_t commands = 0;
};

inline Mark MarkOutput(sim::Server& s, int admin) {
  Mark m;
  m.prints = s.ServerPrints().size();
  m.chat = harness::ChatLines(s, admin).size();
  m.commands = harness::CommandsTo(s, admin).size();
  return m;
}

inline std::vector<std::string> Since(const std::vector<std::string>& all, size_t from) {
  return from < all.size() ? std::vector<std::string>(all.begin() + (std::ptrdiff_t)from, all.end()) : std::vector<std::string>();
}

inline std::vector<std::string> PrintsSince(sim::Server& s, const Mark& m) { return Since(s.ServerPrints(), m.prints); }
inline std::vector<std::string> ChatSince(sim::Server& s, int admin, const Mark& m) {
  return Since(harness::ChatLines(s, admin), m.chat);
}
inline std::vector<std::string> CommandsSince(sim::Server& s, int admin, const Mark& m) {
  return Since(harness::CommandsTo(s, admin), m.commands);
}

// A folder standing where the plugin wants to write a file.
inline void MakeFolder(const std::string& path) {
  EXPECT_TRUE(std::filesystem::create_directory(path)) << path;
}

inline bool IsFolder(const std::string& path) { return std::filesystem::is_directory(path); }

}  // namespace mapdata

#endif
