// The client's pools for the effects a plugin sends: the particles of its
// boxes and the beams between two points, as the Xash3D client counts and
// holds them.
#include <gtest/gtest.h>

#include <algorithm>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"

namespace {

using namespace simtest;

// Opens a temp-entity message to one client and writes its type, which has to be the first byte
// since it decides how the rest is read. The caller writes the fields in protocol order and then
// calls End.
void Begin(sim::Server& s, int client, int type) {
  Eng<MessageBeginFn>(s, hlabi::eng::pfnMessageBegin)(hlabi::MSG_ONE_UNRELIABLE, hlabi::SVC_TEMPENTITY, nullptr,
                                                        s.EdictPointer(client));
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(type);
}

// The wire carries coordinates in eighths of a unit, so 4.1 arrives as 4.0 and 0.3 as 0.25;
// expected values have to allow for that.
void Coords(sim::Server& s, const sim::Vec3& v) {
  for (float c : v) Eng<WriteFloatFn>(s, hlabi::eng::pfnWriteCoord)(c);
}

void End(sim::Server& s) { Eng<MessageEndFn>(s, hlabi::eng::pfnMessageEnd)(); }

// The life is in tenths of a second, so 25 means 2.5 seconds. The three bytes after it are the
// colour, here white.
void SendBox(sim::Server& s, int client, const sim::Vec3& mins, const sim::Vec3& maxs, int life) {
  Begin(s, client, hlabi::TE_BOX);
  Coords(s, mins);
  Coords(s, maxs);
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteShort)(life);
  for (int i = 0; i < 3; ++i) Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(255);
  End(s);
}

// TE_BEAMPOINTS: start, end, sprite, start frame, frame rate, life, width,
// noise, r, g, b, brightness, speed.
void SendBeam(sim::Server& s, int client, const sim::Vec3& a, const sim::Vec3& b, int model, int life) {
  Begin(s, client, sim::kTeBeamPoints);
  Coords(s, a);
  Coords(s, b);
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteShort)(model);
  // Rates, life, width and speed travel as tenths in one byte: frame rate 10 is read back as 1.0,
  // a life of 12 as 1.2, width 20 as 2.0 and speed 5 as 0.5. The brightness of 200 stays as it is.
  for (int v : {0, 10, life, 20, 0, 255, 128, 0, 200, 5}) Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(v);
  End(s);
}

// Model indices start at 1, hence the + 1. If the sprite is not precached, find returns the end
// and the result is one more than the list's size, which a caller can test for.
int LaserBeam(const sim::Server& s) {
  std::vector<std::string> models = s.Precached();
  return static_cast<int>(std::find(models.begin(), models.end(), sim::kLaserBeam) - models.begin()) + 1;
}

// Four lines a face, a particle every 2 units from each line's start and at its end.
TEST(Particles, ABoxIsDrawnAsTheClientCountsItsLines) {
  struct Case {
    const char* what;
    sim::Vec3 mins, maxs;
    // Six faces of four lines make 24 lines, 8 along each axis. A line of 32 units has 17
    // particles, at 0, 2 and so on up to 32; one of 72 has 37, and one of length 0 still has 1.
    int particles;
  };
  const Case cases[] = {
      {"a standing player's box", {-16, -16, -36}, {16, 16, 36}, 8 * (17 + 17 + 37)},
      {"a flat zone: its height is one particle", {-496, -496, 0}, {-240, -240, 0}, 8 * (129 + 129 + 1)},
      {"odd sizes: the last step falls short of the end", {0, 0, 0}, {3, 3, 3}, 8 * (2 + 2 + 2)},
      {"corners swapped", {16, 16, 16}, {-16, -16, 0}, 8 * (17 + 17 + 9)},
      {"less than an eighth is lost on the wire", {0, 0, 0}, {4.1f, 4.1f, 4.1f}, 8 * (3 + 3 + 3)},
      {"a point", {5, 5, 5}, {5, 5, 5}, 8 * 3},
  };
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leaves the next box as the sole message on record, so that index 0 is the one this case
    // sent.
    s.Messages().Clear();
    SendBox(s, client, c.mins, c.maxs, 10);
    ASSERT_EQ(s.Messages().All().size(), 1u);
    EXPECT_EQ(sim::BoxParticles(s.Messages().All()[0]), c.particles);
  }
  // An empty message of another type: the count has to look at what kind of message it is before
  // it reads any corners.
  Eng<MessageBeginFn>(s, hlabi::eng::pfnMessageBegin)(hlabi::MSG_ONE, s.Game().MessageId("SayText"), nullptr,
                                                        s.EdictPointer(client));
  End(s);
  EXPECT_EQ(sim::BoxParticles(s.Messages().All().back()), 0) << "not a box";
}

