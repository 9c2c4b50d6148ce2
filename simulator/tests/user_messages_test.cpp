// The host's GetUserMsgID knows only the game library's messages.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"

namespace {

using simtest::Eng;
using simtest::GetUserMsgIdFn;
using simtest::Mutil;
using simtest::RegUserMsgFn;

// Compares two ways to a message id: the host's lookup, which answers 0 for a name the game has
// not registered, and the engine's registration call, which hands out ids. The game registers its
// messages while the map loads, so lookups succeed only after LoadBox.
int LookUp(const sim::Server& s, const char* name) {
  return Mutil<GetUserMsgIdFn>(s, hlabi::mutil::pfnGetUserMsgID)(nullptr, name, nullptr);
}

TEST(UserMessages, GameMessagesAreKnownAfterWorldSpawnWithTheirIds) {
  sim::Server s;
  EXPECT_EQ(LookUp(s, "SayText"), 0);
  simtest::LoadBox(s);
  int sayText = LookUp(s, "SayText");
  EXPECT_GE(sayText, 64);
  EXPECT_EQ(sayText, s.Game().MessageId("SayText"));
  EXPECT_GE(LookUp(s, "ShowMenu"), 64);
  // Starts at 0 so that the -1, the mark of a variable-length message, must have been written by
  // the lookup.
  int size = 0;
  Mutil<GetUserMsgIdFn>(s, hlabi::mutil::pfnGetUserMsgID)(nullptr, "TextMsg", &size);
  EXPECT_EQ(size, -1);
}

TEST(UserMessages, ThePluginsOwnRegistrationDoesNotMakeTheLookUpSucceed) {
  sim::ServerOptions o;
  o.gameRegistersShowMenu = false;
  sim::Server s(o);
  simtest::LoadBox(s);
  EXPECT_EQ(LookUp(s, "ShowMenu"), 0);
  // The engine accepts the name and gives an id, yet the lookup below still answers 0.
  int id = Eng<RegUserMsgFn>(s, hlabi::eng::pfnRegUserMsg)("ShowMenu", -1);
  EXPECT_GE(id, 64);
  EXPECT_EQ(LookUp(s, "ShowMenu"), 0);
  EXPECT_EQ(LookUp(s, "NoSuchMessage"), 0);
  const sim::UserMessageRecord& last = s.UserMessageRegistrations().back();
  EXPECT_EQ(last.name, "ShowMenu");
  EXPECT_FALSE(last.byGame);
}

TEST(UserMessages, RegisteringANameTwiceGivesTheSameId) {
  sim::Server s;
  simtest::LoadBox(s);
  EXPECT_EQ(Eng<RegUserMsgFn>(s, hlabi::eng::pfnRegUserMsg)("SayText", -1), LookUp(s, "SayText"));
  // A size of 193 is refused, and the refusal is an id of 0.
  EXPECT_EQ(Eng<RegUserMsgFn>(s, hlabi::eng::pfnRegUserMsg)("TooBig", 193), 0);
}

}  // namespace
