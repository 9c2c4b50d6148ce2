// On Windows the simulated host calls GiveFnptrsToDll as __stdcall, like the
// engine, and stops with a fatal error when the callee did not pop its two
// arguments. The built DLL must load on; a cdecl definition must be caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "simulator/sim.h"

namespace {

TEST(StdcallHost, TheBuiltDllPopsItsArgumentsAndTheLoadGoesOn) {
  sim::Server s;
  ASSERT_TRUE(s.Host().Open(TESSARY_PLUGIN_PATH)) << s.Host().Error();
  s.Host().GiveFnptrs();
  ASSERT_EQ(s.Host().Query(), 1);
  EXPECT_EQ(s.Host().Info().name.value_or(""), "Tessary");
}

TEST(StdcallHostDeathTest, ACdeclGiveFnptrsToDllStopsTheEngine) {
  EXPECT_DEATH(
      {
        sim::Server s;
        if (!s.Host().Open(TESSARY_FAULTY_CDECL_PATH)) sim::Fatal("not opened: %s", s.Host().Error().c_str());
        s.Host().GiveFnptrs();
      },
      "GiveFnptrsToDll left esp moved by -8 bytes");
}

// The export reader gives the names as the table holds them, decorations and all.
TEST(StdcallHost, ExportTableNamesAreReadAsWritten) {
  std::vector<std::string> decorated = sim::ExportedSymbols(TESSARY_FAULTY_DECORATED_PATH);
  EXPECT_NE(std::find(decorated.begin(), decorated.end(), "GiveFnptrsToDll@8"), decorated.end());
  EXPECT_EQ(std::find(decorated.begin(), decorated.end(), "GiveFnptrsToDll"), decorated.end());
  std::vector<std::string> built = sim::ExportedSymbols(TESSARY_PLUGIN_PATH);
  EXPECT_NE(std::find(built.begin(), built.end(), "GiveFnptrsToDll"), built.end());
}

}  // namespace
