// Comparisons and builders shared by the math tests.
#pragma once

#include "kelvane/math/lmmatrix.h"
#include "kelvane/math/lmquaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>

namespace Kelvane_lib {

// The negated <= makes a NaN element fail, where a plain > would let it pass. A tol of 0 asks for
// equal values, though 0 and -0 still match.
inline ::testing::AssertionResult MatrixNear(const lmMatrix4& a, const lmMatrix4& b, float tol)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) <= tol))
                return ::testing::AssertionFailure()
                       << "element [" << i << "][" << j << "]: " << a[i][j] << " vs " << b[i][j];
    return ::testing::AssertionSuccess();
}

// A NaN component fails here too, since its comparison is false.
inline ::testing::AssertionResult VectorNear(const lmVector3& a, const lmVector3& b, float tol)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Compares component by component, so q and -q count as different although they are the same
// rotation.
inline ::testing::AssertionResult QuatNear(const lmQuaternion& a, const lmQuaternion& b, float tol)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
        std::fabs(a.w - b.w) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// Takes exactly 16 values, row by row: the thirteenth, n = 12, lands in M[3][0], the x
// translation. A seventeenth would write past the matrix.
inline lmMatrix4 MakeMatrix(std::initializer_list<float> values)
{
    lmMatrix4 M;
    int n = 0;
    for (float v : values) {
        M[n / 4][n % 4] = v;
        ++n;
    }
    return M;
}

inline lmMatrix4 IdentityMatrix()
{
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    return M;
}

inline lmMatrix4 Product(const lmMatrix4& a, const lmMatrix4& b)
{
    lmMatrix4 out;
    lmMatrix4::Multiply(out, a, b);
    return out;
}

// The 4x4 matrix of q's rotation.
inline lmMatrix4 Rotation(const lmQuaternion& q)
{
    lmMatrix3 r;
    q.ToMatrix3(r);
    // Starting from the identity leaves row 3 and column 3 right for a pure rotation. q must be a
    // unit quaternion, as ToMatrix3 does not normalise.
    lmMatrix4 M = IdentityMatrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] = r[i][j];
    return M;
}

inline lmQuaternion RandomUnit(std::mt19937& rng)
{
    // Four normal draws have no preferred direction, so the normalised result is spread evenly
    // over all rotations; uniform draws would favour the corners of a cube.
    std::normal_distribution<float> n;
    lmQuaternion q(n(rng), n(rng), n(rng), n(rng));
    q.Normalise();
    return q;
}

} // namespace Kelvane_lib
