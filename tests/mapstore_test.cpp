// A map loaded into the lump store and saved through the menu keeps every
// lump byte for byte, in the layout the writer promises.
#include "tests/support/mapdata_session.h"

namespace {

using mapdata::BoxLumps;

const char kSaveName[] = "roundtrip";

// Loads the image as the map that runs, saves it and checks the saved file.
void ExpectRoundTripInEngine(const sim::Bytes& image) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  s.AddMapBytes("fixture", image);
  s.LoadMap("fixture");
  mapdata::SaveThroughMenu(s, session.admin, kSaveName);
  sim::Bytes saved = mapdata::SavedMap(s, kSaveName);
  // Both helpers answer with text that is empty when nothing is wrong, so comparing with "" makes
  // a failure print the helper's own description. The layout check looks at the saved file alone;
  // the second check holds it against the image that was loaded.
  EXPECT_EQ(fixture::CheckWrittenLayout(saved), "");
  EXPECT_EQ(mapdata::LumpDifference(image, saved), "");
}

// The same for images the simulated engine cannot run.
void ExpectRoundTripByActivation(const sim::Bytes& image) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  EXPECT_EQ(mapdata::ActivateWithoutRunning(s, "fixture", image), hlabi::MRES_IGNORED);
  mapdata::SaveThroughMenu(s, session.admin, kSaveName);
  sim::Bytes saved = mapdata::SavedMap(s, kSaveName);
  EXPECT_EQ(fixture::CheckWrittenLayout(saved), "");
  EXPECT_EQ(mapdata::LumpDifference(image, saved), "");
}

TEST(MapStore, SharedMapsRoundTrip) {
  std::vector<std::string> maps = harness::SharedMapFiles();
  // Without this the loop below would run zero times and the test would pass having checked
  // nothing; a skip shows up in the report.
  if (maps.empty()) GTEST_SKIP() << "../shared/maps is absent: no real maps to round-trip";
  for (const std::string& path : maps) {
    SCOPED_TRACE(path);
    harness::Session session = harness::StartSession(path);
    mapdata::SaveThroughMenu(session.s(), session.admin, kSaveName);
    sim::Bytes saved = mapdata::SavedMap(session.s(), kSaveName);
    EXPECT_EQ(fixture::CheckWrittenLayout(saved), "");
    EXPECT_EQ(mapdata::LumpDifference(harness::ReadFile(path), saved), "");
    EXPECT_EQ(harness::ChatLines(session.s(), session.admin),
              std::vector<std::string>{"Map saved to \"cstrike/maps/roundtrip.bsp\" !\n"});
  }
}

TEST(MapStore, BundledMapRoundTrips) {
  ExpectRoundTripInEngine(mapdata::BoxBytes());
}

struct FixtureCase {
  const char* name;
  fixture::Map map;
  uint8_t padByte;
};

// The order lists the lump indices in the sequence they take in the built image, and each caller
// names all fifteen once. Only the placement changes, so the saved lumps have to hold the same
// contents whatever the order.
fixture::Map InOrder(std::vector<int> order, int padding = 0) {
  fixture::Map m = BoxLumps();
  m.order = std::move(order);
  m.padding = padding;
  return m;
}

fixture::Map OddByteLumps() {
  fixture::Map m = BoxLumps();
  m.lumps[2].push_back(0x41);                     // textures 4n + 1
  // Three bytes are needed here because the box's visibility is 18 bytes: 18 + 3 = 21 = 4 * 5 + 1,
  // while textures go from 180 to 181 and lighting from 91464 to 91465 with a single byte.
  // PaddingFollowsEachLumpsLength repeats these lengths.
  m.lumps[4].insert(m.lumps[4].end(), {7, 8, 9});  // visibility 4n + 1
  m.lumps[8].push_back(0x5A);                     // lighting 4n + 1
  m.lumps[11].insert(m.lumps[11].end(), {3, 0});   // an odd number of marksurfaces
  m.SetEntities(fixture::EntitiesOf(mapdata::BoxBytes()) + "{\n\"classname\" \"info_target\"\n}\n\n");
  return m;
}