// Boxes sent a second apart, each living 2.5 seconds: three overlays at once.
TEST(Particles, OverlaysAddUpWhileTheirBoxesLive) {
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  int other = s.Connect("other", "127.0.0.1:27005").index;
  // 32 units give 17 particles and 16 give 9, so a box has 8 * 43 = 344 and an overlay of two
  // boxes 688.
  const int perBox = 8 * (17 + 17 + 9);
  for (int overlay = 0; overlay < 5; ++overlay) {
    SendBox(s, client, {0, 0, 0}, {32, 32, 16}, 25);
    SendBox(s, client, {100, 0, 0}, {132, 32, 16}, 25);
    // The two boxes sent before the frame count as one overlay because the clock does not move
    // between them. The overlays therefore start at 1, 2, 3, 4 and 5 seconds.
    s.RunFrame(1.0f);
  }
  SendBox(s, other, {0, 0, 0}, {32, 32, 16}, 25);
  EXPECT_EQ(s.Messages().ParticlesPerOverlay(client), std::vector<int>(5, 2 * perBox));
  EXPECT_EQ(s.Messages().PeakLiveParticles(client), 3 * 2 * perBox);
  EXPECT_EQ(s.Messages().PeakLiveParticles(other), perBox);
  const sim::ClientPool& pool = s.Messages().Pool(client);
  EXPECT_EQ(pool.ParticlesAt(1.0f), 2 * perBox) << "the first overlay alone";
  // Sent at 1.0 with a life of 2.5, the first overlay still counts at exactly 3.5, beside those of
  // 2.0 and 3.0. At 3.6 it is gone and two are left.
  EXPECT_EQ(pool.ParticlesAt(3.5f), 3 * 2 * perBox) << "the first one's last moment";
  EXPECT_EQ(pool.ParticlesAt(3.6f), 2 * 2 * perBox);
  EXPECT_EQ(pool.ParticlesAt(9.0f), 0);
  EXPECT_EQ(pool.droppedParticles, 0);
}

TEST(Particles, WhatThePoolCannotHoldIsDropped) {
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  // 8 * 323 = 2584 particles, so one zone fits in the pool of 4096 and a second does not: it gets
  // the remaining 1512.
  const int perZone = 8 * (129 + 129 + 65);   // 256 x 256 x 128
  for (int k = 0; k < 3; ++k) SendBox(s, client, {0, 0, 0}, {256, 256, 128}, 50);
  // A life of 50 is five seconds, so nothing dies during the test and the later boxes are lost
  // whole. Half a second after the first overflow there is no new note; a full second further on
  // there is.
  s.RunFrame(0.5f);
  SendBox(s, client, {0, 0, 0}, {256, 256, 128}, 50);
  s.RunFrame(1.0f);
  SendBox(s, client, {0, 0, 0}, {256, 256, 128}, 50);
  const sim::ClientPool& pool = s.Messages().Pool(client);
  EXPECT_EQ(pool.peakParticles, sim::kParticlePool);
  EXPECT_EQ(pool.droppedParticles, 5 * perZone - sim::kParticlePool);
  EXPECT_EQ(pool.held[1].particles, sim::kParticlePool - perZone) << "the first particles of a box are kept";
  EXPECT_EQ(pool.notes, (std::vector<std::string>{"Overflow 4096 particles", "Overflow 4096 particles"}))
      << "once a second at most";
}

