#include "kelvane/math/lmspheregeom.h"

#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmplanegeom.h"
#include "kelvane/math/lmraygeom.h"

#include "lmgeomaabb.h"
#include "lmgeomarchive.h"
#include "kelvane/object/lclassids.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

const lmSphereGeom& Sphere(const lmGeom* g)
{
    return *static_cast<const lmSphereGeom*>(g);
}

// Only sphere-sphere scales the radius, by the length of the transform's first column.
lmSphereDesc PlaceScaled(const lmGeom* g, const lmMatrix4& M)
{
    lmSphereDesc d = Sphere(g).Place(M);
    d.m_fRadius *= std::sqrt(M[0][0] * M[0][0] + M[1][0] * M[1][0] + M[2][0] * M[2][0]);
    return d;
}

} // namespace

L_IMPLEMENT_CLASS(lmSphereGeom, lmGeom, lClassVersion_lmSphereGeom, lCLSID_lmSphereGeom);

void lmSphereGeom::Serialize(lOldArchive& archive)
{
    lmGeom::Serialize(archive);
    lmSerializeFloat(archive, m_fRadius);
}

lmSphereDesc lmSphereGeom::Place(const lmMatrix4& M) const
{
    return lmPlaceSphere(m_fRadius, M);
}

void lmSphereGeom::GetAABB(lmAABox& out, bool /*exact*/) const
{
    out = lmCubeBox(m_fRadius);
}

int lmSphereGeom::CollideSphere(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b,
                                const lmMatrix4& mb)
{
    return lmCollideSphereSphere(list, PlaceScaled(a, ma), PlaceScaled(b, mb));
}

int lmSphereGeom::CollideBox(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    return lmCollideSphereBox(list, Sphere(a).Place(ma), static_cast<const lmBoxGeom*>(b)->Place(mb));
}

int lmSphereGeom::CollidePlane(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b,
                               const lmMatrix4& mb)
{
    return lmCollideSpherePlane(list, Sphere(a).Place(ma), static_cast<const lmPlaneGeom*>(b)->Place(mb));
}

int lmSphereGeom::CollideRay(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    return lmCollideSphereRay(list, Sphere(a).Place(ma), static_cast<const lmRayGeom*>(b)->Place(mb));
}

} // namespace Kelvane_lib
