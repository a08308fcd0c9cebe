#include "kelvane/math/lmplanegeom.h"

#include "kelvane/object/lclassids.h"

#include "lmgeomarchive.h"

namespace Kelvane_lib {

L_IMPLEMENT_CLASS(lmPlaneGeom, lmGeom, lClassVersion_lmPlaneGeom, lCLSID_lmPlaneGeom);

void lmPlaneGeom::Serialize(lOldArchive& archive)
{
    lmGeom::Serialize(archive);
    lmSerializeFloat(archive, m_vNormal.x);
    lmSerializeFloat(archive, m_vNormal.y);
    lmSerializeFloat(archive, m_vNormal.z);
    lmSerializeFloat(archive, m_fDistance);
    // The colliders measure distances along the normal, which must be a unit vector.
    if (archive.IsLoading())
        m_vNormal.Normalise();
}

lmPlane3 lmPlaneGeom::Place(const lmMatrix4& M) const
{
    return lmPlacePlane(m_vNormal, m_fDistance, M);
}

void lmPlaneGeom::GetAABB(lmAABox& out, bool /*exact*/) const
{
    out.SetEmpty();
}

} // namespace Kelvane_lib
