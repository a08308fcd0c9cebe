// Local boxes of every shape class, and the composite and offset containers.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmcapsulegeom.h"
#include "kelvane/math/lmcompositegeom.h"
#include "kelvane/math/lmcylindergeom.h"
#include "kelvane/math/lmoffsetgeom.h"
#include "kelvane/math/lmplanegeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspheregeom.h"

#include "geom_testing.h"

#include <cfloat>
#include <memory>
#include <vector>

using namespace Kelvane_lib;

namespace {

// Checks the bounding boxes that the shape classes report, and the contacts that composite and
// offset containers pass on from the shapes inside them. BoxOf asks a shape for its exact or loose
// box, Cube builds boxes centred on the origin, and SameBox compares result and expectation with a
// small tolerance. The collision tests call lmGeom::Collide with a matrix for both shapes, then
// look at the contact list, the log text or the composite's stored matrices. Children are stack
// objects handed over by address, so they have to live as long as the container is in use.
lmAABox Cube(float h)
{
    return lmAABox(lmVector3(-h, -h, -h), lmVector3(h, h, h));
}

lmAABox BoxOf(const lmGeom& g, bool exact)
{
    // Starts from a box that is not empty and matches no expectation here, so a GetAABB that
    // leaves its output untouched is caught instead of passing on a default value.
    lmAABox box(lmVector3(1, 2, 3), lmVector3(4, 5, 6));
    g.GetAABB(box, exact);
    return box;
}

::testing::AssertionResult SameBox(const lmAABox& a, const lmAABox& b)
{
    if (VectorNear(a.m_vMin, b.m_vMin, 1e-6f) && VectorNear(a.m_vMax, b.m_vMax, 1e-6f))
        return ::testing::AssertionSuccess();
    // The tolerance of 0 is no second check: VectorNear is called again for the message it
    // carries, which describes the corner.
    return ::testing::AssertionFailure() << "[" << VectorNear(a.m_vMin, b.m_vMin, 0).message() << "] to ["
                                         << VectorNear(a.m_vMax, b.m_vMax, 0).message() << "]";
}

} // namespace

TEST(ShapeBoxes, ExactAndLoose)
{
    lmSphereGeom sphere;
    sphere.m_fRadius = 2;
    lmBoxGeom unitBox, box;
    box.m_vSides = lmVector3(2, 4, 6);
    lmCapsuleGeom capsule;
    lmRayGeom ray, emptyRay;
    ray.m_fLength = 3;
    emptyRay.m_fLength = 0;
    lmCylinderGeom cylinder;
    cylinder.m_fRadius = 0.5f;
    cylinder.m_fLength = 4;
    lmPlaneGeom plane;
    lmAABox empty;

    struct Case {
        const char* name;
        // A reference, because holding lmGeom by value would lose the derived shape; the shapes
        // above therefore have to outlive the table.
        const lmGeom& geom;
        lmAABox exact;
        lmAABox loose;
    };
    // Loose boxes use one half size for the three axes, taken from how far the shape reaches from
    // its origin. The box has half sides 1, 2 and 3, giving sqrt(1 + 4 + 9) = sqrt(14). The ray
    // starts at the origin, so its full length 3 counts. The cylinder adds its radius to half its
    // length, 0.5 + 4 / 2 = 2.5, which is more than its half diagonal of about 2.06.
    const Case cases[] = {
        {"sphere", sphere, Cube(2), Cube(2)},
        {"unit box: loose half diagonal sqrt(0.75)", unitBox, Cube(0.5f), Cube(0.8660254f)},
        {"box", box, lmAABox(lmVector3(-1, -2, -3), lmVector3(1, 2, 3)), Cube(std::sqrt(14.0f))},
        {"capsule", capsule, lmAABox(lmVector3(-1, -1, -1.5f), lmVector3(1, 1, 1.5f)), Cube(1.5f)},
        {"ray", ray, lmAABox(lmVector3(-0.005f, -0.005f, 0), lmVector3(0.005f, 0.005f, 3)), Cube(3)},
        {"ray of length 0 is still 0.01 wide", emptyRay,
         lmAABox(lmVector3(-0.005f, -0.005f, 0), lmVector3(0.005f, 0.005f, 0)), Cube(0)},
        {"cylinder", cylinder, lmAABox(lmVector3(-0.5f, -0.5f, -2), lmVector3(0.5f, 0.5f, 2)), Cube(2.5f)},
        {"plane", plane, empty, empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SameBox(BoxOf(c.geom, true), c.exact));
        EXPECT_TRUE(SameBox(BoxOf(c.geom, false), c.loose));
    }
    // The table shows that the plane's box equals a default one; this shows that such a box also
    // counts as empty.
    EXPECT_TRUE(BoxOf(plane, true).IsEmpty());
}