fixture::Map EmptyLumps() {
  fixture::Map m = BoxLumps();
  for (int i : {2, 4, 6, 8, 9, 11}) m.lumps[i].clear();
  return m;
}

fixture::Map EntitiesWithoutNul() {
  fixture::Map m = BoxLumps();
  m.SetEntities(fixture::EntitiesOf(mapdata::BoxBytes()), false);
  return m;
}

fixture::Map LargestEntityLump() {
  fixture::Map m = BoxLumps();
  // SetEntities adds the closing NUL unless told not to, so the text is one byte shorter than the
  // lump: 524,286 characters plus the NUL give 524,287 bytes.
  m.SetEntities(mapdata::TextOfLength(fixture::EntitiesOf(mapdata::BoxBytes()), 524287 - 1));
  return m;
}

TEST(MapStore, FixturesTheEngineRunsRoundTrip) {
  const FixtureCase cases[] = {
    {"lumps in index order", InOrder({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}), 0},
    {"lumps in reverse order", InOrder({14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}), 0},
    {"lumps at odd offsets", InOrder({2, 0, 8, 4, 1, 10, 3, 5, 6, 7, 9, 11, 13, 12, 14}, 1), 0},
    {"odd byte lumps and marksurfaces", OddByteLumps(), 0},
    {"empty lumps", EmptyLumps(), 0},
    {"entity lump without its NUL", EntitiesWithoutNul(), 0},
    {"entity lump of 524,287 bytes", LargestEntityLump(), 0},
    {"non-zero bytes between lumps", InOrder({1, 10, 3, 5, 6, 7, 9, 11, 13, 12, 14, 8, 4, 0, 2}, 3), 0xEE},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRoundTripInEngine(mapdata::BuildWithPadByte(c.map, c.padByte));
  }
}

// Every lump filled with a counting pattern, one byte longer than a whole
// number of its elements.
fixture::Map RaggedLumps() {
  fixture::Map m;
  // Five whole elements and one byte: leaves of 28 bytes give 28 * 5 + 1 = 141. The start value i
  // * 17 differs for each lump and reaches 238 at lump 14, so it fits a byte and swapped lumps
  // would show. Lump 0 is then replaced by real entity text.
  for (int i = 0; i < fixture::kLumps; i++) m.FillLump(i, (size_t)(fixture::kElementSize[i] * 5 + 1), (uint8_t)(i * 17));
  m.SetEntities("{\n\"classname\" \"worldspawn\"\n}\n");
  m.order = {7, 3, 14, 0, 9, 1, 12, 5, 10, 2, 13, 6, 11, 4, 8};
  m.padding = 2;
  return m;
}

fixture::Map LeafLumpOf30Bytes() {
  fixture::Map m = BoxLumps();
  m.FillLump(10, 30, 9);
  return m;
}

fixture::Map Version29() {
  fixture::Map m = BoxLumps();
  m.version = 29;
  return m;
}

TEST(MapStore, FixturesTheEngineCannotRunRoundTrip) {
  const FixtureCase cases[] = {
    {"a 30-byte leaf lump", LeafLumpOf30Bytes(), 0},
    {"version 29", Version29(), 0},
    {"every lump ragged, with non-zero bytes between", RaggedLumps(), 0xA5},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRoundTripByActivation(mapdata::BuildWithPadByte(c.map, c.padByte));
  }
}

