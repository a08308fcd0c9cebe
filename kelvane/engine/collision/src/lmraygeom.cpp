/*
 * Models a ray by its length alone: Place turns it into an lmRay from the matrix's translation row
 * along its z row, and the box and plane colliders pass that with the other placed shape to shared
 * routines.
 */
#include "kelvane/math/lmraygeom.h"

#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmplanegeom.h"

#include "lmgeomaabb.h"
#include "lmgeomarchive.h"
#include "kelvane/object/lclassids.h"

namespace Kelvane_lib {

L_IMPLEMENT_CLASS(lmRayGeom, lmGeom, lClassVersion_lmRayGeom, lCLSID_lmRayGeom);

void lmRayGeom::Serialize(lOldArchive& archive)
{
    lmGeom::Serialize(archive);
    lmSerializeFloat(archive, m_fLength);
}

lmRay lmRayGeom::Place(const lmMatrix4& M) const
{
    return lmPlaceRay(m_fLength, M);
}

void lmRayGeom::GetAABB(lmAABox& out, bool exact) const
{
    // The exact box is 0.01 wide in x and y, so it is not flat; for length 5 it spans z from 0 to
    // 5.
    if (exact)
        out = lmCornerBox(lmVector3(-0.005f, -0.005f, 0), lmVector3(0.005f, 0.005f, m_fLength));
    else
        out = lmCubeBox(m_fLength);
}

int lmRayGeom::CollideBox(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    return lmCollideRayBox(list, static_cast<const lmRayGeom*>(a)->Place(ma), static_cast<const lmBoxGeom*>(b)->Place(mb));
}

int lmRayGeom::CollidePlane(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb)
{
    return lmCollideRayPlane(list, static_cast<const lmRayGeom*>(a)->Place(ma),
                             static_cast<const lmPlaneGeom*>(b)->Place(mb));
}

} // namespace Kelvane_lib
