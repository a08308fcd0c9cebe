// Value-style vector arithmetic for the collider routines, which read more plainly as formulas.
#pragma once

#include "kelvane/math/lmmatrix.h"

#include <cmath>

namespace Kelvane_lib::geomvec {

inline lmVector3 operator+(const lmVector3& a, const lmVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline lmVector3 operator-(const lmVector3& a, const lmVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline lmVector3 operator-(const lmVector3& a) { return {-a.x, -a.y, -a.z}; }
inline lmVector3 operator*(const lmVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline lmVector3 operator*(float s, const lmVector3& a) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const lmVector3& a, const lmVector3& b) { return a.Dot(b); }
inline lmVector3 Cross(const lmVector3& a, const lmVector3& b)
{
    lmVector3 out;
    a.Cross(out, b);
    return out;
}
inline float Length(const lmVector3& a) { return std::sqrt(a.LengthSquared()); }
// Row i of the upper 3x3, or the translation for i = 3.
inline lmVector3 Row(const lmMatrix4& M, int i) { return {M[i][0], M[i][1], M[i][2]}; }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace Kelvane_lib::geomvec
