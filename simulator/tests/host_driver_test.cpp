// The host driver against the fake plugin: call order, arguments, and what
// the plugin wrote back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "simulator/sim.h"
#include "simulator/tests/fake_control.h"

namespace {

// Drives the plugin host against a fake plugin whose exported control block records how it was
// called and holds the answers it is to give. Some tests go through the server's LoadPlugin, while
// one takes the steps singly: open, give the function pointers, query, attach, then ask for the
// tables. Others cover the export list, refused loads and unloading. The control block is found by
// symbol in the loaded library, so it can be fetched only after opening and must not be touched
// once the plugin is unmapped.
fake::Control* ControlOf(sim::Server& s) { return static_cast<fake::Control*>(s.Host().Symbol("fake_control")); }

TEST(HostDriver, LoadsInTheHostsOrderAndFindsGettersOnlyThroughMetaFunctions) {
  sim::Server s;
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  fake::Control* c = ControlOf(s);
  ASSERT_NE(c, nullptr);
  // The whole string is compared, so a missing, repeated or swapped step fails.
  EXPECT_STREQ(c->order, "FQAEG");
  EXPECT_STREQ(c->queryVersion, "5:13");
  EXPECT_TRUE(c->mutilWasGiven);
  EXPECT_TRUE(c->dllTableWasZero);
  EXPECT_TRUE(c->engineTableWasZero);
  EXPECT_EQ(c->entityApiVersionIn, 140);
  EXPECT_EQ(c->engineVersionIn, 138);
  // The fake also exports getters by name. A count of zero shows that the host took its getters
  // from the meta function table.
  EXPECT_EQ(c->exportedGetterCalls, 0);
  EXPECT_NE(s.Host().DllHook(hlabi::dll::pfnClientConnect), nullptr);
  // A function the plugin does not hook stays null in the table, which was all zero when it was
  // handed over.
  EXPECT_EQ(s.Host().DllHook(hlabi::dll::pfnThink), nullptr);
  EXPECT_NE(s.Host().EngineHook(hlabi::eng::pfnCreateFakeClient), nullptr);
  EXPECT_NE(s.Host().DllHook(hlabi::dll::pfnClientConnect), s.Host().Symbol("GetEntityAPI2"));
}

}  // namespace

namespace {

TEST(HostDriver, StepsRunAloneAndShowWhatThePluginAnswered) {
  sim::Server s;
  sim::PluginHost& h = s.Host();
  ASSERT_TRUE(h.Open(SIM_FAKE_PLUGIN_PATH)) << h.Error();
  h.GiveFnptrs();
  // The host claims 5:10 while the plugin reports 5:13, and the query still returns 1. A newer
  // plugin is turned away by LoadPlugin, as a later test shows.
  EXPECT_EQ(h.Query("5:10"), 1);
  EXPECT_STREQ(ControlOf(s)->queryVersion, "5:10");
  ASSERT_NE(h.InfoPointer(), nullptr);
  // The info structure must lie within the plugin's own mapped range, since it is the plugin that
  // supplies it.
  EXPECT_TRUE(h.Contains(reinterpret_cast<uintptr_t>(h.InfoPointer())));
  sim::PluginInfo info = h.Info();
  EXPECT_EQ(info.ifvers, "5:13");
  EXPECT_EQ(info.name, "FakePlugin");
  EXPECT_EQ(info.logtag, "FAKE");
  EXPECT_EQ(info.loadable, hlabi::PT_STARTUP);
  EXPECT_EQ(info.unloadable, hlabi::PT_ANYTIME);
  EXPECT_EQ(h.Attach(hlabi::PT_STARTUP), 1);
  EXPECT_NE(h.MetaFunction(hlabi::metafn::pfnGetEntityAPI2), nullptr);
  EXPECT_EQ(h.MetaFunction(hlabi::metafn::pfnGetEntityAPI2_Post), nullptr);
  ASSERT_EQ(s.HostLogs("LogConsole").size(), 1u);
  EXPECT_EQ(s.HostLogs("LogConsole")[0].text, "FakePlugin: attaching (7)");
  // A log line is tied to its plugin by the address of the info structure.
  EXPECT_EQ(s.HostLogs("LogConsole")[0].plid, h.InfoPointer());
  EXPECT_EQ(h.GetEntityAPI2(), 1);
  EXPECT_EQ(h.EntityApiVersionAfter(), 140);
  EXPECT_EQ(h.GetEngineFunctionsPost(), -1);   // the plugin gave no such getter
}

TEST(HostDriver, ExportsAreReadFromTheFile) {
  std::vector<std::string> names = sim::ExportedSymbols(SIM_FAKE_PLUGIN_PATH);
  for (const char* want : {"GiveFnptrsToDll", "Meta_Query", "Meta_Attach", "Meta_Detach", "fake_control"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  }
  EXPECT_EQ(std::find(names.begin(), names.end(), "CreateFrameEntity"), names.end());
}

TEST(HostDriver, APluginReportingANewerInterfaceThanTheHostIsRefused) {
  sim::Server s;
  sim::PluginLoadOptions o;
  o.interfaceVersion = "5:12";   // the fake reports 5:13
  EXPECT_FALSE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH, o));
  EXPECT_NE(s.Host().Error().find("5:13"), std::string::npos) << s.Host().Error();
  EXPECT_FALSE(s.Host().Attached());
}

TEST(HostDriver, AFileThatIsNotThereIsNotLoaded) {
  sim::Server s;
  EXPECT_FALSE(s.LoadPlugin("/nonexistent/tessary_mm_none.so"));
#if defined(_WIN32)
  EXPECT_NE(s.Host().Error().find("LoadLibrary failed"), std::string::npos);
#else
  EXPECT_NE(s.Host().Error().find("dlopen failed"), std::string::npos);
#endif
}

TEST(HostDriver, UnloadHappensOnlyWhenMetaDetachAgrees) {
  sim::Server s;
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  // A refused detach leaves the library open, so the control block can still be written for the
  // second try.
  ControlOf(s)->detachResult = 0;
  EXPECT_FALSE(s.UnloadPlugin(hlabi::PT_ANYPAUSE, hlabi::PNL_COMMAND));
  EXPECT_TRUE(s.Host().IsOpen());
  ControlOf(s)->detachResult = 1;
  // Saved before the unload to show that the host remembers the address range after closing, even
  // though nothing is mapped there any more.
  uintptr_t begin = s.Host().RangeBegin();
  EXPECT_TRUE(s.UnloadPlugin());
  EXPECT_TRUE(s.Host().Closed());
  EXPECT_EQ(s.Host().RangeBegin(), begin);
  EXPECT_LT(s.Host().RangeBegin(), s.Host().RangeEnd());
  EXPECT_FALSE(s.Host().StillMapped());
}

}  // namespace
