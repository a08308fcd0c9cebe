// The collider routines on hand-placed shapes whose contacts follow from the geometry.
#include "kelvane/math/lmgeomroutines.h"

#include "geom_testing.h"

#include <functional>
#include <numbers>
#include <vector>

using namespace Kelvane_lib;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Half the diagonal of a unit square, 0.7071: how far an edge reaches from the centre of a unit
// box turned by 45 degrees.
const float kHalfDiag = std::sqrt(0.5f);
const lmVector3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);
const lmVector3 kNX(-1, 0, 0), kNY(0, -1, 0), kNZ(0, 0, -1);

struct Expected {
    lmVector3 position;
    lmVector3 normal;
    float depth;
};

// One scenario: collide appends to the list it is given and returns how many contacts it added,
// and empty contacts mean the shapes must not touch. Many lambdas capture locals of the test by
// reference, which holds because RunCases calls them before the test returns.
struct Case {
    const char* name;
    std::function<int(lmGeomContactList&)> collide;
    std::vector<Expected> contacts;
};

// side is the full edge length, so Box(1, M) reaches 0.5 from its centre along each of its axes.
lmBoxDesc Box(float side, const lmMatrix4& M)
{
    return lmPlaceBox(lmVector3(side, side, side), M);
}

lmPlane3 Ground(const lmMatrix4& M = IdentityMatrix())
{
    return lmPlacePlane(kY, 0, M);
}

bool Matches(const lmGeomContactPoint& c, const Expected& e)
{
    return VectorNear(c.m_vPosition, e.position, 1e-4f) && VectorNear(c.m_vNormal, e.normal, 1e-4f) &&
           std::fabs(c.m_fDepth - e.depth) <= 1e-4f;
}

// The contacts must be the expected ones, in any order.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lmGeomContactList list;
        const int n = c.collide(list);
        EXPECT_EQ(n, list.Size());
        // On a wrong count the assert leaves RunCases, so the later cases of that table do not
        // run. Equal counts also make the matching below one to one.
        ASSERT_EQ(list.Size(), static_cast<int>(c.contacts.size()));
        std::vector<bool> used(c.contacts.size(), false);
        for (const lmGeomContactPoint& contact : list) {
            bool found = false;
            for (size_t i = 0; i < c.contacts.size() && !found; ++i) {
                // An expected contact is used up by its first match, so a routine that reports one
                // point twice fails instead of matching the same entry again.
                if (!used[i] && Matches(contact, c.contacts[i]))
                    used[i] = found = true;
            }
            EXPECT_TRUE(found) << "unexpected contact at (" << contact.m_vPosition.x << ", " << contact.m_vPosition.y
                               << ", " << contact.m_vPosition.z << ") normal (" << contact.m_vNormal.x << ", "
                               << contact.m_vNormal.y << ", " << contact.m_vNormal.z << ") depth " << contact.m_fDepth;
        }
    }
}

} // namespace