TEST(Beams, ABeamBetweenTwoPointsTakesOneBeamAndNoParticle) {
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  int sprite = LaserBeam(s);
  // Catches the one-past-the-end index that LaserBeam gives for a missing sprite, before a beam is
  // sent with it.
  ASSERT_LE(sprite, static_cast<int>(s.Precached().size())) << "the game precaches the beam sprite at every map";
  SendBeam(s, client, {-496, -496, 0}, {-240, -496, 0.3f}, sprite, 12);
  sim::BeamPoints beam;
  ASSERT_TRUE(sim::DecodeBeamPoints(s.Messages().All().back(), &beam));
  EXPECT_EQ(beam.start, (sim::Vec3{-496, -496, 0}));
  EXPECT_EQ(beam.end, (sim::Vec3{-240, -496, 0.25f})) << "as the wire carries it";
  EXPECT_EQ(beam.model, sprite);
  EXPECT_FLOAT_EQ(beam.frameRate, 1.0f);
  EXPECT_FLOAT_EQ(beam.life, 1.2f);
  EXPECT_FLOAT_EQ(beam.width, 2.0f);
  EXPECT_EQ(beam.color[0], 255);
  EXPECT_EQ(beam.brightness, 200);
  EXPECT_FLOAT_EQ(beam.speed, 0.5f);
  EXPECT_EQ(sim::BoxParticles(s.Messages().All().back()), 0);
  const sim::ClientPool& pool = s.Messages().Pool(client);
  EXPECT_EQ(pool.BeamsAt(s.Time()), 1);
  EXPECT_EQ(pool.ParticlesAt(s.Time()), 0);
  EXPECT_EQ(pool.BeamsAt(s.Time() + 1.3f), 0) << "gone after its life";
}

TEST(Beams, ThePoolHolds128AndABeamOfLifeZeroForGood) {
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  int sprite = LaserBeam(s);
  for (int k = 0; k < 100; ++k) SendBeam(s, client, {0, 0, 0}, {0, 0, 64}, sprite, 0);
  // The 100 beams before these leave 28 of the 128 places, so 12 of the 40 are dropped. They live
  // one second and are gone after the two-second frame below.
  for (int k = 0; k < 40; ++k) SendBeam(s, client, {0, 0, 0}, {0, 0, 64}, sprite, 10);
  const sim::ClientPool& pool = s.Messages().Pool(client);
  EXPECT_EQ(pool.peakBeams, sim::kBeamPool);
  EXPECT_EQ(pool.droppedBeams, 12);
  s.RunFrame(2.0f);
  EXPECT_EQ(pool.BeamsAt(s.Time()), 100) << "the beams of life 0 never die";
  // An index no precached model has: the client notes it and the beam takes no place in the pool,
  // so the count stays at 100.
  SendBeam(s, client, {0, 0, 0}, {0, 0, 64}, 9999, 10);
  EXPECT_EQ(pool.notes.back(), "no model 9999 for a beam: it is gone at once");
  EXPECT_EQ(pool.BeamsAt(s.Time() + 0.1f), 100);
}

TEST(Pools, EachConnectionStartsEmptyAndClearingKeepsWhatIsHeld) {
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  SendBox(s, client, {0, 0, 0}, {32, 32, 16}, 50);
  // Clears the records and the peak but not what the client is still drawing. No frame runs in
  // between, so the first box is alive when the second arrives and the new peak counts both, 2 *
  // 344 = 688.
  s.Messages().Clear();
  EXPECT_EQ(s.Messages().Pool(client).peakParticles, 0) << "the records start again";
  SendBox(s, client, {100, 0, 0}, {132, 32, 16}, 50);
  EXPECT_EQ(s.Messages().Pool(client).peakParticles, 2 * 8 * (17 + 17 + 9)) << "the first box is still held";
  s.LoadMap("tessary_box");
  EXPECT_TRUE(s.Messages().Pool(client).held.empty()) << "connected again: nothing held";
}

}  // namespace
