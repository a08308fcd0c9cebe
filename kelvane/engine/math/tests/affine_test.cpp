/*
 * Checks that lmDecomposeAffine splits a matrix into translation t, rotation q, stretch frame u,
 * scale factors k and sign f, and that lmComposeAffine puts it back together. Test matrices are
 * built in row-vector order: into the frame, scale, back out, then rotate, flip and translate.
 * Because several sets of parts can describe one matrix, most tests compare the recomposed matrix
 * or properties of the parts rather than exact parts.
 */
#include "kelvane/math/lmaffine.h"

#include "math_testing.h"

#include <cmath>
#include <numbers>
#include <random>

using namespace Kelvane_lib;

namespace {

constexpr float kTol = 0.0001f;

lmMatrix4 Compose(const lmAffineParts& parts)
{
    lmMatrix4 M;
    lmComposeAffine(M, parts);
    return M;
}

// Decomposes with marker values in the unused fourth floats of t and k, so each test that comes
// through here also checks that they survive.
lmAffineParts Decompose(const lmMatrix4& M)
{
    lmAffineParts parts;
    parts.t.w = 42.0f;
    parts.k.w = 43.0f;
    lmDecomposeAffine(M, parts, kTol);
    EXPECT_EQ(parts.t.w, 42.0f) << "the fourth float of t is not written";
    EXPECT_EQ(parts.k.w, 43.0f) << "the fourth float of k is not written";
    return parts;
}

lmMatrix4 Scale(float x, float y, float z)
{
    return MakeMatrix({x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1});
}

float QuatLength(const lmQuaternion& q)
{
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

// Largest element of M relative to the largest element of both, so big scales compare fairly.
float RelativeError(const lmMatrix4& a, const lmMatrix4& b)
{
    // Starting at 1 makes this the absolute error for matrices with small elements. An error of
    // 0.001 counts as 0.001 there, but as 1e-5 when the largest element is 100.
    float big = 1.0f, err = 0.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            big = std::max(big, std::fabs(a[i][j]));
            err = std::max(err, std::fabs(a[i][j] - b[i][j]));
        }
    return err / big;
}

} // namespace

TEST(Affine, Identity)
{
    const lmAffineParts p = Decompose(IdentityMatrix());
    EXPECT_TRUE(VectorNear(lmVector3(p.t.x, p.t.y, p.t.z), lmVector3(0, 0, 0), 0));
    EXPECT_TRUE(QuatNear(p.q, lmQuaternion(0, 0, 0, 1), 0));
    EXPECT_TRUE(QuatNear(p.u, lmQuaternion(0, 0, 0, 1), 0));
    EXPECT_TRUE(VectorNear(lmVector3(p.k.x, p.k.y, p.k.z), lmVector3(1, 1, 1), 0));
    EXPECT_EQ(p.f, 1.0f);
}

// The factors of a pure rotation come out of the arithmetic only close to 1, so the exact
// comparisons here depend on snapping within kTol.
TEST(Affine, RotationAndTranslationSnapToUnitScale)
{
    lmMatrix4 M = IdentityMatrix();
    M.RotateEuler(lmVector3(0, std::numbers::pi_v<float> / 6, 0));
    M[3][0] = 1;
    M[3][1] = 2;
    M[3][2] = 3;
    const lmAffineParts p = Decompose(M);
    EXPECT_EQ(p.k.x, 1.0f);
    EXPECT_EQ(p.k.y, 1.0f);
    EXPECT_EQ(p.k.z, 1.0f);
    EXPECT_TRUE(QuatNear(p.u, lmQuaternion(0, 0, 0, 1), 0));
    EXPECT_EQ(p.f, 1.0f);
    // A quaternion holds half the angle: the 30-degree turn about y gives sin 15 and cos 15
    // degrees.
    const float s = std::sin(std::numbers::pi_v<float> / 12), c = std::cos(std::numbers::pi_v<float> / 12);
    EXPECT_TRUE(QuatNear(p.q, lmQuaternion(0, s, 0, c), 1e-6f));
    EXPECT_TRUE(MatrixNear(Compose(p), M, 1e-6f));
}

