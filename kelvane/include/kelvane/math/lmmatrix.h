// Row-vector linear algebra: one matrix template whose one-row forms are the 3- and 4-vectors.
// A point p becomes (p, 1) times M, translation sits in row 3, and in A times B A acts first; scenes,
// tracks and the renderer all rely on these conventions.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace Kelvane_lib {

// Platform policy: plain floating-point code on this platform.
struct lSIMD_Win32 {};

// R rows of C elements, stored row by row. Only the instances below exist.
template <int R, int C, class T = float, class P = lSIMD_Win32>
class lmMatrix;

using lmVector3 = lmMatrix<1, 3>;
using lmVector4 = lmMatrix<1, 4>;
using lmMatrix3 = lmMatrix<3, 3>;
using lmMatrix4 = lmMatrix<4, 4>;

class lOldArchive;

inline float lmFabs(float value)
{
    return std::bit_cast<float>(std::bit_cast<uint32_t>(value) & 0x7fffffffu);
}

// lmVector3 is aligned to 16 bytes: a fourth float follows z that nothing reads or writes, so arrays
// and records of vectors step by 16.
template <>
class alignas(16) lmMatrix<1, 3, float, lSIMD_Win32> {
public:
    lmMatrix() = default;
    constexpr lmMatrix(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    // Scales to unit length and returns the old length; a zero vector stays as it is and gives 0.
    // Inline: the colliders normalise in their per-triangle loops.
    float Normalise()
    {
        const float length = std::sqrt(LengthSquared());
        if (length == 0.0f)
            return 0.0f;
        const float inv = 1.0f / length;
        x *= inv;
        y *= inv;
        z *= inv;
        return length;
    }
    static void Scale(lmMatrix& out, const lmMatrix& v, float s)
    {
        out.x = v.x * s;
        out.y = v.y * s;
        out.z = v.z * s;
    }
    static void Add(lmMatrix& out, const lmMatrix& a, const lmMatrix& b)
    {
        out.x = a.x + b.x;
        out.y = a.y + b.y;
        out.z = a.z + b.z;
    }
    static void Sub(lmMatrix& out, const lmMatrix& a, const lmMatrix& b)
    {
        out.x = a.x - b.x;
        out.y = a.y - b.y;
        out.z = a.z - b.z;
    }
    void MulScalar(lmMatrix& out, const float& s) const { Scale(out, *this, s); }
    lmMatrix operator*=(const float& s)
    {
        Scale(*this, *this, s);
        return *this;
    }
    float Dot(const lmMatrix& a) const { return x * a.x + y * a.y + z * a.z; }
    float LengthSquared() const { return x * x + y * y + z * z; }
    void Cross(lmMatrix& out, const lmMatrix& b) const
    {
        const float cx = y * b.z - z * b.y;
        const float cy = z * b.x - x * b.z;
        const float cz = x * b.y - y * b.x;
        out.x = cx;
        out.y = cy;
        out.z = cz;
    }
    void Copy(const lmMatrix& src)
    {
        x = src.x;
        y = src.y;
        z = src.z;
    }
    static float DistanceSquared(const lmMatrix& p, const lmMatrix& q)
    {
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        return dx * dx + dy * dy + dz * dz;
    }

    // In place: this as a point transformed by M (translation added).
    void TransformBy(const lmMatrix4& M);
    // out = this times the upper-left 3x3 of M (a direction: no translation).
    void MulMatrix3(lmMatrix& out, const lmMatrix4& M) const;
    // out = this times the 3x3 matrix M3.
    void MulVector3x3(lmMatrix& out, const lmMatrix3& M3) const;
    void MulMatrix3x3InPlace(const lmMatrix3& M3);

    float x, y, z;
};

template <>
class lmMatrix<1, 4, float, lSIMD_Win32> {
public:
    // Leaves the four floats as they are.
    lmMatrix() {}
    constexpr lmMatrix(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}

