// A map has tens to a few hundred solid brush entities; each slice's set is
// a few words, and a trace ORs two or three slices an axis.
#include "bsptools/brush_grid.h"

#include <algorithm>
#include <cmath>

namespace bsp {

namespace {

constexpr int kMaxSlices = 128;          // an axis
constexpr float kMinSlice = 32.0f;       // units
constexpr size_t kMaxWords = 64;         // 4096 brushes; more are looked at one by one

}  // namespace

// The slice a coordinate falls in, clamped to the axis's slices; the
// comparisons stand in for floor, which is a library call here.
static int SliceOf(float at, float origin, float perSlice, int slices) {
  const float t = (at - origin) * perSlice;
  if (!(t > 0.0f)) return 0;
  if (t >= static_cast<float>(slices - 1)) return slices - 1;
  return static_cast<int>(t);
}

// The slices low..high reach along `axis`, clamped to the grid; false for a
// NaN or an empty range.
bool BrushGrid::SliceRange(int axis, float low, float high, int range[2]) const {
  if (!(low <= high)) return false;
  range[0] = SliceOf(low, origin_[axis], perSlice_[axis], slices_[axis]);
  range[1] = SliceOf(high, origin_[axis], perSlice_[axis], slices_[axis]);
  return true;
}

void BrushGrid::Build(const std::vector<float>& bounds) {
  const size_t count = bounds.size() / 6;
  words_ = 0;
  if (count == 0 || count > 64 * kMaxWords) return;
  // The slices cover the finite bounds; an unbounded side is clamped to the ends.
  for (int axis = 0; axis < 3; ++axis) {
    float lo = HUGE_VALF, hi = -HUGE_VALF;
    for (size_t i = 0; i < count; ++i)
      for (float v : {bounds[6 * i + axis], bounds[6 * i + 3 + axis]})
        if (std::isfinite(v)) {
          lo = std::fmin(lo, v);
          hi = std::fmax(hi, v);
        }
    if (!(lo <= hi)) lo = hi = 0.0f;
    const float slice = std::fmax(kMinSlice, (hi - lo) / kMaxSlices);
    origin_[axis] = lo;
    perSlice_[axis] = 1.0f / slice;
    slices_[axis] = std::min(kMaxSlices, static_cast<int>((hi - lo) / slice) + 1);
  }
  words_ = (count + 63) / 64;
  for (int axis = 0; axis < 3; ++axis) {
    sets_[axis].assign(static_cast<size_t>(slices_[axis]) * words_, 0);
    for (size_t i = 0; i < count; ++i) {
      int r[2];
      // A NaN bound overlaps nothing, so it is filed nowhere.
      if (!SliceRange(axis, bounds[6 * i + axis], bounds[6 * i + 3 + axis], r)) continue;
      for (int s = r[0]; s <= r[1]; ++s) sets_[axis][static_cast<size_t>(s) * words_ + i / 64] |= uint64_t{1} << (i % 64);
    }
  }
}

size_t BrushGrid::Near(const float box[6], uint32_t* out, size_t room) const {
  if (words_ == 0) return SIZE_MAX;
  uint64_t meet[kMaxWords];
  std::fill(meet, meet + words_, ~uint64_t{0});
  for (int axis = 0; axis < 3; ++axis) {
    int r[2];
    if (!SliceRange(axis, box[axis], box[3 + axis], r)) return 0;
    uint64_t any[kMaxWords];
    std::fill(any, any + words_, uint64_t{0});
    for (int s = r[0]; s <= r[1]; ++s) {
      const uint64_t* set = &sets_[axis][static_cast<size_t>(s) * words_];
      for (size_t w = 0; w < words_; ++w) any[w] |= set[w];
    }
    for (size_t w = 0; w < words_; ++w) meet[w] &= any[w];
  }
  size_t n = 0;
  for (size_t w = 0; w < words_; ++w)
    for (uint64_t bits = meet[w]; bits != 0; bits &= bits - 1) {
      if (n == room) return SIZE_MAX;
      out[n++] = static_cast<uint32_t>(64 * w + static_cast<size_t>(__builtin_ctzll(bits)));
    }
  return n;
}

}  // namespace bsp
