// Rotation quaternions, stored x, y, z, w (w the scalar part) in memory, arrays and archives alike.
#pragma once

#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

template <class T>
class lmQuaternionT {
public:
    lmQuaternionT() = default;
    constexpr lmQuaternionT(T qx, T qy, T qz, T qw) : x(qx), y(qy), z(qz), w(qw) {}

    // To unit length when the length is above 0; unchanged otherwise.
    void Normalise();
    // Conjugate over the squared length; a zero quaternion gives zero.
    void Inverse(lmQuaternionT& out) const;
    // Hamilton product p q (p on the left); out may be p or q.
    static void Multiply(lmQuaternionT& out, const lmQuaternionT& p, const lmQuaternionT& q);
    // Row-vector rotation matrix: v times it rotates v; the matrix of p q is that of q times that of p.
    void ToMatrix3(lmMatrix<3, 3, T>& out) const;
    // Angles about x, y and z; never fails on a quaternion of other than unit length.
    void ToEuler(lmMatrix<1, 3, T>& out) const;
    // Spherical interpolation; the result is not normalised. Nearly perpendicular ends give b for
    // every t, and ends within the linear threshold are blended linearly; animation data relies on both.
    static void Slerp(lmQuaternionT& out, T t, const lmQuaternionT& a, const lmQuaternionT& b);

    T x, y, z, w;
};

using lmQuaternion = lmQuaternionT<float>;

extern template class lmQuaternionT<float>;

} // namespace Kelvane_lib
