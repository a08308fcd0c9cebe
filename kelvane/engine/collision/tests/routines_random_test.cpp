// Box-box and sphere-box on random poses (fixed seed) against brute-force checks in double precision.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmgeomroutines.h"
#include "kelvane/math/lmspheregeom.h"

#include "geom_testing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace Kelvane_lib;

namespace {

using Vec = std::array<double, 3>;

Vec ToVec(const lmVector3& v)
{
    return {v.x, v.y, v.z};
}
double DotD(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec CrossD(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec SubD(const Vec& a, const Vec& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Half the extent of the box's projection on a unit axis.
double Radius(const lmBoxDesc& box, const Vec& axis)
{
    // Taking absolute values picks the corner farthest along the axis. For a unit cube and an axis
    // at 45 degrees between two of its own, 0.5 * 0.7071 counted twice gives 0.7071.
    double r = 0;
    for (int k = 0; k < 3; ++k)
        r += box.m_fHalf[k] * std::fabs(DotD(ToVec(box.m_vAxis[k]), axis));
    return r;
}

// Overlap of the two boxes' projections on a unit axis (negative: a gap).
double Overlap(const lmBoxDesc& a, const lmBoxDesc& b, const Vec& axis)
{
    // For unit cubes sharing axes with centres 0.9 apart, 0.5 + 0.5 - 0.9 leaves 0.1 of overlap;
    // at 1.01 it is -0.01. The axis must have length 1, or the result would be scaled by it.
    const double distance = std::fabs(DotD(SubD(ToVec(b.m_vCentre), ToVec(a.m_vCentre)), axis));
    return Radius(a, axis) + Radius(b, axis) - distance;
}

// The smallest overlap over the fifteen candidate axes; below 0 the boxes are apart. Edge axes of
// nearly parallel edges are left out when `collidable` (the collider does not choose them).
double SmallestOverlap(const lmBoxDesc& a, const lmBoxDesc& b, bool collidable)
{
    double smallest = 1e30;
    for (int k = 0; k < 3; ++k) {
        smallest = std::min(smallest, Overlap(a, b, ToVec(a.m_vAxis[k])));
        smallest = std::min(smallest, Overlap(a, b, ToVec(b.m_vAxis[k])));
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Vec n = CrossD(ToVec(a.m_vAxis[i]), ToVec(b.m_vAxis[j]));
            const double lengthSq = DotD(n, n);
            // lengthSq is the squared sine of the angle between the two edges, so 1e-4 leaves out
            // edges within about 0.57 degrees of parallel, and 1e-12 just those whose cross
            // product is close to rounding noise. Skipping parallel edges loses no separation,
            // since the face axes cover that case. The cut also keeps the division below away from
            // zero.
            if (lengthSq < (collidable ? 1e-4 : 1e-12))
                continue;
            const double inv = 1 / std::sqrt(lengthSq);
            n = {n[0] * inv, n[1] * inv, n[2] * inv};
            smallest = std::min(smallest, Overlap(a, b, n));
        }
    }
    return smallest;
}

// Distance from p to the solid box.
double DistanceToBox(const lmBoxDesc& box, const Vec& p)
{
    const Vec rel = SubD(p, ToVec(box.m_vCentre));
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        const double t = DotD(rel, ToVec(box.m_vAxis[k]));
        // A coordinate within the half size adds nothing, so points inside or on the box get 0.
        // With half sizes 0.5 and local point (0.8, 0.9, 0), the excesses 0.3 and 0.4 give a
        // distance of 0.5.
        const double excess = std::max(std::fabs(t) - box.m_fHalf[k], 0.0);
        sum += excess * excess;
    }
    return std::sqrt(sum);
}

struct Poser {
    // Each test makes its own Poser and so starts from the same seed; an extra draw in one test
    // shifts the later shapes of that test but not those of the others.
    std::mt19937 rng{20240611};

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    lmMatrix4 RandomPose(float spread)
    {
        return Pose(RandomUnit(rng), lmVector3(Uniform(-spread, spread), Uniform(-spread, spread), Uniform(-spread, spread)));
    }
    lmVector3 RandomSides() { return lmVector3(Uniform(0.2f, 2), Uniform(0.2f, 2), Uniform(0.2f, 2)); }
};

} // namespace

TEST(BoxBoxRandom, AgreesWithSeparatingAxes)
{
    Poser poser;
    int touching = 0, apart = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        SCOPED_TRACE(trial);
        const lmBoxDesc a = lmPlaceBox(poser.RandomSides(), poser.RandomPose(0.3f));
        const lmBoxDesc b = lmPlaceBox(poser.RandomSides(), poser.RandomPose(1.8f));
        lmGeomContactList list;
        const int n = lmCollideBoxBox(list, a, b);
        ASSERT_EQ(n, list.Size());
        ASSERT_LE(n, 8);

        // Separation is judged with the near-parallel edge axes included, since a gap along any
        // axis means the boxes are apart, whether or not the collider would choose that axis.
        const double overlap = SmallestOverlap(a, b, false);
        if (overlap < -1e-4) {
            EXPECT_EQ(n, 0) << "boxes apart by " << -overlap;
            ++apart;
            continue;
        }
        if (overlap < 1e-4)
            continue; // grazing: either answer is right
        ++touching;
        ASSERT_GE(n, 1) << "boxes overlapping by " << overlap;

        const lmVector3 normal = list[0].m_vNormal;
        const Vec nd = ToVec(normal);
        double deepest = 0;
        for (const lmGeomContactPoint& c : list) {
            // One normal serves all contacts of the pair, so the comparison with the first allows
            // no difference.
            EXPECT_TRUE(VectorNear(c.m_vNormal, normal, 0));
            EXPECT_GE(c.m_fDepth, 0);
            deepest = std::max(deepest, static_cast<double>(c.m_fDepth));
            // In the overlap: within half the depth of both boxes.
            const Vec p = ToVec(c.m_vPosition);
            EXPECT_LE(DistanceToBox(a, p), c.m_fDepth * 0.5 + 1e-3);
            EXPECT_LE(DistanceToBox(b, p), c.m_fDepth * 0.5 + 1e-3);
        }
        EXPECT_TRUE(IsUnit(normal));
        // Toward A, and close to the axis of least overlap (edges must beat faces by 5%).
        EXPECT_GE(DotD(nd, SubD(ToVec(a.m_vCentre), ToVec(b.m_vCentre))), -1e-4);
        const double along = Overlap(a, b, nd);
        // A face overlap of 0.104 may stand against an edge overlap of 0.1, since 0.104 is under
        // 0.105. Near-parallel edges are left out of this minimum, or the collider would be held
        // to an axis it does not pick.
        EXPECT_LE(along, 1.05 * SmallestOverlap(a, b, true) + 1e-4);
        EXPECT_LE(deepest, along + 1e-3);
        // Together with the line above, this brackets the deepest contact: no deeper than the
        // overlap along the chosen normal, and no shallower than the smallest overlap, so
        // reporting shallow corners alone would fail.
        EXPECT_GE(deepest, overlap - 1e-3);
    }
    // The poses must exercise both outcomes.
    EXPECT_GT(touching, 1000);
    EXPECT_GT(apart, 1000);
}

