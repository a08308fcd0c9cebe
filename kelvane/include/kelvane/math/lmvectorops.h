// Value forms of the 3-vector operations of lmmatrix.h, for geometry that reads more plainly as
// formulas. Each does the float operations of its out-parameter form in the same order, so results
// agree bit for bit. A source file opts in with `using namespace Kelvane_lib::lmVectorOps`.
#pragma once

#include "kelvane/math/lmmatrix.h"

#include <cmath>

namespace Kelvane_lib::lmVectorOps {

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
// Unit length as lmVector3::Normalise gives it; a zero vector stays zero.
inline lmVector3 Unit(lmVector3 v)
{
    v.Normalise();
    return v;
}

// Three floats x, y, z.
inline lmVector3 Vector3(const float* p) { return {p[0], p[1], p[2]}; }
// Row i of the upper 3x3 (axis i of the frame), or the translation for i = 3.
inline lmVector3 Row(const lmMatrix4& M, int i) { return {M[i][0], M[i][1], M[i][2]}; }

// With a NaN the second value comes back.
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace Kelvane_lib::lmVectorOps
