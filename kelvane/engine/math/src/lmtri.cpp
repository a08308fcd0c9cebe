/*
 * Finds a triangle's unnormalised normal and its hit by a ray from either side, solving for the
 * hit point as A + u e1 + v e2.
 */
#include "kelvane/math/lmtri.h"

namespace Kelvane_lib {

template <class T>
void lmTri<T>::Normal(lmMatrix<1, 3, T>& out) const
{
    lmMatrix<1, 3, T> e1, e2;
    Edge1(e1);
    Edge2(e2);
    e1.Cross(out, e2);
}

template <class T>
bool lmTri<T>::IntersectRay(const lmRay& ray, const lmTri& tri, T& t, T& u, T& v)
{
    constexpr T kEpsilon = T(0.0001);
    lmMatrix<1, 3, T> e1, e2, p, s, q;
    tri.Edge1(e1);
    tri.Edge2(e2);
    ray.m_vDirection.Cross(p, e2);
    const T det = e1.Dot(p);
    // A det near 0 means the ray runs almost parallel to the plane.
    if (det > -kEpsilon && det < kEpsilon)
        return false;
    lmMatrix<1, 3, T>::Sub(s, ray.m_vOrigin, tri.m_vA);
    const T U = s.Dot(p);
    T V;
    // U and V are still scaled by det, so a negative det flips every comparison; the division
    // waits until the bounds have passed.
    if (det > T(0)) {
        if (U < T(0) || U > det)
            return false;
        s.Cross(q, e1);
        V = q.Dot(ray.m_vDirection);
        if (V < T(0) || U + V > det)
            return false;
    } else {
        if (U < det || U > T(0))
            return false;
        s.Cross(q, e1);
        V = q.Dot(ray.m_vDirection);
        if (U + V < det || V > T(0))
            return false;
    }
    const T inv = T(1) / det;
    const T hit = q.Dot(e2) * inv;
    if (hit < T(0))
        return false;
    // Outputs change only on a hit. The ray's m_fLength does not limit t.
    t = hit;
    u = U * inv;
    v = V * inv;
    return true;
}

template class lmTri<float>;

} // namespace Kelvane_lib
