// The plugin's face towards the host: version handshake, identity record,
// attach and detach rules, hook tables, exports.
#include <algorithm>

#include "tests/support/harness.h"

namespace {

// One host version and what the plugin must answer to it. The result is the return value of Query,
// 1 to accept and 0 to refuse. The verdict is set only in rows that refuse, so a row with a
// mismatch but no verdict is a warning, not a refusal.
struct VersionCase {
  const char* host;
  int result;
  bool mismatchLogged;
  const char* verdict;   // the second line, or nullptr
};

// The major number must be 5 and the minor at least 10. Only "5:10" passes in silence; a higher
// minor passes with a warning. "5:9" shows that the parts are compared as numbers, since as text
// "9" would sort after "10". Strings without a usable minor fall in with the too old ones, while a
// higher major puts the blame on the plugin instead.
const VersionCase kVersionCases[] = {
  {"5:10", 1, false, nullptr},
  {"5:11", 1, true, nullptr},
  {"5:13", 1, true, nullptr},
  {"5:9", 0, true, "metamod version is too old for this plugin; update metamod"},
  {"4:30", 0, true, "metamod version is too old for this plugin; update metamod"},
  {"5", 0, true, "metamod version is too old for this plugin; update metamod"},
  {"garbage", 0, true, "metamod version is too old for this plugin; update metamod"},
  {"6:0", 0, true, "metamod version is incompatible with this plugin; please find a newer version of this plugin"},
};

TEST(Handshake, VersionTable) {
  for (const VersionCase& c : kVersionCases) {
    SCOPED_TRACE(c.host);
    // Each row gets its own server, so the counts of log lines below start from zero.
    sim::Server s;
    ASSERT_TRUE(s.Host().Open(TESSARY_PLUGIN_PATH)) << s.Host().Error();
    s.Host().GiveFnptrs();
    EXPECT_EQ(s.Host().Query(c.host), c.result);
    EXPECT_NE(s.Host().InfoPointer(), nullptr) << "the identity reaches the host even on refusal";

    // The host's string is quoted as it came, even when it is no version: "garbage" gives
    // "(metamod: garbage, Tessary: 5:10)".
    std::string mismatch = std::string("Tessary: meta-interface version mismatch (metamod: ") + c.host +
                           ", Tessary: 5:10)";
    std::vector<sim::LogLine> console = s.HostLogs("LogConsole");
    std::vector<sim::LogLine> message = s.HostLogs("LogMessage");
    std::vector<sim::LogLine> error = s.HostLogs("LogError");
    // HostLogs() without a name takes in every log function, so an exact match must log nothing at
    // all. The size checks further down would fail for such a row, hence the continue.
    if (!c.mismatchLogged) {
      EXPECT_TRUE(s.HostLogs().empty());
      continue;
    }
    // ASSERT guards the indexing that follows. It also leaves the whole test, so the rows after a
    // failing one are not run.
    ASSERT_GE(console.size(), 1u);
    EXPECT_EQ(console[0].text, mismatch);
    ASSERT_EQ(message.size(), 1u);
    EXPECT_EQ(message[0].text, mismatch);
    EXPECT_EQ(console[0].plid, s.Host().InfoPointer());
    // The verdict goes to the console and the error log but not to LogMessage. For "5:9" that
    // makes two console lines, one message and one error.
    if (c.verdict) {
      ASSERT_EQ(console.size(), 2u);
      EXPECT_EQ(console[1].text, c.verdict);
      ASSERT_EQ(error.size(), 1u);
      EXPECT_EQ(error[0].text, c.verdict);
    } else {
      EXPECT_EQ(console.size(), 1u);
      EXPECT_TRUE(error.empty());
    }
  }
}

// The record is read after a successful query. A field the plugin left null becomes "" through
// value_or and fails its comparison, instead of ending the test with an exception.
TEST(Handshake, IdentityRecord) {
  sim::Server s;
  ASSERT_TRUE(s.Host().Open(TESSARY_PLUGIN_PATH));
  s.Host().GiveFnptrs();
  ASSERT_EQ(s.Host().Query(), 1);
  sim::PluginInfo info = s.Host().Info();
  EXPECT_EQ(info.ifvers.value_or(""), "5:10");
  EXPECT_EQ(info.name.value_or(""), "Tessary");
  EXPECT_EQ(info.version.value_or(""), "2.8");
  EXPECT_EQ(info.date.value_or(""), "05/08/2003");
  EXPECT_EQ(info.author.value_or(""), "Corvane");
  // Only the presence of an address is required, so it can change without touching this test.
  EXPECT_FALSE(info.url.value_or("").empty());
  EXPECT_EQ(info.logtag.value_or(""), "TESSARY");
  EXPECT_EQ(info.loadable, 1);     // PT_STARTUP
  EXPECT_EQ(info.unloadable, 3);   // PT_ANYTIME: the engine keeps nothing of the plugin's
}

TEST(Handshake, AttachAtStartupRegistersSettingsAndGetters) {
  sim::Server s;
  ASSERT_TRUE(s.Host().Open(TESSARY_PLUGIN_PATH));
  s.Host().GiveFnptrs();
  ASSERT_EQ(s.Host().Query("5:10"), 1);
  ASSERT_EQ(s.Host().Attach(1), 1);

  std::vector<sim::LogLine> console = s.HostLogs("LogConsole");
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0].text, "Tessary: plugin attaching");
  ASSERT_EQ(s.HostLogs("LogMessage").size(), 1u);
  EXPECT_EQ(s.HostLogs("LogMessage")[0].text, "Tessary: plugin attaching");
  EXPECT_TRUE(s.HostLogs("LogError").empty());

  // Empty slots are checked as strictly as filled ones: a table offered in slot 0, 1, 3 or 4 fails
  // here too.
  for (int slot = 0; slot < 8; slot++) {
    // GetEntityAPI2, GetNewDLLFunctions_Post, which keeps a removed spawn
    // point's game object after the game let go of it, GetEngineFunctions,
    // and GetEngineFunctions_Post, which reads the engine's answers to the
    // game's precaches.
    bool filled = slot == 2 || slot == 5 || slot == 6 || slot == 7;
    EXPECT_EQ(s.Host().MetaFunction(slot) != nullptr, filled) << "META_FUNCTIONS slot " << slot;
  }

  // The rows stand in the order of registration, because the loop below compares by index. A
  // setting added or moved in the plugin has to be added or moved here as well.
  static const char* const kSettings[17][2] = {
    {"spawnpoint_type_1", "info_player_start;models/player/urban/urban.mdl"},
    {"spawnpoint_type_2", "info_player_deathmatch;models/player/terror/terror.mdl"},
    {"spawnpoint_type_3", "info_vip_start;models/player/vip/vip.mdl"},
    {"spawnpoint_type_4", "info_vip_start;models/player/vip/vip.mdl"},
    {"customitem_type_1", "AWP;2;10"},
    {"customitem_type_2", "MP5 Navy;2;0"},
    {"customitem_type_3", "Flashbang;2;14"},
    {"customitem_type_4", "HE Grenade;2;15"},
    {"specialzone_type_1", "func_buyzone;0;255;0"},
    {"specialzone_type_2", "func_bomb_target;255;0;0"},
    {"specialzone_type_3", "func_hostage_rescue;0;0;255"},
    {"specialzone_type_4", "func_vip_safetyzone;0;0;255"},
    {"specialzone_type_5", "func_escapezone;0;0;255"},
    {"map_save_name", "new_map.bsp"},
    {"spawnpoint_checks", "1"},
    {"spawnpoint_fill_count", "0"},
    {"spawnpoint_fill_spare", "-1"},
  };
  std::vector<sim::CvarRecord> registered = s.CvarRegistrations();
  // This must stop the test on a wrong count, since the loop runs to registered.size() and would
  // read past the 17 rows of kSettings.
  ASSERT_EQ(registered.size(), 17u);
  for (size_t i = 0; i < registered.size(); i++) {
    EXPECT_EQ(registered[i].name, kSettings[i][0]);
    EXPECT_EQ(registered[i].defaultValue, kSettings[i][1]);
    EXPECT_EQ(registered[i].flags, 8);   // FCVAR_EXTDLL
    EXPECT_TRUE(s.Host().Contains(reinterpret_cast<uintptr_t>(registered[i].record)))
        << "the record lives in the plugin, so the host can tell whose it is";
    // The value is asked of the server by name, which shows that the registration took effect and
    // not merely that the call was made.
    EXPECT_EQ(s.Cvar(kSettings[i][0]), kSettings[i][1]);
  }
}