TEST(SphereBoxRandom, AgreesWithClosestPoint)
{
    Poser poser;
    int touching = 0, inside = 0, apart = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        SCOPED_TRACE(trial);
        const lmBoxDesc box = lmPlaceBox(poser.RandomSides(), poser.RandomPose(0.3f));
        const lmSphereDesc sphere = {lmVector3(poser.Uniform(-2, 2), poser.Uniform(-2, 2), poser.Uniform(-2, 2)),
                                     poser.Uniform(0.05f, 1.2f)};
        lmGeomContactList list;
        const int n = lmCollideSphereBox(list, sphere, box);
        ASSERT_EQ(n, list.Size());

        // The box frame: local coordinates, the closest point, and the nearest face from inside.
        const Vec rel = SubD(ToVec(sphere.m_vCentre), ToVec(box.m_vCentre));
        Vec local, clamped;
        bool within = true;
        double gap = 1e30;
        int face = 0;
        for (int k = 0; k < 3; ++k) {
            local[k] = DotD(rel, ToVec(box.m_vAxis[k]));
            clamped[k] = std::clamp(local[k], -static_cast<double>(box.m_fHalf[k]), static_cast<double>(box.m_fHalf[k]));
            // The centre counts as inside if clamping changes none of its coordinates, so a centre
            // exactly on a face belongs to this case too.
            within = within && clamped[k] == local[k];
            // Half size minus |local| is the distance to the nearer face on that axis, and the
            // strict comparison leaves ties to the lower axis. For a centre outside, the value can
            // be negative; gap and face are read for inside centres alone.
            if (box.m_fHalf[k] - std::fabs(local[k]) < gap) {
                gap = box.m_fHalf[k] - std::fabs(local[k]);
                face = k;
            }
        }
        const double distance = DistanceToBox(box, ToVec(sphere.m_vCentre));
        const double r = sphere.m_fRadius;
        if (distance > r + 1e-4) {
            EXPECT_EQ(n, 0);
            ++apart;
            continue;
        }
        if (distance > r - 1e-4)
            continue;
        ASSERT_EQ(n, 1);
        const lmGeomContactPoint& c = list[0];
        EXPECT_TRUE(IsUnit(c.m_vNormal));
        if (within) {
            ++inside;
            // From inside, the sphere leaves through the nearest face. With half sizes 0.5, local
            // centre (0, 0.3, 0.1) and radius 0.1, the gaps are 0.5, 0.2 and 0.4, so the depth is
            // 0.1 + 0.2 = 0.3.
            EXPECT_NEAR(c.m_fDepth, r + gap, 1e-4);
            const lmVector3& axis = box.m_vAxis[face];
            EXPECT_NEAR(std::fabs(c.m_vNormal.Dot(axis)), 1, 1e-4);
            // The absolute value above accepts both directions of the axis; this picks the one on
            // the centre's side.
            EXPECT_GT(c.m_vNormal.Dot(axis) * local[face], 0);
        } else {
            ++touching;
            EXPECT_NEAR(c.m_fDepth, r - distance, 1e-4);
            // The normal runs from the closest box point to the centre.
            Vec q = ToVec(box.m_vCentre);
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 3; ++i)
                    q[i] += clamped[k] * ToVec(box.m_vAxis[k])[i];
            const Vec dir = SubD(ToVec(sphere.m_vCentre), q);
            // dir is as long as distance, so its dot product with a unit normal equals distance
            // only if both point the same way; a flipped normal would give -distance.
            EXPECT_NEAR(DotD(dir, ToVec(c.m_vNormal)), distance, 1e-4);
            // The contact sits on the box's surface, not midway through the overlap as in box-box.
            EXPECT_TRUE(VectorNear(c.m_vPosition, lmVector3(q[0], q[1], q[2]), 1e-4f));
        }
    }
    EXPECT_GT(touching, 500);
    EXPECT_GT(inside, 50);
    EXPECT_GT(apart, 500);
}

