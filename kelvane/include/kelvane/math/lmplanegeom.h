// The plane n.x + d = 0 in the local frame (unit normal n, distance d); collision class 6. It is
// unbounded, so its boxes are empty.
#pragma once

#include "kelvane/math/lmgeom.h"
#include "kelvane/math/lmgeomroutines.h"

namespace Kelvane_lib {

class lmPlaneGeom : public lmGeom {
    L_DECLARE_CLASS(lmPlaneGeom)

public:
    void Serialize(lOldArchive& archive) override;
    void GetAABB(lmAABox& out, bool exact) const override;
    int GetClassId() const override { return kClassPlane; }
    // The shape placed in the world by M.
    lmPlane3 Place(const lmMatrix4& M) const;

    // The fourth float of the normal is reserved.
    lmVector3 m_vNormal = lmVector3(0, 1, 0);
    float m_fDistance = 0;
};

} // namespace Kelvane_lib
