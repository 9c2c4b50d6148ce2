// Network messages: MessageBegin .. Write* .. MessageEnd, checked the way the
// engine stops on misuse, and recorded field by field.
#include <cstring>

#include "simulator/engine.h"
#include "simulator/fatal.h"
#include "simulator/raw.h"

namespace sim {
namespace detail {

// Builds one network message at a time in st.current. EngineMessageBegin opens it, the Write
// functions append typed fields and add up their bytes, and EngineMessageEnd closes it and files a
// copy under sent or dropped messages. st.messageOpen enforces that order, and a call out of turn
// is fatal. User messages are registered by name in st.userMessages and looked up here by number,
// with nullptr for a number nobody registered.
const UserMessage* FindUserMessage(const State& st, int id) {
  for (const UserMessage& m : st.userMessages) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

// Returns the message's number, or 0 when the declared size is over the limit or the numbers have
// run out. A name already registered gets its old number back, and its stored size stays as first
// given.
int RegisterUserMessage(State& st, const char* name, int size) {
  bool byGame = st.inGame > 0;
  if (strlen(name) > 14) Fatal("RegUserMsg: name '%s' is longer than 14 characters", name);
  int id = 0;
  if (size <= kMaxUserMessageData) {
    for (const UserMessage& m : st.userMessages) {
      if (m.name == name) id = m.id;
    }
    if (id == 0) {
      // Numbers follow the count of registered messages: with two present, the next is
      // kFirstUserMessage + 2. 255 is the last one given out, the largest value a byte can hold.
      id = kFirstUserMessage + static_cast<int>(st.userMessages.size());
      if (id > 255) {
        id = 0;
      } else {
        st.userMessages.push_back(UserMessage{name, size, id, byGame});
      }
    }
  }
  // Each registration that gets this far is recorded, including repeats and those refused with 0.
  st.userMessageRegistrations.push_back(UserMessageRecord{name, size, id, byGame});
  if (byGame && id != 0) st.gameMessageIds[name] = id;
  return id;
}

namespace {

bool TargetsOne(int dest) { return dest == hlabi::MSG_ONE || dest == hlabi::MSG_ONE_UNRELIABLE; }

void RequireOpen(State& st, const char* function) {
  if (!st.messageOpen) Fatal("%s called with no active message", function);
}

// The caller states the byte count, as it is not derived from kind. Numeric fields pass nullptr
// for s, which leaves field.s at its default.
void AddField(State& st, FieldKind kind, int32_t i, float f, const char* s, int bytes) {
  MessageField field;
  field.kind = kind;
  field.i = i;
  field.f = f;
  if (s != nullptr) field.s = s;
  st.current.fields.push_back(field);
  st.current.bytes += bytes;
}

void EngineMessageBegin(int dest, int type, const float* origin, void* ed) {
  State& st = Current();
  if (st.messageOpen) Fatal("MessageBegin: new message started when msg '%d' has not been sent yet", st.current.type);
  if (type == 0) Fatal("MessageBegin: tried to create a message with a bogus message type ( 0 )");
  // A target is required for the two single-client destinations and forbidden for the others, so a
  // recipient of -1 below means a broadcast.
  if (TargetsOne(dest) && ed == nullptr) Fatal("MessageBegin: MSG_ONE or MSG_ONE_UNRELIABLE with no target entity");
  if (!TargetsOne(dest) && ed != nullptr) Fatal("MessageBegin: broadcast message (dest %d) with a target entity", dest);
  int recipient = -1;
  if (ed != nullptr) {
    recipient = EdictIndex(st, ed);
    if (recipient < 0) Fatal("MessageBegin: target %p is not an edict of the engine's array", ed);
  }
  st.messageOpen = true;
  // A fresh NetMessage clears the fields and byte count left by the previous message.
  st.current = NetMessage();
  st.current.dest = dest;
  st.current.type = type;
  st.current.recipient = recipient;
  if (origin != nullptr) {
    st.current.hasOrigin = true;
    st.current.origin = Vec3{origin[0], origin[1], origin[2]};
  }
  if (type == hlabi::SVC_TEMPENTITY) {
    st.current.name = "svc_temp_entity";
  } else if (const UserMessage* m = FindUserMessage(st, type)) {
    st.current.name = m->name;
  }
}

void EngineMessageEnd() {
  State& st = Current();
  RequireOpen(st, "MessageEnd");
  st.messageOpen = false;
  if (const UserMessage* m = FindUserMessage(st, st.current.type)) {
    // A declared size of -1 tells nothing about the length at registration, so the limit is
    // applied to the counted bytes here. Exactly kMaxUserMessageData bytes still pass.
    if (m->size == -1 && st.current.bytes > kMaxUserMessageData) {
      Fatal("Refusing to send user message %s of %i bytes to client, user message size limit is %i bytes",
            m->name.c_str(), st.current.bytes, kMaxUserMessageData);
    }
  }
  st.current.time = Load<float>(st.globals, hlabi::globals::time);
  // Unreliable data goes out only to a client in the game.
  int to = st.current.recipient;
  // The range check must precede the index into st.clients. A message dropped here never reaches
  // DeliverEffects, while a MSG_ONE message to the same client does.
  if (st.current.dest == hlabi::MSG_ONE_UNRELIABLE && to >= 1 && to <= st.options.maxClients &&
      st.clients[static_cast<size_t>(to)].signingOn) {
    st.droppedMessages.push_back(st.current);
    return;
  }
  st.messages.push_back(st.current);
  DeliverEffects(st, st.current);
}

// The last argument is the size counted towards the limit: a byte, a short and a coord add 1 + 2 +
// 2 = 5. The value itself is stored as passed, so 300 stays 300 in the record.
void EngineWriteByte(int v) { RequireOpen(Current(), "WriteByte"); AddField(Current(), FieldKind::Byte, v, 0, nullptr, 1); }
void EngineWriteChar(int v) { RequireOpen(Current(), "WriteChar"); AddField(Current(), FieldKind::Char, v, 0, nullptr, 1); }
void EngineWriteShort(int v) { RequireOpen(Current(), "WriteShort"); AddField(Current(), FieldKind::Short, v, 0, nullptr, 2); }
void EngineWriteLong(int v) { RequireOpen(Current(), "WriteLong"); AddField(Current(), FieldKind::Long, v, 0, nullptr, 4); }
void EngineWriteAngle(float v) { RequireOpen(Current(), "WriteAngle"); AddField(Current(), FieldKind::Angle, 0, v, nullptr, 1); }
void EngineWriteCoord(float v) { RequireOpen(Current(), "WriteCoord"); AddField(Current(), FieldKind::Coord, 0, v, nullptr, 2); }
void EngineWriteEntity(int v) { RequireOpen(Current(), "WriteEntity"); AddField(Current(), FieldKind::Entity, v, 0, nullptr, 2); }

void EngineWriteString(const char* s) {
  State& st = Current();
  RequireOpen(st, "WriteString");
  const char* text = s != nullptr ? s : "";
  // The terminating zero is counted too: "abc" adds 4 bytes, and NULL, written as an empty string,
  // adds 1.
  AddField(st, FieldKind::String, 0, 0, text, static_cast<int>(strlen(text)) + 1);
}

int EngineRegUserMsg(const char* name, int size) {
  // Tested here because RegisterUserMessage calls strlen on the name at once.
  if (name == nullptr) Fatal("RegUserMsg: NULL name");
  return RegisterUserMessage(Current(), name, size);
}

}  // namespace

void InstallMessageFunctions(void** table) {
  table[hlabi::eng::pfnMessageBegin] = reinterpret_cast<void*>(&EngineMessageBegin);
  table[hlabi::eng::pfnMessageEnd] = reinterpret_cast<void*>(&EngineMessageEnd);
  table[hlabi::eng::pfnWriteByte] = reinterpret_cast<void*>(&EngineWriteByte);
  table[hlabi::eng::pfnWriteChar] = reinterpret_cast<void*>(&EngineWriteChar);
  table[hlabi::eng::pfnWriteShort] = reinterpret_cast<void*>(&EngineWriteShort);
  table[hlabi::eng::pfnWriteLong] = reinterpret_cast<void*>(&EngineWriteLong);
  table[hlabi::eng::pfnWriteAngle] = reinterpret_cast<void*>(&EngineWriteAngle);
  table[hlabi::eng::pfnWriteCoord] = reinterpret_cast<void*>(&EngineWriteCoord);
  table[hlabi::eng::pfnWriteString] = reinterpret_cast<void*>(&EngineWriteString);
  table[hlabi::eng::pfnWriteEntity] = reinterpret_cast<void*>(&EngineWriteEntity);
  table[hlabi::eng::pfnRegUserMsg] = reinterpret_cast<void*>(&EngineRegUserMsg);
}

}  // namespace detail
}  // namespace sim
