// A ray from the local origin along +z of the given length; collision class 5. Its contacts carry the
// distance along the ray as their depth.
#pragma once

#include "kelvane/math/lmgeom.h"
#include "kelvane/math/lmgeomroutines.h"

namespace Kelvane_lib {

class lmRayGeom : public lmGeom {
    L_DECLARE_CLASS(lmRayGeom)

public:
    void Serialize(lOldArchive& archive) override;
    void GetAABB(lmAABox& out, bool exact) const override;
    int GetClassId() const override { return kClassRay; }
    // The shape placed in the world by M.
    lmRay Place(const lmMatrix4& M) const;

    // Colliders with the ray first.
    static int CollideBox(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);
    static int CollidePlane(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);

    float m_fLength = 1;
};

} // namespace Kelvane_lib
