// Axis-aligned box. Empty while min.x > max.x; the empty box's values are neutral for Union.
#pragma once

#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

class lmAABox {
public:
    // The empty box, the start value of every accumulation.
    lmAABox() { SetEmpty(); }
    lmAABox(const lmVector3& vMin, const lmVector3& vMax) : m_vMin(vMin), m_vMax(vMax) {}

    void SetEmpty();
    bool IsEmpty() const { return m_vMin.x > m_vMax.x; }

    void Extend(const lmVector3& p);
    void Union(const lmAABox& other);
    void GetCentre(lmVector3& out) const;
    void GetSize(lmVector3& out) const;
    void GetHalfExtents(lmVector3& out) const;
    // Both bounds inclusive.
    bool Contains(const lmAABox& other) const;
    // The box of the eight corners transformed by M.
    void Transform(const lmMatrix4& M);

    lmVector3 m_vMin;
    lmVector3 m_vMax;
};

} // namespace Kelvane_lib
