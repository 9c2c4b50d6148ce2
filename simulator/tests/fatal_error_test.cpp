// Misuse that stops the real engine stops the test program, loudly.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"
#include "simulator/tests/fake_control.h"

namespace {

using namespace simtest;

// Each row pairs a captureless lambda that misuses an engine or host function with a pattern for
// the message expected on stderr. The parameterized test loads the box map, connects a client,
// picks an item and runs the row's trigger inside a death test, so the stop happens in a child
// process and the parent can look at its own fatal count afterwards. Two further tests load the
// fake plugin and name a model in its control block before the map load: a model missing from the
// game directory stops the process, and one that was added ends up in the precache list.
struct FatalCase {
  const char* name;
  void (*trigger)(sim::Server& s, int client, int item);
  const char* reason;   // regex on stderr
};

// The arguments go through unchecked, so a row can pair MSG_ONE with a null edict or MSG_ALL with
// a real one. The origin is null in each case.
void Begin(sim::Server& s, int dest, int type, void* ed) {
  Eng<MessageBeginFn>(s, hlabi::eng::pfnMessageBegin)(dest, type, nullptr, ed);
}

// Leaves the message open. The caller has to write the fields and end it; calling this twice in a
// row is how the NestedMessage row gets its error.
void BeginSayText(sim::Server& s, int client) {
  Begin(s, hlabi::MSG_ONE, s.Game().MessageId("SayText"), s.EdictPointer(client));
}

// The name of a row becomes part of a test name, so it must be unique and made of letters, digits
// or underscores. GoogleTest rejects others.
const FatalCase kCases[] = {
    {"SetModelNotPrecached",
     [](sim::Server& s, int, int item) {
       // The edict is a live item from the map, which leaves the model name as the thing to object
       // to.
       Eng<void (*)(void*, const char*)>(s, hlabi::eng::pfnSetModel)(s.EdictPointer(item), "models/never_precached.mdl");
     },
     "SetModel: no precache: models/never_precached.mdl"},
    {"PrecacheAfterActivation",
     [](sim::Server& s, int, int) {
       // The file is added first, so the stop comes from the moment of the precache and not from a
       // missing file.
       s.AddGameFile("models/late.mdl", sim::Bytes{1});
       Eng<int (*)(const char*)>(s, hlabi::eng::pfnPrecacheModel)("models/late.mdl");
     },
     "'models/late.mdl' Precache can only be done in spawn functions"},
    {"NestedMessage", [](sim::Server& s, int client, int) { BeginSayText(s, client); BeginSayText(s, client); },
     "new message started"},
    {"WriteWithoutMessage", [](sim::Server& s, int, int) { Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(1); },
     "WriteByte called with no active message"},
    {"EndWithoutMessage", [](sim::Server& s, int, int) { Eng<MessageEndFn>(s, hlabi::eng::pfnMessageEnd)(); },
     "MessageEnd called with no active message"},
    {"MsgOneWithoutEdict",
     [](sim::Server& s, int, int) { Begin(s, hlabi::MSG_ONE, s.Game().MessageId("SayText"), nullptr); },
     "MSG_ONE or MSG_ONE_UNRELIABLE with no target entity"},
    {"MsgOneUnreliableWithoutEdict",
     [](sim::Server& s, int, int) { Begin(s, hlabi::MSG_ONE_UNRELIABLE, hlabi::SVC_TEMPENTITY, nullptr); },
     "MSG_ONE or MSG_ONE_UNRELIABLE with no target entity"},
    {"BroadcastWithEdict",
     [](sim::Server& s, int client, int) { Begin(s, hlabi::MSG_ALL, hlabi::SVC_TEMPENTITY, s.EdictPointer(client)); },
     "broadcast message"},
    {"MessageTypeZero", [](sim::Server& s, int client, int) { Begin(s, hlabi::MSG_ONE, 0, s.EdictPointer(client)); },
     "bogus message type"},
    {"VariableUserMessageOver192Bytes",
     [](sim::Server& s, int client, int) {
       BeginSayText(s, client);
       Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(client);
       // One byte for the client, 191 characters and the closing zero make 193, one more than the
       // limit of 192.
       Eng<WriteStringFn>(s, hlabi::eng::pfnWriteString)(std::string(191, 'x').c_str());
       Eng<MessageEndFn>(s, hlabi::eng::pfnMessageEnd)();
     },
     "Refusing to send user message SayText of 193 bytes"},
    {"ServerCommandWithoutTerminator",
     [](sim::Server& s, int, int) { Eng<void (*)(const char*)>(s, hlabi::eng::pfnServerCommand)("restart"); },
     "bad server command 'restart'"},
    {"ClientCommandWithoutTerminator",
     [](sim::Server& s, int client, int) {
       // The text has no newline at its end, which is what gets it refused. The edict is a proper
       // client.
       Eng<void (*)(void*, const char*, ...)>(s, hlabi::eng::pfnClientCommand)(s.EdictPointer(client), "%s", "play x.wav");
     },
     "bad command 'play x.wav'"},
    {"ClientCommandToANonClient",
     [](sim::Server& s, int, int item) {
       // Here the newline is present, so the command text passes and the item's edict is the
       // reason for the stop.
       Eng<void (*)(void*, const char*, ...)>(s, hlabi::eng::pfnClientCommand)(s.EdictPointer(item), "%s", "play x.wav\n");
     },
     "not a client"},
    {"CreateNamedEntityOfStringZero",
     [](sim::Server& s, int, int) { Eng<void* (*)(int)>(s, hlabi::eng::pfnCreateNamedEntity)(0); },
     "Spawned a NULL entity"},
    {"IndexOfEdictOutsideThePool",
     [](sim::Server& s, int, int) {
       // Static storage of the test program, so the address lies outside the server's edicts.
       static char notAnEdict[2000];
       Eng<int (*)(const void*)>(s, hlabi::eng::pfnIndexOfEdict)(notAnEdict);
     },
     "IndexOfEdict: bad entity"},
    {"RegUserMsgNameOver14Chars",
     [](sim::Server& s, int, int) { Eng<RegUserMsgFn>(s, hlabi::eng::pfnRegUserMsg)("FifteenCharName", -1); },
     "longer than 14 characters"},
    {"FreeFileNotHandedOut",
     [](sim::Server& s, int, int) {
       static char buffer[8];
       Eng<void (*)(void*)>(s, hlabi::eng::pfnFreeFile)(buffer);
     },
     "was not handed out by LoadFileForMe"},
    {"UnsimulatedEngineFunction",
     [](sim::Server& s, int, int) { Eng<int (*)(int, int)>(s, hlabi::eng::pfnRandomLong)(0, 1); },
     "engine function pfnRandomLong called but not simulated"},
    {"UnsimulatedHostFunction",
     [](sim::Server& s, int, int) { Mutil<const char* (*)(const void*)>(s, hlabi::mutil::pfnGetPluginPath)(nullptr); },
     "host utility function pfnGetPluginPath called but not simulated"},
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing row would be printed as
// raw bytes, pointers included.
void PrintTo(const FatalCase& k, std::ostream* os) { *os << k.name; }

class FatalError : public testing::TestWithParam<FatalCase> {};

TEST_P(FatalError, StopsTheProgramWithTheReason) {
  const FatalCase& k = GetParam();
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  int item = s.FindByClass("armoury_entity").at(0);
  // The message carries the running number of the fatal error, so the expected text is built from
  // the count before it: from 0, the child must print 1.
  int before = sim::FatalCount();
  // No group around the reason: GoogleTest's simple regular expressions on Windows have none.
  EXPECT_DEATH(k.trigger(s, client, item),
               "simulated engine: fatal error " + std::to_string(before + 1) + ": .*" + k.reason);
  EXPECT_EQ(sim::FatalCount(), before);   // the parent went on untouched
}

// The generator puts the row's name at the end of the test name, as in
// Engine/FatalError.StopsTheProgramWithTheReason/NestedMessage, which lets a filter pick one row.
INSTANTIATE_TEST_SUITE_P(Engine, FatalError, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

TEST(FatalErrorDuringLoad, PrecachingAFileMissingFromTheGameDirectoryStops) {
  sim::Server s;
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  auto* c = static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
  // Must come after LoadPlugin, since the buffer lives inside the plugin, and before LoadMap,
  // whose world spawn makes use of it.
  strcpy(c->worldSpawnPrecache, "models/tessary/missing.mdl");
  s.AddMapFile(BundledMap("tessary_box.bsp"));
  EXPECT_DEATH(s.LoadMap("tessary_box"), "Mod_NumForName: models/tessary/missing.mdl not found");
}

TEST(FatalErrorDuringLoad, PrecachingDuringTheWorldSpawnIsAllowed) {
  sim::Server s;
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  auto* c = static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
  strcpy(c->worldSpawnPrecache, "models/tessary/present.mdl");
  // Has to be in place before LoadBox, which runs the world spawn. Three arbitrary bytes are
  // enough for the precache to go through.
  s.AddGameFile("models/tessary/present.mdl", sim::Bytes{1, 2, 3});
  LoadBox(s);
  std::vector<std::string> p = s.Precached();
  EXPECT_NE(std::find(p.begin(), p.end(), "models/tessary/present.mdl"), p.end());
}

}  // namespace