TEST(RoutinesRandom, DegenerateShapesNeverGiveUnusableNormals)
{
    // Poses and sizes drawn to hit the corner cases: zero sizes, coincident centres, shared axes,
    // rays of length 0, and the odd non-finite value.
    Poser poser;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto size = [&] {
        // Of 100 sizes, about 20 are zero, 5 are NaN, 5 are infinite and the other 70 lie between
        // 0 and 1.5.
        const float pick = poser.Uniform(0, 1);
        return pick < 0.2f ? 0.0f : pick < 0.25f ? nan : pick < 0.3f ? inf : poser.Uniform(0, 1.5f);
    };
    const auto pose = [&] {
        const float pick = poser.Uniform(0, 1);
        // About 30% of the poses are the identity, so both shapes share it in roughly 9% of the
        // trials, which gives coincident centres and shared axes. About 3% get a NaN in the y
        // translation, and these are random poses, since a pick above 0.97 cannot take the
        // identity branch.
        lmMatrix4 M = pick < 0.3f ? IdentityMatrix() : poser.RandomPose(0.5f);
        if (pick > 0.97f)
            M[3][1] = nan;
        return M;
    };
    int contacts = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        SCOPED_TRACE(trial);
        const lmMatrix4 ma = pose(), mb = pose();
        const lmBoxDesc boxA = lmPlaceBox(lmVector3(size(), size(), size()), ma);
        const lmBoxDesc boxB = lmPlaceBox(lmVector3(size(), size(), size()), mb);
        const lmSphereDesc sphereA = lmPlaceSphere(size(), ma), sphereB = lmPlaceSphere(size(), mb);
        const lmCapsuleDesc capsuleA = lmPlaceCapsule(size(), size(), ma), capsuleB = lmPlaceCapsule(size(), size(), mb);
        const lmRay ray = lmPlaceRay(size(), mb);
        const lmPlane3 plane = lmPlacePlane(lmVector3(0, 1, 0), 0, mb);

        // Thirteen routines append to this one list, so those after the first may run with earlier
        // contacts already stored.
        lmGeomContactList list;
        lmCollideBoxBox(list, boxA, boxB);
        lmCollideBoxPlane(list, boxA, plane);
        lmCollideSphereSphere(list, sphereA, sphereB);
        lmCollideSphereBox(list, sphereA, boxB);
        lmCollideSpherePlane(list, sphereA, plane);
        lmCollideSphereRay(list, sphereA, ray);
        lmCollideCapsuleCapsule(list, capsuleA, capsuleB);
        lmCollideCapsuleBox(list, capsuleA, boxB);
        lmCollideCapsuleSphere(list, capsuleA, sphereB);
        lmCollideCapsulePlane(list, capsuleA, plane);
        lmCollideCapsuleRay(list, capsuleA, ray);
        lmCollideRayBox(list, ray, boxA);
        lmCollideRayPlane(list, ray, plane);
        for (const lmGeomContactPoint& c : list) {
            ASSERT_TRUE(std::isfinite(c.m_vNormal.x) && std::isfinite(c.m_vNormal.y) && std::isfinite(c.m_vNormal.z));
            // A loose floor that catches zero normals without asking for exact unit length; the
            // comparison is also false for NaN.
            ASSERT_GT(c.m_vNormal.LengthSquared(), 0.5f);
            ASSERT_TRUE(std::isfinite(c.m_fDepth));
        }
        contacts += list.Size();
    }
    EXPECT_GT(contacts, 10000);
}

