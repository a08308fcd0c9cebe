// A box centred on the local origin with the given side lengths; collision class 1.
#pragma once

#include "kelvane/math/lmgeom.h"
#include "kelvane/math/lmgeomroutines.h"

namespace Kelvane_lib {

class lmBoxGeom : public lmGeom {
    L_DECLARE_CLASS(lmBoxGeom)

public:
    void Serialize(lOldArchive& archive) override;
    void GetAABB(lmAABox& out, bool exact) const override;
    int GetClassId() const override { return kClassBox; }
    // The shape placed in the world by M.
    lmBoxDesc Place(const lmMatrix4& M) const { return lmPlaceBox(m_vSides, M); }

    // Colliders with the box first.
    static int CollideBox(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);
    static int CollidePlane(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);

    // Side lengths x, y, z; the fourth float is reserved.
    lmVector3 m_vSides = lmVector3(1, 1, 1);
};

} // namespace Kelvane_lib