// The query still succeeds; the refusal comes only at attach, where the load time is known.
TEST(Handshake, AttachAfterStartupIsRefused) {
  for (int loadtime : {2, 3, 4}) {
    SCOPED_TRACE(loadtime);
    sim::Server s;
    ASSERT_TRUE(s.Host().Open(TESSARY_PLUGIN_PATH));
    s.Host().GiveFnptrs();
    ASSERT_EQ(s.Host().Query("5:10"), 1);
    EXPECT_EQ(s.Host().Attach(loadtime), 0);
    // A refused attach leaves nothing behind: no table is filled and no setting is registered.
    for (int slot = 0; slot < 8; slot++) EXPECT_EQ(s.Host().MetaFunction(slot), nullptr);
    EXPECT_TRUE(s.CvarRegistrations().empty());
    std::vector<sim::LogLine> console = s.HostLogs("LogConsole");
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].text, "Tessary: plugin NOT attaching (can't load plugin right now)");
    ASSERT_EQ(s.HostLogs("LogError").size(), 1u);
    EXPECT_EQ(s.HostLogs("LogError")[0].text, console[0].text);
  }
}

TEST(Handshake, DetachRules) {
  struct Case { int loadtime; int reason; int result; };
  // The first three rows keep the reason at 3 and vary the time; the last three keep the time at 4
  // and vary the reason. At time 4 only reason 4 gets through.
  const Case cases[] = {
    {1, 3, 1}, {2, 3, 1}, {3, 3, 1},  // start-up, map change, during a map: accepted
    {4, 3, 0},                        // later than any time: refused
    {4, 4, 1},                        // unless forced
    {4, 7, 0},                        // another plugin's forced unload is not the owner's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loadtime " << c.loadtime << " reason " << c.reason);
    auto s = harness::StartServer();
    // Starting the server already logs lines, such as the one for attaching. Only what is added
    // after this count belongs to the detach.
    size_t before = s->HostLogs().size();
    EXPECT_EQ(s->Host().Detach(c.loadtime, c.reason), c.result);
    std::vector<sim::LogLine> logs(s->HostLogs().begin() + before, s->HostLogs().end());
    if (c.result == 1) {
      EXPECT_TRUE(logs.empty());
    } else {
      ASSERT_EQ(logs.size(), 2u);
      EXPECT_EQ(logs[0].function, "LogConsole");
      EXPECT_EQ(logs[0].text, "Tessary: plugin NOT detaching (can't unload plugin right now)");
      EXPECT_EQ(logs[1].function, "LogError");
      EXPECT_EQ(logs[1].text, logs[0].text);
    }
  }
}

