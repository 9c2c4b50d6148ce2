// Brushes filed by the columns of a coarse grid over the map's plan, so
// that a short trace looks at the few brushes near it and not at all of
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bsp {

class BrushGrid {
 public:
  // `bounds`: six floats a brush (low x y z, high x y z).
  void Build(const std::vector<float>& bounds);
  // The brushes whose cells the box's plan (low x y z, high x y z) meets,
  // ascending and each once, into out[0..room); a brush they leave out
  // cannot overlap the box. SIZE_MAX when the grid cannot tell (no grid,
  // a NaN, more than `room`): the caller looks at every brush.
  size_t Near(const float box[6], uint32_t* out, size_t room) const;

 private:
  bool CellRange(const float box[6], int range[4]) const;

  float origin_[2] = {0, 0};
  float cell_ = 0;       // 0: no grid
  int columns_ = 0, rows_ = 0;
  std::vector<uint32_t> first_;    // cell c's brushes: brushes_[first_[c]..first_[c + 1])
  std::vector<uint32_t> brushes_;
  std::vector<uint32_t> wide_;     // too wide to file, or unbounded: near every box
};

}  // namespace bsp
