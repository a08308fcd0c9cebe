#include "kelvane/math/lmplanegeom.h"

namespace Kelvane_lib {

lmPlane3 lmPlaneGeom::Place(const lmMatrix4& M) const
{
    return lmPlacePlane(m_vNormal, m_fDistance, M);
}

void lmPlaneGeom::GetAABB(lmAABox& out, bool /*exact*/) const
{
    out.SetEmpty();
}

} // namespace Kelvane_lib
