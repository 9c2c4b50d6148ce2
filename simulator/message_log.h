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
  void Clear();

 private:
  detail::State* state_;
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
