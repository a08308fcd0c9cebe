// The choice of stretch frame, tested on its own: the decomposition's eigenvectors rarely come out
// far enough from the canonical frame to show it.
#include "../src/lmpolar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Kelvane_lib::lmPolar;

namespace {

constexpr double kDegree = std::numbers::pi / 180;

Quat Turn(int axis, double angle)
{
    Quat q{0, 0, 0, std::cos(angle / 2)};
    (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(angle / 2);
    return q;
}

Quat Product(const Quat& p, const Quat& q)
{
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
            p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

void ExpectQuat(const Quat& a, const Quat& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-6) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6) << what;
    EXPECT_NEAR(a.w, b.w, 1e-6) << what;
}

// S = U diag(k) U^T, to check that a new frame and its factors describe the same stretch.
Mat3 Stretch(const Quat& u, const float k[3])
{
    const Mat3 U = MatrixFromQuat(u);
    Mat3 S;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            S.m[i][j] = U.m[i][0] * k[0] * U.m[j][0] + U.m[i][1] * k[1] * U.m[j][1] + U.m[i][2] * k[2] * U.m[j][2];
    return S;
}

void ExpectSameStretch(const Quat& u0, const float k0[3], const Quat& u1, const float k1[3], const char* what)
{
    const Mat3 a = Stretch(u0, k0), b = Stretch(u1, k1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5) << what;
}

} // namespace

TEST(Snuggle, TwoEqualFactorsKeepOnlyTheTilt)
{
    for (int odd = 0; odd < 3; ++odd) {
        float k[3] = {2, 2, 2};
        k[odd] = 5;
        const float before[3] = {k[0], k[1], k[2]};
        const Quat tilt = Turn((odd + 1) % 3, 10 * kDegree);
        for (double turn : {50.0, -130.0, 170.0}) {
            Quat u = Product(tilt, Turn(odd, turn * kDegree));
            const Quat start = u;
            float got[3] = {k[0], k[1], k[2]};
            Snuggle(u, got);
            ExpectQuat(u, tilt, "the turn about the odd axis is dropped");
            ExpectSameStretch(start, before, u, got, "same stretch");
        }
    }
}

TEST(Snuggle, DistinctFactorsFollowTheAxisPermutation)
{
    const Quat tilt = Turn(0, 12 * kDegree);
    // A quarter turn about z swaps the x and y axes of the frame.
    Quat u = Product(tilt, Turn(2, 90 * kDegree));
    float k[3] = {1, 2, 3};
    const float before[3] = {1, 2, 3};
    const Quat start = u;
    Snuggle(u, k);
    ExpectQuat(u, tilt, "the quarter turn is taken out");
    EXPECT_EQ(k[0], 2);
    EXPECT_EQ(k[1], 1);
    EXPECT_EQ(k[2], 3);
    ExpectSameStretch(start, before, u, k, "same stretch");
}

TEST(Snuggle, ThreeEqualFactorsGiveTheIdentity)
{
    Quat u = Turn(1, 70 * kDegree);
    float k[3] = {4, 4, 4};
    Snuggle(u, k);
    ExpectQuat(u, Quat{0, 0, 0, 1}, "identity");
}
