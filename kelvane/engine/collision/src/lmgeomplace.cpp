// The placements that do more than copy rows of the transform (rays, planes), and a capsule's ends.
#include "kelvane/math/lmgeomroutines.h"
#include "kelvane/math/lmvectorops.h"

namespace Kelvane_lib {

using namespace lmVectorOps;

void lmCapsuleDesc::GetEnds(lmVector3& p0, lmVector3& p1) const
{
    p0 = m_vCentre - m_fHalfLength * m_vAxis;
    p1 = m_vCentre + m_fHalfLength * m_vAxis;
}

lmRay lmPlaceRay(float length, const lmMatrix4& M)
{
    return lmRay(Row(M, 3), length * Row(M, 2));
}

lmPlane3 lmPlacePlane(const lmVector3& normal, float d, const lmMatrix4& M)
{
    lmPlane3 plane(normal, d);
    plane.Transform(M);
    return plane;
}

} // namespace Kelvane_lib
