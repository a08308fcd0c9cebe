/*
 * Fixes the conventions of the quaternion type: product order, the matching row-vector matrix, the
 * Euler angles and the branches of Slerp. Rotations built from an axis and an angle serve as the
 * known answers, and matrices from RotateEuler give an independent check of the sign of a turn.
 * Zero and non-unit quaternions are included, because the operations that divide by a length or
 * take an arcsine need defined results for them.
 */
#include "kelvane/math/lmquaternion.h"

#include "math_testing.h"

#include <cmath>
#include <numbers>
#include <random>

using namespace Kelvane_lib;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Builds a unit quaternion from half the angle, with the sine on the chosen axis (0 for x, 1 for
// y, 2 for z) and the cosine in w.
lmQuaternion AxisAngle(int axis, float angle)
{
    const float s = std::sin(angle / 2), c = std::cos(angle / 2);
    return lmQuaternion(axis == 0 ? s : 0, axis == 1 ? s : 0, axis == 2 ? s : 0, c);
}

lmMatrix3 Matrix(const lmQuaternion& q)
{
    lmMatrix3 m;
    q.ToMatrix3(m);
    return m;
}

// For unit quaternions this is the cosine of half the angle between the two rotations, the value
// that decides which branch Slerp takes.
float Dot(const lmQuaternion& a, const lmQuaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

} // namespace

TEST(Quaternion, ProductOrder)
{
    // In the last row w is 4 * 8 - 1 * 5 - 2 * 6 - 3 * 7 = -6. Small integers are exact in float,
    // so no tolerance is needed.
    struct Case {
        lmQuaternion p, q, pq;
    } cases[] = {
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},   // i j = k
        {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},  // j i = -k
        {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}},   // j k = i
        {{0, 0, 0, 1}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
    };
    for (const Case& c : cases) {
        lmQuaternion out;
        lmQuaternion::Multiply(out, c.p, c.q);
        EXPECT_TRUE(QuatNear(out, c.pq, 0));
    }
}

TEST(Quaternion, MatrixOfAProductIsTheProductOfTheMatricesSwapped)
{
    std::mt19937 rng(5);
    for (int n = 0; n < 20; ++n) {
        const lmQuaternion p = RandomUnit(rng), q = RandomUnit(rng);
        lmQuaternion pq;
        lmQuaternion::Multiply(pq, p, q);
        lmMatrix3 expected;
        // In the product p q the rotation q acts first. Row vectors meet the left matrix first, so
        // the matrix of q has to stand on the left.
        lmMatrix3::Multiply(expected, Matrix(q), Matrix(p));
        const lmMatrix3 got = Matrix(pq);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(got[i][j], expected[i][j], 1e-5f);
    }
}

TEST(Quaternion, MatrixRotatesRowVectorsLikeRotateEuler)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> angle(-kPi, kPi);
    for (int axis = 0; axis < 3; ++axis) {
        const float a = angle(rng);
        lmMatrix4 M;
        lmMatrix4::Identity(M);
        // Only one angle is non-zero at a time, so the order in which RotateEuler applies its axes
        // cannot affect the comparison.
        M.RotateEuler(lmVector3(axis == 0 ? a : 0, axis == 1 ? a : 0, axis == 2 ? a : 0));
        const lmMatrix3 R = Matrix(AxisAngle(axis, a));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(R[i][j], M[i][j], 1e-6f) << "axis " << axis;
    }
    // A quarter turn about z takes x to y.
    lmVector3 v(1, 0, 0);
    v.MulMatrix3x3InPlace(Matrix(AxisAngle(2, kPi / 2)));
    EXPECT_TRUE(VectorNear(v, lmVector3(0, 1, 0), 1e-6f));
}

TEST(Quaternion, InverseAndNormalise)
{
    // The starting values of 9 show that Inverse really writes the zero result instead of leaving
    // its output alone.
    lmQuaternion out(9, 9, 9, 9);
    lmQuaternion(0, 0, 0, 0).Inverse(out);
    EXPECT_TRUE(QuatNear(out, lmQuaternion(0, 0, 0, 0), 0));

    const lmQuaternion q(1, 2, 3, 4);
    q.Inverse(out);
    // The inverse is the conjugate divided by the squared length, 1 + 4 + 9 + 16 = 30, so it also
    // holds for quaternions that are not of unit length.
    EXPECT_TRUE(QuatNear(out, lmQuaternion(-1 / 30.0f, -2 / 30.0f, -3 / 30.0f, 4 / 30.0f), 1e-7f));
    lmQuaternion product;
    lmQuaternion::Multiply(product, q, out);
    EXPECT_TRUE(QuatNear(product, lmQuaternion(0, 0, 0, 1), 1e-6f));

    lmQuaternion z(0, 0, 0, 0);
    z.Normalise();
    EXPECT_TRUE(QuatNear(z, lmQuaternion(0, 0, 0, 0), 0));
    lmQuaternion n(0, 0, 3, 4);
    n.Normalise();
    EXPECT_TRUE(QuatNear(n, lmQuaternion(0, 0, 0.6f, 0.8f), 1e-7f));
}

