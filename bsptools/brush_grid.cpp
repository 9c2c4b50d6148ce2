// The grid's cells are wide enough that a walking player's trace meets one
// to four of them; a brush spanning many cells is kept aside and met by
// every trace, so that no cell list grows with the map.
#include "bsptools/brush_grid.h"

#include <algorithm>
#include <cmath>

namespace bsp {

namespace {

constexpr float kMinCell = 128.0f;
constexpr int kMaxSide = 64;          // cells along x or y
constexpr int kMaxFiledCells = 16;    // a brush over more is kept aside

bool Bounded(const float* b) {
  for (int k = 0; k < 6; ++k)
    if (!std::isfinite(b[k])) return false;
  return true;
}

}  // namespace

// Cells low..high of the box along x and y, clamped to the grid; false when
// the box lies off the grid or a coordinate is NaN.
bool BrushGrid::CellRange(const float box[6], int range[4]) const {
  const int side[2] = {columns_, rows_};
  for (int axis = 0; axis < 2; ++axis) {
    const float low = std::floor((box[axis] - origin_[axis]) / cell_);
    const float high = std::floor((box[3 + axis] - origin_[axis]) / cell_);
    if (!(low <= high) || high < 0 || low >= side[axis]) return false;
    range[axis] = low < 0 ? 0 : static_cast<int>(low);
    range[2 + axis] = high >= side[axis] ? side[axis] - 1 : static_cast<int>(high);
  }
  return true;
}

void BrushGrid::Build(const std::vector<float>& bounds) {
  const size_t count = bounds.size() / 6;
  cell_ = 0;
  wide_.clear();
  float lo[2] = {HUGE_VALF, HUGE_VALF}, hi[2] = {-HUGE_VALF, -HUGE_VALF};
  for (size_t i = 0; i < count; ++i) {
    const float* b = &bounds[6 * i];
    if (!Bounded(b)) continue;
    for (int axis = 0; axis < 2; ++axis) {
      lo[axis] = std::fmin(lo[axis], b[axis]);
      hi[axis] = std::fmax(hi[axis], b[3 + axis]);
    }
  }
  if (!(lo[0] <= hi[0] && lo[1] <= hi[1])) return;
  const float span = std::fmax(hi[0] - lo[0], hi[1] - lo[1]);
  cell_ = std::fmax(kMinCell, span / kMaxSide);
  origin_[0] = lo[0];
  origin_[1] = lo[1];
  columns_ = std::min(kMaxSide + 1, static_cast<int>((hi[0] - lo[0]) / cell_) + 1);
  rows_ = std::min(kMaxSide + 1, static_cast<int>((hi[1] - lo[1]) / cell_) + 1);
  // Two passes: count each cell's brushes, then file them in brush order.
  std::vector<int> ranges(4 * count, -1);
  first_.assign(static_cast<size_t>(columns_ * rows_) + 1, 0);
  for (size_t i = 0; i < count; ++i) {
    int* r = &ranges[4 * i];
    const float* b = &bounds[6 * i];
    if (!Bounded(b) || !CellRange(b, r) || (r[2] - r[0] + 1) * (r[3] - r[1] + 1) > kMaxFiledCells) {
      r[0] = -1;
      wide_.push_back(static_cast<uint32_t>(i));
      continue;
    }
    for (int y = r[1]; y <= r[3]; ++y)
      for (int x = r[0]; x <= r[2]; ++x) ++first_[static_cast<size_t>(y * columns_ + x) + 1];
  }
  for (size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
  brushes_.assign(first_.back(), 0);
  std::vector<uint32_t> filled(first_.begin(), first_.end() - 1);
  for (size_t i = 0; i < count; ++i) {
    const int* r = &ranges[4 * i];
    if (r[0] < 0) continue;
    for (int y = r[1]; y <= r[3]; ++y)
      for (int x = r[0]; x <= r[2]; ++x) brushes_[filled[static_cast<size_t>(y * columns_ + x)]++] = static_cast<uint32_t>(i);
  }
}

size_t BrushGrid::Near(const float box[6], uint32_t* out, size_t room) const {
  if (cell_ == 0) return SIZE_MAX;
  for (int k = 0; k < 6; ++k)
    if (std::isnan(box[k])) return SIZE_MAX;
  size_t n = 0;
  const auto take = [&](const uint32_t* from, const uint32_t* to) {
    if (static_cast<size_t>(to - from) > room - n) return false;
    n = static_cast<size_t>(std::copy(from, to, out + n) - out);
    return true;
  };
  if (!take(wide_.data(), wide_.data() + wide_.size())) return SIZE_MAX;
  int r[4];
  if (CellRange(box, r)) {
    for (int y = r[1]; y <= r[3]; ++y)
      for (int x = r[0]; x <= r[2]; ++x) {
        const size_t c = static_cast<size_t>(y * columns_ + x);
        if (!take(brushes_.data() + first_[c], brushes_.data() + first_[c + 1])) return SIZE_MAX;
      }
  }
  // One cell's list and the wide ones need only a merge; sort covers both.
  std::sort(out, out + n);
  return static_cast<size_t>(std::unique(out, out + n) - out);
}

}  // namespace bsp
