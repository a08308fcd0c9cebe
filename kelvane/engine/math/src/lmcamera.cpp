/*
 * Builds a row-vector perspective projection in which fov, in degrees, is the horizontal angle and
 * depth runs from 0 at nearZ to 1 at farZ.
 */
#include "kelvane/math/lmcamera.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib {

void Camera::SetPerspective(float fov, float aspect, float nearZ, float farZ)
{
    lmMatrix4& P = m_mProjection;
    std::memset(P.m, 0, sizeof(P.m));
    // Half the angle in radians: 90 degrees gives about 0.785, making c 1.
    const float half = fov * 0.008726646f;
    const float c = std::cos(half) / std::sin(half);
    const float q = farZ / (farZ - nearZ);
    P[0][0] = c;
    P[1][1] = 1.0f / ((1.0f / c) / aspect);
    P[2][2] = q;
    P[2][3] = 1.0f;
    P[3][2] = -(nearZ * q);
}

} // namespace Kelvane_lib
