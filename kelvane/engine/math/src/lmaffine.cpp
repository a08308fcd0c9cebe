/*
 * Splits an affine matrix into translation, rotation, sign and stretch, and multiplies such parts
 * back into a matrix. Decomposition hands the upper 3x3 part to lmPolar in double precision, first
 * separating rotation from stretch and then the stretch into a frame u and factors k. The parts
 * are finally cleaned up within a tolerance, so composing them again may differ from the input by
 * about that much.
 */
#include "kelvane/math/lmaffine.h"

#include "lmpolar.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

lmQuaternion ToFloat(const lmPolar::Quat& q)
{
    return lmQuaternion(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                        static_cast<float>(q.w));
}

void SnapScale(lmAffineParts& parts, float tol)
{
    lmVector4& k = parts.k;
    const lmQuaternion identity(0.0f, 0.0f, 0.0f, 1.0f);
    if (std::fabs(1.0f - k.x) < tol && std::fabs(1.0f - k.y) < tol && std::fabs(1.0f - k.z) < tol) {
        k.x = k.y = k.z = 1.0f;
        // The same stretch along every axis looks alike in any frame, so u carries no information.
        // With tol 0.01, factors 1.004, 0.998 and 1 all become 1; in the branch below, nearly
        // equal factors such as 3, 3.001 and 3 keep their values.
        parts.u = identity;
    } else if (std::fabs(k.x - k.y) < tol && std::fabs(k.x - k.z) < tol && std::fabs(k.y - k.z) < tol) {
        parts.u = identity;
    }
}

// A 4x4 matrix holding the 3x3 rotation of q and the identity elsewhere.
void RotationMatrix(lmMatrix4& out, const lmQuaternion& q)
{
    lmMatrix3 r;
    q.ToMatrix3(r);
    lmMatrix4::Identity(out);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = r[i][j];
}

void DiagonalMatrix(lmMatrix4& out, float x, float y, float z)
{
    lmMatrix4::Identity(out);
    out[0][0] = x;
    out[1][1] = y;
    out[2][2] = z;
}

} // namespace

void lmDecomposeAffine(const lmMatrix4& M, lmAffineParts& parts, float tol)
{
    parts.t.x = M[3][0];
    parts.t.y = M[3][1];
    parts.t.z = M[3][2];

    // The column-vector form of the upper 3x3 part.
    lmPolar::Mat3 A;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            A.m[i][j] = M[j][i];

    lmPolar::Mat3 Q, S, U;
    // A negative result means Q contains a reflection, which no quaternion can hold. Negating all
    // nine elements flips the determinant of a 3x3 matrix, leaving a pure rotation, and f keeps
    // the sign.
    if (lmPolar::PolarDecompose(A, Q, S) < 0.0) {
        for (auto& row : Q.m)
            for (double& e : row)
                e = -e;
        parts.f = -1.0f;
    } else {
        parts.f = 1.0f;
    }
    parts.q = ToFloat(lmPolar::QuatFromMatrix(Q));

    double k[3];
    lmPolar::SpectralDecompose(S, U, k);
    float kf[3] = {static_cast<float>(k[0]), static_cast<float>(k[1]), static_cast<float>(k[2])};
    lmPolar::Quat u = lmPolar::QuatFromMatrix(U);
    // Snuggle may reorder kf along with changing u, so both are stored only afterwards. It
    // compares factors for exact equality, here at float precision.
    lmPolar::Snuggle(u, kf);
    parts.u = ToFloat(u);
    parts.k.x = kf[0];
    parts.k.y = kf[1];
    parts.k.z = kf[2];

    SnapScale(parts, tol);
}

void lmComposeAffine(lmMatrix4& out, const lmAffineParts& parts)
{
    lmQuaternion uInverse;
    parts.u.Inverse(uInverse);
    lmMatrix4 factors[6];
    // Row vectors meet the leftmost factor first: turn into the stretch frame, scale, turn back,
    // rotate, apply the sign, then translate.
    RotationMatrix(factors[0], uInverse);
    DiagonalMatrix(factors[1], parts.k.x, parts.k.y, parts.k.z);
    RotationMatrix(factors[2], parts.u);
    RotationMatrix(factors[3], parts.q);
    DiagonalMatrix(factors[4], parts.f, parts.f, parts.f);
    lmMatrix4::Identity(factors[5]);
    factors[5][3][0] = parts.t.x;
    factors[5][3][1] = parts.t.y;
    factors[5][3][2] = parts.t.z;

    lmMatrix4 product = factors[0];
    for (int i = 1; i < 6; ++i) {
        lmMatrix4 next;
        lmMatrix4::Multiply(next, product, factors[i]);
        product = next;
    }
    out = product;
}

} // namespace Kelvane_lib
