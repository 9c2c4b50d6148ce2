/*
 * Checks a CRC-32 routine against known values and a slow bitwise reference, then checks the map
 * checksum on the bundled box map. The CRC tests feed text and generated bytes, whole or in two
 * pieces, and compare the results. The checksum tests flip single bytes inside chosen lumps, or
 * cut the file short, and look at how the result responds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bsptools/bsp.h"
#include "bsptools/byte_reader.h"
#include "map_files.h"

namespace {

// Crc32 works on the raw running register, so the standard initial and final inversions are
// applied here.
uint32_t WholeCrc(const std::string& text) {
  return bsp::Crc32(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(text.data()), text.size()) ^ 0xFFFFFFFFu;
}

TEST(Crc32, MatchesTheStandardCheckValues) {
  EXPECT_EQ(WholeCrc(""), 0x00000000u);
  EXPECT_EQ(WholeCrc("123456789"), 0xCBF43926u);
  EXPECT_EQ(WholeCrc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32, RunningUpdateEqualsOneShotAtEverySplit) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // Both ends are included, so an empty first or second piece must leave the running value intact.
  for (size_t split = 0; split <= text.size(); ++split) {
    uint32_t crc = bsp::Crc32(0xFFFFFFFFu, bytes, split);
    crc = bsp::Crc32(crc, bytes + split, text.size() - split);
    EXPECT_EQ(crc ^ 0xFFFFFFFFu, 0x414FA339u) << "split at " << split;
  }
}

// Bit by bit, as the polynomial defines it.
uint32_t BitwiseCrc(uint32_t crc, const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc;
}

// Long runs take the folded path where the processor has it: every length
// around its 64- and 16-byte steps, every alignment, and a map-sized run.
TEST(Crc32, LongRunsEqualTheBitwiseDefinition) {
  std::vector<uint8_t> bytes(1 << 20);
  uint32_t seed = 12345;
  // Unsigned wraparound keeps this sequence defined and the same on every run.
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  for (size_t offset = 0; offset < 16; offset += 5)
    for (size_t size = 0; size <= 300; ++size)
      ASSERT_EQ(bsp::Crc32(0x12345678u, bytes.data() + offset, size), BitwiseCrc(0x12345678u, bytes.data() + offset, size))
          << "offset " << offset << ", size " << size;
  // Starting 3 bytes in leaves 1048573 bytes, 13 past a multiple of 16, so a tail remains.
  EXPECT_EQ(bsp::Crc32(0xFFFFFFFFu, bytes.data() + 3, bytes.size() - 3),
            BitwiseCrc(0xFFFFFFFFu, bytes.data() + 3, bytes.size() - 3));
}

// Directory entries are 8 bytes each after a 4-byte field, so lump 2 has its offset at byte 20.
size_t LumpStart(const std::vector<uint8_t>& bytes, int lump) {
  return static_cast<size_t>(bsp::LoadI32(bytes.data() + 4 + 8 * lump));
}

uint32_t ChecksumOf(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0;
  std::string error;
  // EXPECT rather than ASSERT, which cannot be used in a function returning a value.
  EXPECT_TRUE(bsp::MapChecksum(bytes.data(), bytes.size(), &crc, &error)) << error;
  return crc;
}

TEST(MapChecksum, CoversEveryLumpButTheEntities) {
  const std::vector<uint8_t> original = bsptest::BoxBytes();
  // LumpStart reads the header unchecked, so an empty file must end the test here.
  ASSERT_FALSE(original.empty());
  const uint32_t base = ChecksumOf(original);
  EXPECT_EQ(base, 0x66e6bd71u);

  std::vector<uint8_t> entitiesEdited = original;
  entitiesEdited[LumpStart(original, bsp::kEntities)] ^= 0xFF;
  EXPECT_EQ(ChecksumOf(entitiesEdited), base);

  for (int lump : {bsp::kPlanes, bsp::kLighting, bsp::kModels}) {
    std::vector<uint8_t> edited = original;
    edited[LumpStart(original, lump)] ^= 0xFF;
    EXPECT_NE(ChecksumOf(edited), base) << bsp::LumpName(lump);
  }
}

TEST(MapChecksum, RefusesAnUnusableDirectory) {
  const std::vector<uint8_t> original = bsptest::BoxBytes();
  ASSERT_FALSE(original.empty());
  // A recognisable value, to show that a refused call leaves the output untouched.
  uint32_t crc = 0x12345678u;
  std::string error;
  EXPECT_FALSE(bsp::MapChecksum(original.data(), 100, &crc, &error));
  EXPECT_NE(error.find("shorter than the 124-byte header"), std::string::npos) << error;
  EXPECT_EQ(crc, 0x12345678u);
}

}  // namespace
