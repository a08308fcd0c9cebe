/*
 * Stores a sphere as its radius after the base part of the record, and gives the same cube as
 * bounds whether or not an exact box is asked for.
 */
#include "kelvane/math/lmspheregeom.h"

#include "lmgeomaabb.h"
#include "lmgeomarchive.h"
#include "kelvane/object/lclassids.h"

#include <cmath>

namespace Kelvane_lib {

L_IMPLEMENT_CLASS(lmSphereGeom, lmGeom, lClassVersion_lmSphereGeom, lCLSID_lmSphereGeom);

void lmSphereGeom::Serialize(lOldArchive& archive)
{
    lmGeom::Serialize(archive);
    lmSerializeFloat(archive, m_fRadius);
}

void lmSphereGeom::GetAABB(lmAABox& out, bool /*exact*/) const
{
    out = lmCubeBox(m_fRadius);
}

} // namespace Kelvane_lib
