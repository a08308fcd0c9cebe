// The pair table, registration rules and the dispatch through lmGeom::Collide.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmcapsulegeom.h"
#include "kelvane/math/lmcompositegeom.h"
#include "kelvane/math/lmcylindergeom.h"
#include "kelvane/math/lmoffsetgeom.h"
#include "kelvane/math/lmplanegeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspheregeom.h"

#include "geom_testing.h"

#include <map>
#include <utility>

using namespace Kelvane_lib;

namespace {

// A shape of any class id, for ids the built-in classes do not use.
class TestGeom : public lmGeom {
public:
    explicit TestGeom(int id) : m_iId(id) {}
    void GetAABB(lmAABox& out, bool) const override { out.SetEmpty(); }
    int GetClassId() const override { return m_iId; }
    int m_iId;
};

// A collider that appends one marked contact whose normal points toward its first shape's side.
int MarkCollider(lmGeomContactList& list, lmGeom*, const lmMatrix4&, lmGeom*, const lmMatrix4&)
{
    // Returns the number of contacts added, so 0 when the list refuses it. Depth 42 and normal +z
    // are the marks ClassListsServeHighIds looks for to tell that this collider ran and whether
    // its normal was flipped.
    return list.AddContact(lmVector3(0, 0, 0), lmVector3(0, 0, 1), 42) ? 1 : 0;
}
int OtherCollider(lmGeomContactList&, lmGeom*, const lmMatrix4&, lmGeom*, const lmMatrix4&)
{
    return 0;
}
// Five separate functions are needed because the pair table compares function addresses; one
// shared collider could not show that a pair had landed in the wrong cell.
int MeshSphere(lmGeomContactList&, lmGeom*, const lmMatrix4&, lmGeom*, const lmMatrix4&) { return 0; }
int MeshBox(lmGeomContactList&, lmGeom*, const lmMatrix4&, lmGeom*, const lmMatrix4&) { return 0; }
int MeshPlane(lmGeomContactList&, lmGeom*, const lmMatrix4&, lmGeom*, const lmMatrix4&) { return 0; }
int MeshRay(lmGeomContactList&, lmGeom*, const lmMatrix4&, lmGeom*, const lmMatrix4&) { return 0; }
int MeshCapsule(lmGeomContactList&, lmGeom*, const lmMatrix4&, lmGeom*, const lmMatrix4&) { return 0; }

// What the mesh module does right after InitCollision.
void RegisterMeshLikeClass()
{
    // Start-up comes first, and the class is registered before its colliders: for a list class, a
    // collider set earlier is lost, as ClassListsServeHighIds checks. Each call names the mesh
    // first, so the reverse orders must come out as swapped entries.
    lmGeom::InitCollision();
    lmGeom::RegisterClass(lmGeom::kClassMesh, "Mesh", 0);
    lmGeom::SetCollider(12, 0, MeshSphere);
    lmGeom::SetCollider(12, 1, MeshBox);
    lmGeom::SetCollider(12, 6, MeshPlane);
    lmGeom::SetCollider(12, 5, MeshRay);
    lmGeom::SetCollider(12, 2, MeshCapsule);
}

struct Entry {
    lmGeomCollider collider;
    bool swapped;
};

} // namespace

