// The engine's vectors of a set of angles (pitch, yaw, roll), in its own
// float steps: where a brush's move direction points and how a turned
// brush's traces are turned into its frame and back.
#pragma once

#include "bsptools/bsp.h"

namespace bsp {

struct AngleFrame {
  Vec3 forward, right, up;
};

// ReHLDS mathlib.cpp AngleVectors.
AngleFrame AngleVectors(const Vec3& angles);
// ReHLDS mathlib.cpp AngleVectorsTranspose: the rows of the inverse turn.
AngleFrame AngleVectorsTranspose(const Vec3& angles);

}  // namespace bsp