// Two kinds of snapping are covered. Factors within kTol of 1 become exactly 1, as 1.00005 does;
// factors within kTol of each other, such as 2 and 2.00005, keep their values while the frame u
// still becomes the identity.
TEST(Affine, ScaleSnapping)
{
    struct Case {
        lmVector3 scale;
        lmVector3 k;
        bool rotatedFrame;  // a rotation applied before the scale, so that u starts away from identity
    } cases[] = {
        {{2, 2, 2}, {2, 2, 2}, false},
        {{2, 2, 2}, {2, 2, 2}, true},
        {{1.00005f, 1, 1}, {1, 1, 1}, true},
        {{1, 0.99995f, 1.00009f}, {1, 1, 1}, true},
        {{2, 2.00005f, 1.99998f}, {2, 2.00005f, 1.99998f}, true},
    };
    for (const Case& c : cases) {
        lmMatrix4 stretch = Scale(c.scale.x, c.scale.y, c.scale.z);
        if (c.rotatedFrame) {
            const lmQuaternion frame(0.3f, -0.2f, 0.5f, 0.787401f);
            lmQuaternion inverse;
            frame.Inverse(inverse);
            // Turning by the inverse, scaling, then turning back gives the same stretch along
            // tilted axes.
            stretch = Product(Product(Rotation(inverse), stretch), Rotation(frame));
        }
        const lmAffineParts p = Decompose(stretch);
        EXPECT_TRUE(QuatNear(p.u, lmQuaternion(0, 0, 0, 1), 0)) << c.scale.x << " " << c.scale.y;
        lmVector3 k(p.k.x, p.k.y, p.k.z);
        // Near-uniform factors keep their values, in some order.
        if (c.k.x != 1) {
            // The sum does not depend on which axis each factor ends up on.
            EXPECT_NEAR(k.x + k.y + k.z, c.k.x + c.k.y + c.k.z, 1e-5f);
        } else {
            EXPECT_TRUE(VectorNear(k, c.k, 0));
        }
    }

    // Outside the tolerance nothing snaps.
    const lmAffineParts p = Decompose(Scale(1.0002f, 1, 1));
    // 1.0002 lies 2e-4 from 1, twice the tolerance.
    EXPECT_NEAR(p.k.x, 1.0002f, 1e-6f);
}

// A negative determinant goes into f, which flips all three axes, so the factors stay positive.
// Scale(1, 1, -3) becomes f = -1, factors 1, 1, 3 and a half turn about z, since its negation is
// diag(-1, -1, 3).
TEST(Affine, Mirror)
{
    for (const lmMatrix4& M : {Scale(-1, 1, 1), Scale(1, 1, -3), Scale(-1, -1, -1)}) {
        const lmAffineParts p = Decompose(M);
        EXPECT_EQ(p.f, -1.0f);
        EXPECT_GT(p.k.x, 0);
        EXPECT_GT(p.k.y, 0);
        EXPECT_GT(p.k.z, 0);
        EXPECT_TRUE(MatrixNear(Compose(p), M, 1e-6f));
    }
    EXPECT_EQ(Decompose(Scale(-1, -1, 1)).f, 1.0f) << "two flips are a rotation";
}