TEST(ColliderRegistry, PairTableAfterStartUp)
{
    RegisterMeshLikeClass();
    const Entry none = {nullptr, false};
    const auto own = [](lmGeomCollider c) { return Entry{c, false}; };
    const auto mirror = [](lmGeomCollider c) { return Entry{c, true}; };
    const auto comp = lmCompositeGeom::CollideAny;
    const auto off = lmOffsetGeom::CollideAny;
    // These ids label both rows and columns, so table[r][c] is the pair (ids[r], ids[c]). For
    // example, row 1, column 5 is box with ray: the collider is registered as ray-box, so the cell
    // is mirrored, while row 5, column 1 holds the same function as its own. Composite against
    // offset goes to the composite in both orders.
    const int ids[] = {0, 1, 2, 3, 4, 5, 6, 12};
    // Rows: first id; columns in the order of ids.
    const Entry table[8][8] = {
        {own(lmSphereGeom::CollideSphere), own(lmSphereGeom::CollideBox), mirror(lmCapsuleGeom::CollideSphere),
         mirror(comp), mirror(off), own(lmSphereGeom::CollideRay), own(lmSphereGeom::CollidePlane), mirror(MeshSphere)},
        {mirror(lmSphereGeom::CollideBox), own(lmBoxGeom::CollideBox), mirror(lmCapsuleGeom::CollideBox), mirror(comp),
         mirror(off), mirror(lmRayGeom::CollideBox), own(lmBoxGeom::CollidePlane), mirror(MeshBox)},
        {own(lmCapsuleGeom::CollideSphere), own(lmCapsuleGeom::CollideBox), own(lmCapsuleGeom::CollideCapsule),
         mirror(comp), mirror(off), own(lmCapsuleGeom::CollideRay), own(lmCapsuleGeom::CollidePlane),
         mirror(MeshCapsule)},
        {own(comp), own(comp), own(comp), own(lmCompositeGeom::CollideComposite), own(comp), own(comp), own(comp),
         own(comp)},
        {own(off), own(off), own(off), mirror(comp), own(lmOffsetGeom::CollideOffset), own(off), own(off), own(off)},
        {mirror(lmSphereGeom::CollideRay), own(lmRayGeom::CollideBox), mirror(lmCapsuleGeom::CollideRay), mirror(comp),
         mirror(off), none, own(lmRayGeom::CollidePlane), mirror(MeshRay)},
        {mirror(lmSphereGeom::CollidePlane), mirror(lmBoxGeom::CollidePlane), mirror(lmCapsuleGeom::CollidePlane),
         mirror(comp), mirror(off), mirror(lmRayGeom::CollidePlane), none, mirror(MeshPlane)},
        {own(MeshSphere), own(MeshBox), own(MeshCapsule), mirror(comp), mirror(off), own(MeshRay), own(MeshPlane), none},
    };
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            SCOPED_TRACE(testing::Message() << "pair (" << ids[r] << ", " << ids[c] << ")");
            // Within the table, a pair without a collider still has a definition, whose function
            // pointer is null; hence the assert on the definition and the separate test of its
            // pointer. The swapped flag is compared for filled pairs alone.
            const geomColliderDefinition* d = lmGeom::FindCollider(ids[r], ids[c]);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->m_pfnCollider, table[r][c].collider);
            if (d->m_pfnCollider) {
                EXPECT_EQ(d->m_bSwapped != 0, table[r][c].swapped);
            }
        }
    }
    // The cylinder has no pair at all.
    for (int id = 0; id < lmGeom::kTableClasses; ++id) {
        // Both orders are checked, and the ids include composite and offset, so their for-all
        // colliders must leave the cylinder out.
        EXPECT_EQ(lmGeom::FindCollider(lmGeom::kClassCylinder, id)->m_pfnCollider, nullptr);
        EXPECT_EQ(lmGeom::FindCollider(id, lmGeom::kClassCylinder)->m_pfnCollider, nullptr);
    }
}

TEST(ColliderRegistry, FirstRegistrationWins)
{
    lmGeom::InitCollision();
    lmGeom::SetCollider(lmGeom::kClassSphere, lmGeom::kClassBox, OtherCollider);
    // The sphere-box registration also filled the reverse order, so setting box-sphere outright
    // must fail as well; otherwise the two orders could run different colliders.
    lmGeom::SetCollider(lmGeom::kClassBox, lmGeom::kClassSphere, OtherCollider);
    lmGeom::SetCollider(lmGeom::kClassBox, lmGeom::kClassBox, OtherCollider);
    EXPECT_EQ(lmGeom::FindCollider(0, 1)->m_pfnCollider, lmSphereGeom::CollideBox);
    EXPECT_FALSE(lmGeom::FindCollider(0, 1)->m_bSwapped);
    EXPECT_EQ(lmGeom::FindCollider(1, 0)->m_pfnCollider, lmSphereGeom::CollideBox);
    EXPECT_TRUE(lmGeom::FindCollider(1, 0)->m_bSwapped);
    EXPECT_EQ(lmGeom::FindCollider(1, 1)->m_pfnCollider, lmBoxGeom::CollideBox);
    // A second start-up changes nothing.
    lmGeom::InitCollision();
    EXPECT_EQ(lmGeom::FindCollider(1, 0)->m_pfnCollider, lmSphereGeom::CollideBox);
}