TEST(MapStore, ThirtyByteLeafLumpSavesOneLeaf) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  fixture::Map m = LeafLumpOf30Bytes();
  mapdata::ActivateWithoutRunning(s, "leaf30", m.Build());
  mapdata::SaveThroughMenu(s, session.admin, kSaveName);
  sim::Bytes saved = mapdata::SavedMap(s, kSaveName);
  // The header is a 4-byte version followed by an offset and a length for each lump, 8 bytes a
  // pair, so lump 10 has its offset at 84 and its length at 88. Of the 30 bytes one whole 28-byte
  // leaf is kept and the 2 left over are dropped.
  EXPECT_EQ(fixture::ReadInt(saved, 8 + 8 * 10), 28);
  EXPECT_EQ(fixture::LumpOf(saved, 10), sim::Bytes(m.lumps[10].begin(), m.lumps[10].begin() + 28));
}

// The bytes between the end of a lump and the start of the next one in the
// write order (or the end of the file).
size_t PaddingAfter(const sim::Bytes& file, int lump) {
  size_t end = (size_t)fixture::ReadInt(file, 4 + 8 * lump) + (size_t)fixture::ReadInt(file, 8 + 8 * lump);
  // Stops one short of the end because the body reads entry k + 1. The last lump in the write
  // order has no successor and falls through to the file size below.
  for (int k = 0; k + 1 < fixture::kLumps; k++)
    if (fixture::kWriteOrder[k] == lump) return (size_t)fixture::ReadInt(file, 4 + 8 * fixture::kWriteOrder[k + 1]) - end;
  return file.size() - end;
}

struct PaddingCase {
  int lump;
  int32_t length;
  size_t padding;
};

TEST(MapStore, PaddingFollowsEachLumpsLength) {
  fixture::Map m = OddByteLumps();
  m.lumps[9].clear();   // an empty lump between two others
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  s.AddMapBytes("padding", m.Build());
  s.LoadMap("padding");
  mapdata::SaveThroughMenu(s, session.admin, kSaveName);
  sim::Bytes saved = mapdata::SavedMap(s, kSaveName);
  ASSERT_EQ(fixture::CheckWrittenLayout(saved), "");
  // The outer % 4 in the padding formula below turns a full 4 into 0: a length of 5 gives 3, a
  // length of 8 gives 0.
  const int32_t entities = (int32_t)m.lumps[0].size();
  const PaddingCase cases[] = {
    {2, 181, 3},                                  // textures 4n + 1, the last lump
    {4, 21, 3},                                   // visibility 4n + 1
    {8, 91465, 3},                                // lighting 4n + 1
    {11, 326, 2},                                 // 163 marksurfaces
    {0, entities, (size_t)((4 - entities % 4) % 4)},
    {1, 1500, 0},                                 // planes, a multiple of 4
    {9, 0, 0},                                    // clipnodes, empty
  };
  // The literal lengths in the table hold only for this bundled map; if its textures change size,
  // this stops the test before the rows fail one by one.
  ASSERT_EQ(m.lumps[2].size(), 181u);
  for (const PaddingCase& c : cases) {
    SCOPED_TRACE("lump " + std::to_string(c.lump));
    EXPECT_EQ(fixture::ReadInt(saved, 8 + 8 * c.lump), c.length) << "the length never counts the padding";
    EXPECT_EQ(PaddingAfter(saved, c.lump), c.padding);
  }
  // Lump 9 stands directly before lump 11 in the write order; with length 0 and padding 0 it ends
  // where it starts, so both directory entries hold the same offset.
  EXPECT_EQ(fixture::ReadInt(saved, 4 + 8 * 9), fixture::ReadInt(saved, 4 + 8 * 11))
      << "an empty lump takes the next lump's offset";
}

TEST(MapStore, SavingTwiceGivesTheSameFile) {
  harness::Session session = harness::StartSession();
  sim::Server& s = session.s();
  mapdata::SaveThroughMenu(s, session.admin, "first");
  mapdata::SaveThroughMenu(s, session.admin, "second");
  // Two empty results would also compare equal, so the first file is checked for content before
  // the comparison.
  EXPECT_FALSE(mapdata::SavedMap(s, "first").empty());
  EXPECT_TRUE(mapdata::SavedMap(s, "first") == mapdata::SavedMap(s, "second")) << "the save changes nothing in the store";
}

}  // namespace
