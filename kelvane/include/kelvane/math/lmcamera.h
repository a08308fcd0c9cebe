// The camera record: a view matrix and a projection. The view belongs to whoever owns the camera.
#pragma once

#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

struct Camera {
    // Horizontal field of view in degrees, aspect = width / height; view-space z = near maps to
    // depth 0 and z = far to depth 1 after the divide by w = z.
    void SetPerspective(float fov, float aspect, float nearZ, float farZ);

    lmMatrix4 m_mView;
    lmMatrix4 m_mProjection;
};

} // namespace Kelvane_lib
