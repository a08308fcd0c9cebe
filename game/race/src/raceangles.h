// Angles of directions in the ground plane, as the racers steer by them.
#pragma once

#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

// The signed shortest turn from a to b (radians, both taken modulo 2 pi); exactly half a turn gives
// -pi when a < b and +pi when a > b.
float AngleDifference(float a, float b);
inline float AngleDelta(float a, float b) { return AngleDifference(a, b); }

// The angle of a direction in the ground plane: -atan2(z, x).
float GroundAngle(const lmVector3& direction);

} // namespace Kelvane_lib
