// A sphere of the given radius around the local origin; collision class 0.
#pragma once

#include "kelvane/math/lmgeom.h"
#include "kelvane/math/lmgeomroutines.h"

namespace Kelvane_lib {

class lmSphereGeom : public lmGeom {
    L_DECLARE_CLASS(lmSphereGeom)

public:
    void Serialize(lOldArchive& archive) override;
    void GetAABB(lmAABox& out, bool exact) const override;
    int GetClassId() const override { return kClassSphere; }
    // The shape placed in the world by M.
    lmSphereDesc Place(const lmMatrix4& M) const { return lmPlaceSphere(m_fRadius, M); }

    // Colliders with the sphere first.
    static int CollideSphere(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);
    static int CollideBox(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);
    static int CollidePlane(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);
    static int CollideRay(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);

    float m_fRadius = 1;
};

} // namespace Kelvane_lib
