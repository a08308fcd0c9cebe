// The segment from (0, 0, -length/2) to (0, 0, length/2) swept by the radius; collision class 2.
#pragma once

#include "kelvane/math/lmgeom.h"
#include "kelvane/math/lmgeomroutines.h"

namespace Kelvane_lib {

class lmCapsuleGeom : public lmGeom {
    L_DECLARE_CLASS(lmCapsuleGeom)

public:
    void Serialize(lOldArchive& archive) override;
    void GetAABB(lmAABox& out, bool exact) const override;
    int GetClassId() const override { return kClassCapsule; }
    // The shape placed in the world by M.
    lmCapsuleDesc Place(const lmMatrix4& M) const;

    // Colliders with the capsule first.
    static int CollideCapsule(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);
    static int CollidePlane(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);
    static int CollideBox(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);
    static int CollideSphere(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);
    static int CollideRay(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);

    float m_fRadius = 1;
    float m_fLength = 1;
};

} // namespace Kelvane_lib