TEST(Quaternion, ToEuler)
{
    // Each case turns about a single axis, so the same angle must come back. The tolerance is wide
    // because of the last case: near a sine of 1, an error of 1e-7 already moves the angle by
    // about 0.0005.
    struct Case {
        lmQuaternion q;
        lmVector3 angles;
    } cases[] = {
        {{0, 0, 0, 1}, {0, 0, 0}},
        {AxisAngle(0, 0.3f), {0.3f, 0, 0}},
        {AxisAngle(1, -0.7f), {0, -0.7f, 0}},
        {AxisAngle(2, 2.5f), {0, 0, 2.5f}},
        {AxisAngle(1, kPi / 2), {0, kPi / 2, 0}},
    };
    for (const Case& c : cases) {
        lmVector3 out;
        c.q.ToEuler(out);
        EXPECT_TRUE(VectorNear(out, c.angles, 2e-3f));
    }
    // Not of unit length, past the pole: the sine is clamped instead of giving NaN.
    const lmQuaternion big(0, 2 * std::sin(kPi / 4), 0, 2 * std::cos(kPi / 4));
    lmVector3 out;
    big.ToEuler(out);
    EXPECT_FALSE(std::isnan(out.y));
    EXPECT_NEAR(out.y, kPi / 2, 1e-6f);
}

TEST(Quaternion, SlerpBranches)
{
    const lmQuaternion a(0, 0, 0, 1);
    lmQuaternion out;

    // Nearly perpendicular ends: b for every t, even t = 0.
    const lmQuaternion perpendicular(0, 0.00005f, 1, 0);
    // The dot product with a is 0 here. Returning b even at t = 0 means this branch does not start
    // from a.
    for (float t : {0.0f, 0.5f, 1.0f}) {
        lmQuaternion::Slerp(out, t, a, perpendicular);
        EXPECT_TRUE(QuatNear(out, perpendicular, 0)) << "t = " << t;
    }

    // d = -0.5: towards -b, along the short arc.
    const lmQuaternion b(0, std::sqrt(0.75f), 0, -0.5f);
    // Since a is the identity, the dot product is just b.w. Checking it first makes sure the calls
    // below reach the negative branch.
    ASSERT_FLOAT_EQ(Dot(a, b), -0.5f);
    lmQuaternion::Slerp(out, 1.0f, a, b);
    EXPECT_TRUE(QuatNear(out, lmQuaternion(-b.x, -b.y, -b.z, -b.w), 1e-6f));
    lmQuaternion::Slerp(out, 0.5f, a, b);
    // The quaternion -b is a turn of -120 degrees about y, so halfway there is -60 degrees.
    EXPECT_TRUE(QuatNear(out, AxisAngle(1, -kPi / 3), 1e-6f)) << "half of the 120-degree turn to -b";

    // d = 0.97: the plain weighted sum, not normalised.
    const lmQuaternion c(0, std::sqrt(1 - 0.97f * 0.97f), 0, 0.97f);
    lmQuaternion::Slerp(out, 0.25f, a, c);
    EXPECT_TRUE(QuatNear(out, lmQuaternion(0, 0.25f * c.y, 0, 0.75f + 0.25f * c.w), 1e-7f));
    // The blended w is 0.75 + 0.25 * 0.97 = 0.9925 and y is about 0.061, which gives a squared
    // length near 0.989. Callers that need a unit quaternion must normalise it.
    EXPECT_LT(Dot(out, out), 1.0f);

    // Between the special cases: the ends and a constant angular rate.
    const lmQuaternion d = AxisAngle(0, 1.2f);
    lmQuaternion::Slerp(out, 0.0f, a, d);
    EXPECT_TRUE(QuatNear(out, a, 1e-6f));
    lmQuaternion::Slerp(out, 1.0f, a, d);
    EXPECT_TRUE(QuatNear(out, d, 1e-6f));
    lmQuaternion::Slerp(out, 0.25f, a, d);
    // A quarter of the way through a turn of 1.2 radians is 0.3 radians.
    EXPECT_TRUE(QuatNear(out, AxisAngle(0, 0.3f), 1e-6f));
}
