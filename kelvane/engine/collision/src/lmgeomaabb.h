// Local boxes shared by the primitive shapes.
#pragma once

#include "kelvane/math/lmaabox.h"

namespace Kelvane_lib {

// [-h, h] on all three axes.
inline lmAABox lmCubeBox(float h)
{
    return lmAABox(lmVector3(-h, -h, -h), lmVector3(h, h, h));
}

// The empty box extended by two corners.
inline lmAABox lmCornerBox(const lmVector3& a, const lmVector3& b)
{
    lmAABox box;
    box.Extend(a);
    box.Extend(b);
    return box;
}

} // namespace Kelvane_lib
