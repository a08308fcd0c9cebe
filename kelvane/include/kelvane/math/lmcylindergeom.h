// A cylinder along z, centred on the local origin; collision class 7. No pair has a collider for it.
#pragma once

#include "kelvane/math/lmgeom.h"

namespace Kelvane_lib {

class lmCylinderGeom : public lmGeom {
    L_DECLARE_CLASS(lmCylinderGeom)

public:
    void Serialize(lOldArchive& archive) override;
    void GetAABB(lmAABox& out, bool exact) const override;
    int GetClassId() const override { return kClassCylinder; }

    float m_fRadius = 1;
    float m_fLength = 1;
};

} // namespace Kelvane_lib