// A zero factor leaves the rotation, or its sign, undetermined, so no particular q or f is
// expected. What must hold is a unit q, factors that are not negative beyond rounding, and a
// matrix that recomposes.
TEST(Affine, SingularMatrices)
{
    const lmQuaternion frame(0.1f, 0.7f, -0.3f, 0.640312f);
    const lmQuaternion turn(-0.5f, 0.5f, 0.5f, 0.5f);
    struct Case {
        const char* name;
        lmVector3 scale;
    } cases[] = {
        {"rank 2", {2, 0, 3}},
        {"rank 2, mirrored", {-2, 0, 3}},
        {"rank 1", {0, 0, 5}},
        {"rank 1, negative", {0, -4, 0}},
        {"rank 0", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        lmQuaternion inverse;
        frame.Inverse(inverse);
        lmMatrix4 M = Product(Product(Product(Rotation(inverse), Scale(c.scale.x, c.scale.y, c.scale.z)),
                                      Rotation(frame)),
                              Rotation(turn));
        M[3][0] = -1;
        M[3][1] = 4;
        const lmAffineParts p = Decompose(M);
        EXPECT_NEAR(QuatLength(p.q), 1, 1e-5f) << c.name;
        EXPECT_GE(p.k.x, -1e-6f) << c.name;
        EXPECT_GE(p.k.y, -1e-6f) << c.name;
        EXPECT_GE(p.k.z, -1e-6f) << c.name;
        EXPECT_LT(RelativeError(Compose(p), M), 1e-5f) << c.name;
    }
}

TEST(Affine, RoundTripOverRandomMatrices)
{
    // The fixed seed repeats the same sequence on a given standard library, so the matrix number
    // in a failure message can be reproduced.
    std::mt19937 rng(20240601);
    std::uniform_real_distribution<float> scale(0.1f, 10.0f), move(-100.0f, 100.0f), coin(0.0f, 1.0f);
    for (int n = 0; n < 2000; ++n) {
        const lmQuaternion q = RandomUnit(rng), frame = RandomUnit(rng);
        lmVector3 k(scale(rng), scale(rng), scale(rng));
        if (coin(rng) < 0.25f)
            k.y = k.x;  // two equal factors: the frame may turn freely about the third axis
        const float flip = coin(rng) < 0.3f ? -1.0f : 1.0f;
        lmQuaternion inverse;
        frame.Inverse(inverse);
        // All factors are positive and the flip negates three axes, so the determinant has the
        // sign of flip and f must equal it.
        lmMatrix4 M = Product(Product(Product(Rotation(inverse), Scale(k.x, k.y, k.z)), Rotation(frame)),
                              Product(Rotation(q), Scale(flip, flip, flip)));
        M[3][0] = move(rng);
        M[3][1] = move(rng);
        M[3][2] = move(rng);

        const lmAffineParts p = Decompose(M);
        ASSERT_LT(RelativeError(Compose(p), M), 2e-5f) << "matrix " << n;
        ASSERT_EQ(p.f, flip) << "matrix " << n;
        ASSERT_NEAR(QuatLength(p.q), 1, 1e-5f) << "matrix " << n;
        ASSERT_NEAR(QuatLength(p.u), 1, 1e-5f) << "matrix " << n;
        // The factors are those put in, in some order.
        const float putIn[3] = {k.x, k.y, k.z}, got[3] = {p.k.x, p.k.y, p.k.z};
        for (float g : got) {
            float nearest = 1e9f;
            for (float v : putIn)
                nearest = std::min(nearest, std::fabs(v - g) / v);
            ASSERT_LT(nearest, 1e-4f) << "matrix " << n;
        }
        // Of the equivalent stretch frames, the one kept is closest to the identity: never more
        // than a 62.8-degree turn away (w = (2 + sqrt 2) / 4), the farthest any rotation lies from the
        // axis permutations.
        ASSERT_GE(p.u.w, 0.8535f) << "matrix " << n;
    }
}

// The factors span e squared, up to 1e74, whose squares do not fit a float. The test shows that
// the iterations finish and still give unit quaternions.
TEST(Affine, IllConditionedMatricesEnd)
{
    const lmQuaternion frame(0.2f, -0.4f, 0.1f, 0.888819f);
    lmQuaternion inverse;
    frame.Inverse(inverse);
    for (float e : {1e6f, 1e18f, 1e37f}) {
        const lmMatrix4 M =
            Product(Product(Rotation(inverse), Scale(1 / e, 1, e)), Rotation(lmQuaternion(0.6f, 0, 0, 0.8f)));
        lmAffineParts p;
        lmDecomposeAffine(M, p, kTol);
        EXPECT_NEAR(QuatLength(p.q), 1, 1e-5f) << e;
        EXPECT_NEAR(QuatLength(p.u), 1, 1e-5f) << e;
        // Only the largest factor is compared, with a tolerance relative to e; the smallest is
        // lost in the float rounding of elements near e.
        EXPECT_NEAR(std::max({p.k.x, p.k.y, p.k.z}), e, e * 1e-5f);
    }
}
