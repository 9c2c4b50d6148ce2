// What the plugin writes into a message comes back field by field.
#include <gtest/gtest.h>

#include "simulator/sim.h"
#include "simulator/tests/engine_calls.h"

namespace {

using namespace simtest;

// Writes messages through the engine's own functions and reads them back from the server's
// recorder. A message is begun with its destination, type and edict, filled field by field and
// then ended, after which it can be looked up by name and client. The tests check the value, kind
// and size of the fields, the size limit for variable user messages, the lookup of temporary
// entities by type and the joining of menus sent in parts.
TEST(MessageRecorder, EveryFieldKindRoundTripsInWriteOrder) {
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  int sayText = s.Game().MessageId("SayText");
  Eng<MessageBeginFn>(s, hlabi::eng::pfnMessageBegin)(hlabi::MSG_ONE_UNRELIABLE, sayText, nullptr,
                                                        s.EdictPointer(client));
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(200);
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteChar)(-1);
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteShort)(0xFFFF);
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteLong)(-123456);
  // A one-byte angle has 256 steps to the circle. 90 degrees is exactly 64 of them, so the value
  // survives unrounded.
  Eng<WriteFloatFn>(s, hlabi::eng::pfnWriteAngle)(90.0f);
  // A coordinate travels in eighths of a unit. -12.5 is exactly -100 eighths, so it too comes back
  // unchanged.
  Eng<WriteFloatFn>(s, hlabi::eng::pfnWriteCoord)(-12.5f);
  Eng<WriteStringFn>(s, hlabi::eng::pfnWriteString)("hello");
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteEntity)(client);
  Eng<MessageEndFn>(s, hlabi::eng::pfnMessageEnd)();

  std::vector<sim::NetMessage> got = s.Messages().UserMessages("SayText", client);
  ASSERT_EQ(got.size(), 1u);
  const sim::NetMessage& m = got[0];
  using K = sim::FieldKind;
  EXPECT_EQ(m.Kinds(), (std::vector<K>{K::Byte, K::Char, K::Short, K::Long, K::Angle, K::Coord, K::String, K::Entity}));
  EXPECT_EQ(m.dest, hlabi::MSG_ONE_UNRELIABLE);
  EXPECT_EQ(m.Int(0), 200);
  EXPECT_EQ(m.Int(1), -1);
  // The short comes back as 65535 and not as -1, whereas the char above keeps its sign.
  EXPECT_EQ(m.Int(2), 0xFFFF);
  EXPECT_EQ(m.Int(3), -123456);
  EXPECT_EQ(m.Float(4), 90.0f);
  EXPECT_EQ(m.Float(5), -12.5f);
  EXPECT_EQ(m.Str(6), "hello");
  EXPECT_EQ(m.Int(7), client);
  // In write order, with "hello" taking five characters and a closing zero: 19 bytes in all.
  EXPECT_EQ(m.bytes, 1 + 1 + 2 + 4 + 1 + 2 + 6 + 2);
  EXPECT_TRUE(s.Messages().NotTo(client).empty());
}

TEST(MessageRecorder, AVariableUserMessageOfExactly192BytesIsSent) {
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  Eng<MessageBeginFn>(s, hlabi::eng::pfnMessageBegin)(hlabi::MSG_ONE, s.Game().MessageId("SayText"), nullptr,
                                                        s.EdictPointer(client));
  Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(client);
  // One byte for the client, 190 characters and the closing zero come to 192, the largest size
  // that is accepted.
  Eng<WriteStringFn>(s, hlabi::eng::pfnWriteString)(std::string(190, 'x').c_str());
  Eng<MessageEndFn>(s, hlabi::eng::pfnMessageEnd)();
  ASSERT_EQ(s.Messages().UserMessages("SayText").size(), 1u);
  EXPECT_EQ(s.Messages().UserMessages("SayText")[0].bytes, 192);
}

TEST(MessageRecorder, TempEntitiesAreFoundByTheirTypeByte) {
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  for (int type : {hlabi::TE_BOX, hlabi::TE_TEXTMESSAGE, hlabi::TE_BOX}) {
    Eng<MessageBeginFn>(s, hlabi::eng::pfnMessageBegin)(hlabi::MSG_ONE_UNRELIABLE, hlabi::SVC_TEMPENTITY, nullptr,
                                                          s.EdictPointer(client));
    // The type is the first byte of a temporary entity message, and the lookup goes by it. The
    // rest of the fields can be left out here.
    Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(type);
    Eng<MessageEndFn>(s, hlabi::eng::pfnMessageEnd)();
  }
  EXPECT_EQ(s.Messages().TempEntities(hlabi::TE_BOX, client).size(), 2u);
  // Without a client the lookup covers all recipients.
  EXPECT_EQ(s.Messages().TempEntities(hlabi::TE_TEXTMESSAGE).size(), 1u);
  EXPECT_EQ(s.Messages().TempEntities().front().name, "svc_temp_entity");
}

TEST(MessageRecorder, MenuPartsAreJoinedUntilTheLastOne) {
  sim::Server s;
  LoadBox(s);
  int client = s.Connect("host", "loopback").index;
  int showMenu = s.Game().MessageId("ShowMenu");
  // The number says whether another part follows. The 1 holds "first " back until "second" arrives
  // with 0, and "alone" is complete by itself, so three messages give two menus.
  for (auto part : {std::make_pair(1, "first "), std::make_pair(0, "second"), std::make_pair(0, "alone")}) {
    Eng<MessageBeginFn>(s, hlabi::eng::pfnMessageBegin)(hlabi::MSG_ONE, showMenu, nullptr, s.EdictPointer(client));
    Eng<WriteIntFn>(s, hlabi::eng::pfnWriteShort)(0x3FF);
    Eng<WriteIntFn>(s, hlabi::eng::pfnWriteChar)(-1);
    Eng<WriteIntFn>(s, hlabi::eng::pfnWriteByte)(part.first);
    Eng<WriteStringFn>(s, hlabi::eng::pfnWriteString)(part.second);
    Eng<MessageEndFn>(s, hlabi::eng::pfnMessageEnd)();
  }
  std::vector<sim::ShownMenu> menus = sim::JoinMenus(s.Messages().UserMessages("ShowMenu", client));
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0].text, "first second");
  EXPECT_EQ(menus[0].keys, 0x3FF);
  EXPECT_EQ(menus[1].text, "alone");
}

}  // namespace
