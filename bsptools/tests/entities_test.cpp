/*
 * The tests run entity text through bsp::ParseEntities and compare the whole list of blocks, each
 * an ordered list of key and value pairs. Lookup by key is then checked twice, on the owning
 * EntityBlock and on the pairs of EntityScan, which steps through the text one block at a time and
 * gives views into it. The last table covers ParseVec3, which turns values such as an origin into
 * three floats.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bsptools/bsp.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct EntityCase {
  // Also becomes part of the gtest name, so it must be unique and hold just letters, digits and
  // underscores.
  const char* name;
  std::string text;
  std::vector<Pairs> blocks;
};

// Drops everything but the pairs, so that one == compares the number of blocks, their order, and
// the order and repeats of the keys.
std::vector<Pairs> PairsOf(const std::vector<bsp::EntityBlock>& blocks) {
  std::vector<Pairs> out;
  for (const auto& b : blocks) out.push_back(b.pairs);
  return out;
}

// An empty value is still a pair: "wad" must come back with "" and not be dropped.
const Pairs kWorld = {{"classname", "worldspawn"}, {"wad", ""}};
const Pairs kLight = {{"origin", "0 0 200"}, {"classname", "light"}};

// Line endings and spacing must not matter, and braces inside quotes are plain text. At the first
// malformed spot the parse ends: blocks completed before it are kept, while the unfinished block
// and whatever follows are dropped. In key_without_value_ends_the_parse even the well-formed third
// block is lost, leaving just kWorld.
std::vector<EntityCase> Cases() {
  using namespace std::string_literals;
  // The text with NUL padding needs the s suffix, since a std::string built from a plain literal
  // would stop at the first NUL and never show the parser the padding.
  return {
      {"lf", "{\n\"classname\" \"worldspawn\"\n\"wad\" \"\"\n}\n{\n\"origin\" \"0 0 200\"\n\"classname\" \"light\"\n}\n",
       {kWorld, kLight}},
      {"cr_only", "{\r\"classname\" \"worldspawn\"\r\"wad\" \"\"\r}\r{\r\"origin\" \"0 0 200\"\r\"classname\" \"light\"\r}\r",
       {kWorld, kLight}},
      {"crlf",
       "{\r\n\"classname\" \"worldspawn\"\r\n\"wad\" \"\"\r\n}\r\n{\r\n\"origin\" \"0 0 200\"\r\n\"classname\" \"light\"\r\n}\r\n",
       {kWorld, kLight}},
      {"no_final_newline", "{\n\"classname\" \"worldspawn\"\n\"wad\" \"\"\n}\n{\n\"origin\" \"0 0 200\"\n\"classname\" \"light\"\n}",
       {kWorld, kLight}},
      {"blank_lines_tabs_and_nul_padding",
       "\n\n{\n\t\"classname\"\t\"worldspawn\"\n\n\"wad\" \"\"\n}\n\n\n{\"origin\" \"0 0 200\" \"classname\" \"light\"}\n\0\0"s,
       {kWorld, kLight}},
      {"braces_inside_values", "{\n\"target\" \"{target\"\n\"message\" \"a } b\"\n}\n",
       {{{"target", "{target"}, {"message", "a } b"}}}},
      {"duplicate_keys_kept_in_order",
       "{\n\"classname\" \"worldspawn\"\n\"mapversion\" \"220\"\n\"classname\" \"worldspawn2\"\n\"mapversion\" \"221\"\n}\n",
       {{{"classname", "worldspawn"}, {"mapversion", "220"}, {"classname", "worldspawn2"}, {"mapversion", "221"}}}},
      {"utf8_bytes_kept", "{\n\"message\" \"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"\n}\n",
       {{{"message", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}}}},
      {"empty_block_counts", "{\n}\n{\n\"origin\" \"0 0 200\"\n\"classname\" \"light\"\n}\n", {{}, kLight}},
      {"unterminated_quote_keeps_complete_blocks",
       "{\n\"classname\" \"worldspawn\"\n\"wad\" \"\"\n}\n{\n\"origin\" \"0 0 2", {kWorld}},
      {"unterminated_block_keeps_complete_blocks",
       "{\n\"classname\" \"worldspawn\"\n\"wad\" \"\"\n}\n{\n\"origin\" \"0 0 200\"\n", {kWorld}},
      {"key_without_value_ends_the_parse",
       "{\n\"classname\" \"worldspawn\"\n\"wad\" \"\"\n}\n{\n\"origin\"\n}\n{\n\"a\" \"b\"\n}\n", {kWorld}},
      {"text_outside_a_block_ends_the_parse",
       "{\n\"classname\" \"worldspawn\"\n\"wad\" \"\"\n}\nstray\n{\n\"a\" \"b\"\n}\n", {kWorld}},
      {"empty_text", "", {}},
  };
}

void PrintTo(const EntityCase& c, std::ostream* os) { *os << c.name; }

class ParseEntitiesCase : public testing::TestWithParam<EntityCase> {};

TEST_P(ParseEntitiesCase, GivesTheBlocksInOrder) {
  EXPECT_EQ(PairsOf(bsp::ParseEntities(GetParam().text)), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseEntitiesCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<EntityCase>& info) { return std::string(info.param.name); });

// Get returns "" both for an empty value and for a missing key, so Has is the way to tell them
// apart. Keys are matched with case.
TEST(EntityBlock, GetGivesTheFirstValueAndHasTellsPresence) {
  const auto blocks = bsp::ParseEntities("{\"classname\" \"a\" \"wad\" \"\" \"classname\" \"b\"}");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].Get("classname"), "a");
  EXPECT_TRUE(blocks[0].Has("wad"));
  EXPECT_EQ(blocks[0].Get("wad"), "");
  EXPECT_FALSE(blocks[0].Has("origin"));
  EXPECT_EQ(blocks[0].Get("origin"), "");
  EXPECT_FALSE(blocks[0].Has("Classname"));
}

TEST(EntityScan, ViewsIntoTheTextAndTheFirstValue) {
  // The scan's pairs point into this string, so it must outlive them; a temporary would leave them
  // dangling.
  const std::string text = "{\"classname\" \"a\" \"origin\" \"1 2 3\" \"classname\" \"b\"}\n{\"k\" \"v\"}";
  bsp::EntityScan scan(text);
  ASSERT_TRUE(scan.Next());
  EXPECT_EQ(bsp::ValueOf(scan.Pairs(), "classname"), "a");
  EXPECT_EQ(bsp::ValueOf(scan.Pairs(), "origin"), "1 2 3");
  EXPECT_EQ(bsp::ValueOf(scan.Pairs(), "angles"), "");
  // The value's address must lie within the text's own buffer, which a copied string's would not.
  EXPECT_GE(scan.Pairs()[0].value.data(), text.data()) << "a view, not a copy";
  EXPECT_LT(scan.Pairs()[0].value.data(), text.data() + text.size());
  ASSERT_TRUE(scan.Next());
  EXPECT_EQ(bsp::ValueOf(scan.Pairs(), "k"), "v");
  EXPECT_FALSE(scan.Next());
  EXPECT_FALSE(scan.Next()) << "and stays at the end";
}

struct Vec3Case {
  const char* text;
  bsp::Vec3 expected;
};

// The quotes make an empty or blank text visible in a failure message.
void PrintTo(const Vec3Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseVec3Case : public testing::TestWithParam<Vec3Case> {};

// Reading stops at the first thing that is not a number, and the components not reached stay 0:
// "1,2,3" gives 1 0 0 because the comma ends it. A fourth number is ignored.
TEST_P(ParseVec3Case, ReadsUpToThreeNumbers) {
  const bsp::Vec3 v = bsp::ParseVec3(GetParam().text);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v[i], GetParam().expected[i]) << "component " << i;
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseVec3Case,
                         testing::Values(Vec3Case{"-400 -300 36", {-400, -300, 36}},
                                         Vec3Case{"1.5 2.25", {1.5f, 2.25f, 0}},
                                         Vec3Case{"", {0, 0, 0}},
                                         Vec3Case{"  7\t8\r\n9 ", {7, 8, 9}},
                                         Vec3Case{"+1 -2 3e1", {1, -2, 30}},
                                         Vec3Case{"abc", {0, 0, 0}},
                                         Vec3Case{"1,2,3", {1, 0, 0}},
                                         Vec3Case{"1 2 3 4", {1, 2, 3}}));

}  // namespace
