// The mesh-box collider: which axis wins, the contacts each kind of axis makes, merging, and the
// cache and tree paths on a terrain.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/mesh/lmeshgeom.h"

#include "meshdistance.h"
#include "mesh_testing.h"

#include <memory>
#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {


int Collide(lmGeomContactList& list, lMeshGeom& mesh, lmBoxGeom& box, const lmMatrix4& at)
{
    return lmGeom::Collide(list, &mesh, Identity(), &box, at, nullptr, nullptr);
}


// A right triangle with legs of 8 in y = 0 whose outside, for the box collider, is up (its A, B, C face
// normal points down).
const std::vector<float> kRightTriangle = {0, 0, 0, 8, 0, 0, 0, 0, 8};

bool HasContactAt(const lmGeomContactList& list, const lmVector3& p)
{
    for (const lmGeomContactPoint& c : list)
        if (lmVector3::DistanceSquared(c.m_vPosition, p) < 1e-8f)
            return true;
    return false;
}

} // namespace

TEST(MeshBox, BoxRestingOnTheTriangleFace)
{
    Colliders();
    std::unique_ptr<lMeshGeom> mesh(MeshOf({kRightTriangle}));
    lmBoxGeom box;
    lmGeomContactList list;
    ASSERT_EQ(Collide(list, *mesh, box, Translation(2, 0.4f, 2)), 4);
    for (const lmGeomContactPoint& c : list) {
        EXPECT_NEAR(c.m_fDepth, 0.1f, 1e-5f);
        ExpectNear(c.m_vNormal, V(0, -1, 0));
        EXPECT_NEAR(c.m_vPosition.y, -0.1f, 1e-5f);
    }
    for (const float x : {1.5f, 2.5f})
        for (const float z : {1.5f, 2.5f})
            EXPECT_TRUE(HasContactAt(list, V(x, -0.1f, z))) << x << " " << z;
}

TEST(MeshBox, ContactsOfTwoTrianglesUnderADiagonalMerge)
{
    Colliders();
    // The square [0, 8]^2 cut along x = z, the box's bottom diagonal on the cut.
    std::unique_ptr<lMeshGeom> mesh(MeshOf({{0, 0, 0, 8, 0, 0, 8, 0, 8}, {0, 0, 0, 8, 0, 8, 0, 0, 8}}));
    lmBoxGeom box;
    lmGeomContactList list;
    ASSERT_EQ(Collide(list, *mesh, box, Translation(4, 0.4f, 4)), 4);
    for (const float x : {3.5f, 4.5f})
        for (const float z : {3.5f, 4.5f})
            EXPECT_TRUE(HasContactAt(list, V(x, -0.1f, z))) << x << " " << z;
}

TEST(MeshBox, BoxOnTheInsideOfTheTriangleTakesItsOwnFace)
{
    Colliders();
    // Outside down: the triangle-normal axis would push the box 0.9; its bottom face pushes 0.1.
    std::unique_ptr<lMeshGeom> mesh(MeshOf({{0, 0, 0, 0, 0, 8, 8, 0, 0}}));
    lmBoxGeom box;
    lmGeomContactList list;
    ASSERT_EQ(Collide(list, *mesh, box, Translation(2, 0.4f, 2)), 4);
    for (const lmGeomContactPoint& c : list) {
        EXPECT_NEAR(c.m_fDepth, 0.1f, 1e-5f);
        ExpectNear(c.m_vNormal, V(0, -1, 0));
        EXPECT_NEAR(c.m_vPosition.y, 0, 1e-5f);
    }
    EXPECT_TRUE(HasContactAt(list, V(1.5f, 0, 2.5f)));
}