TEST(BoxRoutines, Cases)
{
    // The lower box has an edge along z at y = 0.7071, the upper one an edge along x at 1.3142 -
    // 0.7071 = 0.6071. They overlap by 0.1, and the contact lies midway, at 0.6571.
    const float crossY = 2 * kHalfDiag - 0.1f;
    // The turned box's underside is at 0.9 - 0.5 = 0.4, below the other's top at 0.5, which gives
    // depth 0.1 and contacts midway at y = 0.45.
    const lmMatrix4 turned = AxisPose(kY, kPi / 4, lmVector3(0, 0.9f, 0));
    // The turned square's side x + z = 0.7071 crosses x = 0.5 at z = 0.2071.
    const float o = kHalfDiag - 0.5f; // where the octagon's sides meet the square's
    // Box-box contacts sit midway between the surfaces, with the normal toward the first box. The
    // small box at y = 2.4 reaches down to 1.9 and the large one up to 2, so depth is 0.1 at y =
    // 1.95. The identical boxes overlap by 1 along all three face axes, and the expected -x fixes
    // how that tie is settled.
    RunCases({
        {"identical unit boxes touch on A's first face axis",
         [](auto& l) { return lmCollideBoxBox(l, Box(1, IdentityMatrix()), Box(1, IdentityMatrix())); },
         {{{0, -0.5f, -0.5f}, kNX, 1}, {{0, 0.5f, -0.5f}, kNX, 1}, {{0, 0.5f, 0.5f}, kNX, 1},
          {{0, -0.5f, 0.5f}, kNX, 1}}},
        {"crossed edges meet in one point",
         [&](auto& l) {
             return lmCollideBoxBox(l, Box(1, AxisPose(kZ, kPi / 4)),
                                    Box(1, AxisPose(kX, kPi / 4, lmVector3(0, crossY, 0))));
         },
         {{{0, kHalfDiag - 0.05f, 0}, kNY, 0.1f}}},
        {"small box resting on a large one",
         [](auto& l) { return lmCollideBoxBox(l, Box(1, Translation(0, 2.4f, 0)), Box(4, IdentityMatrix())); },
         {{{-0.5f, 1.95f, -0.5f}, kY, 0.1f}, {{-0.5f, 1.95f, 0.5f}, kY, 0.1f}, {{0.5f, 1.95f, 0.5f}, kY, 0.1f},
          {{0.5f, 1.95f, -0.5f}, kY, 0.1f}}},
        {"boxes apart", [](auto& l) { return lmCollideBoxBox(l, Box(1, Translation(0, 1.01f, 0)), Box(1, IdentityMatrix())); },
         {}},
        // The octagon of two squares at 45 degrees fills the clip buffer on the last pass, which then
        // keeps the seven points of the pass before.
        {"turned box on a box keeps seven of the octagon's points",
         [&](auto& l) { return lmCollideBoxBox(l, Box(1, turned), Box(1, IdentityMatrix())); },
         {{{-0.5f, 0.45f, -o}, kY, 0.1f}, {{-0.5f, 0.45f, o}, kY, 0.1f}, {{-o, 0.45f, -0.5f}, kY, 0.1f},
          {{o, 0.45f, -0.5f}, kY, 0.1f}, {{-o, 0.45f, 0.5f}, kY, 0.1f}, {{o, 0.45f, 0.5f}, kY, 0.1f},
          {{0.5f, 0.45f, o}, kY, 0.1f}}},
        {"box resting face down on a plane",
         [](auto& l) { return lmCollideBoxPlane(l, Box(1, Translation(3, 0.4f, 0)), Ground()); },
         {{{3.5f, -0.1f, 0.5f}, kY, 0.1f}, {{2.5f, -0.1f, 0.5f}, kY, 0.1f}, {{3.5f, -0.1f, -0.5f}, kY, 0.1f}}},
        {"box hanging just above a plane",
         [](auto& l) { return lmCollideBoxPlane(l, Box(1, Translation(0, 0.5001f, 0)), Ground()); }, {}},
        {"box standing on an edge walks one edge only",
         [](auto& l) {
             // Box-plane contacts sit at the box corners themselves, not midway. Here the lowest
             // edge is at y = -0.1, so both its ends appear with depth 0.1. A box lying flat is
             // expected to give three of its four corners, so a caller cannot count on the full
             // face.
             return lmCollideBoxPlane(l, Box(1, AxisPose(kZ, kPi / 4, lmVector3(0, kHalfDiag - 0.1f, 0))), Ground());
         },
         {{{0, -0.1f, 0.5f}, kY, 0.1f}, {{0, -0.1f, -0.5f}, kY, 0.1f}}},
        {"the plane's transform moves the plane (n.x + d = 0)",
         [](auto& l) { return lmCollideBoxPlane(l, Box(1, Translation(3, 2.4f, 0)), Ground(Translation(0, 2, 0))); },
         {{{3.5f, 1.9f, 0.5f}, kY, 0.1f}, {{2.5f, 1.9f, 0.5f}, kY, 0.1f}, {{3.5f, 1.9f, -0.5f}, kY, 0.1f}}},
    });
}

