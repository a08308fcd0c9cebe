/*
 * Quaternion arithmetic matched to row-vector matrices (v' = v M). ToEuler returns the angles of
 * turns about x, then y, then z, taken from the same products that ToMatrix3 writes. Neither
 * normalises, so both need a unit quaternion.
 */
#include "kelvane/math/lmquaternion.h"

#include <cmath>

namespace Kelvane_lib {

template <class T>
void lmQuaternionT<T>::Normalise()
{
    const T length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length > T(0)) {
        const T inv = T(1) / length;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
    }
}

// Conjugate over squared length, so non-unit input works too: (0, 0, 0, 2) gives (0, 0, 0, 0.5).
// Zero gives zero.
template <class T>
void lmQuaternionT<T>::Inverse(lmQuaternionT& out) const
{
    const T n = x * x + y * y + z * z + w * w;
    if (n > T(0)) {
        const T inv = T(1) / n;
        out = lmQuaternionT(-x * inv, -y * inv, -z * inv, w * inv);
    } else {
        out = lmQuaternionT(T(0), T(0), T(0), T(0));
    }
}

// The rotation of p q applies q first, then p. The result is complete before it is assigned, so
// out may be p or q.
template <class T>
void lmQuaternionT<T>::Multiply(lmQuaternionT& out, const lmQuaternionT& p, const lmQuaternionT& q)
{
    out = lmQuaternionT(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                        p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
                        p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x,
                        p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}

template <class T>
void lmQuaternionT<T>::ToMatrix3(lmMatrix<3, 3, T>& out) const
{
    out[0][0] = 1 - 2 * y * y - 2 * z * z;
    out[0][1] = 2 * x * y + 2 * z * w;
    out[0][2] = 2 * x * z - 2 * y * w;
    out[1][0] = 2 * x * y - 2 * z * w;
    out[1][1] = 1 - 2 * x * x - 2 * z * z;
    out[1][2] = 2 * y * z + 2 * x * w;
    out[2][0] = 2 * x * z + 2 * y * w;
    out[2][1] = 2 * y * z - 2 * x * w;
    out[2][2] = 1 - 2 * x * x - 2 * y * y;
}

template <class T>
void lmQuaternionT<T>::ToEuler(lmMatrix<1, 3, T>& out) const
{
    out.x = std::atan2(2 * (x * w + y * z), w * w - x * x - y * y + z * z);
    T s = -2 * (x * z - y * w);
    // Rounding can push s just past 1, which would make the square root below NaN.
    if (s > T(1))
        s = T(1);
    else if (s < T(-1))
        s = T(-1);
    out.y = std::atan2(s, std::sqrt((1 + s) * (1 - s)));
    out.z = std::atan2(2 * (x * y + z * w), w * w + x * x - y * y - z * z);
}

template <class T>
void lmQuaternionT<T>::Slerp(lmQuaternionT& out, T t, const lmQuaternionT& a, const lmQuaternionT& b)
{
    T d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (std::fabs(d) < T(0.0001)) {
        out = b;
        return;
    }
    lmQuaternionT e = b;
    // b and -b are the same rotation; flipping the sign takes the shorter arc.
    if (d < T(0)) {
        d = -d;
        e = lmQuaternionT(-b.x, -b.y, -b.z, -b.w);
    }
    T wa, wb;
    // At d = 0.5 the angle is 60 degrees, and t = 0.5 gives both weights 0.577. Near d = 1 the
    // sine tends to 0, so linear weights replace the division.
    if (d < T(0.95)) {
        const T angle = static_cast<T>(std::atan2(std::sqrt((1 + d) * (1 - d)), d));
        const T k = static_cast<T>(1 / std::sin(angle));
        wa = std::sin((1 - t) * angle) * k;
        wb = std::sin(t * angle) * k;
    } else {
        wa = 1 - t;
        wb = t;
    }
    out = lmQuaternionT(wa * a.x + wb * e.x, wa * a.y + wb * e.y, wa * a.z + wb * e.z, wa * a.w + wb * e.w);
}

template class lmQuaternionT<float>;

} // namespace Kelvane_lib