// Every slot of each table is walked, so a hook too many fails just like one missing. Adding a
// hook to the plugin means adding its slot number here.
TEST(Handshake, HookTablesHoldExactlyTheHooks) {
  auto s = harness::StartServer();
  // Spawn, connect, disconnect, put in server, command, activate, deactivate, frame
  const int kHooked[] = {1, 15, 16, 18, 19, 21, 22, 25};
  for (int slot = 0; slot < 50; slot++) {
    bool hooked = std::find(std::begin(kHooked), std::end(kHooked), slot) != std::end(kHooked);
    EXPECT_EQ(s->Host().DllHook(slot) != nullptr, hooked) << "DLL_FUNCTIONS slot " << slot;
    if (hooked) {
      EXPECT_TRUE(s->Host().Contains(reinterpret_cast<uintptr_t>(s->Host().DllHook(slot))));
    }
  }
  // CreateFakeClient; PrecacheModel, PrecacheSound, SetModel, PrecacheGeneric
  // and PrecacheEvent guard what the game precaches late, and the post hooks
  // of the four precaches read the engine's answers.
  const int kEngineHooked[] = {103, 0, 1, 2, 112, 122};
  // Slots 2 and 103 are hooked before the call only, so they are absent from this list.
  const int kEnginePostHooked[] = {0, 1, 112, 122};
  for (int slot = 0; slot < 158; slot++) {
    bool hooked = std::find(std::begin(kEngineHooked), std::end(kEngineHooked), slot) != std::end(kEngineHooked);
    EXPECT_EQ(s->Host().EngineHook(slot) != nullptr, hooked) << "engine slot " << slot;
    bool post = std::find(std::begin(kEnginePostHooked), std::end(kEnginePostHooked), slot) != std::end(kEnginePostHooked);
    EXPECT_EQ(s->Host().EnginePostHook(slot) != nullptr, post) << "engine post slot " << slot;
  }
  // The plugin offers no post table for DLL_FUNCTIONS, in line with the empty slot 3 in the attach
  // test.
  EXPECT_EQ(s->Host().GetEntityAPI2Post(), -1);
}

TEST(Handshake, ExportsExactlyTheSixEntryPoints) {
  std::vector<std::string> exports = sim::ExportedSymbols(TESSARY_PLUGIN_PATH);
  // The order of symbols in a library is not fixed, so both lists are compared sorted. The
  // expected names must be kept in that order, and a helper that becomes visible by accident
  // breaks the equality.
  std::sort(exports.begin(), exports.end());
  const std::vector<std::string> expected = {"GetEngineFunctions", "GetEntityAPI2", "GiveFnptrsToDll",
                                             "Meta_Attach",        "Meta_Detach",   "Meta_Query"};
  EXPECT_EQ(exports, expected);
}

}  // namespace
