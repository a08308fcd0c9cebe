// Shape descriptions placed in the world by a shape's transform.
#include "kelvane/math/lmgeomroutines.h"
#include "kelvane/math/lmvectorops.h"

namespace Kelvane_lib {

using namespace lmVectorOps;

void lmCapsuleDesc::GetEnds(lmVector3& p0, lmVector3& p1) const
{
    p0 = m_vCentre - m_fHalfLength * m_vAxis;
    p1 = m_vCentre + m_fHalfLength * m_vAxis;
}

lmSphereDesc lmPlaceSphere(float radius, const lmMatrix4& M)
{
    return {Row(M, 3), radius};
}

lmBoxDesc lmPlaceBox(const lmVector3& sides, const lmMatrix4& M)
{
    return {Row(M, 3), {Row(M, 0), Row(M, 1), Row(M, 2)}, {sides.x * 0.5f, sides.y * 0.5f, sides.z * 0.5f}};
}

lmCapsuleDesc lmPlaceCapsule(float radius, float length, const lmMatrix4& M)
{
    return {Row(M, 3), Row(M, 2), length * 0.5f, radius};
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