TEST(SphereRoutines, Cases)
{
    const auto sphere = [](float r, const lmVector3& c) { return lmSphereDesc{c, r}; };
    const lmBoxDesc unit = Box(1, IdentityMatrix());
    // The centre is 0.1 past the corner on each axis, a distance of sqrt(0.03) = 0.1732, which
    // leaves a depth of 0.0268.
    const float corner = 0.2f - std::sqrt(0.03f);
    const lmVector3 diagonal(1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f));
    // Where the contact sits depends on the pair: midway through the overlap for two spheres (0.5
    // to 1 gives 0.75), on the box surface for a centre outside, at the centre itself for one
    // inside, and at the sphere's lowest point for the level plane. Depth 0 still counts as a
    // contact. For rays, depth is the distance along the ray, 4 from z = -5 to -1, and the normal
    // faces against the ray even when it starts inside.
    RunCases({
        {"equal sphere centres", [&](auto& l) { return lmCollideSphereSphere(l, sphere(1, {2, 0, 0}), sphere(2, {2, 0, 0})); },
         {{{2, 0, 0}, kX, 3}}},
        {"overlapping spheres meet in the middle of the overlap",
         [&](auto& l) { return lmCollideSphereSphere(l, sphere(1, {0, 0, 0}), sphere(1, {1.5f, 0, 0})); },
         {{{0.75f, 0, 0}, kNX, 0.5f}}},
        {"spheres apart", [&](auto& l) { return lmCollideSphereSphere(l, sphere(1, {0, 0, 0}), sphere(1, {2.01f, 0, 0})); },
         {}},
        {"sphere centre exactly on a box face counts as inside",
         [&](auto& l) { return lmCollideSphereBox(l, sphere(0.25f, {0.5f, 0, 0}), unit); }, {{{0.5f, 0, 0}, kX, 0.25f}}},
        {"sphere outside a face", [&](auto& l) { return lmCollideSphereBox(l, sphere(0.25f, {0.7f, 0, 0}), unit); },
         {{{0.5f, 0, 0}, kX, 0.05f}}},
        {"sphere touching a face (depth 0)", [&](auto& l) { return lmCollideSphereBox(l, sphere(0.25f, {0, 0.75f, 0}), unit); },
         {{{0, 0.5f, 0}, kY, 0}}},
        {"sphere off a face", [&](auto& l) { return lmCollideSphereBox(l, sphere(0.25f, {0, 0, -0.76f}), unit); }, {}},
        {"sphere at a corner", [&](auto& l) { return lmCollideSphereBox(l, sphere(0.2f, {0.6f, 0.6f, 0.6f}), unit); },
         {{{0.5f, 0.5f, 0.5f}, diagonal, corner}}},
        {"sphere centre inside takes the nearest face",
         [&](auto& l) { return lmCollideSphereBox(l, sphere(0.1f, {0, 0.3f, 0.1f}), unit); }, {{{0, 0.3f, 0.1f}, kY, 0.3f}}},
        {"sphere centre at the box centre takes -x (ties to the lower axis)",
         [&](auto& l) { return lmCollideSphereBox(l, sphere(0.1f, {0, 0, 0}), unit); }, {{{0, 0, 0}, kNX, 0.6f}}},
        {"sphere in a plane", [&](auto& l) { return lmCollideSpherePlane(l, sphere(1, {0, 0.5f, 0}), Ground()); },
         {{{0, -0.5f, 0}, kY, 0.5f}}},
        {"sphere above a plane", [&](auto& l) { return lmCollideSpherePlane(l, sphere(1, {0, 1.01f, 0}), Ground()); }, {}},
        {"sphere in a moved plane",
         [&](auto& l) { return lmCollideSpherePlane(l, sphere(1, {0, 2.5f, 0}), Ground(Translation(0, 2, 0))); },
         {{{0, 1.5f, 0}, kY, 0.5f}}},
        {"ray hits a sphere from outside",
         [&](auto& l) { return lmCollideSphereRay(l, sphere(1, {0, 0, 0}), lmPlaceRay(10, Translation(0, 0, -5))); },
         {{{0, 0, -1}, kNZ, 4}}},
        {"ray from inside a sphere hits the far side, normal inward",
         [&](auto& l) { return lmCollideSphereRay(l, sphere(1, {0, 0, 0}), lmPlaceRay(10, Translation(0, 0, 0.5f))); },
         {{{0, 0, 1}, kNZ, 0.5f}}},
        {"ray too short for the sphere",
         [&](auto& l) { return lmCollideSphereRay(l, sphere(1, {0, 0, 0}), lmPlaceRay(3.9f, Translation(0, 0, -5))); }, {}},
        {"sphere behind the ray",
         [&](auto& l) { return lmCollideSphereRay(l, sphere(1, {0, 0, 0}), lmPlaceRay(10, Translation(0, 0, 1.5f))); }, {}},
    });
}