    // out = v times M over all four components.
    static void MulMatrix4(lmMatrix& out, const lmMatrix& v, const lmMatrix4& M);

    float x, y, z, w;
};

// What the square forms share; M is the concrete matrix type.
template <class M, int N>
class lmSquareMatrix {
public:
    float* operator[](int i) { return m[i]; }
    const float* operator[](int i) const { return m[i]; }

    static void Copy(M& dst, const M& src) { dst = src; }
    static void Identity(M& out)
    {
        static const M identity = [] {
            M id;
            for (int i = 0; i < N; ++i)
                for (int j = 0; j < N; ++j)
                    id.m[i][j] = i == j ? 1.0f : 0.0f;
            return id;
        }();
        out = identity;
    }
    // out = a times b; out must not be a or b.
    static void Multiply(M& out, const M& a, const M& b)
    {
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                float sum = 0.0f;
                for (int k = 0; k < N; ++k)
                    sum += a.m[i][k] * b.m[k][j];
                out.m[i][j] = sum;
            }
    }
    static void Transpose(M& dst, const M& src)
    {
        const M copy = src;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                dst.m[i][j] = copy.m[j][i];
    }

    float m[N][N];
};

// 3x3: rotations and inertia tensors, nine floats by rows.
template <>
class lmMatrix<3, 3, float, lSIMD_Win32> : public lmSquareMatrix<lmMatrix<3, 3, float, lSIMD_Win32>, 3> {
public:
    // Inverse by the adjugate; false, out untouched, when the determinant is exactly 0.
    bool TryInverse3x3(lmMatrix& out) const;
    // The same; a singular matrix gives nine zeros.
    void Inverse3x3(lmMatrix& out) const;
};

// 4x4: sixteen floats by rows; an affine matrix has column 3 = (0, 0, 0, 1).
template <>
class lmMatrix<4, 4, float, lSIMD_Win32> : public lmSquareMatrix<lmMatrix<4, 4, float, lSIMD_Win32>, 4> {
public:
    float Determinant() const;
    // General inverse by cofactors; false, out untouched, when the determinant is exactly 0.
    bool Invert(lmMatrix& out) const;
    // The same; a singular matrix gives sixteen zeros.
    void GetInverse(lmMatrix& out) const;
    // Inverse of rotation plus translation (the 3x3 part transposed); no test for scale is made.
    static void InvertOrthonormal(lmMatrix& dst, const lmMatrix& src);
    void GetInverseOrthonormal(lmMatrix& out) const { InvertOrthonormal(out, *this); }

    void GetZAxis(lmVector4& out) const { out = GetZAxis(); }
    lmVector4 GetZAxis() const { return lmVector4(m[2][0], m[2][1], m[2][2], m[2][3]); }
    void GetRotation3x3(lmMatrix3& out) const;
    // out = p transformed as a point by M.
    static void TransformPoint(lmVector3& out, const lmVector3& p, const lmMatrix& M);

    // The 3x3 part becomes itself times Rx(x) Ry(y) Rz(z); row 3 and column 3 keep their values.
    void RotateEuler(const lmVector3& angles);
    // Rows right, up, forward from a forward direction; no translation.
    void SetLookDirection(const lmVector3& up, const lmVector3& direction);
    // Placed at the eye, facing the target; a view matrix is its orthonormal inverse.
    void LookAt(const lmVector3& eye, const lmVector3& up, const lmVector3& target);

    // Sixteen little-endian floats, row 0 first, as four 16-byte transfers.
    static void Serialize(lOldArchive& archive, lmMatrix& M);
};

static_assert(sizeof(lmVector3) == 16 && alignof(lmVector3) == 16);
static_assert(sizeof(lmVector4) == 16);
static_assert(sizeof(lmMatrix3) == 36);
static_assert(sizeof(lmMatrix4) == 64);

} // namespace Kelvane_lib
