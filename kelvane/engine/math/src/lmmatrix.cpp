/*
 * Implements inversion, point transformation, rotation and view-direction setup for 4x4 matrices,
 * and inversion for 3x3 ones. Points are row vectors, so the axes lie in rows 0 to 2 and the
 * translation in row 3. The general 4x4 inverse and the determinant share one set of 2x2 minors,
 * while InvertOrthonormal takes a shortcut that holds only for rigid transforms. LookAt builds on
 * SetLookDirection and then fills in the position.
 */
#include "kelvane/math/lmmatrix.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib {

namespace {

// The 2x2 minors of rows 0-1 (s) and rows 2-3 (c) that both the determinant and the inverse use.
struct Minors {
    explicit Minors(const lmMatrix4& a)
    {
        // The six entries follow the column pairs 01, 02, 03, 12, 13, 23. The pair that
        // complements entry i is therefore entry 5 - i, which is how Determinant matches s with c.
        s[0] = a[0][0] * a[1][1] - a[1][0] * a[0][1];
        s[1] = a[0][0] * a[1][2] - a[1][0] * a[0][2];
        s[2] = a[0][0] * a[1][3] - a[1][0] * a[0][3];
        s[3] = a[0][1] * a[1][2] - a[1][1] * a[0][2];
        s[4] = a[0][1] * a[1][3] - a[1][1] * a[0][3];
        s[5] = a[0][2] * a[1][3] - a[1][2] * a[0][3];
        c[0] = a[2][0] * a[3][1] - a[3][0] * a[2][1];
        c[1] = a[2][0] * a[3][2] - a[3][0] * a[2][2];
        c[2] = a[2][0] * a[3][3] - a[3][0] * a[2][3];
        c[3] = a[2][1] * a[3][2] - a[3][1] * a[2][2];
        c[4] = a[2][1] * a[3][3] - a[3][1] * a[2][3];
        c[5] = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    }
    float Determinant() const
    {
        return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
    }
    float s[6];
    float c[6];
};

// Mixes two columns of the upper-left 3x3 as the pair (a, b) := (c a - s b, s a + c b).
void MixColumns(lmMatrix4& M, int a, int b, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int i = 0; i < 3; ++i) {
        // Both old values are read before either is written, since each result needs both. Row 3
        // is outside the loop, so the translation is not turned.
        const float va = M[i][a];
        const float vb = M[i][b];
        M[i][a] = c * va - s * vb;
        M[i][b] = s * va + c * vb;
    }
}

} // namespace

float lmMatrix4::Determinant() const
{
    return Minors(*this).Determinant();
}

bool lmMatrix4::Invert(lmMatrix4& out) const
{
    const Minors n(*this);
    const float det = n.Determinant();
    // Only an exact zero is refused, and out is then left untouched. A tiny determinant still goes
    // through and gives very large elements.
    if (det == 0.0f)
        return false;
    const float k = 1.0f / det;
    const float(*a)[4] = m;
    const float* s = n.s;
    const float* c = n.c;
    // The result is built aside because a points into this matrix, which may also be out.
    lmMatrix4 r;
    r[0][0] = (a[1][1] * c[5] - a[1][2] * c[4] + a[1][3] * c[3]) * k;
    r[0][1] = (-a[0][1] * c[5] + a[0][2] * c[4] - a[0][3] * c[3]) * k;
    r[0][2] = (a[3][1] * s[5] - a[3][2] * s[4] + a[3][3] * s[3]) * k;
    r[0][3] = (-a[2][1] * s[5] + a[2][2] * s[4] - a[2][3] * s[3]) * k;
    r[1][0] = (-a[1][0] * c[5] + a[1][2] * c[2] - a[1][3] * c[1]) * k;
    r[1][1] = (a[0][0] * c[5] - a[0][2] * c[2] + a[0][3] * c[1]) * k;
    r[1][2] = (-a[3][0] * s[5] + a[3][2] * s[2] - a[3][3] * s[1]) * k;
    r[1][3] = (a[2][0] * s[5] - a[2][2] * s[2] + a[2][3] * s[1]) * k;
    r[2][0] = (a[1][0] * c[4] - a[1][1] * c[2] + a[1][3] * c[0]) * k;
    r[2][1] = (-a[0][0] * c[4] + a[0][1] * c[2] - a[0][3] * c[0]) * k;
    r[2][2] = (a[3][0] * s[4] - a[3][1] * s[2] + a[3][3] * s[0]) * k;
    r[2][3] = (-a[2][0] * s[4] + a[2][1] * s[2] - a[2][3] * s[0]) * k;
    r[3][0] = (-a[1][0] * c[3] + a[1][1] * c[1] - a[1][2] * c[0]) * k;
    r[3][1] = (a[0][0] * c[3] - a[0][1] * c[1] + a[0][2] * c[0]) * k;
    r[3][2] = (-a[3][0] * s[3] + a[3][1] * s[1] - a[3][2] * s[0]) * k;
    r[3][3] = (a[2][0] * s[3] - a[2][1] * s[1] + a[2][2] * s[0]) * k;
    out = r;
    return true;
}

