/*
 * Stores a cylinder's radius and length and bounds it in its own frame, with its axis along z.
 */
#include "kelvane/math/lmcylindergeom.h"

#include "lmgeomaabb.h"
#include "lmgeomarchive.h"
#include "kelvane/object/lclassids.h"

namespace Kelvane_lib {

L_IMPLEMENT_CLASS(lmCylinderGeom, lmGeom, lClassVersion_lmCylinderGeom, lCLSID_lmCylinderGeom);

void lmCylinderGeom::Serialize(lOldArchive& archive)
{
    lmGeom::Serialize(archive);
    lmSerializeFloat(archive, m_fRadius);
    lmSerializeFloat(archive, m_fLength);
}

void lmCylinderGeom::GetAABB(lmAABox& out, bool exact) const
{
    const float h = m_fLength * 0.5f;
    // Radius 1 and length 4 give half sides 1, 1, 2 if exact, else 3 on each axis, which holds the
    // cylinder turned any way.
    if (exact)
        out = lmCornerBox(lmVector3(-m_fRadius, -m_fRadius, -h), lmVector3(m_fRadius, m_fRadius, h));
    else
        out = lmCubeBox(h + m_fRadius);
}

} // namespace Kelvane_lib