TEST(ShapeDefaults, ClassIdsAndFields)
{
    lmPlaneGeom plane;
    EXPECT_TRUE(VectorNear(plane.m_vNormal, lmVector3(0, 1, 0), 0));
    EXPECT_EQ(plane.m_fDistance, 0);
    lmOffsetGeom offset;
    lmCompositeGeom composite;
    EXPECT_EQ(offset.m_pChild, nullptr);
    EXPECT_TRUE(MatrixNear(offset.m_mOffset, IdentityMatrix(), 0));
    EXPECT_TRUE(MatrixNear(composite.m_mTransform, IdentityMatrix(), 0));
    // The ids are written as numbers, so renumbering a class fails here. The shapes are deleted
    // through lmGeom pointers, which requires a virtual destructor there.
    const std::pair<const lmGeom*, int> ids[] = {
        {new lmSphereGeom, 0},  {new lmBoxGeom, 1}, {new lmCapsuleGeom, 2},  {new lmCompositeGeom, 3},
        {new lmOffsetGeom, 4}, {new lmRayGeom, 5}, {new lmPlaneGeom, 6}, {new lmCylinderGeom, 7}};
    for (const auto& [geom, id] : ids) {
        EXPECT_EQ(geom->GetClassId(), id);
        EXPECT_EQ(geom->m_uReserved, 0u);
        delete geom;
    }
}

TEST(CompositeGeom, Boxes)
{
    lmBoxGeom box2;
    box2.m_vSides = lmVector3(2, 2, 2);
    lmPlaneGeom plane;

    lmCompositeGeom empty;
    EXPECT_TRUE(BoxOf(empty, true).IsEmpty());
    // An empty composite holds nothing in either mode (not an infinite cube).
    EXPECT_TRUE(BoxOf(empty, false).IsEmpty());

    lmCompositeGeom one;
    one.AddSubGeom(&box2, Translation(10, 0, 0));
    // Half a side is 1, so a placement at x = 10 gives 9 to 11.
    EXPECT_TRUE(SameBox(BoxOf(one, true), lmAABox(lmVector3(9, -1, -1), lmVector3(11, 1, 1))));
    // One entry: its own loose box, without its placement.
    EXPECT_TRUE(SameBox(BoxOf(one, false), Cube(std::sqrt(3.0f))));

    lmCompositeGeom two;
    // The same box object is entered twice: entries share a shape and differ by their placement.
    two.AddSubGeom(&box2, Translation(10, 0, 0));
    two.AddSubGeom(&plane, Translation(0, 50, 0));
    two.AddSubGeom(&box2, Translation(-2, 3, 0));
    // The boxes cover x 9 to 11 and -3 to -1, y -1 to 1 and 2 to 4, so their union runs from (-3,
    // -1, -1) to (11, 4, 1).
    const lmAABox exact(lmVector3(-3, -1, -1), lmVector3(11, 4, 1));
    EXPECT_TRUE(SameBox(BoxOf(two, true), exact)); // the plane widens nothing
    // With several entries the loose half size is half the diagonal of the exact box: its sides
    // 14, 5 and 2 give sqrt(49 + 6.25 + 1) = 7.5.
    EXPECT_TRUE(SameBox(BoxOf(two, false), Cube(std::sqrt(7 * 7 + 2.5f * 2.5f + 1.0f))));

    // Entries without a shape (as an archive leaves them) add nothing.
    lmCompositeGeom hollow;
    hollow.AddSubGeom(nullptr, IdentityMatrix());
    hollow.AddSubGeom(&box2, IdentityMatrix());
    EXPECT_TRUE(SameBox(BoxOf(hollow, true), Cube(1)));
}

