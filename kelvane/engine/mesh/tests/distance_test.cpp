// The distance routines under the queries and colliders. A returned distance must be reached by the
// returned parameters (so it is no less than the true minimum) and be no more than the least distance
// found by sampling the shapes densely.
#include "meshdistance.h"

#include "terrain.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace Kelvane_lib;
using Kelvane_lib::test::SplitMix;

namespace {

lmVector3 V(float x, float y, float z)
{
    return lmVector3(x, y, z);
}

// t is not clamped: 0 gives a, 1 gives b, and values outside that range run past the ends.
lmVector3 Lerp(const lmVector3& a, const lmVector3& b, float t)
{
    return V(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// s weighs b and t weighs c, so (0, 0) is a, (1, 0) is b and (0, 1) is c. The point is on the
// triangle while s and t are not negative and s + t is at most 1.
lmVector3 OnTriangle(const lmVector3& a, const lmVector3& b, const lmVector3& c, float s, float t)
{
    return V(a.x + s * (b.x - a.x) + t * (c.x - a.x), a.y + s * (b.y - a.y) + t * (c.y - a.y),
             a.z + s * (b.z - a.z) + t * (c.z - a.z));
}

// The tolerance grows with the squared distance but never drops below 1e-4 for d2 of zero or more,
// so touching shapes still get some slack. A d2 of 99 allows 0.01.
float Scale(float d2)
{
    return 1e-4f * (1 + d2);
}

lmVector3 RandomPoint(SplitMix& rng, float r)
{
    return V(rng.Uniform(-r, r), rng.Uniform(-r, r), rng.Uniform(-r, r));
}

} // namespace

TEST(MeshDistance, PointTriangleRegions)
{
    // A right triangle in the plane y = 0, with one query point for each region: the inside, three
    // edges and three corners. For (2, 1, 2) the nearest point is (1, 0, 1), the middle of the
    // long edge, at squared distance 3.
    const lmVector3 a = V(0, 0, 0), b = V(2, 0, 0), c = V(0, 0, 2);
    struct Case {
        lmVector3 p, closest;
    };
    const Case cases[] = {
        {V(0.5f, 1, 0.5f), V(0.5f, 0, 0.5f)},   // interior
        {V(2, 1, 2), V(1, 0, 1)},               // beyond the long edge
        {V(-1, 1, 3), V(0, 0, 2)},              // past c
        {V(-1, 1, 1), V(0, 0, 1)},              // beside the edge a-c
        {V(-1, 1, -1), V(0, 0, 0)},             // past a
        {V(1, 1, -1), V(1, 0, 0)},              // beside the edge a-b
        {V(3, 1, -1), V(2, 0, 0)},              // past b
    };
    for (const Case& k : cases) {
        float s, t;
        const float d2 = lmPointTriangleDistanceSq(k.p, a, b, c, s, t);
        // The point is rebuilt from s and t, so the parameters are tested apart from the distance.
        // Its y is 0 for any s and t, which is why only x and z are compared.
        const lmVector3 q = OnTriangle(a, b, c, s, t);
        EXPECT_NEAR(q.x, k.closest.x, 1e-6f);
        EXPECT_NEAR(q.z, k.closest.z, 1e-6f);
        EXPECT_NEAR(d2, lmVector3::DistanceSquared(k.p, k.closest), 1e-5f);
    }
    // A degenerate triangle whose closest point would be inside has no answer.
    float s, t;
    // The third corner lies halfway between a and b, so the triangle has no area. FLT_MAX is the
    // exact value for "no answer", and a caller looking for the least distance will pass over it.
    EXPECT_EQ(lmPointTriangleDistanceSq(V(1, 1, 0), a, b, V(1, 0, 0), s, t), FLT_MAX);
}

TEST(MeshDistance, PointTriangleAgainstSampling)
{
    SplitMix rng(1);
    for (int i = 0; i < 500; ++i) {
        const lmVector3 a = RandomPoint(rng, 3), b = RandomPoint(rng, 3), c = RandomPoint(rng, 3), p = RandomPoint(rng, 5);
        float s, t;
        const float d2 = lmPointTriangleDistanceSq(p, a, b, c, s, t);
        // The parameters may overstep their range by a rounding error, so these bounds have a
        // little slack.
        ASSERT_GE(s, -1e-6f);
        ASSERT_GE(t, -1e-6f);
        ASSERT_LE(s + t, 1 + 1e-5f);
        // Shows that s and t really reach the returned distance. The magnitude is compared, so a
        // d2 just below zero from rounding passes.
        EXPECT_NEAR(std::fabs(d2), lmVector3::DistanceSquared(p, OnTriangle(a, b, c, s, t)), Scale(d2)) << i;
        float sampled = FLT_MAX;
        const int n = 60;
        // The grid keeps u + v within n, so its samples stay on the triangle and include its edges
        // and corners.
        for (int u = 0; u <= n; ++u)
            for (int v = 0; u + v <= n; ++v)
                sampled = std::fmin(sampled, lmVector3::DistanceSquared(p, OnTriangle(a, b, c, float(u) / n, float(v) / n)));
        // A sample can be no nearer than the true minimum, so d2 must not exceed the best one by
        // more than the tolerance.
        EXPECT_LE(d2, sampled + Scale(d2)) << i;
    }
}

TEST(MeshDistance, SegmentSegmentAgainstSampling)
{
    SplitMix rng(2);
    for (int i = 0; i < 500; ++i) {
        const lmVector3 p = RandomPoint(rng, 3), q = RandomPoint(rng, 3);
        lmVector3 dp = RandomPoint(rng, 3), dq = RandomPoint(rng, 3);
        // Parallel segments have no single closest pair of lines to solve for, so they need their
        // own handling. This comes before dp is zeroed: when i is 35 both apply, and dq keeps a
        // length while p becomes a point.
        if (i % 5 == 0)
            dq = V(dp.x * -0.7f, dp.y * -0.7f, dp.z * -0.7f);  // parallel
        if (i % 7 == 0)
            dp = V(0, 0, 0);  // a point
        float u, v;
        const float d2 = lmSegmentSegmentDistanceSq(p, dp, q, dq, u, v);
        // No slack here: u and v must lie exactly within 0 to 1.
        ASSERT_GE(u, 0);
        ASSERT_LE(u, 1);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 1);
        float sampled = FLT_MAX;
        // dp and dq are offsets and not end points, so the ends are p + dp and q + dq. Both loops
        // include 0 and 200, so the end points are sampled too.
        for (int a = 0; a <= 200; ++a)
            for (int b = 0; b <= 200; ++b)
                sampled = std::fmin(sampled, lmVector3::DistanceSquared(Lerp(p, V(p.x + dp.x, p.y + dp.y, p.z + dp.z), a / 200.0f),
                                                                        Lerp(q, V(q.x + dq.x, q.y + dq.y, q.z + dq.z), b / 200.0f)));
        EXPECT_LE(d2, sampled + Scale(d2)) << i;
    }
}

TEST(MeshDistance, SegmentTriangleAgainstSampling)
{
    SplitMix rng(3);
    int crossing = 0;
    for (int i = 0; i < 300; ++i) {
        const lmVector3 a = RandomPoint(rng, 3), b = RandomPoint(rng, 3), c = RandomPoint(rng, 3);
        const lmVector3 p0 = RandomPoint(rng, 4);
        lmVector3 p1 = RandomPoint(rng, 4);
        if (i % 6 == 0) {
            // Parallel to the triangle's plane.
            lmVector3 n, e1(b.x - a.x, b.y - a.y, b.z - a.z), e2(c.x - a.x, c.y - a.y, c.z - a.z);
            // The product is written to n, the first argument.
            e1.Cross(n, e2);
            n.Normalise();
            // k is how far the segment rises along the normal, which must have unit length for
            // this to be a distance. Subtracting k * n levels the segment: with n = (0, 1, 0) and
            // heights 1 and 3, k is 2 and p1 drops to height 1.
            const float k = (p1.x - p0.x) * n.x + (p1.y - p0.y) * n.y + (p1.z - p0.z) * n.z;
            p1 = V(p1.x - k * n.x, p1.y - k * n.y, p1.z - k * n.z);
        }
        float u, s, t;
        const float d2 = lmSegmentTriangleDistanceSq(p0, p1, a, b, c, u, s, t);
        // Counts results of exactly zero, which the check after the loop uses to show that enough
        // segments met their triangle.
        crossing += d2 == 0;
        EXPECT_NEAR(d2, lmVector3::DistanceSquared(Lerp(p0, p1, u), OnTriangle(a, b, c, s, t)), Scale(d2)) << i;
        float sampled = FLT_MAX;
        for (int k = 0; k <= 100; ++k) {
            const lmVector3 p = Lerp(p0, p1, k / 100.0f);
            float ss, tt;
            // The reference comes from the point-triangle routine, so a fault there can show up
            // here as well; its own tests above should be read first.
            sampled = std::fmin(sampled, std::fabs(lmPointTriangleDistanceSq(p, a, b, c, ss, tt)));
        }
        EXPECT_LE(d2, sampled + Scale(d2)) << i;
    }
    EXPECT_GT(crossing, 10);
}

TEST(MeshDistance, SegmentBoxAgainstSampling)
{
    SplitMix rng(4);
    for (int i = 0; i < 2000; ++i) {
        const lmVector3 c = RandomPoint(rng, 2);
        const lmVector3 e(rng.Uniform(0, 2), rng.Uniform(0, 2), rng.Uniform(0, 2));
        const lmVector3 p0 = RandomPoint(rng, 5);
        lmVector3 p1 = RandomPoint(rng, 5);
        if (i % 4 == 0)
            p1.y = p0.y;  // along a face
        // No parameters are returned, so the lower bound also has to come from sampling. Steps are
        // under 0.0044 long, which keeps the best sample close to the true minimum, and the lower
        // check is given a wider tolerance for the rest.
        const float d2 = lmSegmentBoxDistanceSq(p0, p1, c, e);
        float sampled = FLT_MAX;
        for (int k = 0; k <= 4000; ++k)
            sampled = std::fmin(sampled, lmPointBoxDistanceSq(Lerp(p0, p1, k / 4000.0f), c, e));
        EXPECT_LE(d2, sampled + Scale(d2)) << i;
        EXPECT_GE(d2, sampled - 1e-3f * (1 + sampled)) << i;
    }
    // A segment through the box, and one whose nearest point is an end.
    EXPECT_EQ(lmSegmentBoxDistanceSq(V(-5, 0, 0), V(5, 0, 0), V(0, 0, 0), V(1, 1, 1)), 0);
    // The nearest end is x = 3 and the box's face is at x = 1, so the squared distance is 2 * 2 =
    // 4.
    EXPECT_FLOAT_EQ(lmSegmentBoxDistanceSq(V(3, 0, 0), V(6, 1, 0), V(0, 0, 0), V(1, 1, 1)), 4);
}

TEST(MeshDistance, OrientedBoxTouchesTriangle)
{
    lmOrientedBox box;
    lmMatrix4 M;
    // With the identity matrix the box keeps the world axes and spans -1 to 1, so the cases can be
    // checked by hand.
    lmMatrix4::Identity(M);
    box.Place(lmAABox(V(-1, -1, -1), V(1, 1, 1)), M);
    struct Case {
        const char* name;
        lmVector3 a, b, c;
        bool touches;
    };
    // The misses each need a different separating axis. The corner case lies in the plane x + y +
    // z = 3.2 while the box reaches only 3. In the edge case the triangle overlaps the box on x, y
    // and z, but its x + y starts at 2.8 and the box stops at 2. Contact at exactly x = 1 counts
    // as touching.
    const Case cases[] = {
        {"through the middle", V(-3, 0, -3), V(3, 0, -3), V(0, 0, 3), true},
        {"beside on an axis", V(1.1f, 0, 0), V(3, 0, 0), V(2, 1, 0), false},
        {"on a face", V(1, 0, 0), V(3, 0, 0), V(2, 1, 0), true},
        {"off a corner on the plane axis", V(1.2f, 1, 1), V(1, 1.2f, 1), V(1, 1, 1.2f), false},
        {"off an edge on a cross axis", V(0.8f, 2, 0), V(2, 0.8f, 0), V(2, 2, 0.1f), false},
        {"inside", V(0, 0, 0), V(0.5f, 0, 0), V(0, 0.5f, 0), true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(box.TouchesTriangle(&k.a.x, &k.b.x, &k.c.x), k.touches) << k.name;
}
