/*
 * Checks the vector, matrix and camera operations against hand-worked numbers and against slower
 * equivalent routes. Everything follows the row-vector convention: rows 0 to 2 are the images of
 * the axes, row 3 is the translation, and the left factor of a product acts first. Outputs are
 * often filled with marker values beforehand, which shows whether a call writes each element it
 * should or leaves them alone when it fails. A tolerance of 0 marks results expected to be exact.
 */
#include "kelvane/math/lmcamera.h"
#include "kelvane/math/lmmatrix.h"

#include "math_testing.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>

using namespace Kelvane_lib;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Fills all 16 elements, column 3 included, so the result is generally not affine; a test that
// needs an affine matrix must reset that column.
lmMatrix4 RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    lmMatrix4 M;
    for (auto& row : M.m)
        for (float& e : row)
            e = d(rng);
    return M;
}

// Row-vector rotations written out in full, to check the column mixing of RotateEuler against.
lmMatrix4 AxisRotation(int axis, float a)
{
    // A positive angle turns y towards z about x, z towards x about y, and x towards y about z.
    const float c = std::cos(a), s = std::sin(a);
    switch (axis) {
    case 0: return MakeMatrix({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1});
    case 1: return MakeMatrix({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});
    default: return MakeMatrix({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    }
}

} // namespace

// The vector has three floats but occupies 16 bytes, so a[2] starts 32 bytes after a[0]. Code that
// steps through vectors must use that stride, not 12.
TEST(Vector3, LayoutStepsBy16Bytes)
{
    lmVector3 a[3];
    EXPECT_EQ(reinterpret_cast<const char*>(&a[2]) - reinterpret_cast<const char*>(&a[0]), 32);
    struct Record {
        lmVector3 first;
        lmVector3 second;
    };
    EXPECT_EQ(offsetof(Record, second), 16u);
    EXPECT_EQ(offsetof(lmVector3, z), 8u);
}

// Normalise returns the length from before the division: (3, 0, 4) returns 5 and becomes (0.6, 0,
// 0.8). The zero vector returns 0 and stays zero rather than turning into NaN.
TEST(Vector3, Normalise)
{
    struct Case {
        lmVector3 in;
        float length;
        lmVector3 out;
    } cases[] = {
        {{0, 0, 0}, 0.0f, {0, 0, 0}},
        {{3, 0, 4}, 5.0f, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, 2.0f, {0, -1, 0}},
        {{-1, 1, 1}, 1.7320508f, {-0.57735027f, 0.57735027f, 0.57735027f}},
    };
    for (const Case& c : cases) {
        lmVector3 v = c.in;
        EXPECT_FLOAT_EQ(v.Normalise(), c.length);
        EXPECT_TRUE(VectorNear(v, c.out, 1e-6f));
    }
}

TEST(Vector3, ProductsAndDistances)
{
    const lmVector3 a(1, 2, 3), b(-2, 0.5f, 4);
    lmVector3 c;
    a.Cross(c, b);
    // The cross product is (6.5, -10, 4.5). Its dot product with a is 6.5 - 20 + 13.5 = 0, which
    // confirms that it is perpendicular.
    EXPECT_TRUE(VectorNear(c, lmVector3(2 * 4 - 3 * 0.5f, 3 * -2 - 1 * 4, 1 * 0.5f - 2 * -2), 0));
    EXPECT_FLOAT_EQ(c.Dot(a), 0.0f);
    EXPECT_FLOAT_EQ(c.Dot(b), 0.0f);
    a.Cross(c, a);
    EXPECT_TRUE(VectorNear(c, lmVector3(0, 0, 0), 0)) << "a x a, out aliasing the operand";

    EXPECT_FLOAT_EQ(a.Dot(b), -2 + 1 + 12);
    EXPECT_FLOAT_EQ(a.LengthSquared(), 14);
    EXPECT_FLOAT_EQ(lmVector3::DistanceSquared(a, b), 9 + 2.25f + 1);

    lmVector3 s;
    a.MulScalar(s, 2.0f);
    EXPECT_TRUE(VectorNear(s, lmVector3(2, 4, 6), 0));
    EXPECT_TRUE(VectorNear(a, lmVector3(1, 2, 3), 0)) << "MulScalar leaves this unchanged";
    lmVector3 m = a;
    // The copy shows that *= yields the scaled vector, not the old one.
    const lmVector3 copy = (m *= 3.0f);
    EXPECT_TRUE(VectorNear(m, lmVector3(3, 6, 9), 0));
    EXPECT_TRUE(VectorNear(copy, m, 0));
}

TEST(Math, FabsClearsOnlyTheSignBit)
{
    EXPECT_EQ(lmFabs(-3.5f), 3.5f);
    EXPECT_EQ(lmFabs(2.0f), 2.0f);
    // Since -0 == 0, an equality check could not tell whether the sign was cleared; signbit can.
    EXPECT_FALSE(std::signbit(lmFabs(-0.0f)));
    EXPECT_TRUE(std::isnan(lmFabs(-std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(lmFabs(-std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
}

TEST(Matrix, ProductAppliesTheLeftOperandFirst)
{
    // A translates, B rotates a quarter turn about z: p A B is "move, then turn".
    lmMatrix4 A = IdentityMatrix();
    // The origin moves to (1, 0, 0) and the quarter turn then takes it to (0, 1, 0). In the other
    // order the turn leaves the origin in place, and the move ends at (1, 0, 0).
    A[3][0] = 1.0f;
    const lmMatrix4 B = AxisRotation(2, kPi / 2);
    lmVector3 p;
    lmMatrix4::TransformPoint(p, lmVector3(0, 0, 0), Product(A, B));
    EXPECT_TRUE(VectorNear(p, lmVector3(0, 1, 0), 1e-6f));
    lmMatrix4::TransformPoint(p, lmVector3(0, 0, 0), Product(B, A));
    EXPECT_TRUE(VectorNear(p, lmVector3(1, 0, 0), 1e-6f));

    std::mt19937 rng(7);
    lmMatrix4 M = RandomMatrix(rng), N = RandomMatrix(rng);
    // Setting column 3 to (0, 0, 0, 1) makes both matrices affine, so w stays 1 and one transform
    // by the product must match two transforms in turn.
    for (lmMatrix4* X : {&M, &N})
        for (int i = 0; i < 4; ++i)
            (*X)[i][3] = i == 3 ? 1.0f : 0.0f;
    const lmVector3 start(0.5f, -1, 2);
    lmVector3 once, twice = start;
    lmMatrix4::TransformPoint(once, start, Product(M, N));
    twice.TransformBy(M);
    twice.TransformBy(N);
    EXPECT_TRUE(VectorNear(once, twice, 1e-4f));
}

TEST(Matrix, TransformsPointsAndDirections)
{
    const lmMatrix4 M = MakeMatrix({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 20, 30, 1});
    const lmVector3 v(1, -1, 2);
    lmVector3 p, d;
    lmMatrix4::TransformPoint(p, v, M);
    // For x, the upper part gives 1 - 4 + 14 = 11 and the translation adds 10. MulMatrix3 below
    // must give the 11 alone.
    EXPECT_TRUE(VectorNear(p, lmVector3(1 - 4 + 14 + 10, 2 - 5 + 16 + 20, 3 - 6 + 18 + 30), 0));
    v.MulMatrix3(d, M);
    EXPECT_TRUE(VectorNear(d, lmVector3(11, 13, 15), 0));
    lmMatrix3 R;
    M.GetRotation3x3(R);
    lmVector3 d3 = v;
    d3.MulMatrix3x3InPlace(R);
    EXPECT_TRUE(VectorNear(d3, d, 0));
    lmVector3 t = v;
    t.TransformBy(M);
    EXPECT_TRUE(VectorNear(t, p, 0));

    const lmVector4 h(1, -1, 2, 0.5f);
    lmVector4 r;
    lmVector4::MulMatrix4(r, h, M);
    // w is 0.5, so half of the translation is added: 11 + 0.5 * 10 = 16.
    EXPECT_FLOAT_EQ(r.x, 11 + 5);
    EXPECT_FLOAT_EQ(r.w, 0.5f);
    const lmVector4 z = M.GetZAxis();
    EXPECT_EQ(z.x, 7);
    EXPECT_EQ(z.w, 0);
}

TEST(Matrix, DeterminantAndInverse)
{
    EXPECT_FLOAT_EQ(MakeMatrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}).Determinant(), 120);
    // The identity with its first two rows swapped, so only the sign changes.
    EXPECT_FLOAT_EQ(MakeMatrix({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).Determinant(), -1);
    EXPECT_FLOAT_EQ(MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2}).Determinant(), 72);

    std::mt19937 rng(11);
    for (int n = 0; n < 50; ++n) {
        const lmMatrix4 M = RandomMatrix(rng);
        lmMatrix4 inv;
        ASSERT_TRUE(M.Invert(inv));
        // The tolerance is wide because a random matrix may be close to singular, which magnifies
        // rounding in the inverse. Both orders are checked, since an inverse must work from either
        // side.
        EXPECT_TRUE(MatrixNear(Product(M, inv), IdentityMatrix(), 2e-3f)) << "matrix " << n;
        EXPECT_TRUE(MatrixNear(Product(inv, M), IdentityMatrix(), 2e-3f)) << "matrix " << n;
    }
}

// The two ways to invert differ on failure. Invert and TryInverse3x3 return false and leave the
// output alone, while GetInverse and Inverse3x3 have no result to return and write all zeros.
TEST(Matrix, SingularInverses)
{
    const lmMatrix4 zeroRow = MakeMatrix({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3});
    const lmMatrix4 equalRows = MakeMatrix({1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3});
    for (const lmMatrix4& M : {zeroRow, equalRows}) {
        lmMatrix4 out = MakeMatrix({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
        const lmMatrix4 before = out;
        EXPECT_FALSE(M.Invert(out));
        EXPECT_TRUE(MatrixNear(out, before, 0)) << "Invert leaves the output as it was";
        M.GetInverse(out);
        EXPECT_TRUE(MatrixNear(out, MakeMatrix({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0));
    }

    lmMatrix3 S;
    std::memset(S.m, 0, sizeof(S.m));
    // Row 2 stays zero, so the determinant is 1 * 2 * 0 = 0.
    S[0][0] = 1;
    S[1][1] = 2;
    lmMatrix3 out;
    out[0][0] = 5;
    EXPECT_FALSE(S.TryInverse3x3(out));
    EXPECT_EQ(out[0][0], 5);
    S.Inverse3x3(out);
    for (auto& row : out.m)
        for (float e : row)
            EXPECT_EQ(e, 0);
}

TEST(Matrix, Inverse3x3)
{
    lmMatrix3 A;
    const float values[9] = {2, -1, 0, 1, 3, 2, 0, 1, 4};
    // Copies the nine values in row order, which relies on the rows of m lying next to each other
    // without padding.
    std::memcpy(A.m, values, sizeof(values));
    lmMatrix3 inv, product;
    ASSERT_TRUE(A.TryInverse3x3(inv));
    lmMatrix3::Multiply(product, A, inv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(product[i][j], i == j ? 1 : 0, 1e-6f);
}

// For a rotation with translation, the inverse is the transposed rotation with the translation
// turned back and negated. Here (1, 2, 3) becomes a row 3 of (3, -2, -1). The general inverse must
// agree.
TEST(Matrix, InvertOrthonormal)
{
    lmMatrix4 M = IdentityMatrix();
    M.RotateEuler(lmVector3(0, kPi / 2, 0));
    M[3][0] = 1;
    M[3][1] = 2;
    M[3][2] = 3;
    lmMatrix4 inv;
    lmMatrix4::InvertOrthonormal(inv, M);
    EXPECT_TRUE(MatrixNear(Product(M, inv), IdentityMatrix(), 1e-6f));
    lmMatrix4 general;
    ASSERT_TRUE(M.Invert(general));
    EXPECT_TRUE(MatrixNear(inv, general, 1e-6f));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(inv[i][3], i == 3 ? 1 : 0);

    lmMatrix4 same = M;
    // With dst equal to src, writing an element before its mirror has been read would corrupt the
    // transpose, so an exact match with the separate result is required.
    lmMatrix4::InvertOrthonormal(same, same);
    EXPECT_TRUE(MatrixNear(same, inv, 0)) << "dst may be src";
    M.GetInverseOrthonormal(same);
    EXPECT_TRUE(MatrixNear(same, inv, 0));
}

// Each expected row is where one axis lands. A quarter turn about z sends x to (0, 1, 0) and y to
// (-1, 0, 0).
TEST(Matrix, RotateEulerExamples)
{
    const float h = kPi / 2;
    struct Case {
        lmVector3 angles;
        lmVector3 row0, row1, row2;
    } cases[] = {
        {{0, 0, h}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{h, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, h, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        lmMatrix4 M = IdentityMatrix();
        M.RotateEuler(c.angles);
        const lmVector3 rows[3] = {c.row0, c.row1, c.row2};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(VectorNear(lmVector3(M[i][0], M[i][1], M[i][2]), rows[i], 1e-6f)) << "row " << i;
    }
}

// RotateEuler must match three full products on the upper 3x3 only. The products also turn the
// translation in row 3, whereas RotateEuler keeps row 3 and column 3, so those are compared with
// the starting matrix.
TEST(Matrix, RotateEulerIsXThenYThenZOnTheUpperPart)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(-kPi, kPi);
    for (int n = 0; n < 20; ++n) {
        const lmMatrix4 start = RandomMatrix(rng);
        const lmVector3 a(angle(rng), angle(rng), angle(rng));
        lmMatrix4 M = start;
        M.RotateEuler(a);
        const lmMatrix4 expected =
            Product(Product(Product(start, AxisRotation(0, a.x)), AxisRotation(1, a.y)), AxisRotation(2, a.z));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(M[i][j], expected[i][j], 1e-5f);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(M[3][k], start[3][k]) << "row 3 keeps its values";
            EXPECT_EQ(M[k][3], start[k][3]) << "column 3 keeps its values";
        }
    }
}

TEST(Matrix, LookDirectionAndLookAt)
{
    // The nines would show through in any element SetLookDirection failed to write, including the
    // translation, which it resets to zero.
    lmMatrix4 M = MakeMatrix({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    M.SetLookDirection(lmVector3(0, 1, 0), lmVector3(0, 0, 5));
    EXPECT_TRUE(MatrixNear(M, IdentityMatrix(), 0));

    // Right comes from the cross product of up and the direction, which is zero when they are
    // parallel. The up row built from it is zero as well, and only the normalised direction
    // remains.
    M.SetLookDirection(lmVector3(0, 2, 0), lmVector3(0, -3, 0));
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(M[0][j], 0) << "up parallel to the direction: zero right row";
        EXPECT_EQ(M[1][j], 0) << "and zero up row";
    }
    EXPECT_TRUE(VectorNear(lmVector3(M[2][0], M[2][1], M[2][2]), lmVector3(0, -1, 0), 0));

    const lmVector3 eye(1, 2, 3), target(4, 2, 7);
    // The offset to the target is (3, 0, 4), of length 5, so forward is (0.6, 0, 0.8) and right,
    // up cross forward, is (0.8, 0, -0.6).
    M.LookAt(eye, lmVector3(0, 1, 0), target);
    // Forward is +z: the point 5 units ahead in the object's space is the target.
    lmVector3 ahead;
    lmMatrix4::TransformPoint(ahead, lmVector3(0, 0, 5), M);
    EXPECT_TRUE(VectorNear(ahead, target, 1e-5f));
    EXPECT_TRUE(VectorNear(lmVector3(M[0][0], M[0][1], M[0][2]), lmVector3(0.8f, 0, -0.6f), 1e-6f)) << "right";
    EXPECT_TRUE(VectorNear(lmVector3(M[1][0], M[1][1], M[1][2]), lmVector3(0, 1, 0), 1e-6f)) << "up";
    EXPECT_EQ(M[3][3], 1);
}

TEST(Camera, SetPerspectiveExample)
{
    Camera cam;
    cam.m_mView = MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Fills the projection with a non-zero byte pattern, so that an element SetPerspective skipped
    // would fail the comparison with 0.
    std::memset(cam.m_mProjection.m, 0x7f, sizeof(cam.m_mProjection.m));
    const lmMatrix4 view = cam.m_mView;
    cam.SetPerspective(90, 1.3f, 1, 3000);
    const lmMatrix4& P = cam.m_mProjection;
    struct Element {
        int i, j;
        float value;
    } nonZero[] = {
        {0, 0, 1.0f}, {1, 1, 1.3f}, {2, 2, 3000.0f / 2999.0f}, {2, 3, 1.0f}, {3, 2, -3000.0f / 2999.0f},
    };
    int checked = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float expected = 0.0f;
            for (const Element& e : nonZero)
                if (e.i == i && e.j == j)
                    expected = e.value;
            EXPECT_NEAR(P[i][j], expected, 1e-6f) << "[" << i << "][" << j << "]";
            ++checked;
        }
    EXPECT_EQ(checked, 16);
    EXPECT_TRUE(MatrixNear(cam.m_mView, view, 0)) << "the view is not touched";

    // Depth 0 at the near plane and 1 at the far plane, after the divide by w = z.
    for (float z : {1.0f, 3000.0f}) {
        lmVector4 clip;
        lmVector4::MulMatrix4(clip, lmVector4(0, 0, z, 1), P);
        EXPECT_FLOAT_EQ(clip.w, z);
        // At z = 1 the two depth terms cancel to 0. At z = 3000 they give 3000 * 2999 / 2999 =
        // 3000, which divided by w = 3000 is 1.
        EXPECT_NEAR(clip.z / clip.w, z == 1.0f ? 0.0f : 1.0f, 1e-6f);
    }
}
