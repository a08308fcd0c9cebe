/*
 * Checks the box, ray, triangle and plane types against results worked out by hand. Box results
 * are mostly compared with a tolerance of 0, since they come from picking or adding numbers that a
 * float holds exactly, while rotated or normalised results get a small tolerance. The ray tests
 * fix what a ray's length and direction mean, and the triangle tests build on that by reading the
 * hit distance along the same unit direction. The plane tests rely on one relation, that normal
 * dot point plus m_fD is zero for points on the plane.
 */
#include "kelvane/math/lmaabox.h"
#include "kelvane/math/lmplane.h"
#include "kelvane/math/lmray.h"
#include "kelvane/math/lmtri.h"

#include "math_testing.h"

#include <cfloat>
#include <numbers>
#include <random>

using namespace Kelvane_lib;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The tolerance of 0 asks for equal corners, so use this only where the expected numbers are exact
// in float.
bool SameBox(const lmAABox& a, const lmAABox& b)
{
    return VectorNear(a.m_vMin, b.m_vMin, 0) && VectorNear(a.m_vMax, b.m_vMax, 0);
}

} // namespace

TEST(AABox, EmptyBoxAccumulates)
{
    // An empty box starts with its limits inverted, minimum at FLT_MAX and maximum at -FLT_MAX, so
    // the first point added becomes both corners.
    lmAABox box;
    EXPECT_TRUE(box.IsEmpty());
    EXPECT_EQ(box.m_vMin.x, FLT_MAX);
    EXPECT_EQ(box.m_vMax.z, -FLT_MAX);

    box.Extend(lmVector3(1, -2, 3));
    EXPECT_TRUE(SameBox(box, lmAABox(lmVector3(1, -2, 3), lmVector3(1, -2, 3))));
    box.Extend(lmVector3(-1, 5, 3));
    EXPECT_TRUE(SameBox(box, lmAABox(lmVector3(-1, -2, 3), lmVector3(1, 5, 3))));

    // Only x decides emptiness: an inverted y range is extended as it stands.
    lmAABox odd(lmVector3(0, 5, 0), lmVector3(1, -5, 1));
    // In y the minimum goes from 5 to 0 and the maximum from -5 to 0, which leaves the flat range
    // 0 to 0. A box treated as empty would have shrunk to the point (0.5, 0, 0.5) instead.
    odd.Extend(lmVector3(0.5f, 0, 0.5f));
    EXPECT_TRUE(SameBox(odd, lmAABox(lmVector3(0, 0, 0), lmVector3(1, 0, 1))));
}

TEST(AABox, UnionWithTheEmptyBox)
{
    const lmAABox b(lmVector3(-1, 0, 2), lmVector3(3, 4, 5));
    lmAABox u;
    u.Union(b);
    EXPECT_TRUE(SameBox(u, b));
    lmAABox v = b;
    // Merging an empty box must change nothing, whichever side it is on, and two empty boxes must
    // stay empty with their inverted limits intact.
    v.Union(lmAABox());
    EXPECT_TRUE(SameBox(v, b));
    lmAABox e;
    e.Union(lmAABox());
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_TRUE(SameBox(e, lmAABox()));

    lmAABox w = b;
    // Each axis is merged separately: the minimum becomes (-1, -1, 0) and the maximum (4, 4, 5),
    // so both boxes supply some of the limits.
    w.Union(lmAABox(lmVector3(0, -1, 0), lmVector3(4, 1, 1)));
    EXPECT_TRUE(SameBox(w, lmAABox(lmVector3(-1, -1, 0), lmVector3(4, 4, 5))));
}

