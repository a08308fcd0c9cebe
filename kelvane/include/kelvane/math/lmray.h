// A ray: origin, unit (or zero) direction and length.
#pragma once

#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

class lmRay {
public:
    lmRay() = default;
    // Direction = delta normalised, length = |delta|; a zero delta gives length 0 and a zero direction.
    lmRay(const lmVector3& origin, const lmVector3& delta);

    // origin + t direction.
    void GetPoint(lmVector3& out, float t) const;

    lmVector3 m_vOrigin;
    lmVector3 m_vDirection;
    float m_fLength;
};

} // namespace Kelvane_lib
