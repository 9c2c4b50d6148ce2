// After unloading, engine strings that still point into the plugin are found.
#include <gtest/gtest.h>

#include <algorithm>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"
#include "simulator/tests/fake_control.h"

namespace {

// Has the fake plugin create an entity, unloads the plugin, and checks whether the entity's
// classname is reported as pointing into the plugin's old memory. The helper sets an action in the
// plugin's control block, runs one frame so that the plugin carries it out, and reads back the new
// index. The control block is found through the loaded plugin, so the index has to be taken before
// the unload.
int CreateFromPlugin(sim::Server& s, int action) {
  auto* c = static_cast<fake::Control*>(s.Host().Symbol("fake_control"));
  c->frameAction = action;
  s.RunFrame(0.1f);
  return c->createdIndex;
}

TEST(UnloadCheck, AClassnameMadeFromThePluginsOwnTextIsReportedAfterUnload) {
  sim::Server s;
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  simtest::LoadBox(s);
  int e = CreateFromPlugin(s, fake::kCreateStaticClassEntity);
  ASSERT_GT(e, 0);
  EXPECT_EQ(s.Ent(e).Classname(), "fake_static_class");
  EXPECT_FALSE(s.StringsIntoUnloadedPlugin().empty());   // still loaded: same range
  ASSERT_TRUE(s.UnloadPlugin());
  std::vector<sim::EngineString> found = s.StringsIntoUnloadedPlugin();
  std::vector<std::string> where;
  for (const sim::EngineString& f : found) where.push_back(f.where);
  // Looks for this one label and allows other finds beside it.
  EXPECT_NE(std::find(where.begin(), where.end(), "classname of live #" + std::to_string(e)), where.end());
}

TEST(UnloadCheck, AClassnameFromAllocStringLeavesNothingBehind) {
  sim::Server s;
  ASSERT_TRUE(s.LoadPlugin(SIM_FAKE_PLUGIN_PATH)) << s.Host().Error();
  simtest::LoadBox(s);
  int e = CreateFromPlugin(s, fake::kCreateAllocatedClassEntity);
  ASSERT_GT(e, 0);
  // The text lives in the engine's own pool, so its address stays valid when the plugin's memory
  // goes.
  EXPECT_TRUE(s.InStringPool(s.Ent(e).StringAddress(hlabi::entvars::classname)));
  ASSERT_TRUE(s.UnloadPlugin());
  EXPECT_TRUE(s.StringsIntoUnloadedPlugin().empty());
}

}  // namespace
