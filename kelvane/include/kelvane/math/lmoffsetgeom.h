// One child shape placed by a matrix; collision class 4. It does not own a child given to it; a child
// read from an archive is owned, since nothing else holds it.
#pragma once

#include "kelvane/math/lmgeom.h"

namespace Kelvane_lib {

class lmOffsetGeom : public lmGeom {
    L_DECLARE_CLASS(lmOffsetGeom)

public:
    lmOffsetGeom();
    ~lmOffsetGeom() override;

    void Serialize(lOldArchive& archive) override;
    void GetAABB(lmAABox& out, bool exact) const override;
    int GetClassId() const override { return kClassOffset; }

    // The offset first; without a child nothing collides.
    static int CollideOffset(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);
    static int CollideAny(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);

    lmGeom* m_pChild = nullptr;
    lmMatrix4 m_mOffset;
    bool m_bOwnsChild = false;
};

} // namespace Kelvane_lib
