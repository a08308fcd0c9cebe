// A shape made of other shapes, each placed inside it by its own matrix; collision class 3. It does not
// own its sub-geometries. Colliding it collides every sub-geometry at its combined matrix (its local
// matrix times the composite's transform), which is cached for the transform last seen.
#pragma once

#include "kelvane/math/lmgeom.h"

namespace Kelvane_lib {

class lmCompositeGeom : public lmGeom {
    L_DECLARE_CLASS(lmCompositeGeom)

public:
    struct subGeom {
        lmGeom* m_pGeom;
        lmMatrix4 m_mLocal;
        lmMatrix4 m_mCombined;
    };

    lmCompositeGeom();

    void Serialize(lOldArchive& archive) override;
    void GetAABB(lmAABox& out, bool exact) const override;
    int GetClassId() const override { return kClassComposite; }

    void AddSubGeom(lmGeom* geom, const lmMatrix4& local);
    // Recomputes the combined matrices unless the transform equals the current one exactly.
    void UpdateTransform(const lmMatrix4& transform);

    // The composite first; the other shape's collider is found again for every sub-geometry.
    static int CollideComposite(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b,
                                const lmMatrix4& mb);
    static int CollideAny(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb);

    lArray<subGeom, TArrayTrait<3, 8, 16>> m_subGeoms;
    lmMatrix4 m_mTransform;
};

} // namespace Kelvane_lib