TEST(OffsetGeom, BoxesFollowTheChild)
{
    lmOffsetGeom offset;
    EXPECT_TRUE(BoxOf(offset, true).IsEmpty());
    EXPECT_TRUE(BoxOf(offset, false).IsEmpty());
    lmBoxGeom box;
    offset.m_pChild = &box;
    offset.m_mOffset = Translation(0, 2, 0);
    EXPECT_TRUE(SameBox(BoxOf(offset, true), lmAABox(lmVector3(-0.5f, 1.5f, -0.5f), lmVector3(0.5f, 2.5f, 0.5f))));
    const float h = 0.8660254f;
    // Unlike a composite with one entry, an offset does move the loose box: it is centred on y =
    // 2.
    EXPECT_TRUE(SameBox(BoxOf(offset, false), lmAABox(lmVector3(-h, 2 - h, -h), lmVector3(h, 2 + h, h))));
    lmPlaneGeom plane;
    offset.m_pChild = &plane;
    EXPECT_TRUE(BoxOf(offset, true).IsEmpty());
}

TEST(CompositeGeom, CombinedMatricesFollowTheTransform)
{
    lmBoxGeom box;
    lmCompositeGeom composite;
    composite.AddSubGeom(&box, Translation(1, 0, 0));
    // Adding an entry already fills its combined matrix, here with the bare placement since the
    // composite's own transform is still the identity.
    EXPECT_TRUE(MatrixNear(composite.m_subGeoms[0].m_mCombined, Translation(1, 0, 0), 0));

    lmGeomContactList list;
    const lmMatrix4 at = Translation(0, 5, 0);
    lmGeom::Collide(list, &composite, at, &box, Translation(1, 5, 0), nullptr, nullptr);
    EXPECT_EQ(list.Size(), 4);
    // The entry's (1, 0, 0) and the composite's (0, 5, 0) add up to the other box's position, so
    // the two boxes coincide.
    EXPECT_TRUE(MatrixNear(composite.m_subGeoms[0].m_mCombined, Translation(1, 5, 0), 0));

    // The same transform again recomputes nothing: a marked combined matrix survives.
    lmMatrix4 marked = Translation(7, 7, 7);
    composite.m_subGeoms[0].m_mCombined = marked;
    list.Reset();
    lmGeom::Collide(list, &composite, at, &box, Translation(1, 5, 0), nullptr, nullptr);
    EXPECT_TRUE(MatrixNear(composite.m_subGeoms[0].m_mCombined, marked, 0));
    // The marked matrix puts the entry at (7, 7, 7), far from the box at (1, 5, 0); finding no
    // contact proves that the collision works from the stored matrix.
    EXPECT_EQ(list.Size(), 0);

    // One float changed recomputes every entry.
    lmMatrix4 moved = at;
    // Row 3 holds the translation, so this shifts z. The change is far too small to matter for the
    // contacts but must still count as a different transform.
    moved[3][2] = 1e-6f;
    list.Reset();
    lmGeom::Collide(list, &composite, moved, &box, Translation(1, 5, 0), nullptr, nullptr);
    EXPECT_TRUE(MatrixNear(composite.m_subGeoms[0].m_mCombined, Translation(1, 5, 1e-6f), 0));
    EXPECT_EQ(list.Size(), 4);
}