// The box-box and sphere-box colliders read the shapes straight from their transforms instead of
// placing them first: on any pose they must give, bit for bit, what the routines give on the placed
// shapes.
TEST(RoutinesRandom, CollidersAgreeWithTheirRoutines)
{
    // Collide looks its colliders up in the registry, so start-up has to come before the first
    // call.
    lmGeom::InitCollision();
    Poser poser;
    lmBoxGeom boxA, boxB;
    lmSphereGeom sphere;
    const auto same = [](const lmGeomContactList& a, const lmGeomContactList& b) {
        if (a.Size() != b.Size())
            return false;
        for (int i = 0; i < a.Size(); ++i) {
            // The seven floats are copied out so that memcmp sees neither padding nor the shape
            // and user pointers. Unlike ==, memcmp tells 0 from -0 and accepts NaNs with equal
            // bits.
            const float x[7] = {a[i].m_vPosition.x, a[i].m_vPosition.y, a[i].m_vPosition.z, a[i].m_vNormal.x,
                                a[i].m_vNormal.y, a[i].m_vNormal.z, a[i].m_fDepth};
            const float y[7] = {b[i].m_vPosition.x, b[i].m_vPosition.y, b[i].m_vPosition.z, b[i].m_vNormal.x,
                                b[i].m_vNormal.y, b[i].m_vNormal.z, b[i].m_fDepth};
            if (std::memcmp(x, y, sizeof(x)) != 0)
                return false;
        }
        return true;
    };
    int touching = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE(trial);
        // Every third pair shares its axes, as stacked boxes do.
        const lmMatrix4 ma = trial % 3 ? poser.RandomPose(0.3f) : Translation(0, poser.Uniform(-1, 1), 0);
        const lmMatrix4 mb = trial % 3 ? poser.RandomPose(1.5f) : Translation(poser.Uniform(-0.5f, 0.5f), 0, 0);
        boxA.m_vSides = poser.RandomSides();
        boxB.m_vSides = poser.RandomSides();
        sphere.m_fRadius = poser.Uniform(0.1f, 1);

        lmGeomContactList collider, routine;
        lmGeom::Collide(collider, &boxA, ma, &boxB, mb, nullptr, nullptr);
        lmCollideBoxBox(routine, lmPlaceBox(boxA.m_vSides, ma), lmPlaceBox(boxB.m_vSides, mb));
        ASSERT_TRUE(same(collider, routine)) << "box-box";
        touching += collider.Size() > 0;

        // Both lists are reused, so without the reset the box-box contacts would be mixed into the
        // sphere-box comparison.
        collider.Reset();
        routine.Reset();
        // The sphere goes first because that is the registered order; the other way round, Collide
        // would negate the normals and the bytes would differ from the routine's.
        lmGeom::Collide(collider, &sphere, ma, &boxB, mb, nullptr, nullptr);
        lmCollideSphereBox(routine, lmPlaceSphere(sphere.m_fRadius, ma), lmPlaceBox(boxB.m_vSides, mb));
        ASSERT_TRUE(same(collider, routine)) << "sphere-box";
    }
    EXPECT_GT(touching, 500);
}
