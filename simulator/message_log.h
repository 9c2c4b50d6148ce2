// Every network message the engine was asked to send, in order.
#ifndef TESSARY_SIMULATOR_MESSAGE_LOG_H
#define TESSARY_SIMULATOR_MESSAGE_LOG_H

#include <string>
#include <vector>

#include "simulator/records.h"

namespace sim {

namespace detail { struct State; }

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
  // order; and the most alive at once, each box living its life (tenths of a
  // second) from when it was sent.
  std::vector<int> ParticlesPerOverlay(int recipient = -1) const;
  int PeakLiveParticles(int recipient = -1) const;
  void Clear();

 private:
  detail::State* state_;
};

// The client draws a TE_BOX as particles, one every 2 units along the four
// edges of each of the box's six faces (4 x (width + depth + height) for
// even sizes), from the coordinates as the wire carries them (1/8 unit).
// 0 for any other message. The client's pool holds kParticlePool; it drops
// the rest ("Overflow 4096 particles").
constexpr int kParticlePool = 4096;
int BoxParticles(const NetMessage& message);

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
