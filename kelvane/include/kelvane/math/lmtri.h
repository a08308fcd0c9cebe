// A triangle of three vertices, with the two-sided ray test the collision code shares.
#pragma once

#include "kelvane/math/lmmatrix.h"
#include "kelvane/math/lmray.h"

namespace Kelvane_lib {

template <class T>
class lmTri {
public:
    lmTri() = default;
    lmTri(const lmMatrix<1, 3, T>& a, const lmMatrix<1, 3, T>& b, const lmMatrix<1, 3, T>& c) : m_vA(a), m_vB(b), m_vC(c) {}

    void Edge1(lmMatrix<1, 3, T>& out) const { lmMatrix<1, 3, T>::Sub(out, m_vB, m_vA); }
    void Edge2(lmMatrix<1, 3, T>& out) const { lmMatrix<1, 3, T>::Sub(out, m_vC, m_vA); }
    // (B - A) x (C - A), not normalised.
    void Normal(lmMatrix<1, 3, T>& out) const;

    // Both faces, tolerance 0.0001 on the determinant. On a hit the point is origin + t direction =
    // (1 - u - v) A + u B + v C. The ray's length is not compared with t; callers do that.
    static bool IntersectRay(const lmRay& ray, const lmTri& tri, T& t, T& u, T& v);

    lmMatrix<1, 3, T> m_vA;
    lmMatrix<1, 3, T> m_vB;
    lmMatrix<1, 3, T> m_vC;
};

extern template class lmTri<float>;

} // namespace Kelvane_lib
