/*
 * Turns pitch, yaw and roll in degrees into three axes, or into the transposed matrix; both
 * functions share one sine and cosine step, so they agree bit for bit on their inputs.
 */
#include "bsptools/angle_vectors.h"

#include <cmath>

namespace bsp {

namespace {

struct SinCos {
  float sp, cp, sy, cy, sr, cr;
};

// Each angle to radians in double, kept as a float, its sine and cosine as floats.
SinCos SinesOf(const Vec3& angles) {
  const double toRadians = 3.14159265358979323846 * 2 / 360;
  SinCos s;
  // Rounding the angle to float before the cosine shows in the result: yaw 90 gives cy near
  // -4.4e-8, not 6e-17.
  float angle = static_cast<float>(angles[1] * toRadians);
  s.sy = static_cast<float>(std::sin(static_cast<double>(angle)));
  s.cy = static_cast<float>(std::cos(static_cast<double>(angle)));
  angle = static_cast<float>(angles[0] * toRadians);
  s.sp = static_cast<float>(std::sin(static_cast<double>(angle)));
  s.cp = static_cast<float>(std::cos(static_cast<double>(angle)));
  angle = static_cast<float>(angles[2] * toRadians);
  s.sr = static_cast<float>(std::sin(static_cast<double>(angle)));
  s.cr = static_cast<float>(std::cos(static_cast<double>(angle)));
  return s;
}

}  // namespace

AngleFrame AngleVectors(const Vec3& angles) {
  const SinCos s = SinesOf(angles);
  AngleFrame f;
  f.forward = {s.cp * s.cy, s.cp * s.sy, -s.sp};
  // Right points to negative y at zero angles; yaw 90 gives forward near 0 1 0 and right near 1 0
  // 0.
  f.right = {-1 * s.sr * s.sp * s.cy + -1 * s.cr * -s.sy, -1 * s.sr * s.sp * s.sy + -1 * s.cr * s.cy,
             -1 * s.sr * s.cp};
  f.up = {s.cr * s.sp * s.cy + -s.sr * -s.sy, s.cr * s.sp * s.sy + -s.sr * s.cy, s.cr * s.cp};
  return f;
}

// Each row gathers one coordinate of forward, negated right and up, so its dot products take frame
// coordinates (y to the left) back to world ones.
AngleFrame AngleVectorsTranspose(const Vec3& angles) {
  const SinCos s = SinesOf(angles);
  AngleFrame f;
  f.forward = {s.cp * s.cy, s.sr * s.sp * s.cy + s.cr * -s.sy, s.cr * s.sp * s.cy + -s.sr * -s.sy};
  f.right = {s.cp * s.sy, s.sr * s.sp * s.sy + s.cr * s.cy, s.cr * s.sp * s.sy + -s.sr * s.cy};
  f.up = {-s.sp, s.sr * s.cp, s.cr * s.cp};
  return f;
}

}  // namespace bsp