void lmMatrix4::GetInverse(lmMatrix4& out) const
{
    // Callers get no failure flag here: a singular matrix yields all zeros.
    if (!Invert(out))
        std::memset(out.m, 0, sizeof(out.m));
}

// Valid only when the upper 3x3 is a pure rotation, whose inverse is its transpose. With a scale
// of 2 the result would again scale by 2 instead of by a half. The source is copied first, so dst
// and src may be the same matrix.
void lmMatrix4::InvertOrthonormal(lmMatrix4& dst, const lmMatrix4& src)
{
    const lmMatrix4 s = src;
    const float tx = s[3][0], ty = s[3][1], tz = s[3][2];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            dst[i][j] = s[j][i];
        dst[i][3] = 0.0f;
    }
    // The translation is negated and carried through the transposed rotation: with no rotation,
    // (1, 2, 3) becomes (-1, -2, -3).
    for (int j = 0; j < 3; ++j)
        dst[3][j] = -(tx * s[j][0] + ty * s[j][1] + tz * s[j][2]);
    dst[3][3] = 1.0f;
}

void lmMatrix4::GetRotation3x3(lmMatrix3& out) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = m[i][j];
}

void lmMatrix4::TransformPoint(lmVector3& out, const lmVector3& p, const lmMatrix4& M)
{
    // The copy lets out and p be the same vector, as lmAABox::Transform relies on. There is no
    // division by w, so the matrix must be affine.
    const lmVector3 v = p;
    out.x = v.x * M[0][0] + v.y * M[1][0] + v.z * M[2][0] + M[3][0];
    out.y = v.x * M[0][1] + v.y * M[1][1] + v.z * M[2][1] + M[3][1];
    out.z = v.x * M[0][2] + v.y * M[1][2] + v.z * M[2][2] + M[3][2];
}

void lmMatrix4::RotateEuler(const lmVector3& angles)
{
    // Angles are in radians and are applied after the existing rotation, x first, then y, then z;
    // another order gives another orientation. From the identity, a z angle of a quarter turn
    // takes the x axis row to (0, 1, 0).
    MixColumns(*this, 1, 2, angles.x);
    MixColumns(*this, 2, 0, angles.y);
    MixColumns(*this, 0, 1, angles.z);
}

void lmMatrix4::SetLookDirection(const lmVector3& up, const lmVector3& direction)
{
    lmVector3 f = direction;
    f.Normalise();
    lmVector3 r;
    // The side axis is perpendicular to both inputs, and the up axis is then rebuilt from it, so
    // up need not be at right angles to direction. It must not be parallel to it, though, as the
    // cross product would be zero.
    up.Cross(r, direction);
    r.Normalise();
    lmVector3 u;
    f.Cross(u, r);
    u.Normalise();
    const lmVector3* rows[3] = {&r, &u, &f};
    for (int i = 0; i < 3; ++i) {
        m[i][0] = rows[i]->x;
        m[i][1] = rows[i]->y;
        m[i][2] = rows[i]->z;
        m[i][3] = 0.0f;
        m[3][i] = 0.0f;
    }
    m[3][3] = 1.0f;
}

void lmMatrix4::LookAt(const lmVector3& eye, const lmVector3& up, const lmVector3& target)
{
    lmVector3 direction;
    lmVector3::Sub(direction, target, eye);
    // This clears row 3, so the eye position has to be written after it. The result places an
    // object at eye facing target; a view matrix would be its inverse.
    SetLookDirection(up, direction);
    m[3][0] = eye.x;
    m[3][1] = eye.y;
    m[3][2] = eye.z;
    m[3][3] = 1.0f;
}

bool lmMatrix3::TryInverse3x3(lmMatrix3& out) const
{
    const float(*a)[3] = m;
    // These are the cofactors of row 0. They serve for the determinant and then, transposed, as
    // column 0 of the inverse.
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    if (det == 0.0f)
        return false;
    const float k = 1.0f / det;
    // Kept apart from out so that a matrix can be inverted into itself.
    lmMatrix3 r;
    r[0][0] = c00 * k;
    r[1][0] = c01 * k;
    r[2][0] = c02 * k;
    r[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    r[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    r[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    r[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    r[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    r[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
    out = r;
    return true;
}

void lmMatrix3::Inverse3x3(lmMatrix3& out) const
{
    if (!TryInverse3x3(out))
        std::memset(out.m, 0, sizeof(out.m));
}

} // namespace Kelvane_lib
