/*
 * Stores a box as three full side lengths, serialized after the base geom's data, and derives its
 * local bounds from their halves.
 */
#include "kelvane/math/lmboxgeom.h"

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

void lmBoxGeom::GetAABB(lmAABox& out, bool exact) const
{
    lmVector3 half;
    lmVector3::Scale(half, m_vSides, 0.5f);
    // The loose box uses the half diagonal, which reaches the corners under any rotation: sides 2,
    // 4, 4 give 3.
    if (exact)
        out = lmAABox(lmVector3(-half.x, -half.y, -half.z), half);
    else
        out = lmCubeBox(std::sqrt(half.LengthSquared()));
}

} // namespace Kelvane_lib