TEST(MeshBox, CrossingEdgesMeetInOneContact)
{
    Colliders();
    // A vertical triangle in x = 0 whose top edge runs along z at y = 0; the box turned 45 degrees
    // about x so its lowest edge runs along x, 0.01 below that edge.
    std::unique_ptr<lMeshGeom> mesh(MeshOf({{0, 0, -5, 0, -5, 0, 0, 0, 5}}));
    lmBoxGeom box;
    const float r = std::sqrt(0.5f);
    lmMatrix4 at = Identity();
    at[1][1] = r, at[1][2] = r;
    at[2][1] = -r, at[2][2] = r;
    at[3][1] = r - 0.01f;
    lmGeomContactList list;
    ASSERT_EQ(Collide(list, *mesh, box, at), 1);
    ExpectNear(list[0].m_vPosition, V(0, -0.01f, 0), 1e-4f);
    ExpectNear(list[0].m_vNormal, V(0, -1, 0), 1e-4f);
    EXPECT_NEAR(list[0].m_fDepth, 0.01f, 1e-4f);
    // Moved along its edge, the contact stays on the box's edge and on the triangle's line.
    at[3][0] = 0.3f;
    list.Reset();
    ASSERT_EQ(Collide(list, *mesh, box, at), 1);
    EXPECT_NEAR(list[0].m_vPosition.x, 0, 1e-4f);
    EXPECT_GE(list[0].m_vPosition.x, 0.3f - 0.5f - 1e-5f);
}

TEST(MeshBox, FarBoxMakesNoContact)
{
    Colliders();
    std::unique_ptr<lMeshGeom> mesh(MeshOf({kRightTriangle}));
    lmBoxGeom box;
    lmGeomContactList list;
    for (const lmMatrix4& at : {Translation(2, 3, 2), Translation(20, 0, 20), Translation(-2, 0, 2)})
        EXPECT_EQ(Collide(list, *mesh, box, at), 0);
    EXPECT_EQ(list.Size(), 0);
}

// A triangle of zero area has no normal axis, but the box's axes and the edge crosses still decide:
// a sliver through the box is pushed out by the box's face, one under its lowest edge by the edge
// axis, and one just below that edge is apart. Through the tree and through a cache alike.
TEST(MeshBox, ZeroAreaTriangleKeepsTheBoxAndEdgeAxes)
{
    Colliders();
    const float r = std::sqrt(0.5f);
    // The unit box turned 45 degrees about x: its lowest edge runs along x, r below its centre.
    const auto turned = [r](float y) {
        lmMatrix4 at = Identity();
        at[1][1] = r, at[1][2] = r;
        at[2][1] = -r, at[2][2] = r;
        at[3][1] = y;
        return at;
    };
    struct Case {
        const char* name;
        std::vector<float> sliver;  // three points on a line
        lmMatrix4 at;
        std::vector<lmVector3> positions;  // the contacts, all with normal (0, -1, 0)
        float depth;
    };
    const Case cases[] = {
        {"through the bottom face", {0, 0, 2, 4, 0, 2, 8, 0, 2}, Translation(2, 0.4f, 2), {V(1.5f, 0, 2), V(2.5f, 0, 2)}, 0.1f},
        {"under the lowest edge", {0, 0, -5, 0, 0, 0, 0, 0, 5}, turned(r - 0.01f), {V(0, -0.01f, 0)}, 0.01f},
        {"just below the lowest edge", {0, 0, -5, 0, 0, 0, 0, 0, 5}, turned(r + 0.01f), {}, 0},
    };
    for (const Case& c : cases) {
        for (const bool cached : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (cached ? ", cached" : ", tree"));
            std::unique_ptr<lMeshGeom> mesh(MeshOf({c.sliver}));
            lMeshGeom::TriangleCache cache;
            if (cached) {
                // The cache holds what it is given; the box test meets the triangle without the tree.
                lmTri<float> tri;
                mesh->GetTriangle(0, Identity(), tri);
                cache.m_triangles.Append(tri);
                mesh->SetTriangleCache(&cache);
            }
            lmBoxGeom box;
            lmGeomContactList list;
            ASSERT_EQ(Collide(list, *mesh, box, c.at), int(c.positions.size()));
            for (const lmGeomContactPoint& contact : list) {
                ExpectNear(contact.m_vNormal, V(0, -1, 0));
                EXPECT_NEAR(contact.m_fDepth, c.depth, 1e-5f);
            }
            for (const lmVector3& p : c.positions)
                EXPECT_TRUE(HasContactAt(list, p)) << p.x << " " << p.y << " " << p.z;
        }
    }
}

