/*
 * Archives the state common to the shapes: the lObject record first, then the raw bytes of one
 * field.
 */
#include "kelvane/math/lmgeom.h"

#include "kelvane/object/lclassids.h"
#include "kelvane/object/loldarchive.h"

namespace Kelvane_lib {

L_IMPLEMENT_ABSTRACT_CLASS(lmGeom, lObject, lClassVersion_lmGeom, lCLSID_lmGeom);

void lmGeom::Serialize(lOldArchive& archive)
{
    lObject::Serialize(archive);
    archive.SerializeBytes(&m_uReserved, sizeof m_uReserved);
}

} // namespace Kelvane_lib
