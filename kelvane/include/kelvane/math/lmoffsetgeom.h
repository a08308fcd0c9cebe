// One child shape placed by a matrix; collision class 4. It does not own its child.
#pragma once

#include "kelvane/math/lmgeom.h"

namespace Kelvane_lib {

class lmOffsetGeom : public lmGeom {
public:
    lmOffsetGeom();

    void GetAABB(lmAABox& out, bool exact) const override;
    int GetClassId() const override { return kClassOffset; }

    // The offset first; without a child nothing collides.
    static int CollideOffset(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);
    static int CollideAny(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);

    lmGeom* m_pChild = nullptr;
    lmMatrix4 m_mOffset;
};

} // namespace Kelvane_lib