TEST(AABox, Contains)
{
    const lmAABox box(lmVector3(0, 0, 0), lmVector3(2, 2, 2));
    // Shared faces count as inside, so a box contains itself. Each rejected box crosses a single
    // face: x at -0.1, y at 2.1 or z at 3.
    struct Case {
        lmAABox other;
        bool inside;
    } cases[] = {
        {box, true},
        {{{0, 0, 0}, {1, 1, 1}}, true},
        {{{1, 1, 1}, {2, 2, 2}}, true},
        {{{0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}}, true},
        {{{-0.1f, 0, 0}, {1, 1, 1}}, false},
        {{{0, 0, 0}, {1, 2.1f, 1}}, false},
        {{{0, 0, 1}, {1, 1, 3}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.Contains(c.other), c.inside)
            << "(" << c.other.m_vMin.x << ", " << c.other.m_vMin.y << ", " << c.other.m_vMin.z << ")";
}

TEST(AABox, CentreSizeAndHalfExtents)
{
    // Per axis the centre is the mean of the limits, such as (-1 + 3) / 2 = 1 in x, and the half
    // extent is half the size, 4 / 2 = 2.
    const lmAABox box(lmVector3(-1, 2, 0), lmVector3(3, 6, 1));
    lmVector3 v;
    box.GetCentre(v);
    EXPECT_TRUE(VectorNear(v, lmVector3(1, 4, 0.5f), 0));
    box.GetSize(v);
    EXPECT_TRUE(VectorNear(v, lmVector3(4, 4, 1), 0));
    box.GetHalfExtents(v);
    EXPECT_TRUE(VectorNear(v, lmVector3(2, 2, 0.5f), 0));
}

TEST(AABox, Transform)
{
    lmMatrix4 M = IdentityMatrix();
    // A turn of 45 degrees about z sends corner (1, 0) to (0.707, 0.707), (0, 1) to (-0.707,
    // 0.707) and (1, 1) to (0, 1.414). The new box must enclose all of them, so it is larger than
    // the turned one.
    M.RotateEuler(lmVector3(0, 0, kPi / 4));
    lmAABox box(lmVector3(0, 0, 0), lmVector3(1, 1, 1));
    box.Transform(M);
    EXPECT_TRUE(VectorNear(box.m_vMin, lmVector3(-0.70710677f, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(box.m_vMax, lmVector3(0.70710677f, 1.4142135f, 1), 1e-6f));

    lmMatrix4 T = IdentityMatrix();
    // Points are row vectors, so the translation sits in row 3 of the matrix. These offsets add
    // without rounding, which allows the exact comparison.
    T[3][0] = 10;
    T[3][1] = -2;
    T[3][2] = 0.5f;
    lmAABox moved(lmVector3(0, 0, 0), lmVector3(1, 2, 3));
    moved.Transform(T);
    EXPECT_TRUE(SameBox(moved, lmAABox(lmVector3(10, -2, 0.5f), lmVector3(11, 0, 3.5f))));
}

TEST(Ray, FromOriginAndDelta)
{
    // A zero delta has no direction. The ray must store a zero direction and length rather than
    // the NaN that dividing by the length would give.
    const lmRay zero(lmVector3(1, 2, 3), lmVector3(0, 0, 0));
    EXPECT_EQ(zero.m_fLength, 0);
    EXPECT_TRUE(VectorNear(zero.m_vDirection, lmVector3(0, 0, 0), 0));
    EXPECT_TRUE(VectorNear(zero.m_vOrigin, lmVector3(1, 2, 3), 0));

    // The delta is split into its length, 5, and the unit direction (0, 0.6, 0.8). GetPoint takes
    // a distance, so 5 leads to the end of the delta, (1, 5, 7).
    const lmRay ray(lmVector3(1, 2, 3), lmVector3(0, 3, 4));
    EXPECT_FLOAT_EQ(ray.m_fLength, 5);
    EXPECT_TRUE(VectorNear(ray.m_vDirection, lmVector3(0, 0.6f, 0.8f), 1e-7f));
    lmVector3 p;
    ray.GetPoint(p, 5);
    EXPECT_TRUE(VectorNear(p, lmVector3(1, 5, 7), 1e-6f));
}

TEST(Triangle, EdgesAndNormal)
{
    // Both edges start at the first corner. Their cross product is (0, 0, 2 * 3), whose length is
    // twice the triangle's area.
    const lmTri<float> tri(lmVector3(1, 1, 1), lmVector3(3, 1, 1), lmVector3(1, 4, 1));
    lmVector3 v;
    tri.Edge1(v);
    EXPECT_TRUE(VectorNear(v, lmVector3(2, 0, 0), 0));
    tri.Edge2(v);
    EXPECT_TRUE(VectorNear(v, lmVector3(0, 3, 0), 0));
    tri.Normal(v);
    EXPECT_TRUE(VectorNear(v, lmVector3(0, 0, 6), 0)) << "not normalised";
}

TEST(Triangle, IntersectRay)
{
    const lmTri<float> tri(lmVector3(0, 0, 0), lmVector3(1, 0, 0), lmVector3(0, 1, 0));
    const lmVector3 down(0, 0, -2), up(0, 0, 2);
    // The fields t, u and v are compared only for hits. Here t is a distance along the unit
    // direction, not a fraction of the delta: the oblique delta has length sqrt(0.04 + 0.16 + 1) =
    // 1.0954451, and a delta of length 0.1 still hits at 100.
    struct Case {
        const char* name;
        lmVector3 origin, delta;
        bool hit;
        float t, u, v;
    } cases[] = {
        {"inside, front face", {0.25f, 0.25f, 1}, down, true, 1, 0.25f, 0.25f},
        {"inside, back face", {0.25f, 0.25f, -3}, up, true, 3, 0.25f, 0.25f},
        {"on edge u = 0", {0, 0.5f, 1}, down, true, 1, 0, 0.5f},
        {"on edge v = 0", {0.5f, 0, 1}, down, true, 1, 0.5f, 0},
        {"on edge u + v = 1", {0.5f, 0.5f, 1}, down, true, 1, 0.5f, 0.5f},
        {"on edge u + v = 1, back face", {0.5f, 0.5f, -1}, up, true, 1, 0.5f, 0.5f},
        {"on a vertex", {1, 0, 1}, down, true, 1, 1, 0},
        {"beyond u + v = 1", {0.6f, 0.6f, 1}, down, false, 0, 0, 0},
        {"beyond u = 0", {-0.01f, 0.5f, 1}, down, false, 0, 0, 0},
        {"beyond u = 0, back face", {-0.01f, 0.5f, -1}, up, false, 0, 0, 0},
        {"behind the origin", {0.25f, 0.25f, -1}, down, false, 0, 0, 0},
        {"behind the origin, back face", {0.25f, 0.25f, 1}, up, false, 0, 0, 0},
        {"parallel, in the plane", {-1, 0.25f, 0}, {2, 0, 0}, false, 0, 0, 0},
        {"parallel, off the plane", {-1, 0.25f, 1}, {2, 0, 0}, false, 0, 0, 0},
        {"oblique", {0, 0, 1}, {0.2f, 0.4f, -1}, true, 1.0954451f, 0.2f, 0.4f},
        {"far beyond the ray's length", {0.25f, 0.25f, 100}, {0, 0, -0.1f}, true, 100, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        const lmRay ray(c.origin, c.delta);
        float t = -1, u = -1, v = -1;
        EXPECT_EQ(lmTri<float>::IntersectRay(ray, tri, t, u, v), c.hit) << c.name;
        if (!c.hit)
            continue;
        EXPECT_NEAR(t, c.t, 1e-5f) << c.name;
        EXPECT_NEAR(u, c.u, 1e-6f) << c.name;
        EXPECT_NEAR(v, c.v, 1e-6f) << c.name;
        // The hit is computed a second way: u weights the second corner, v the third and the
        // remainder the first, and that point must match the one at distance t along the ray.
        lmVector3 p, q;
        ray.GetPoint(p, t);
        q = lmVector3((1 - u - v) * tri.m_vA.x + u * tri.m_vB.x + v * tri.m_vC.x,
                      (1 - u - v) * tri.m_vA.y + u * tri.m_vB.y + v * tri.m_vC.y,
                      (1 - u - v) * tri.m_vA.z + u * tri.m_vB.z + v * tri.m_vC.z);
        EXPECT_TRUE(VectorNear(p, q, 1e-5f)) << c.name;
    }
}

TEST(Plane, FromPoints)
{
    // The normal follows the order of the points, (1, 0, 0) x (0, 1, 0) = (0, 0, 1). All of them
    // have z = 2, so m_fD must be -2 for the plane equation to give zero.
    lmPlane<3, float> plane;
    ASSERT_TRUE(plane.FromPoints(lmVector3(0, 0, 2), lmVector3(1, 0, 2), lmVector3(0, 1, 2)));
    EXPECT_TRUE(VectorNear(plane.m_vNormal, lmVector3(0, 0, 1), 0));
    EXPECT_FLOAT_EQ(plane.m_fD, -2);

    // Edges long enough that their plain cross product would overflow.
    const float big = 1e25f;
    // Multiplying the edges would give 1e50, beyond the float limit of about 3.4e38. The order of
    // the points is also reversed here, so the normal points down z.
    ASSERT_TRUE(plane.FromPoints(lmVector3(0, 0, 0), lmVector3(0, big, 0), lmVector3(big, 0, 0)));
    EXPECT_TRUE(VectorNear(plane.m_vNormal, lmVector3(0, 0, -1), 1e-6f));

    // Two equal points or three points on one line span no plane, and FromPoints must report that
    // by returning false.
    struct Degenerate {
        lmVector3 a, b, c;
    } degenerate[] = {
        {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}},
        {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
    };
    for (const Degenerate& d : degenerate)
        EXPECT_FALSE(plane.FromPoints(d.a, d.b, d.c));
}

TEST(Plane, TransformCarriesItsPoints)
{
    lmPlane<3, float> plane;
    const lmVector3 points[3] = {{1, 0, 2}, {0, 3, 1}, {-2, 1, 0}};
    ASSERT_TRUE(plane.FromPoints(points[0], points[1], points[2]));
    lmMatrix4 M = IdentityMatrix();
    M.RotateEuler(lmVector3(0.4f, -1.1f, 2.0f));
    M[3][0] = 5;
    M[3][1] = -3;
    M[3][2] = 7;
    // Turning the normal is not enough: m_fD must also absorb the translation, or the moved points
    // would no longer satisfy the plane equation.
    plane.Transform(M);
    EXPECT_NEAR(plane.m_vNormal.LengthSquared(), 1, 1e-6f);
    for (const lmVector3& p : points) {
        lmVector3 q;
        lmMatrix4::TransformPoint(q, p, M);
        EXPECT_NEAR(plane.m_vNormal.Dot(q) + plane.m_fD, 0, 1e-5f);
    }
}
