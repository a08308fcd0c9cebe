#include "kelvane/math/lmboxgeom.h"

#include "kelvane/math/lmplanegeom.h"

#include "lmgeomaabb.h"
#include "lmgeomarchive.h"
#include "kelvane/object/lclassids.h"

#include <cmath>

namespace Kelvane_lib {

L_IMPLEMENT_CLASS(lmBoxGeom, lmGeom, lClassVersion_lmBoxGeom, lCLSID_lmBoxGeom);

void lmBoxGeom::Serialize(lOldArchive& archive)
{
    lmGeom::Serialize(archive);
    lmSerializeFloat(archive, m_vSides.x);
    lmSerializeFloat(archive, m_vSides.y);
    lmSerializeFloat(archive, m_vSides.z);
}

lmBoxDesc lmBoxGeom::Place(const lmMatrix4& M) const
{
    return lmPlaceBox(m_vSides, M);
}

void lmBoxGeom::GetAABB(lmAABox& out, bool exact) const
{
    lmVector3 half;
    lmVector3::Scale(half, m_vSides, 0.5f);
    if (exact)
        out = lmAABox(lmVector3(-half.x, -half.y, -half.z), half);
    else
        out = lmCubeBox(std::sqrt(half.LengthSquared()));
}

int lmBoxGeom::CollideBox(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    return lmCollideBoxBox(list, static_cast<const lmBoxGeom*>(a)->Place(ma), static_cast<const lmBoxGeom*>(b)->Place(mb));
}

int lmBoxGeom::CollidePlane(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    return lmCollideBoxPlane(list, static_cast<const lmBoxGeom*>(a)->Place(ma),
                             static_cast<const lmPlaneGeom*>(b)->Place(mb));
}

} // namespace Kelvane_lib
