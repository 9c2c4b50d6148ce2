/*
 * Answers queries over the messages recorded in the shared State. The filters walk the record in
 * order and return copies, while All, Dropped and Pool return references into that state, so Clear
 * empties what an earlier All or Dropped result shows. JoinMenus needs no state and takes any
 * message list, such as a filter's result.
 */
#include "simulator/message_log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "simulator/engine.h"

namespace sim {

const std::vector<NetMessage>& MessageLog::All() const { return state_->messages; }

std::vector<NetMessage> MessageLog::UserMessages(const std::string& name, int recipient) const {
  std::vector<NetMessage> out;
  for (const NetMessage& m : state_->messages) {
    // Types below 64 are the engine's own messages, so a matching name alone is not enough.
    if (m.type >= 64 && m.name == name && (recipient < 0 || m.recipient == recipient)) out.push_back(m);
  }
  return out;
}

std::vector<NetMessage> MessageLog::TempEntities(int teType, int recipient) const {
  std::vector<NetMessage> out;
  for (const NetMessage& m : state_->messages) {
    if (m.type != hlabi::SVC_TEMPENTITY || (recipient >= 0 && m.recipient != recipient)) continue;
    // The first field holds the effect's type; a message without fields passes only when teType is
    // negative.
    if (teType >= 0 && (m.fields.empty() || m.fields[0].i != teType)) continue;
    out.push_back(m);
  }
  return out;
}

std::vector<NetMessage> MessageLog::NotTo(int recipient) const {
  std::vector<NetMessage> out;
  for (const NetMessage& m : state_->messages) {
    // Compared exactly: a negative recipient is no wildcard here.
    if (m.recipient != recipient) out.push_back(m);
  }
  return out;
}

const std::vector<NetMessage>& MessageLog::Dropped() const { return state_->droppedMessages; }

std::vector<int> MessageLog::ParticlesPerOverlay(int recipient) const {
  std::vector<int> out;
  bool open = false;
  float at = 0.0f;
  for (const NetMessage& m : state_->messages) {
    if (m.type != hlabi::SVC_TEMPENTITY || m.fields.empty() || m.fields[0].i != hlabi::TE_BOX ||
        (recipient >= 0 && m.recipient != recipient)) {
      continue;
    }
    // Boxes in a row with the same time form one overlay: 10 particles each at 1.0, 1.0 and 1.5
    // give {20, 10}.
    if (!open || m.time != at) out.push_back(0);
    open = true;
    at = m.time;
    out.back() += BoxParticles(m);
  }
  return out;
}

int MessageLog::PeakLiveParticles(int recipient) const {
  // A negative recipient gives the highest single peak, not a sum: 30 and 50 give 50.
  if (recipient >= 0) return Pool(recipient).peakParticles;
  int peak = 0;
  for (const ClientPool& c : state_->clientPools) peak = std::max(peak, c.peakParticles);
  return peak;
}

const ClientPool& MessageLog::Pool(int client) const {
  static const ClientPool kEmpty;
  if (client < 0 || static_cast<size_t>(client) >= state_->clientPools.size()) return kEmpty;
  return state_->clientPools[static_cast<size_t>(client)];
}

void MessageLog::Clear() {
  state_->messages.clear();
  state_->droppedMessages.clear();
  detail::ClearEffectRecords(*state_);
}

std::vector<ShownMenu> JoinMenus(const std::vector<NetMessage>& messages) {
  std::vector<ShownMenu> out;
  bool continuing = false;
  for (const NetMessage& m : messages) {
    if (m.fields.size() < 4) continue;
    // A nonzero third field keeps the menu open: "ab" with 1, then "cd" with 0, join as "abcd". A
    // change of recipient starts a new entry even then.
    if (!continuing || out.empty() || out.back().recipient != m.recipient) {
      out.push_back(ShownMenu{m.recipient, m.fields[0].i, m.fields[1].i, ""});
    }
    out.back().text += m.fields[3].s;
    continuing = m.fields[2].i != 0;
  }
  return out;
}

}  // namespace sim
