// Four floats that the compiler keeps in one vector register (GCC and Clang vector extensions, so the
// same code serves any processor), for the per-node and per-triangle loops of the collision code. Lane
// 3 is padding: the 3-vector forms here look at lanes 0 to 2 only. Lane by lane the arithmetic is the
// scalar arithmetic, so a formula taken over lanes gives what it gives one float at a time.
#pragma once

#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib::lmVec4 {

typedef float Vec4 __attribute__((vector_size(16)));
typedef int32_t Vec4i __attribute__((vector_size(16)));
typedef uint32_t Vec4u __attribute__((vector_size(16)));

inline Vec4 Load(const lmVector3& v)
{
    return Vec4{v.x, v.y, v.z, 0};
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

// x where it is above 0, else 0.
inline Vec4 Positive(Vec4 v)
{
    return (Vec4)((Vec4i)v & (v > 0.0f));
}

} // namespace Kelvane_lib::lmVec4