TEST(ColliderRegistry, MirroredPairSwapsShapesAndNegatesNormals)
{
    lmSphereGeom sphere;
    sphere.m_fRadius = 0.5f;
    lmBoxGeom box;
    const lmMatrix4 atBox = IdentityMatrix();
    const lmMatrix4 atSphere = Translation(0.8f, 0, 0);
    int userSphere = 0, userBox = 0;

    lmGeomContactList direct, mirrored;
    ASSERT_EQ(lmGeom::Collide(direct, &sphere, atSphere, &box, atBox, &userSphere, &userBox), 1);
    ASSERT_EQ(lmGeom::Collide(mirrored, &box, atBox, &sphere, atSphere, &userBox, &userSphere), 1);

    const lmGeomContactPoint& d = direct[0];
    const lmGeomContactPoint& m = mirrored[0];
    // The normal follows the caller's order: it points toward the shape passed first, +x to the
    // sphere at 0.8 and -x when the box comes first.
    EXPECT_TRUE(VectorNear(d.m_vNormal, lmVector3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorNear(m.m_vNormal, lmVector3(-1, 0, 0), 1e-6f));
    // Tolerance 0, because both calls run the same function on the same inputs and the swap may
    // change nothing here but the normal.
    EXPECT_TRUE(VectorNear(d.m_vPosition, m.m_vPosition, 0));
    EXPECT_EQ(d.m_fDepth, m.m_fDepth);
    for (const lmGeomContactPoint* c : {&d, &m}) {
        // Unlike the normal, the shape and user pointers stay in the collider's order, so even the
        // mirrored contact names the sphere first. Code that reads m_pGeom1 must not take it for
        // the first argument of Collide.
        EXPECT_EQ(c->m_pGeom1, &sphere);
        EXPECT_EQ(c->m_pGeom2, &box);
        EXPECT_EQ(c->m_pUser1, &userSphere);
        EXPECT_EQ(c->m_pUser2, &userBox);
    }
}

TEST(ColliderRegistry, PairsWithoutColliderReportAndAddNothing)
{
    lmCylinderGeom cylinder;
    lmBoxGeom box;
    lmRayGeom ray;
    // -1, 13 and 99 fit neither the table nor the class lists, 150 is an id no test here
    // registers, and 12 has colliders but none against itself. Registering 150 would take away
    // what the last two pairs rely on.
    TestGeom noClass(-1), between(13), high(99), unregistered(150), meshLike(12);
    RegisterMeshLikeClass();
    const lmMatrix4 I = IdentityMatrix();
    const std::pair<lmGeom*, lmGeom*> pairs[] = {
        {&cylinder, &box}, {&box, &cylinder}, {&cylinder, &cylinder}, {&ray, &ray},  {&meshLike, &meshLike},
        {&noClass, &box},  {&box, &noClass},  {&between, &box},       {&high, &box}, {&unregistered, &box},
        {&box, &unregistered}};
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(testing::Message() << "ids " << a->GetClassId() << ", " << b->GetClassId());
        lmGeomContactList list;
        // Two contacts are there beforehand, so the size check below shows that a failed dispatch
        // neither adds to the list nor clears it.
        list.AddDefault(2);
        LogCapture log;
        EXPECT_EQ(lmGeom::Collide(list, a, I, b, I, nullptr, nullptr), 0);
        EXPECT_EQ(log.m_text, "No collision definition\n");
        EXPECT_EQ(list.Size(), 2);
    }
}

TEST(ColliderRegistry, IdsOutsideTheTableAreRefused)
{
    lmGeom::InitCollision();
    for (const int id : {-1, -100, 13, 50, 99}) {
        SCOPED_TRACE(id);
        LogCapture log;
        lmGeom::RegisterClass(id, "Outside", 0);
        EXPECT_NE(log.m_text.find("fits neither"), std::string::npos);
        lmGeom::SetCollider(id, lmGeom::kClassBox, MarkCollider);
        lmGeom::SetCollider(lmGeom::kClassBox, id, MarkCollider);
        lmGeom::SetColliderForAll(id, MarkCollider);
        // An id out of range yields no definition at all, unlike a table pair without a collider,
        // which yields a definition with a null function.
        EXPECT_EQ(lmGeom::FindCollider(id, lmGeom::kClassBox), nullptr);
        EXPECT_EQ(lmGeom::FindCollider(lmGeom::kClassBox, id), nullptr);
        EXPECT_EQ(lmGeom::FindCollider(id, id), nullptr);
    }
    // The for-all calls above must not have reached the real classes.
    EXPECT_EQ(lmGeom::FindCollider(lmGeom::kClassRay, lmGeom::kClassRay)->m_pfnCollider, nullptr);
}

