#include "kelvane/math/lmcylindergeom.h"

#include "lmgeomaabb.h"

namespace Kelvane_lib {

void lmCylinderGeom::GetAABB(lmAABox& out, bool exact) const
{
    const float h = m_fLength * 0.5f;
    if (exact)
        out = lmCornerBox(lmVector3(-m_fRadius, -m_fRadius, -h), lmVector3(m_fRadius, m_fRadius, h));
    else
        out = lmCubeBox(h + m_fRadius);
}

} // namespace Kelvane_lib
