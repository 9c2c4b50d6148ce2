// The client's particles for the boxes a plugin draws.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"

namespace {

using namespace simtest;

// Sends box messages to a client and compares the particles counted from them with numbers worked
// out by hand. This helper writes the type, both corners, the life in tenths of a second and three
// more bytes, in the order the reader relies on. The first test counts single boxes, and the
// second lets time pass between sends to see how many particles are alive at once for each client.
void SendBox(sim::Server& s, int client, const sim::Vec3& mins, const sim::Vec3& maxs, int life) {
  Eng<MessageBeginFn>(s, hlabi::eng::pfnMessageBegin)(hlabi::MSG_ONE_UNRELIABLE, hlabi::SVC_TEMPENTITY, nullptr,
                                                        s.EdictPointer(client));
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(hlabi::TE_BOX);
  for (float c : mins) Eng<WriteFloatFn>(s, hlabi::eng::pfnWriteCoord)(c);
  for (float c : maxs) Eng<WriteFloatFn>(s, hlabi::eng::pfnWriteCoord)(c);
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteShort)(life);
  for (int i = 0; i < 3; ++i) Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(255);
  Eng<MessageEndFn>(s, hlabi::eng::pfnMessageEnd)();
}

TEST(Particles, ABoxIsDrawnOneParticleEveryTwoUnitsAlongEachFacesEdges) {
  struct Case {
    const char* what;
    sim::Vec3 mins, maxs;
    int particles;
  };
  // The six faces have 24 edges between them, eight along each axis. With a particle every two
  // units, an edge of n units costs 8 * n / 2 = 4n. Three units need two particles, hence 8 * 2
  // per axis, while 2.1 arrives as 2.0 and needs one.
  const Case cases[] = {
      {"a standing player's box", {-16, -16, -36}, {16, 16, 36}, 4 * (32 + 32 + 72)},
      {"a flat zone", {-496, -496, 0}, {-240, -240, 0}, 4 * (256 + 256)},
      {"odd sizes: a part of two units is one more", {0, 0, 0}, {3, 3, 3}, 8 * (2 + 2 + 2)},
      {"corners swapped", {16, 16, 16}, {-16, -16, 0}, 4 * (32 + 32 + 16)},
      {"less than an eighth is lost on the wire", {0, 0, 0}, {2.1f, 2.1f, 2.1f}, 4 * (2 + 2 + 2)},
  };
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one server, so the record is emptied for All() to hold just this row's box.
    s.Messages().Clear();
    SendBox(s, client, c.mins, c.maxs, 10);
    ASSERT_EQ(s.Messages().All().size(), 1u);
    EXPECT_EQ(sim::BoxParticles(s.Messages().All()[0]), c.particles);
  }
  Eng<MessageBeginFn>(s, hlabi::eng::pfnMessageBegin)(hlabi::MSG_ONE, s.Game().MessageId("SayText"), nullptr,
                                                        s.EdictPointer(client));
  Eng<MessageEndFn>(s, hlabi::eng::pfnMessageEnd)();
  EXPECT_EQ(sim::BoxParticles(s.Messages().All().back()), 0) << "not a box";
}

// Overlays sent a second apart, each box living 2.5 seconds: three at once.
TEST(Particles, OverlaysAddUpWhileTheirBoxesLive) {
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  int other = s.Connect("other", "127.0.0.1:27005").index;
  // Four times 80 units makes 320 particles for one box.
  const int perBox = 4 * (32 + 32 + 16);
  for (int overlay = 0; overlay < 5; ++overlay) {
    SendBox(s, client, {0, 0, 0}, {32, 32, 16}, 25);
    SendBox(s, client, {100, 0, 0}, {132, 32, 16}, 25);
    // Both boxes above go out at the same time and count as one overlay of 640. Sends fall at 0,
    // 1, 2, 3 and 4 seconds and a box from 0 lasts until 2.5, so at 2 seconds three overlays are
    // alive: 1920 particles.
    s.RunFrame(1.0f);
  }
  SendBox(s, other, {0, 0, 0}, {32, 32, 16}, 25);
  EXPECT_EQ(s.Messages().ParticlesPerOverlay(client), std::vector<int>(5, 2 * perBox));
  EXPECT_EQ(s.Messages().PeakLiveParticles(client), 3 * 2 * perBox);
  // Each client is counted for itself: the single box sent to the other one does not add to the
  // first client's peak.
  EXPECT_EQ(s.Messages().PeakLiveParticles(other), perBox);
}

}  // namespace