// Contacts that other pairs left in the list are not this box's: they are neither merged with nor
// deepened.
TEST(MeshBox, DoesNotMergeWithOtherPairsContacts)
{
    Colliders();
    std::unique_ptr<lMeshGeom> mesh(MeshOf({kRightTriangle}));
    lmBoxGeom box;
    lmGeomContactList list;
    list.AddContact(V(1.5f, -0.1f, 1.5f), V(0, -1, 0), 0.01f);
    ASSERT_EQ(Collide(list, *mesh, box, Translation(2, 0.4f, 2)), 4);
    EXPECT_EQ(list.Size(), 5);
    EXPECT_EQ(list[0].m_fDepth, 0.01f);
}

// With a cache attached the collider tests the cached world-space triangles instead of asking the
// tree: given the triangles the tree reports for the box, in the same order, it makes the same contacts.
TEST(MeshBox, CacheAndTreeAgreeOnATerrain)
{
    Colliders();
    Terrain terrain = MakeTerrain(24, 1.5f, 3, 2, 51);
    std::unique_ptr<lMeshGeom> mesh(BuildMesh(terrain));
    SplitMix rng(52);
    int touching = 0;
    for (int i = 0; i < 400; ++i) {
        const float x = rng.Uniform(2, terrain.size - 2), z = rng.Uniform(2, terrain.size - 2);
        lmBoxGeom box;
        box.m_vSides = V(rng.Uniform(0.3f, 2), rng.Uniform(0.3f, 2), rng.Uniform(0.3f, 2));
        const lmMatrix4 at = rng.Pose(V(x, TerrainHeight(x, z, terrain.amplitude) + rng.Uniform(-0.5f, 1), z));
        lmGeomContactList tree;
        const int n = Collide(tree, *mesh, box, at);
        touching += n > 0;

        lMeshGeom::TriangleCache around, cache;
        const float reach = 2.5f;
        ASSERT_LT(mesh->QueryTriangles(around, Identity(), lmAABox(V(x - reach, -20, z - reach), V(x + reach, 20, z + reach))),
                  lMeshGeom::TriangleCache::kMaxTriangles);
        lmOrientedBox placed;
        placed.Place(lmAABox(V(-box.m_vSides.x / 2, -box.m_vSides.y / 2, -box.m_vSides.z / 2),
                             V(box.m_vSides.x / 2, box.m_vSides.y / 2, box.m_vSides.z / 2)),
                     at);
        for (int k = 0; k < around.m_triangles.Size(); ++k) {
            const lmTri<float>& t = around.m_triangles[k];
            if (placed.TouchesTriangle(&t.m_vA.x, &t.m_vB.x, &t.m_vC.x)) {
                cache.m_triangles.Append(t);
                cache.m_cachedTris.Append(around.m_cachedTris[k]);
                cache.m_triangleNumbers.Append(around.m_triangleNumbers[k]);
            }
        }
        mesh->SetTriangleCache(&cache);
        lmGeomContactList cached;
        const int m = Collide(cached, *mesh, box, at);
        mesh->SetTriangleCache(nullptr);
        ASSERT_EQ(n, m) << "box " << i;
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(tree[k].m_vPosition.x, cached[k].m_vPosition.x) << "box " << i;
            EXPECT_EQ(tree[k].m_vNormal.y, cached[k].m_vNormal.y) << "box " << i;
            EXPECT_EQ(tree[k].m_fDepth, cached[k].m_fDepth) << "box " << i;
        }
    }
    EXPECT_GT(touching, 150);
}