TEST(RayRoutines, Cases)
{
    const lmBoxDesc unit = Box(1, IdentityMatrix());
    const lmMatrix4 down = AxisPose(kX, kPi / 2, lmVector3(0, 5, 0)); // +z turns to -y
    // A ray ends at its length: the box face at z = -0.5 is 4.5 from a start at z = -5, so length
    // 10 hits and 4.4 misses. The normal is turned against the ray, so crossing the ground from
    // below gives -y, and leaving a box from inside gives the exit face's inward direction. A ray
    // lying in the plane has no single crossing point and reports nothing.
    RunCases({
        {"ray enters a box", [&](auto& l) { return lmCollideRayBox(l, lmPlaceRay(10, Translation(0, 0, -5)), unit); },
         {{{0, 0, -0.5f}, kNZ, 4.5f}}},
        {"ray from inside a box reports the exit face",
         [&](auto& l) { return lmCollideRayBox(l, lmPlaceRay(10, IdentityMatrix()), unit); }, {{{0, 0, 0.5f}, kNZ, 0.5f}}},
        {"ray parallel beside a box", [&](auto& l) { return lmCollideRayBox(l, lmPlaceRay(10, Translation(0, 2, -5)), unit); },
         {}},
        {"ray short of a box", [&](auto& l) { return lmCollideRayBox(l, lmPlaceRay(4.4f, Translation(0, 0, -5)), unit); },
         {}},
        {"ray pointing away from a box",
         [&](auto& l) { return lmCollideRayBox(l, lmPlaceRay(10, Translation(0, 0, 0.6f)), unit); }, {}},
        {"ray down onto a plane", [&](auto& l) { return lmCollideRayPlane(l, lmPlaceRay(10, down), Ground()); },
         {{{0, 0, 0}, kY, 5}}},
        {"ray up through a plane from below",
         [&](auto& l) { return lmCollideRayPlane(l, lmPlaceRay(10, AxisPose(kX, -kPi / 2, lmVector3(0, -1, 0))), Ground()); },
         {{{0, 0, 0}, kNY, 1}}},
        {"ray lying in a plane", [&](auto& l) { return lmCollideRayPlane(l, lmPlaceRay(10, IdentityMatrix()), Ground()); },
         {}},
        {"the plane's transform applies to rays too",
         [&](auto& l) { return lmCollideRayPlane(l, lmPlaceRay(10, down), Ground(Translation(0, 2, 0))); },
         {{{0, 2, 0}, kY, 3}}},
    });
}

