// Every network message the engine was asked to send, in order.
#ifndef TESSARY_SIMULATOR_MESSAGE_LOG_H
#define TESSARY_SIMULATOR_MESSAGE_LOG_H

#include <string>
#include <vector>

#include "simulator/records.h"

namespace sim {

namespace detail { struct State; }
struct ClientPool;

class MessageLog {
 public:
  explicit MessageLog(detail::State* state) : state_(state) {}

  const std::vector<NetMessage>& All() const;
  // MSG_ONE_UNRELIABLE messages to a client still signing on: the engine
  // drops them (they are not in All()).
  const std::vector<NetMessage>& Dropped() const;
  // User messages of that name; recipient -1 matches any.
  std::vector<NetMessage> UserMessages(const std::string& name, int recipient = -1) const;
  // SVC_TEMPENTITY messages whose first byte is teType (-1: any).
  std::vector<NetMessage> TempEntities(int teType = -1, int recipient = -1) const;
  // Messages to anyone other than that client (what an admin-only plugin must never send).
  std::vector<NetMessage> NotTo(int recipient) const;
  // The client's particles for the TE_BOX messages to that client (-1: to
  // anyone): per overlay, the sum over the boxes sent at one server time, in
  // order (BoxParticles each).
  std::vector<int> ParticlesPerOverlay(int recipient = -1) const;
  // The most particles the client held at once since the log was cleared
  // (see ClientPool); -1: the most any client held.
  int PeakLiveParticles(int recipient = -1) const;
  // What that client holds of the effects sent to it (an empty pool for a
  // client nothing reached).
  const ClientPool& Pool(int client) const;
  // Forgets the messages and the pools' records (peaks, drops, notes); what
  // the clients hold stays held.
  void Clear();

 private:
  detail::State* state_;
};

// The client draws a TE_BOX as particles (Xash3D R_ParticleBox): the box
// from the coordinates as the wire carries them (1/8 unit), each of its six
// faces four lines, each line a particle every 2 units from its start and
// one at its end (8 x (w/2 + d/2 + h/2 + 3), halves rounded down, for a
// box of whole even sizes). 0 for any other message. TE_LINE is one such line.
int BoxParticles(const NetMessage& message);

// The client's pools (its defaults, the same on the original client).
constexpr int kParticlePool = 4096;
constexpr int kBeamPool = 128;
constexpr int kTeBeamPoints = 0;   // TE_BEAMPOINTS

// A TE_BEAMPOINTS message as the client reads it (cl_efx.c CL_ParseViewBeam):
// byte type, coord x 6, short model, then bytes start frame, frame rate
// (tenths), life (tenths; 0: the beam never dies), width (tenths), noise
// (hundredths), r, g, b, brightness, speed (tenths).
struct BeamPoints {
  Vec3 start{}, end{};
  int model = 0;
  int startFrame = 0;
  float frameRate = 0.0f;
  float life = 0.0f;
  float width = 0.0f;
  float noise = 0.0f;
  int color[3] = {};
  int brightness = 0;
  float speed = 0.0f;
};
bool DecodeBeamPoints(const NetMessage& message, BeamPoints* out);   // false unless a whole TE_BEAMPOINTS

// One effect a client took into its pools when it arrived.
struct HeldEffect {
  float arrival = 0.0f;
  float die = 0.0f;        // its last moment
  bool forever = false;    // a beam of life 0
  int particles = 0;       // what the pool had room for
  int beams = 0;
};

// What one client holds of the effects sent to it (TE_BOX and TE_LINE as
// particles, TE_BEAMPOINTS as one beam and no particle). An effect holds its
// place from the moment it arrives through its last moment; what finds the
// pool full is dropped: the particles past kParticlePool (the client prints
// "Overflow 4096 particles", at most once a second), a beam past kBeamPool.
// A beam whose model index names no precached model is gone at once.
// Pools start empty at each connection (every map change).
struct ClientPool {
  std::vector<HeldEffect> held;     // every effect taken, in arrival order
  int peakParticles = 0;            // the most held at once since the records started
  int peakBeams = 0;
  int droppedParticles = 0;
  int droppedBeams = 0;
  std::vector<std::string> notes;   // what the client said of them
  int ParticlesAt(float time) const;   // held at that moment
  int BeamsAt(float time) const;
  // The client's own bookkeeping: the effects not yet freed, its next overflow warning.
  std::vector<size_t> live;
  float warnUntil = -1e30f;
};

// "ShowMenu" carries its text in parts (short keys, char time, byte more, string);
// this joins the parts of consecutive messages to each client into whole menus.
struct ShownMenu {
  int recipient = -1;
  int keys = 0;
  int time = 0;
  std::string text;
};
std::vector<ShownMenu> JoinMenus(const std::vector<NetMessage>& showMenuMessages);

}  // namespace sim

#endif
