// Brushes filed along each axis: for every slice of the map along x, y
// and z, the set of brushes whose bounds reach into it. A box meets a brush
// only where their slices meet on all three axes, so the brushes near a
// short trace are the intersection of three small unions, found in
// ascending order without looking at the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bsp {

class BrushGrid {
 public:
  // `bounds`: six floats a brush (low x y z, high x y z).
  void Build(const std::vector<float>& bounds);
  // The brushes whose slices the box (low x y z, high x y z) meets on every
  // axis, ascending, into out[0..room); a brush left out cannot overlap the
  // box. SIZE_MAX when the grid cannot tell (none built, more than `room`):
  // the caller looks at every brush.
  size_t Near(const float box[6], uint32_t* out, size_t room) const;

 private:
  bool SliceRange(int axis, float low, float high, int range[2]) const;

  size_t words_ = 0;      // 64 brushes a word; 0: no grid
  float origin_[3] = {0, 0, 0};
  float perSlice_[3] = {0, 0, 0};   // slices a unit
  int slices_[3] = {0, 0, 0};
  std::vector<uint64_t> sets_[3];   // slice s of an axis: words_ words from s * words_
};

}  // namespace bsp