TEST(ColliderRegistry, ClassListsServeHighIds)
{
    lmGeom::InitCollision();
    // A collider set before its class exists is lost; the for-all colliders reach it on registration.
    lmGeom::SetCollider(101, lmGeom::kClassBox, MarkCollider);
    lmGeom::RegisterClass(101, "Late", 0);
    EXPECT_EQ(lmGeom::FindCollider(101, lmGeom::kClassBox), nullptr);
    ASSERT_NE(lmGeom::FindCollider(101, lmGeom::kClassComposite), nullptr);
    EXPECT_EQ(lmGeom::FindCollider(101, lmGeom::kClassComposite)->m_pfnCollider, lmCompositeGeom::CollideAny);
    EXPECT_TRUE(lmGeom::FindCollider(101, lmGeom::kClassComposite)->m_bSwapped);
    EXPECT_FALSE(lmGeom::FindCollider(lmGeom::kClassComposite, 101)->m_bSwapped);
    EXPECT_EQ(lmGeom::FindCollider(lmGeom::kClassOffset, 101)->m_pfnCollider, lmOffsetGeom::CollideAny);

    lmGeom::RegisterClass(100, "High", 0);
    lmGeom::SetCollider(100, lmGeom::kClassBox, MarkCollider);
    // This repeat and the reversed call below must both lose to MarkCollider, so the
    // first-registration rule holds in the class lists too.
    lmGeom::SetCollider(100, lmGeom::kClassBox, OtherCollider);
    lmGeom::SetCollider(lmGeom::kClassBox, 100, OtherCollider);
    lmGeom::SetCollider(100, 101, MarkCollider);
    TestGeom high(100), late(101);
    lmBoxGeom box;
    const lmMatrix4 I = IdentityMatrix();
    int userHigh = 0, userBox = 0;
    // normalZ also tells the order: 1 for a pair as registered, -1 for a swapped one. Box with 100
    // runs MarkCollider with the high shape first, which adds z = 1, and Collide turns it to -1.
    struct Case {
        lmGeom* a;
        lmGeom* b;
        void* userA;
        float normalZ;
    };
    for (const Case& c : {Case{&high, &box, &userHigh, 1}, Case{&box, &high, &userBox, -1},
                          Case{&high, &late, &userHigh, 1}, Case{&late, &high, nullptr, -1}}) {
        SCOPED_TRACE(testing::Message() << c.a->GetClassId() << " with " << c.b->GetClassId());
        lmGeomContactList list;
        ASSERT_EQ(lmGeom::Collide(list, c.a, I, c.b, I, c.userA, nullptr), 1);
        EXPECT_EQ(list[0].m_fDepth, 42);
        EXPECT_EQ(list[0].m_vNormal.z, c.normalZ);
        // Swapped pairs hand back the collider's own first shape first.
        EXPECT_EQ(list[0].m_pGeom1, c.normalZ > 0 ? c.a : c.b);
    }
}

TEST(ColliderRegistry, OverfullCollisionsSaturateTheList)
{
    lmBoxGeom box;
    lmCompositeGeom pile;
    const lmMatrix4 I = IdentityMatrix();
    // The same box is added 300 times at one pose, so each part coincides with the box it is
    // tested against. The box is declared before the pile and so outlives it.
    for (int i = 0; i < 300; ++i)
        pile.AddSubGeom(&box, I);
    lmGeomContactList list;
    LogCapture log;
    // Four contacts per box, 1200 in all: the list keeps 984 and counts the rest.
    EXPECT_EQ(lmGeom::Collide(list, &pile, I, &box, I, nullptr, nullptr), lmGeomContactList::kMaxContacts);
    EXPECT_EQ(list.Size(), lmGeomContactList::kMaxContacts);
    EXPECT_EQ(list.Dropped(), 1200 - lmGeomContactList::kMaxContacts);
    // Index 983 is the last contact kept. Its first shape is the pile, not the box inside it that
    // was hit.
    EXPECT_EQ(list[983].m_pGeom1, &pile);
}
