// Who may connect, the seat of the administrator, bots, and the upkeep of
// the administrator in every frame.
#include "tests/support/harness.h"

namespace {

// Runs the plugin in a simulated server and checks who gets the single administrator seat, when it
// is freed, and what its holder receives. Most tests start a server, load the map, connect clients
// and then read the last hook outcome, where mres 1 goes with the original function running and 4
// with it being skipped. Commands, menus and other messages sent to the client show whether it is
// served as the administrator. The Upkeep tests then alter the administrator's entity and run
// frames to see what is put back.
const char kRefusal[] = "The administrator is editing this map. Please come back later.\n";

// Sent in this order on an admission. The counts of 5 and 10 further down are one and two rounds
// of this list.
const std::vector<std::string> kBinds = {
  "bind \"6\" \"slot6\"\n", "bind \"7\" \"slot7\"\n", "bind \"8\" \"slot8\"\n",
  "bind \"9\" \"slot9\"\n", "bind \"0\" \"slot10\"\n",
};

TEST(Admission, OnlyTheFirstLocalClientIsAdmitted) {
  auto s = harness::StartServer();
  s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
  s->LoadMap("tessary_box");

  // The seat is still empty here, so the refusal is due to the address and not to an administrator
  // already present.
  sim::ConnectResult remote = s->Connect("far", "10.0.0.5:27005");
  EXPECT_FALSE(remote.admitted);
  EXPECT_EQ(remote.reason, kRefusal);
  EXPECT_FALSE(s->LastOutcome("ClientConnect")->originalRan) << "the game never sees a refused connection";

  // Also refused with the seat empty: port 27006 does not count as local, while the same address
  // with port 27005 is admitted in the next test.
  sim::ConnectResult sameMachineOtherForm = s->Connect("odd", "127.0.0.1:27006");
  EXPECT_FALSE(sameMachineOtherForm.admitted);

  sim::ConnectResult admin = s->Connect("host", "loopback");
  EXPECT_TRUE(admin.admitted);
  EXPECT_TRUE(s->LastOutcome("ClientConnect")->originalRan) << "the game decides an admitted connection";
  EXPECT_EQ(s->LastOutcome("ClientConnect")->mres, 1);

  // This address would be admitted to an empty seat, so here the refusal shows that the seat is
  // taken.
  sim::ConnectResult second = s->Connect("second", "127.0.0.1:27005");
  EXPECT_FALSE(second.admitted);
  EXPECT_EQ(second.reason, kRefusal);
  EXPECT_EQ(s->LastOutcome("ClientConnect")->mres, 4);
}

TEST(Admission, SeatIsFreedWhenTheAdministratorLeaves) {
  auto s = harness::StartServer();
  s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
  s->LoadMap("tessary_box");
  sim::ConnectResult admin = s->Connect("host", "loopback");
  ASSERT_TRUE(admin.admitted);
  s->Disconnect(admin.index);
  EXPECT_EQ(s->LastOutcome("ClientDisconnect")->mres, 1);
  EXPECT_TRUE(s->LastOutcome("ClientDisconnect")->originalRan);
  sim::ConnectResult next = s->Connect("host2", "127.0.0.1:27005");
  EXPECT_TRUE(next.admitted);
  // The seat freed above is held again by host2, so even a loopback client is turned away.
  EXPECT_FALSE(s->Connect("host3", "loopback").admitted);
}

TEST(Admission, BotsAreNeverCreated) {
  auto s = harness::StartServer();
  s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
  s->LoadMap("tessary_box");
  // Tried twice without an administrator and once more below with one connected, since the answer
  // must not depend on the seat.
  for (int attempt = 0; attempt < 2; attempt++) {
    EXPECT_EQ(s->CreateBot("bot"), -1);
    const sim::HookOutcome* outcome = s->LastOutcome("pfnCreateFakeClient");
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(outcome->mres, 4);
    EXPECT_FALSE(outcome->originalRan);
  }
  (void)s->Connect("host", "loopback");
  EXPECT_EQ(s->CreateBot("bot"), -1);
}

struct GameDirCase {
  const char* reported;
  bool binds;
};

TEST(Admission, SlotKeysAreBoundOutsideCounterStrike) {
  // The last part of the path decides, after trailing slashes of either kind are set aside, and
  // letter case counts. So "a/b\\cstrike" ends in cstrike and gets no binds, while "Cstrike"
  // differs and does. "///" leaves no name at all and is treated as another game.
  const GameDirCase cases[] = {
    {"cstrike", false},          {"cstrike/", false},     {"cstrike\\", false},
    {"/srv/hlds/cstrike", false}, {"C:\\Games\\Half-Life\\cstrike\\", false},
    {"a/b\\cstrike", false},      {"Cstrike", true},       {"valve", true},
    {"x/", true},                 {"///", true},
  };
  for (const GameDirCase& c : cases) {
    SCOPED_TRACE(std::string("game dir \"") + c.reported + "\"");
    sim::ServerOptions options;
    options.gameDirReport = c.reported;
    auto s = harness::StartServer(options);
    s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
    s->LoadMap("tessary_box");
    sim::ConnectResult admin = s->Connect("host", "loopback");
    ASSERT_TRUE(admin.admitted);
    std::vector<std::string> sent = harness::CommandsTo(*s, admin.index);
    // The whole list is compared, so a missing, extra or reordered command fails, and for cstrike
    // not one command may be sent.
    EXPECT_EQ(sent, c.binds ? kBinds : std::vector<std::string>());
  }
}

TEST(Admission, AdministratorIsReadmittedAfterAMapChange) {
  sim::ServerOptions options;
  options.gameDirReport = "valve";   // binds show the readmission
  auto s = harness::StartServer(options);
  s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
  s->LoadMap("tessary_box");
  sim::ConnectResult admin = s->Connect("host", "loopback");
  ASSERT_TRUE(admin.admitted);
  // Clears the record of game calls but not the commands sent to the client, which is why the
  // count below is 10: five from the first admission and five from this one.
  s->Game().ClearCalls();
  s->LoadMap("tessary_box");   // the engine reconnects the client without a disconnect
  const sim::HookOutcome* reconnect = s->LastOutcome("ClientConnect");
  ASSERT_NE(reconnect, nullptr);
  EXPECT_EQ(reconnect->edict, admin.index);
  EXPECT_EQ(reconnect->mres, 1);
  EXPECT_TRUE(reconnect->originalRan);
  std::vector<std::string> sent = harness::CommandsTo(*s, admin.index);
  ASSERT_EQ(sent.size(), 10u) << "binds again, as on a first connection";
  // The reconnected administrator is served: the main menu arrives.
  s->Messages().Clear();
  s->RunFrame(0.1f);
  EXPECT_EQ(harness::MenusShown(*s, admin.index).size(), 1u);
  // The readmitted client holds the seat again, so a second local client is refused.
  EXPECT_FALSE(s->Connect("other", "loopback").admitted);
}

// The engine may give the administrator's slot to a new connection without a
// ClientDisconnect: a connection dropped during sign-on, or a client
// reconnecting from the same address on the same slot.
TEST(Admission, TheSeatEndsWithItsConnection) {
  struct Case {
    const char* what;
    bool sameSlot;          // reconnect on the slot (else: dropped, then a new Connect)
    const char* address;    // of the next connection
    bool admitted;
  };
  const Case cases[] = {
    {"dropped during sign-on, the host comes back", false, "loopback", true},
    {"dropped during sign-on, a remote client gets the slot", false, "10.0.0.5:27005", false},
    {"the host reconnects on its slot", true, "127.0.0.1:27005", true},
    {"a remote client is given the slot", true, "10.0.0.5:27005", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::ServerOptions options;
    options.gameDirReport = "valve";   // binds show an admission
    auto s = harness::StartServer(options);
    s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
    s->LoadMap("tessary_box");
    sim::ConnectResult admin = s->Connect("host", "loopback");
    ASSERT_TRUE(admin.admitted);
    sim::ConnectResult next;
    // Both branches put a new connection on the administrator's slot without ClientDisconnect
    // being called, so the plugin can learn of the change only from the next ClientConnect.
    if (c.sameSlot) {
      next = s->ReconnectOnSlot(admin.index, "next", c.address);
    } else {
      s->DropWithoutDisconnect(admin.index);
      next = s->Connect("next", c.address);
    }
    ASSERT_EQ(s->LastOutcome("ClientConnect")->edict, admin.index) << "the same slot";
    EXPECT_EQ(next.admitted, c.admitted);
    // The first admission already sent 5 commands to this slot. An admitted newcomer brings them
    // to 10, while a refused one leaves them at 5.
    EXPECT_EQ(harness::CommandsTo(*s, admin.index).size(), c.admitted ? 10u : 5u) << "binds as on a first connection";
    if (!c.admitted) {
      EXPECT_EQ(next.reason, kRefusal);
      s->Messages().Clear();
      s->RunFrame(0.1f);
      EXPECT_TRUE(s->Messages().All().empty()) << "no one is served as the administrator";
      // The seat is empty: the host's own client is admitted next.
      sim::ConnectResult host = s->Connect("host", "loopback");
      EXPECT_TRUE(host.admitted);
      // The remaining checks concern a newcomer who was admitted, so a refused case ends here.
      continue;
    }
    // The newcomer is the administrator, served as one.
    s->SetView(admin.index, {0, 0, 36}, {0, 0, 0});
    s->Messages().Clear();
    s->RunFrame(0.1f);
    EXPECT_EQ(harness::MenusShown(*s, admin.index).size(), 1u);
    EXPECT_TRUE(s->ClientCommand(admin.index, {"slot1"})) << "its menu keys reach the menu and the game";
    EXPECT_FALSE(s->Connect("other", "loopback").admitted);
  }
}

TEST(Upkeep, AdministratorIsRestoredEveryFrame) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  sim::Entity admin = s.Ent(session.admin);
  // Health, weapons, view model and punch angle are all moved off their expected values first, so
  // that one frame has something to restore in each.
  s.SetHealth(session.admin, 12.0f);
  admin.Set<int32_t>(hlabi::entvars::weapons, 0x7f);
  admin.Set<int32_t>(hlabi::entvars::viewmodel, 77);
  admin.SetVec(hlabi::entvars::punchangle, {3, -4, 5});
  s.RunFrame(0.1f);
  EXPECT_EQ(admin.Health(), admin.MaxHealth());
  EXPECT_EQ(admin.Weapons(), 0);
  EXPECT_EQ(admin.Viewmodel(), 0);
  EXPECT_EQ(admin.Punchangle(), (sim::Vec3{0, 0, 0}));
  // The restoring happens beside the game's own StartFrame, which must still run.
  EXPECT_EQ(s.LastOutcome("StartFrame")->mres, 1);
  EXPECT_TRUE(s.LastOutcome("StartFrame")->originalRan);
}

TEST(Upkeep, SpectatorOrHiddenAdministratorIsLeftAlone) {
  struct Case { int flags; int effects; };
  // Each case sets one of the two marks and leaves the other at 0, so either alone must be enough
  // to suspend the upkeep.
  for (Case c : {Case{1 << 26, 0}, Case{0, 128}}) {
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    // The bit is added to the flags already present and later removed by itself, so the entity's
    // other flags survive the test.
    s.SetFlags(session.admin, s.Ent(session.admin).Flags() | c.flags);
    s.SetEffects(session.admin, c.effects);
    s.SetHealth(session.admin, 12.0f);
    s.Messages().Clear();
    s.RunFrame(0.1f);
    // A long second frame gives anything on a timer the chance to appear, and still nothing may be
    // sent.
    s.RunFrame(1.5f);
    EXPECT_EQ(s.Ent(session.admin).Health(), 12.0f);
    EXPECT_TRUE(s.Messages().All().empty()) << "no menu, box or banner";
    EXPECT_EQ(s.LastOutcome("StartFrame")->mres, 1);
    // Once the flag is gone the pending menu and the overlay come at once.
    s.SetFlags(session.admin, s.Ent(session.admin).Flags() & ~c.flags);
    s.SetEffects(session.admin, 0);
    // One short frame is enough: health returns to its maximum, and the menu and the overlay held
    // back until now arrive once each.
    s.RunFrame(0.1f);
    EXPECT_EQ(s.Ent(session.admin).Health(), s.Ent(session.admin).MaxHealth());
    EXPECT_EQ(harness::MenusShown(s, session.admin).size(), 1u);
    EXPECT_EQ(s.Messages().TempEntities(29, session.admin).size(), 1u);
  }
}

TEST(Upkeep, NothingHappensWithoutAnAdministrator) {
  auto s = harness::StartServer();
  s->AddMapFile(harness::BundledMap("tessary_box.bsp"));
  s->LoadMap("tessary_box");
  // The same two frame lengths as in the test above, now with no client connected, must also send
  // nothing.
  s->RunFrame(0.1f);
  s->RunFrame(1.5f);
  EXPECT_TRUE(s->Messages().All().empty());
  EXPECT_EQ(s->LastOutcome("StartFrame")->mres, 1);
}

}  // namespace
