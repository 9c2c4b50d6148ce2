// With "developer" above 1 the entity text is traced to tessary_mm-in.txt at
// every map start (as loaded) and to tessary_mm-out.txt at every map end (as
// edited, saved or not).
#include "tests/support/mapdata_session.h"

namespace {

// Runs the plugin under different values of the developer cvar and compares the two trace files in
// the server's root folder with the entity text of the maps involved. StartTwoMaps puts the
// administrator on the first map, EditOnTheSpot changes its text through the menu, and the next
// LoadMap ends one map and starts the other. After a map change the out file therefore belongs to
// the map just left and the in file to the map just entered.
const char kIn[] = "tessary_mm-in.txt";
const char kOut[] = "tessary_mm-out.txt";

// Used as a printf format, the percent sequences would change or read missing arguments, so an
// exact match shows that the text is written as plain data.
const std::string kFirstText = "{\n\"classname\" \"worldspawn\"\n\"message\" \"first map: 100%s %d %n %%\"\n}\n";
const std::string kSecondText = "{\n\"classname\" \"worldspawn\"\n\"message\" \"second map\"\n}\n";

// Two maps that differ only in their entity text, and the administrator on
// the first.
harness::Session StartTwoMaps(const std::string& developer) {
  harness::Session session;
  session.server = harness::StartServer();
  sim::Server& s = session.s();
  // Set before the first LoadMap, since the in file is written at map start.
  s.SetCvar("developer", developer);
  s.AddMapBytes("first", fixture::WithEntities(mapdata::BoxBytes(), kFirstText));
  s.AddMapBytes("second", fixture::WithEntities(mapdata::BoxBytes(), kSecondText));
  s.LoadMap("first");
  sim::ConnectResult admin = s.Connect("host", "loopback");
  EXPECT_TRUE(admin.admitted);
  session.admin = admin.index;
  return session;
}

std::string EditOnTheSpot(sim::Server& s, int admin) {
  // SpawnBlock adds 5 to the height of the feet, so the returned block has origin 16 16 5.
  s.SetView(admin, {16, 16, 0}, {0, 180, 0});
  mapdata::AddSpawnPoint(s, admin);
  return mapdata::SpawnBlock({16, 16, 0}, {0, 180, 0}, "info_player_start");
}

TEST(TraceFiles, NoneUnlessDeveloperIsAboveOne) {
  for (const char* developer : {"0", "1"}) {
    SCOPED_TRACE(developer);
    harness::Session session = StartTwoMaps(developer);
    sim::Server& s = session.s();
    EditOnTheSpot(s, session.admin);
    s.LoadMap("second");
    EXPECT_FALSE(s.RootFileExists(kIn));
    EXPECT_FALSE(s.RootFileExists(kOut));
  }
}

TEST(TraceFiles, WrittenAtEveryMapStartAndEnd) {
  // Cut to an integer, 1.5 would be 1 and leave no trace.
  for (const char* developer : {"1.5", "2"}) {
    SCOPED_TRACE(developer);
    harness::Session session = StartTwoMaps(developer);
    sim::Server& s = session.s();
    EXPECT_EQ(s.ReadRootText(kIn), kFirstText) << "percent signs are written unchanged";
    EXPECT_FALSE(s.RootFileExists(kOut)) << "no map has ended yet";

    const std::string block = EditOnTheSpot(s, session.admin);
    s.LoadMap("second");
    EXPECT_EQ(s.ReadRootText(kOut), kFirstText + block) << "the unsaved edit is in the trace";
    EXPECT_EQ(s.ReadRootText(kIn), kSecondText);

    const std::string second = EditOnTheSpot(s, session.admin);
    mapdata::SaveThroughMenu(s, session.admin, "second_saved");
    s.LoadMap("first");
    EXPECT_EQ(s.ReadRootText(kOut), kSecondText + second) << "a saved edit is there too";
    EXPECT_EQ(s.ReadRootText(kIn), kFirstText) << "the edit of the first map was never saved";
  }
}

TEST(TraceFiles, UnopenableTraceIsSkipped) {
  struct Case { const char* blocked; const char* open; };
  for (Case c : {Case{kIn, kOut}, Case{kOut, kIn}}) {
    SCOPED_TRACE(c.blocked);
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    s.SetCvar("developer", "2");
    // The folder has to come before the next map change, while the name is still free.
    mapdata::MakeFolder(s.Root() + "/" + c.blocked);
    s.AddMapBytes("second", fixture::WithEntities(mapdata::BoxBytes(), kSecondText));
    s.LoadMap("second");
    s.LoadMap("tessary_box");
    EXPECT_TRUE(mapdata::IsFolder(s.Root() + "/" + c.blocked));
    // The last map started is tessary_box and the last one ended is second, so these are the texts
    // the in and the out file hold.
    const std::string expected = std::string(c.open) == kIn ? fixture::EntitiesOf(mapdata::BoxBytes()) : kSecondText;
    EXPECT_EQ(s.ReadRootText(c.open), expected) << "the other trace is still written";
    mapdata::SaveThroughMenu(s, session.admin, "after_traces");
    EXPECT_EQ(mapdata::LumpDifference(mapdata::BoxBytes(), mapdata::SavedMap(s, "after_traces")), "")
        << "the map was loaded normally";
  }
}

}  // namespace