TEST(CapsuleRoutines, Cases)
{
    const lmMatrix4 alongX = AxisPose(kY, kPi / 2); // local z becomes world x
    const lmMatrix4 alongY = AxisPose(kX, -kPi / 2);
    // length is the segment between the cap centres, without the caps: radius 1 and length 2 reach
    // from z = -2 to 2.
    const auto capsule = [](float r, float length, const lmMatrix4& M) { return lmPlaceCapsule(r, length, M); };
    const auto sphere = [](float r, const lmVector3& c) { return lmSphereDesc{c, r}; };
    // M is a copy whose row 3 holds the translation, so this replaces the position and keeps the
    // rotation.
    const auto at = [](lmMatrix4 M, float x, float y, float z) {
        M[3][0] = x;
        M[3][1] = y;
        M[3][2] = z;
        return M;
    };
    const lmBoxDesc box2 = Box(2, IdentityMatrix());
    // The segment's near end is at (1.3, 1.3) and the box edge at (1, 1), 0.3 * sqrt(2) = 0.4243
    // apart, so the depth is 0.5 - 0.4243 = 0.0757.
    const float edgeDepth = 0.5f - 0.3f * std::sqrt(2.0f);
    // Half the depth back into the box along the diagonal, as its share on x and on y: 0.0757 *
    // 0.5 * 0.7071 = 0.0268, so the contact is at 0.9732 on both.
    const float edgeShift = edgeDepth * 0.5f * kHalfDiag;
    // Against a plane, a capsule's contacts lie midway through the overlap, unlike those of a
    // sphere or box: at height 0.9 with radius 1 the underside is at -0.1 and the contacts at
    // -0.05.
    RunCases({
        {"capsule lying flat on a plane touches under each end",
         [&](auto& l) { return lmCollideCapsulePlane(l, capsule(1, 2, Translation(0, 0.9f, 0)), Ground()); },
         {{{0, -0.05f, -1}, kY, 0.1f}, {{0, -0.05f, 1}, kY, 0.1f}}},
        {"capsule standing on a plane", [&](auto& l) { return lmCollideCapsulePlane(l, capsule(1, 2, at(alongY, 0, 1.9f, 0)), Ground()); },
         {{{0, -0.05f, 0}, kY, 0.1f}}},
        {"capsule side against a sphere",
         [&](auto& l) { return lmCollideCapsuleSphere(l, capsule(0.5f, 2, IdentityMatrix()), sphere(0.5f, {0.8f, 0, 0.5f})); },
         {{{0.4f, 0, 0.5f}, kNX, 0.2f}}},
        {"sphere centre on the capsule's segment",
         [&](auto& l) { return lmCollideCapsuleSphere(l, capsule(0.5f, 2, IdentityMatrix()), sphere(0.25f, {0, 0, 0.3f})); },
         {{{0, 0, 0.3f}, kY, 0.25f}}},
        {"parallel capsules side by side touch at both ends of their overlap",
         [&](auto& l) {
             // The segments cover z from -1 to 1 and from -0.5 to 1.5, so they share -0.5 to 1,
             // and the contacts go to the ends of that stretch. The axes are 0.8 apart, which
             // leaves 1 - 0.8 = 0.2 of depth.
             return lmCollideCapsuleCapsule(l, capsule(0.5f, 2, IdentityMatrix()), capsule(0.5f, 2, Translation(0.8f, 0, 0.5f)));
         },
         {{{0.4f, 0, -0.5f}, kNX, 0.2f}, {{0.4f, 0, 1}, kNX, 0.2f}}},
        {"crossed capsules", [&](auto& l) {
             return lmCollideCapsuleCapsule(l, capsule(0.5f, 2, IdentityMatrix()), capsule(0.5f, 2, at(alongX, 0, 0.8f, 0)));
         },
         {{{0, 0.4f, 0}, kNY, 0.2f}}},
        {"crossed capsules through one point", [&](auto& l) {
             // The segments cross at the origin, so there is no direction between closest points
             // to use. The expected result is a -y normal and depth 0.25, not the radius sum of
             // 0.75.
             return lmCollideCapsuleCapsule(l, capsule(0.5f, 2, IdentityMatrix()), capsule(0.25f, 2, alongX));
         },
         {{{0, 0, 0}, kNY, 0.25f}}},
        {"capsules end to end apart", [&](auto& l) {
             return lmCollideCapsuleCapsule(l, capsule(0.5f, 2, IdentityMatrix()), capsule(0.5f, 2, Translation(0, 0, 3.01f)));
         },
         {}},
        {"capsule lying on a box face", [&](auto& l) { return lmCollideCapsuleBox(l, capsule(0.5f, 2, at(alongX, 0, 1.4f, 0)), box2); },
         {{{-1, 0.95f, 0}, kY, 0.1f}, {{1, 0.95f, 0}, kY, 0.1f}}},
        {"capsule standing on a box face", [&](auto& l) { return lmCollideCapsuleBox(l, capsule(0.5f, 2, at(alongY, 0, 2.4f, 0)), box2); },
         {{{0, 0.95f, 0}, kY, 0.1f}}},
        {"capsule off a box edge meets the edge's closest point",
         [&](auto& l) { return lmCollideCapsuleBox(l, capsule(0.5f, 2, at(alongX, 2.3f, 1.3f, 0)), box2); },
         {{{1 - edgeShift, 1 - edgeShift, 0}, lmVector3(kHalfDiag, kHalfDiag, 0), edgeDepth}}},
        {"capsule above a box", [&](auto& l) { return lmCollideCapsuleBox(l, capsule(0.5f, 2, at(alongX, 0, 1.51f, 0)), box2); },
         {}},
        {"ray through a capsule's side", [&](auto& l) {
             // Unlike a sphere or box, a capsule reports both crossings, at 4 and 6 along the ray,
             // and both normals face against it.
             return lmCollideCapsuleRay(l, capsule(1, 2, IdentityMatrix()), lmPlaceRay(10, at(alongX, -5, 0, 0)));
         },
         {{{-1, 0, 0}, kNX, 4}, {{1, 0, 0}, kNX, 6}}},
        {"a hit at t = 0 is reported", [&](auto& l) {
             return lmCollideCapsuleRay(l, capsule(1, 2, IdentityMatrix()), lmPlaceRay(10, at(alongX, -1, 0, 0)));
         },
         {{{-1, 0, 0}, kNX, 0}, {{1, 0, 0}, kNX, 2}}},
        {"a hit at t = L is not", [&](auto& l) {
             // The entry at x = -1 is exactly 4 from the start, equal to the ray's length. With
             // the case above, this makes the range of hits half-open: 0 is included and the
             // length is not.
             return lmCollideCapsuleRay(l, capsule(1, 2, IdentityMatrix()), lmPlaceRay(4, at(alongX, -5, 0, 0)));
         },
         {}},
        {"ray along the axis meets the end caps", [&](auto& l) {
             // The caps end at z = -2 and 2, one radius beyond the segment, which is 3 and 7 from
             // the start at -5.
             return lmCollideCapsuleRay(l, capsule(1, 2, IdentityMatrix()), lmPlaceRay(10, Translation(0, 0, -5)));
         },
         {{{0, 0, -2}, kNZ, 3}, {{0, 0, 2}, kNZ, 7}}},
    });
}
