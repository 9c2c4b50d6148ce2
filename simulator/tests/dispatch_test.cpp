// Hooks are dispatched the way Metamod does: mres reset, unset mres reported,
// MRES_SUPERCEDE skips the original, the plugin's value counts from OVERRIDE up.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/fake_control.h"

namespace {

// A failed load is an EXPECT because gtest's ASSERT macros can't be used in a function that
// returns a value. The returned block lives in the plugin's own memory, so it must not be used
// once the server has let go of the plugin.
fake::Control* LoadFake(sim::Server& s) {
  EXPECT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  return static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
}

// gameRuns and admitted are separate expectations because an override lets the game run and still
// replaces its answer.
struct ConnectCase {
  const char* name;
  int mres;
  int pluginReturn;
  bool gameRuns;
  bool admitted;
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of the struct's
// raw bytes.
void PrintTo(const ConnectCase& k, std::ostream* os) { *os << k.name; }

class ConnectDispatch : public testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectDispatch, FollowsTheResultCode) {
  const ConnectCase& k = GetParam();
  sim::Server s;
  fake::Control* c = LoadFake(s);
  c->mres[hlabi::dll::pfnClientConnect] = k.mres;
  c->ret[hlabi::dll::pfnClientConnect] = k.pluginReturn;
  // The fake's ClientConnect copies this text into the reason buffer whatever its result code, so
  // a refusal has a known reason to check.
  strcpy(c->rejectReason, "go away\n");
  sim::ConnectResult r = s.Connect("guest", "10.0.0.5:27005");
  EXPECT_EQ(c->calls[hlabi::dll::pfnClientConnect], 1);
  EXPECT_EQ(s.Game().CallCount("ClientConnect"), k.gameRuns ? 1u : 0u);
  EXPECT_EQ(r.admitted, k.admitted);
  if (!r.admitted) {
    // A refusal gives no client index, and the first client slot stays unconnected.
    EXPECT_EQ(r.index, -1);
    EXPECT_EQ(r.reason, "go away\n");
    EXPECT_FALSE(s.Client(1).connected);
  } else {
    EXPECT_EQ(s.Ent(r.index).Flags() & hlabi::FL_CLIENT, hlabi::FL_CLIENT);
  }
  EXPECT_TRUE(s.HostErrors().empty());
}

// The plugin returns 0 in the first four rows: the first two still admit, since the game's answer
// counts there, while override and supercede refuse. The last row returns 1, to show that a
// superceding plugin can also admit without the game.
INSTANTIATE_TEST_SUITE_P(
    ResultCodes, ConnectDispatch,
    testing::Values(ConnectCase{"IgnoredGameDecides", hlabi::MRES_IGNORED, 0, true, true},
                    ConnectCase{"HandledGameDecides", hlabi::MRES_HANDLED, 0, true, true},
                    ConnectCase{"OverrideGameRunsPluginDecides", hlabi::MRES_OVERRIDE, 0, true, false},
                    ConnectCase{"SupercedeRefuses", hlabi::MRES_SUPERCEDE, 0, false, false},
                    ConnectCase{"SupercedeAdmits", hlabi::MRES_SUPERCEDE, 1, false, true}),
    [](const testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

TEST(Dispatch, AHookThatLeavesMresUnsetIsReportedAndTheGameStillRuns) {
  sim::Server s;
  fake::Control* c = LoadFake(s);
  c->mres[hlabi::dll::pfnStartFrame] = hlabi::MRES_UNSET;
  s.RunFrame(0.1f);
  ASSERT_EQ(s.HostErrors().size(), 1u);
  EXPECT_EQ(s.HostErrors()[0], "Plugin didn't set meta_result in StartFrame");
  EXPECT_EQ(s.Game().CallCount("StartFrame"), 1u);
}

TEST(Dispatch, MresIsResetBeforeEveryHook) {
  sim::Server s;
  fake::Control* c = LoadFake(s);
  s.RunFrame(0.1f);   // leaves MRES_IGNORED behind
  // If the MRES_IGNORED of the first frame were still there, this unset answer would go unnoticed.
  // A count of exactly one error also shows that the first frame was not reported.
  c->mres[hlabi::dll::pfnStartFrame] = hlabi::MRES_UNSET;
  s.RunFrame(0.1f);
  EXPECT_EQ(s.HostErrors().size(), 1u);
  ASSERT_NE(s.LastOutcome("StartFrame"), nullptr);
  EXPECT_EQ(s.LastOutcome("StartFrame")->mres, hlabi::MRES_UNSET);
}

TEST(Dispatch, ClientCommandSupercededNeverReachesTheGame) {
  sim::Server s;
  fake::Control* c = LoadFake(s);
  int client = s.Connect("host", "loopback").index;
  ASSERT_GT(client, 0);
  c->mres[hlabi::dll::pfnClientCommand] = hlabi::MRES_SUPERCEDE;
  // The return value tells whether the game got the command, so the superceded one gives false and
  // is missing from the game's call log below.
  EXPECT_FALSE(s.ClientCommand(client, {"say", "hi"}));
  c->mres[hlabi::dll::pfnClientCommand] = hlabi::MRES_IGNORED;
  EXPECT_TRUE(s.ClientCommand(client, {"menuselect", "3"}));
  std::vector<sim::GameCall> calls = s.Game().Calls("ClientCommand");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"menuselect", "3"}));
}

TEST(Dispatch, BotCreationGoesThroughThePluginsEngineHook) {
  sim::Server s;
  fake::Control* c = LoadFake(s);
  c->fakeClientMres = hlabi::MRES_SUPERCEDE;
  // The fake's hook returns a null edict, so superceding the engine leaves no bot to report and
  // the index is -1.
  EXPECT_EQ(s.CreateBot("bot"), -1);
  EXPECT_EQ(c->fakeClientCalls, 1);
  EXPECT_FALSE(s.Client(1).connected);

  c->fakeClientMres = hlabi::MRES_IGNORED;
  int bot = s.CreateBot("bot");
  ASSERT_GT(bot, 0);
  EXPECT_EQ(c->fakeClientCalls, 2);
  EXPECT_EQ(s.Ent(bot).Flags(), hlabi::FL_CLIENT | hlabi::FL_FAKECLIENT);
  EXPECT_TRUE(s.Client(bot).fake);
}

TEST(Dispatch, WithoutAPluginTheGameAnswersAlone) {
  sim::Server s;
  sim::ConnectResult r = s.Connect("guest", "10.0.0.5:27005");
  EXPECT_TRUE(r.admitted);
  EXPECT_GT(s.CreateBot("bot"), 0);
  // An outcome is recorded even with no plugin loaded; hooked is what tells the two situations
  // apart.
  ASSERT_NE(s.LastOutcome("ClientConnect"), nullptr);
  EXPECT_FALSE(s.LastOutcome("ClientConnect")->hooked);
}

}  // namespace
