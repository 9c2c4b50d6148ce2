// Builds BSP images in memory with any directory: lumps in any order, odd
// lengths, empty lumps, entries that lie about offsets and lengths.
#ifndef TESSARY_TESTS_SUPPORT_BSP_FIXTURE_H
#define TESSARY_TESTS_SUPPORT_BSP_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<uint8_t>;

constexpr int kLumps = 15;
constexpr int kHeaderSize = 124;
// Element size of each lump, by index.
constexpr int kElementSize[kLumps] = {1, 20, 1, 12, 1, 24, 40, 20, 1, 8, 28, 2, 4, 4, 64};
// The order in which the plugin writes the lumps.
constexpr int kWriteOrder[kLumps] = {1, 10, 3, 5, 6, 7, 9, 11, 13, 12, 14, 8, 4, 0, 2};

inline int32_t ReadInt(const Bytes& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline void WriteInt(Bytes& b, size_t at, int32_t v) {
  std::memcpy(b.data() + at, &v, 4);
}

struct Map {
  int32_t version = 30;
  Bytes lumps[kLumps];
  // Lumps are laid out in this order (index order when empty), each
  // followed by `padding` zero bytes.
  std::vector<int> order;
  int padding = 0;
  // Directory entries forced after layout: {lump, offset, length}.
  struct Override { int lump; int32_t offset; int32_t length; };
  std::vector<Override> overrides;

  void SetEntities(const std::string& text, bool withNul = true) {
    lumps[0].assign(text.begin(), text.end());
    if (withNul) lumps[0].push_back(0);
  }

  // A lump of n bytes counting up, so that shifted copies are caught.
  void FillLump(int lump, size_t n, uint8_t seed = 1) {
    lumps[lump].resize(n);
    for (size_t i = 0; i < n; i++) lumps[lump][i] = (uint8_t)(seed + i * 7);
  }

  Bytes Build() const {
    Bytes out(kHeaderSize, 0);
    WriteInt(out, 0, version);
    std::vector<int> layout = order;
    if (layout.empty())
      for (int i = 0; i < kLumps; i++) layout.push_back(i);
    for (int i : layout) {
      WriteInt(out, 4 + 8 * i, (int32_t)out.size());
      WriteInt(out, 8 + 8 * i, (int32_t)lumps[i].size());
      out.insert(out.end(), lumps[i].begin(), lumps[i].end());
      out.insert(out.end(), (size_t)padding, 0);
    }
    for (const Override& o : overrides) {
      WriteInt(out, 4 + 8 * o.lump, o.offset);
      WriteInt(out, 8 + 8 * o.lump, o.length);
    }
    return out;
  }
};

// A lump's bytes as a file's directory gives them; empty when out of range.
inline Bytes LumpOf(const Bytes& file, int lump) {
  if (file.size() < (size_t)kHeaderSize) return {};
  int32_t offset = ReadInt(file, 4 + 8 * lump), length = ReadInt(file, 8 + 8 * lump);
  if (offset < 0 || length < 0 || (size_t)offset + (size_t)length > file.size()) return {};
  return Bytes(file.begin() + offset, file.begin() + offset + length);
}

// The lump cut to whole elements, as the plugin's store counts it.
inline Bytes WholeElements(const Bytes& lump, int index) {
  size_t keep = lump.size() / kElementSize[index] * kElementSize[index];
  return Bytes(lump.begin(), lump.begin() + keep);
}

// Checks the layout the plugin writes; returns "" or what is wrong.
inline std::string CheckWrittenLayout(const Bytes& file) {
  if (file.size() < (size_t)kHeaderSize) return "shorter than a header";
  if (ReadInt(file, 0) != 30) return "version is not 30";
  size_t at = kHeaderSize;
  for (int i : kWriteOrder) {
    int32_t offset = ReadInt(file, 4 + 8 * i), length = ReadInt(file, 8 + 8 * i);
    if ((size_t)offset != at) return "lump " + std::to_string(i) + " is not where the write order puts it";
    if (offset % 4 != 0) return "lump " + std::to_string(i) + " is not at a multiple of 4";
    at += ((size_t)length + 3) & ~(size_t)3;
    for (size_t p = offset + length; p < at; p++)
      if (p >= file.size() || file[p] != 0) return "padding after lump " + std::to_string(i) + " is not zero";
  }
  if (at != file.size()) return "bytes after the last lump";
  return "";
}

}  // namespace fixture


namespace fixture {

// The same map with its entity lump replaced; every other lump keeps its
// bytes, laid out in index order.
inline Bytes WithEntities(const Bytes& file, const std::string& text, bool withNul = true) {
  Map m;
  for (int i = 0; i < kLumps; i++) m.lumps[i] = LumpOf(file, i);
  m.version = ReadInt(file, 0);
  m.SetEntities(text, withNul);
  // Keep every lump at a multiple of 4, as map compilers do.
  Bytes out(kHeaderSize, 0);
  WriteInt(out, 0, m.version);
  for (int i = 0; i < kLumps; i++) {
    WriteInt(out, 4 + 8 * i, (int32_t)out.size());
    WriteInt(out, 8 + 8 * i, (int32_t)m.lumps[i].size());
    out.insert(out.end(), m.lumps[i].begin(), m.lumps[i].end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

inline std::string EntitiesOf(const Bytes& file) {
  Bytes lump = LumpOf(file, 0);
  std::string text(lump.begin(), lump.end());
  size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

}  // namespace fixture
#endif