TEST(CompositeGeom, ContactsCarryTheContainers)
{
    lmBoxGeom box;
    lmCompositeGeom a, b;
    // The unit boxes at y = 1 and y = -1 leave a gap from -0.5 to 0.5. A box at y = 0.1 covers
    // -0.4 to 0.6, so it enters the upper one by 0.1 and misses the lower one by 0.1.
    a.AddSubGeom(&box, Translation(0, 1, 0));
    a.AddSubGeom(&box, Translation(0, -1, 0));
    b.AddSubGeom(&box, IdentityMatrix());
    lmOffsetGeom offset;
    offset.m_pChild = &box;
    offset.m_mOffset = Translation(0, 1, 0);
    lmOffsetGeom lonely;
    lmCompositeGeom empty;
    lmCompositeGeom hollow;
    hollow.AddSubGeom(nullptr, IdentityMatrix());
    const lmMatrix4 I = IdentityMatrix();
    const lmMatrix4 up = Translation(0, 0.1f, 0);    // a unit box here overlaps a's upper box by 0.1
    const lmMatrix4 down = Translation(0, -0.9f, 0); // puts the offset's child there

    struct Case {
        const char* name;
        lmGeom* first;
        lmMatrix4 atFirst;
        lmGeom* second;
        lmMatrix4 atSecond;
        int contacts;
        float normalY; // of every contact
        // True when the contact names the second argument as m_pGeom1 and the first as m_pGeom2.
        bool mirrored;
    };
    // The normal points towards the first argument in each touching case, even where the two
    // shapes are reported swapped. The swap happens when the second argument is the container to
    // be opened first: a composite comes before an offset, and an offset before a plain shape. For
    // "box with composite" the box lies below, so the normal is -1 while m_pGeom1 is the
    // composite.
    const Case cases[] = {
        {"composite with composite", &a, I, &b, up, 4, 1, false},
        {"composite with box", &a, I, &box, up, 4, 1, false},
        {"box with composite", &box, up, &a, I, 4, -1, true},
        {"composite with offset", &a, I, &offset, down, 4, 1, false},
        {"offset with composite", &offset, down, &a, I, 4, -1, true},
        {"offset with offset", &offset, I, &offset, Translation(0, 0.9f, 0), 4, -1, false},
        {"offset with box", &offset, I, &box, Translation(0, 1.9f, 0), 4, -1, false},
        {"box with offset", &box, Translation(0, 1.9f, 0), &offset, I, 4, 1, true},
        {"offset without child", &lonely, I, &box, I, 0, 0, false},
        {"offset without child with offset", &offset, I, &lonely, I, 0, 0, false},
        {"empty composite", &empty, I, &box, I, 0, 0, false},
        {"composite of empty entries", &hollow, I, &box, I, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lmGeomContactList list;
        LogCapture log;
        EXPECT_EQ(lmGeom::Collide(list, c.first, c.atFirst, c.second, c.atSecond, nullptr, nullptr), c.contacts);
        // Missing children are a normal state, so those cases must yield no contacts without
        // logging a missing collider.
        EXPECT_EQ(log.m_text, "");
        // Stops the test on a mismatch, since the loop below would pass without checking anything
        // on an empty list.
        ASSERT_EQ(list.Size(), c.contacts);
        for (const lmGeomContactPoint& p : list) {
            EXPECT_NEAR(p.m_vNormal.y, c.normalY, 1e-5f);
            EXPECT_NEAR(p.m_fDepth, 0.1f, 1e-5f);
            // The containers, never their children, are the contact's shapes.
            EXPECT_EQ(p.m_pGeom1, c.mirrored ? c.second : c.first);
            EXPECT_EQ(p.m_pGeom2, c.mirrored ? c.first : c.second);
        }
    }
}

TEST(CompositeGeom, InnerPairsWithoutColliderAreReported)
{
    lmCylinderGeom cylinder;
    lmBoxGeom box;
    lmCompositeGeom composite;
    // The cylinder goes in first, so the four contacts also show that a pair without a collider
    // does not stop the entries after it.
    composite.AddSubGeom(&cylinder, IdentityMatrix());
    composite.AddSubGeom(&box, IdentityMatrix());
    lmGeomContactList list;
    LogCapture log;
    EXPECT_EQ(lmGeom::Collide(list, &composite, IdentityMatrix(), &box, IdentityMatrix(), nullptr, nullptr), 4);
    // Exactly one message: the cylinder against the box reports, the box against the box does not.
    EXPECT_EQ(log.m_text, "No collision definition\n");
}
