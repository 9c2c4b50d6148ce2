/*
 * Answers questions about the messages recorded in the shared State: the filters copy out matching
 * records in sending order, and the particle counts are worked out from the box messages among
 * them. BoxParticles is the common base of both counts, per overlay and peak. MessageLog keeps
 * only a pointer to the State, so results reflect what has been recorded up to the call, and Clear
 * empties the log for every user of that State. JoinMenus works on a list passed in, such as one
 * filtered by UserMessages.
 */
#include "simulator/message_log.h"

#include <cmath>
#include <cstdint>

#include "simulator/state.h"

namespace sim {

// This is a reference to the live log: it grows with later messages and is emptied by Clear. The
// filters return copies instead.
const std::vector<NetMessage>& MessageLog::All() const { return state_->messages; }

std::vector<NetMessage> MessageLog::UserMessages(const std::string& name, int recipient) const {
  std::vector<NetMessage> out;
  for (const NetMessage& m : state_->messages) {
    // Types below 64 are the engine's own messages, so they never match here, even under the same
    // name.
    if (m.type >= 64 && m.name == name && (recipient < 0 || m.recipient == recipient)) out.push_back(m);
  }
  return out;
}

std::vector<NetMessage> MessageLog::TempEntities(int teType, int recipient) const {
  std::vector<NetMessage> out;
  for (const NetMessage& m : state_->messages) {
    if (m.type != hlabi::SVC_TEMPENTITY || (recipient >= 0 && m.recipient != recipient)) continue;
    // A message with no fields has no type byte to compare; it matches only when any type is asked
    // for.
    if (teType >= 0 && (m.fields.empty() || m.fields[0].i != teType)) continue;
    out.push_back(m);
  }
  return out;
}

std::vector<NetMessage> MessageLog::NotTo(int recipient) const {
  std::vector<NetMessage> out;
  for (const NetMessage& m : state_->messages) {
    // A plain comparison: -1 is no wildcard here, unlike in the other filters.
    if (m.recipient != recipient) out.push_back(m);
  }
  return out;
}

const std::vector<NetMessage>& MessageLog::Dropped() const { return state_->droppedMessages; }

namespace {

bool IsBox(const NetMessage& m, int recipient) {
  return m.type == hlabi::SVC_TEMPENTITY && !m.fields.empty() && m.fields[0].i == hlabi::TE_BOX &&
         (recipient < 0 || m.recipient == recipient);
}

// What a coordinate reads after the wire: a 16-bit count of eighths.
float WireCoord(float value) { return static_cast<float>(static_cast<int16_t>(static_cast<int>(value * 8.0f))) / 8.0f; }

// A started step counts as a whole one: length 5 gives 3 particles, length 4 gives 2, length 0
// none.
int LineParticles(float length) { return length <= 0.0f ? 0 : static_cast<int>(std::ceil(length / 2.0f)); }

}  // namespace

int BoxParticles(const NetMessage& m) {
  // Field 0 is the type, 1 to 3 are one corner and 4 to 6 the other, so at least seven are needed.
  if (!IsBox(m, -1) || m.fields.size() < 7) return 0;
  float size[3];
  // Both corners are cut to eighths before subtracting, as the client does not see the exact
  // floats: 10.1 becomes 80 eighths, or 10.0. The corners may come in either order.
  for (int k = 0; k < 3; ++k) size[k] = std::fabs(WireCoord(m.fields[4 + k].f) - WireCoord(m.fields[1 + k].f));
  // Each face's four edges: every edge of the box is drawn by its two faces.
  int perEdge[3];
  for (int k = 0; k < 3; ++k) perEdge[k] = LineParticles(size[k]);
  // Four edges run along each axis and each is drawn twice, hence 8. A 32 x 32 x 72 box gives 8 *
  // (16 + 16 + 36) = 544.
  return 8 * (perEdge[0] + perEdge[1] + perEdge[2]);
}

std::vector<int> MessageLog::ParticlesPerOverlay(int recipient) const {
  std::vector<int> out;
  bool open = false;
  float at = 0.0f;
  for (const NetMessage& m : state_->messages) {
    if (!IsBox(m, recipient)) continue;
    // A new entry starts when the time changes. Other messages in between are skipped and do not
    // split an overlay.
    if (!open || m.time != at) out.push_back(0);
    open = true;
    at = m.time;
    out.back() += BoxParticles(m);
  }
  return out;
}

int MessageLog::PeakLiveParticles(int recipient) const {
  std::vector<const NetMessage*> boxes;
  for (const NetMessage& m : state_->messages) {
    if (IsBox(m, recipient) && m.fields.size() >= 8) boxes.push_back(&m);
  }
  int peak = 0;
  // The number alive rises only when a box is sent, so checking those moments finds the peak. A
  // box with life 10 sent at 5.0 counts until just before 6.0, and one with life 0 never counts.
  // The result is not capped at kParticlePool.
  for (const NetMessage* now : boxes) {
    int alive = 0;
    for (const NetMessage* b : boxes) {
      if (b->time <= now->time && now->time < b->time + static_cast<float>(b->fields[7].i) / 10.0f) alive += BoxParticles(*b);
    }
    peak = alive > peak ? alive : peak;
  }
  return peak;
}

void MessageLog::Clear() {
  state_->messages.clear();
  state_->droppedMessages.clear();
}

std::vector<ShownMenu> JoinMenus(const std::vector<NetMessage>& messages) {
  std::vector<ShownMenu> out;
  bool continuing = false;
  for (const NetMessage& m : messages) {
    if (m.fields.size() < 4) continue;
    // A part is appended only if the last one said more would follow and went to the same
    // recipient. "A" with more 1, then "B" with more 0, gives one menu "AB"; keys and time come
    // from the first part.
    if (!continuing || out.empty() || out.back().recipient != m.recipient) {
      out.push_back(ShownMenu{m.recipient, m.fields[0].i, m.fields[1].i, ""});
    }
    out.back().text += m.fields[3].s;
    continuing = m.fields[2].i != 0;
  }
  return out;
}

}  // namespace sim
