// Appending entity blocks to the entity text: where each block goes, what
// the length becomes, and the capacity of 524,288 bytes with its terminator.
// The text is read back from the saved map's entity lump.
#include <algorithm>

#include "tests/support/mapdata_session.h"

namespace {

const sim::Vec3 kFeet = {64.25f, -32.75f, 20.0f};
const sim::Vec3 kAngles = {0.0f, 90.0f, 0.0f};
const char kClass[] = "info_player_start";   // spawn point type 1 by default
const char kTooMuch[] = "Error creating spawn point: Too much entity data in map !\n";

std::string Block() { return mapdata::SpawnBlock(kFeet, kAngles, kClass); }

struct AppendCase {
  const char* name;
  std::string text;       // the stored entity text, without a NUL
  bool storedNul;         // the lump ends with a NUL that it counts
  int appends;
  bool accepted;
};

// An entity text whose stored lump and one block come to `total` bytes.
std::string TextFilling(size_t total, bool storedNul) {
  size_t lumpBytes = total - Block().size();
  return mapdata::TextOfLength(fixture::EntitiesOf(mapdata::BoxBytes()), storedNul ? lumpBytes - 1 : lumpBytes);
}

AppendCase ExactlyFull() { return {"L + n = 524,288", TextFilling(524288, true), true, 1, true}; }
AppendCase OneByteOver() { return {"L + n = 524,289", TextFilling(524289, true), true, 1, false}; }

std::vector<AppendCase> Cases() {
  const std::string box = fixture::EntitiesOf(mapdata::BoxBytes());
  return {
    {"one block", box, true, 1, true},
    {"two blocks in a row", box, true, 2, true},
    {"a lump stored without its NUL", box, false, 1, true},
    {"an empty lump", "", false, 1, true},
    ExactlyFull(),
    OneByteOver(),
    // Without a stored NUL the block's own NUL needs the last byte.
    {"no NUL, L + n = 524,287", TextFilling(524287, false), false, 1, true},
    {"no NUL, L + n = 524,288", TextFilling(524288, false), false, 1, false},
  };
}

sim::Bytes StoredLump(const AppendCase& c) {
  sim::Bytes lump = mapdata::BytesOf(c.text);
  if (c.storedNul) lump.push_back(0);
  return lump;
}

// What the entity lump must hold after the appends: the engine reads the
// lump's length exactly, so a saved text always takes its NUL along, also
// when the map stored none.
sim::Bytes ExpectedLump(const AppendCase& c) {
  std::string text = c.text;
  if (c.accepted)
    for (int i = 0; i < c.appends; i++) text += Block();
  sim::Bytes lump = mapdata::BytesOf(text);
  lump.push_back(0);
  return lump;
}

TEST(EntityText, AppendsFollowTheLengthAndCapacityRules) {
  for (const AppendCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    sim::Bytes image = fixture::WithEntities(mapdata::BoxBytes(), c.text, c.storedNul);
    ASSERT_TRUE(fixture::LumpOf(image, 0) == StoredLump(c));
    s.AddMapBytes("append", image);
    s.LoadMap("append");
    s.SetView(session.admin, kFeet, kAngles);
    for (int i = 0; i < c.appends; i++) mapdata::AddSpawnPoint(s, session.admin);
    mapdata::SaveThroughMenu(s, session.admin, "appended");
    sim::Bytes saved = mapdata::SavedMap(s, "appended");
    sim::Bytes lump = fixture::LumpOf(saved, 0);
    sim::Bytes expected = ExpectedLump(c);
    EXPECT_EQ(lump.size(), expected.size());
    EXPECT_TRUE(lump == expected) << "the entity lump differs from the text with the blocks appended";
    EXPECT_EQ(fixture::CheckWrittenLayout(saved), "");
  }
}

TEST(EntityText, LastByteHoldsTheTerminatorWhenFull) {
  const AppendCase c = ExactlyFull();
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  s.AddMapBytes("full", fixture::WithEntities(mapdata::BoxBytes(), c.text));
  s.LoadMap("full");
  s.SetView(session.admin, kFeet, kAngles);
  mapdata::AddSpawnPoint(s, session.admin);
  mapdata::SaveThroughMenu(s, session.admin, "full_saved");
  sim::Bytes lump = fixture::LumpOf(mapdata::SavedMap(s, "full_saved"), 0);
  ASSERT_EQ(lump.size(), 524288u);
  EXPECT_EQ(lump.back(), 0);
  EXPECT_EQ(std::count(lump.begin(), lump.end(), 0), 1) << "exactly one NUL, the last byte";
}

TEST(EntityText, RefusedAppendLeavesTheEntityWithoutItsVisual) {
  const AppendCase c = OneByteOver();
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  s.AddMapBytes("overfull", fixture::WithEntities(mapdata::BoxBytes(), c.text));
  s.LoadMap("overfull");
  s.SetView(session.admin, kFeet, kAngles);
  const std::vector<int> starts = s.FindByClass(kClass);
  const size_t models = s.SetModelCalls().size();
  mapdata::Mark mark = mapdata::MarkOutput(s, session.admin);
  mapdata::AddSpawnPoint(s, session.admin);
  EXPECT_EQ(mapdata::ChatSince(s, session.admin, mark), std::vector<std::string>{kTooMuch});
  EXPECT_EQ(mapdata::CommandsSince(s, session.admin, mark), std::vector<std::string>{harness::kErrorCue});
  std::vector<int> added;
  for (int e : s.FindByClass(kClass))
    if (std::find(starts.begin(), starts.end(), e) == starts.end()) added.push_back(e);
  ASSERT_EQ(added.size(), 1u) << "the entity stays in the game";
  sim::Entity e = s.Ent(added[0]);
  EXPECT_FLOAT_EQ(e.Origin()[2], kFeet[2] + 5.0f);
  EXPECT_EQ(s.SetModelCalls().size(), models) << "no model is set on it";
  EXPECT_NE(e.Rendermode(), 4);
}

}  // namespace

namespace {

// A lump that holds NULs after its text (`}\n\0\0\0`): the text ends at the
// first one, as the engine reads it.
TEST(EntityText, NulsAfterTheTextAreNoPartOfIt) {
  const std::string text = fixture::EntitiesOf(mapdata::BoxBytes());
  const std::string padded = text + std::string(4, '\0');
  for (bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "a block appended" : "unedited");
    harness::Session session = harness::StartSession();
    sim::Server& s = session.s();
    s.AddMapBytes("padded", fixture::WithEntities(mapdata::BoxBytes(), padded, false));
    s.LoadMap("padded");
    s.SetView(session.admin, kFeet, kAngles);
    if (edited) mapdata::AddSpawnPoint(s, session.admin);
    mapdata::SaveThroughMenu(s, session.admin, "padded_saved");
    sim::Bytes lump = fixture::LumpOf(mapdata::SavedMap(s, "padded_saved"), 0);
    if (!edited) {
      EXPECT_TRUE(lump == mapdata::BytesOf(padded)) << "written back unchanged";
      continue;
    }
    sim::Bytes expected = mapdata::BytesOf(text + Block());
    expected.push_back(0);
    EXPECT_TRUE(lump == expected) << "the block follows the text, before its NUL";
    // The engine sees the block when the saved map is loaded.
    size_t before = s.FindByClass(kClass).size();
    s.LoadMap("padded_saved");
    EXPECT_EQ(s.FindByClass(kClass).size(), before);
  }
}

}  // namespace
