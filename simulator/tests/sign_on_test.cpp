// Connections sign on between ClientConnect and ClientPutInServer; the
// engine drops unreliable messages to a client that is not in the game yet.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"

namespace {

using namespace simtest;

// Connects clients to a simulated server under different signOnFrames settings and checks what the
// game library is told and when. ClientConnect comes with the connection, and ClientPutInServer
// follows once the sign-on ends, either after the set number of frames or through FinishSignOn. In
// between, an unreliable message to that client lands in the dropped list instead of being
// delivered. The helper here sends such a message through the engine's function table, where
// begin, write and end must come in this order.
void SendTempEntity(sim::Server& s, int dest, int client) {
  Eng<MessageBeginFn>(s, hlabi::eng::pfnMessageBegin)(dest, hlabi::SVC_TEMPENTITY, nullptr, s.EdictPointer(client));
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(hlabi::TE_BOX);
  Eng<MessageEndFn>(s, hlabi::eng::pfnMessageEnd)();
}

TEST(SignOn, AClientIsPutInTheServerAtTheFrameThatEndsItsSignOn) {
  sim::ServerOptions options;
  options.signOnFrames = 2;
  sim::Server s(options);
  LoadBox(s);
  int c = s.Connect("host", "loopback").index;
  EXPECT_EQ(s.Game().CallCount("ClientConnect"), 1u);
  EXPECT_EQ(s.Game().CallCount("ClientPutInServer"), 0u);
  EXPECT_TRUE(s.Client(c).signingOn);
  s.RunFrame(0.1f);
  EXPECT_TRUE(s.Client(c).signingOn);
  // Cleared here so that the two calls checked below come from the second frame alone.
  s.Game().ClearCalls();
  s.RunFrame(0.1f);
  EXPECT_FALSE(s.Client(c).signingOn);
  ASSERT_EQ(s.Game().Calls().size(), 2u);
  EXPECT_EQ(s.Game().Calls()[0].function, "ClientPutInServer") << "before the frame's StartFrame";
  EXPECT_EQ(s.Game().Calls()[1].function, "StartFrame");
}

TEST(SignOn, UnreliableMessagesToAClientSigningOnAreDropped) {
  struct Case {
    const char* what;
    int dest;
    bool signingOn;
    bool delivered;
  };
  const Case cases[] = {
      {"unreliable, signing on", hlabi::MSG_ONE_UNRELIABLE, true, false},
      {"reliable, signing on", hlabi::MSG_ONE, true, true},
      {"unreliable, in the game", hlabi::MSG_ONE_UNRELIABLE, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    sim::ServerOptions options;
    // With -1 the client stays in sign-on, while 0 puts it in the game within Connect, so no frame
    // has to run before the message is sent.
    options.signOnFrames = k.signingOn ? -1 : 0;
    sim::Server s(options);
    LoadBox(s);
    int c = s.Connect("host", "loopback").index;
    SendTempEntity(s, k.dest, c);
    EXPECT_EQ(s.Messages().TempEntities(hlabi::TE_BOX, c).size(), k.delivered ? 1u : 0u);
    ASSERT_EQ(s.Messages().Dropped().size(), k.delivered ? 0u : 1u);
    if (!k.delivered) {
      EXPECT_EQ(s.Messages().Dropped()[0].recipient, c);
    }
  }
}

TEST(SignOn, AClientKeptSigningOnWaitsForItsEndAndLeavesWithoutADisconnect) {
  sim::ServerOptions options;
  options.signOnFrames = -1;
  sim::Server s(options);
  LoadBox(s);
  int a = s.Connect("a", "loopback").index;
  int b = s.Connect("b", "127.0.0.1:27005").index;
  // Twenty frames do not end the sign-on, because -1 leaves that to FinishSignOn.
  for (int i = 0; i < 20; ++i) s.RunFrame(0.1f);
  EXPECT_TRUE(s.Client(a).signingOn);
  s.FinishSignOn(a);
  EXPECT_FALSE(s.Client(a).signingOn);
  EXPECT_EQ(s.Game().CallCount("ClientPutInServer"), 1u);
  // Client b never reached ClientPutInServer, so its leaving is not reported to the game. Client a
  // did, so its Disconnect raises the count from 0 to 1.
  s.Disconnect(b);
  EXPECT_EQ(s.Game().CallCount("ClientDisconnect"), 0u);
  s.Disconnect(a);
  EXPECT_EQ(s.Game().CallCount("ClientDisconnect"), 1u);
}

TEST(SignOn, TheReconnectionOfAMapChangeSignsOnToo) {
  sim::Server s;
  LoadBox(s);
  int c = s.Connect("host", "loopback").index;
  EXPECT_FALSE(s.Client(c).signingOn);
  // Set after the first connection, which finished at once, so that just the reconnection made by
  // LoadMap has to sign on.
  s.SetSignOnFrames(1);
  s.Game().ClearCalls();
  s.LoadMap("tessary_box");
  EXPECT_EQ(s.Game().CallCount("ClientConnect"), 1u);
  EXPECT_EQ(s.Game().CallCount("ClientPutInServer"), 0u);
  SendTempEntity(s, hlabi::MSG_ONE_UNRELIABLE, c);
  EXPECT_EQ(s.Messages().Dropped().size(), 1u);
  s.RunFrame(0.1f);
  EXPECT_EQ(s.Game().CallCount("ClientPutInServer"), 1u);
}

}  // namespace
