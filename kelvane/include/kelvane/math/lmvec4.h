// Four floats that the compiler keeps in one vector register (GCC and Clang vector extensions, so the
// same code serves any processor), for the per-node and per-triangle loops of the collision code. Lane
// 3 is padding: the 3-vector forms here look at lanes 0 to 2 only. Lane by lane the arithmetic is the
// scalar arithmetic, so a formula taken over lanes gives what it gives one float at a time.
#pragma once

#include "kelvane/math/lmmatrix.h"

#include <cstdint>
#include <cstring>

namespace Kelvane_lib::lmVec4 {

typedef float Vec4 __attribute__((vector_size(16)));
typedef int32_t Vec4i __attribute__((vector_size(16)));
typedef uint32_t Vec4u __attribute__((vector_size(16)));

inline Vec4 Load(const lmVector3& v)
{
    return Vec4{v.x, v.y, v.z, 0};
}

// Row i of a matrix, all four floats.
inline Vec4 LoadRow(const lmMatrix4& M, int i)
{
    Vec4 v;
    std::memcpy(&v, M[i], sizeof(v));
    return v;
}

inline lmVector3 ToVector3(Vec4 v)
{
    return lmVector3(v[0], v[1], v[2]);
}

inline Vec4 Splat(float f)
{
    return Vec4{f, f, f, f};
}

inline Vec4 Abs(Vec4 v)
{
    return (Vec4)((Vec4i)v & 0x7fffffff);
}

// (y, z, x) and (z, x, y): the two rotations a cross product takes.
inline Vec4 YZX(Vec4 v)
{
    return __builtin_shufflevector(v, v, 1, 2, 0, 3);
}

inline Vec4 ZXY(Vec4 v)
{
    return __builtin_shufflevector(v, v, 2, 0, 1, 3);
}

// True when any of lanes 0 to 2 of a comparison holds.
inline bool Any3(Vec4i m)
{
#if defined(__SSE__)
    return (__builtin_ia32_movmskps((Vec4)m) & 7) != 0;
#else
    return (m[0] | m[1] | m[2]) != 0;
#endif
}

// Lanes 0 + 1, then + 2: the order of lmVector3::Dot.
inline float Sum3(Vec4 v)
{
    return v[0] + v[1] + v[2];
}

// Lane k of v in every lane.
template <int k>
inline Vec4 Lane(Vec4 v)
{
    return __builtin_shufflevector(v, v, k, k, k, k);
}

// Lanes 0 to 2 kept, lane 3 zero.
inline Vec4 Xyz(Vec4 v)
{
    return (Vec4)((Vec4i)v & Vec4i{-1, -1, -1, 0});
}

// The cross product of lanes 0 to 2, as lmVector3::Cross computes it.
inline Vec4 Cross3(Vec4 a, Vec4 b)
{
    return YZX(a) * ZXY(b) - ZXY(a) * YZX(b);
}

// Three rows by their components: lane k of x is lane 0 of r[k], and so on; lane 3 is 0.
inline void Transpose3(const Vec4 r[3], Vec4& x, Vec4& y, Vec4& z)
{
    const Vec4 zero = {0, 0, 0, 0};
    const Vec4 xy01 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const Vec4 xy2 = __builtin_shufflevector(r[2], zero, 0, 4, 1, 5);
    const Vec4 zw01 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const Vec4 zw2 = __builtin_shufflevector(r[2], zero, 2, 6, 3, 7);
    x = __builtin_shufflevector(xy01, xy2, 0, 1, 4, 5);
    y = __builtin_shufflevector(xy01, xy2, 2, 3, 6, 7);
    z = __builtin_shufflevector(zw01, zw2, 0, 1, 4, 5);
}

// x where it is above 0, else 0.
inline Vec4 Positive(Vec4 v)
{
    return (Vec4)((Vec4i)v & (v > 0.0f));
}

} // namespace Kelvane_lib::lmVec4
