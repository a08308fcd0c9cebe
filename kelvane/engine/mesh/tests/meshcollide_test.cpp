// The mesh colliders against planes, rays, spheres and capsules: registration, the cases at the edges
// of each, and the ray collider against the nearest hit over every triangle of a terrain on both of its
// paths.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmcapsulegeom.h"
#include "kelvane/math/lmplanegeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspheregeom.h"
#include "kelvane/mesh/lmeshgeom.h"

#include "mesh_testing.h"

#include <cfloat>
#include <memory>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {


// One large triangle in y = 0, facing up (A, B, C counter-clockwise seen from above) or down.
std::unique_ptr<lMeshGeom> Floor(bool up = true)
{
    // The triangle covers the half of the square [-10, 10]^2 where x + z < 0, since its long edge
    // joins (-10, 10) to (10, -10). A shape is over it at (-3, -4) but not at (5, 5). In the first
    // order (B - A) x (C - A) is (0, 400, 0); exchanging B and C turns that normal down.
    const std::vector<float> tri = up ? std::vector<float>{-10, 0, -10, -10, 0, 10, 10, 0, -10}
                                      : std::vector<float>{-10, 0, -10, 10, 0, -10, -10, 0, 10};
    return std::unique_ptr<lMeshGeom>(MeshOf({tri}));
}


// The mesh goes first and stays at the identity, so contacts come back in the collider's own order
// of shapes. The result counts what this call added, not what the list holds.
int Collide(lmGeomContactList& list, lMeshGeom& mesh, lmGeom& other, const lmMatrix4& at)
{
    return lmGeom::Collide(list, &mesh, Identity(), &other, at, nullptr, nullptr);
}

// Makes a pose whose third row is the unit direction, because the ray collider reads its direction
// from that row and its start from the fourth. The direction may have any length except zero, as
// it is normalised here.
lmMatrix4 RayAlong(const lmVector3& origin, const lmVector3& direction)
{
    lmMatrix4 M = Identity();
    lmVector3 z = direction;
    z.Normalise();
    lmVector3 x(1, 0, 0), y;
    // The helper axis must not be parallel to the ray: for the direction (1, 0, 0) a cross with
    // the x axis would be zero and could not be normalised. Past 0.9 the y axis takes its place.
    if (std::fabs(z.x) > 0.9f)
        x = lmVector3(0, 1, 0);
    z.Cross(y, x);
    y.Normalise();
    // No normalising is needed here, because y and z are already perpendicular unit vectors.
    y.Cross(x, z);
    const lmVector3 rows[4] = {x, y, z, origin};
    for (int r = 0; r < 4; ++r) {
        M[r][0] = rows[r].x;
        M[r][1] = rows[r].y;
        M[r][2] = rows[r].z;
    }
    return M;
}

} // namespace

TEST(MeshColliders, RegisteredBothWays)
{
    Colliders();
    struct Case {
        int other;
        lmGeomCollider collider;
    };
    const Case cases[] = {{lmGeom::kClassSphere, lMeshGeom::CollideSphere},
                          {lmGeom::kClassBox, lMeshGeom::CollideBox},
                          {lmGeom::kClassPlane, lMeshGeom::CollidePlane},
                          {lmGeom::kClassRay, lMeshGeom::CollideRay},
                          {lmGeom::kClassCapsule, lMeshGeom::CollideCapsule}};
    for (const Case& c : cases) {
        // 12 is the class id of the mesh geometry. One function serves both orders of a pair, and
        // the swapped flag on the reverse entry tells the registry to exchange the shapes before
        // the call.
        const geomColliderDefinition* ab = lmGeom::FindCollider(12, c.other);
        const geomColliderDefinition* ba = lmGeom::FindCollider(c.other, 12);
        ASSERT_NE(ab, nullptr);
        ASSERT_NE(ba, nullptr);
        EXPECT_EQ(ab->m_pfnCollider, c.collider);
        EXPECT_FALSE(ab->m_bSwapped);
        EXPECT_EQ(ba->m_pfnCollider, c.collider);
        EXPECT_TRUE(ba->m_bSwapped);
    }
    // A pair without a collider may be a missing definition or one with a null function. The null
    // test has to come first, since the second half reads through the pointer.
    const geomColliderDefinition* none = lmGeom::FindCollider(12, 12);
    EXPECT_TRUE(!none || !none->m_pfnCollider);
}

TEST(MeshColliders, SphereOnATriangle)
{
    Colliders();
    struct Case {
        const char* name;
        bool up;
        float height;
        int contacts;
        float depth;
    };
    // The depth is the radius of 1 less the height of the centre: 1 - 0.9 = 0.1. Touching at
    // exactly 1.0 still counts, with depth 0, while 1.01 does not. The test is one-sided, so a
    // centre at -0.5 gives nothing although the sphere still crosses the triangle.
    const Case cases[] = {
        {"resting 0.9 above", true, 0.9f, 1, 0.1f},
        {"reversed winding", false, 0.9f, 0, 0},
        {"centre on the triangle", true, 0.0f, 1, 1.0f},
        {"centre behind", true, -0.5f, 0, 0},
        {"just touching", true, 1.0f, 1, 0.0f},
        {"clear", true, 1.01f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = Floor(c.up);
        lmSphereGeom sphere;
        lmGeomContactList list;
        EXPECT_EQ(Collide(list, *mesh, sphere, Translation(-3, c.height, -4)), c.contacts);
        // This has to stop the test on a mismatch, because the checks below read the first
        // contact.
        ASSERT_EQ(list.Size(), c.contacts);
        if (c.contacts) {
            // The contact is the sphere's centre dropped onto the triangle, whatever the height,
            // and the normal points from the sphere towards the mesh.
            ExpectNear(list[0].m_vPosition, V(-3, 0, -4));
            ExpectNear(list[0].m_vNormal, V(0, -1, 0));
            EXPECT_NEAR(list[0].m_fDepth, c.depth, 1e-5f);
            EXPECT_EQ(list[0].m_pGeom1, mesh.get());
        }
    }
}

TEST(MeshColliders, SphereFirstGetsTheNormalTurned)
{
    Colliders();
    auto mesh = Floor();
    lmSphereGeom sphere;
    lmGeomContactList list;
    ASSERT_EQ(lmGeom::Collide(list, &sphere, Translation(-1, 0.5f, -1), mesh.get(), Identity(), nullptr, nullptr), 1);
    // With the mesh first the same touch gives (0, -1, 0). The sign follows the order in which the
    // caller named the shapes, while the two geometry pointers do not.
    ExpectNear(list[0].m_vNormal, V(0, 1, 0));
    // The registry hands the shapes back in the collider's order.
    EXPECT_EQ(list[0].m_pGeom1, mesh.get());
    EXPECT_EQ(list[0].m_pGeom2, &sphere);
    EXPECT_NEAR(list[0].m_fDepth, 0.5f, 1e-6f);
}

// Zero-area triangles have no face for a sphere or a capsule to push along: no contact, rather than one
// with a zero normal. (The box keeps its own axes: see the mesh-box tests.)
TEST(MeshColliders, DegenerateTrianglesGiveNoContact)
{
    Colliders();
    // One triangle has three points on a line, the other two equal vertices, so both ways of
    // losing the area are tried.
    std::unique_ptr<lMeshGeom> mesh(MeshOf({{0, 0, 0, 1, 0, 0, 2, 0, 0}, {5, 0, 0, 5, 0, 0, 5, 1, 0}}));
    lmSphereGeom sphere;
    lmCapsuleGeom capsule;
    lmGeomContactList list;
    // The centre is 0.5 from the line of points, well inside the radius of 1, so a test by
    // distance alone would report a contact.
    EXPECT_EQ(Collide(list, *mesh, sphere, Translation(1, 0.5f, 0)), 0);
    EXPECT_EQ(Collide(list, *mesh, sphere, Translation(5, 0.5f, 0.3f)), 0);
    EXPECT_EQ(Collide(list, *mesh, capsule, Translation(1, 0.5f, 0)), 0);
    EXPECT_EQ(list.Size(), 0);
}

TEST(MeshColliders, PlaneTakesEachTrianglesDeepestVertex)
{
    Colliders();
    // The first triangle has two vertices equally deep; the second stays above.
    std::unique_ptr<lMeshGeom> mesh(MeshOf({{0, -0.5f, 0, 1, -0.5f, 0, 0, 1, 1}, {0, 2, 0, 1, 3, 0, 0, 2, 1}}));
    // The default plane at the identity is y = 0 facing up: a vertex at y = -0.5 is 0.5 deep.
    lmPlaneGeom plane;
    lmGeomContactList list;
    ASSERT_EQ(Collide(list, *mesh, plane, Identity()), 1);
    // Vertices A and B are both at -0.5, and A is expected, so a tie must keep the earlier vertex.
    // Replacing the best on equal depth would move the contact to x = 1.
    ExpectNear(list[0].m_vPosition, V(0, -0.5f, 0));
    ExpectNear(list[0].m_vNormal, V(0, 1, 0));
    EXPECT_NEAR(list[0].m_fDepth, 0.5f, 1e-6f);
    // The plane lifted by 2.5 reaches into both triangles.
    list.Reset();
    ASSERT_EQ(Collide(list, *mesh, plane, Translation(0, 2.5f, 0)), 2);
    // The depths are 2.5 + 0.5 = 3 for the first triangle and 2.5 - 2 = 0.5 for the second. Taking
    // the smaller and the larger keeps the check free of the order in which the tree reports them.
    EXPECT_NEAR(std::fmin(list[0].m_fDepth, list[1].m_fDepth), 0.5f, 1e-6f);
    EXPECT_NEAR(std::fmax(list[0].m_fDepth, list[1].m_fDepth), 3.0f, 1e-6f);
}

TEST(MeshColliders, RayLengthAndSides)
{
    Colliders();
    struct Case {
        const char* name;
        lmVector3 origin, direction;
        float length;
        bool hit;
        float t;
    };
    // A hit must be strictly shorter than the ray, so a floor at distance 1 is missed by a ray of
    // length 1. The slanted ray drops 1 along (1, -1, 0) and so travels sqrt(2), landing at (1, 0,
    // -3). Both sides of the triangle can be hit.
    const Case cases[] = {
        {"hit short of the length", V(2, 1, -3), V(0, -1, 0), 1.5f, true, 1},
        {"hit exactly at the length", V(2, 1, -3), V(0, -1, 0), 1.0f, false, 0},
        {"from below", V(2, -2, -3), V(0, 1, 0), 5, true, 2},
        {"slanted", V(0, 1, -3), V(1, -1, 0), 10, true, std::sqrt(2.0f)},
        {"away", V(2, 1, -3), V(0, 1, 0), 10, false, 0},
        {"parallel in the plane", V(-9, 0, -1), V(1, 0, 0), 10, false, 0},
    };
    auto mesh = Floor();
    for (const bool cached : {false, true}) {
        lMeshGeom::TriangleCache cache;
        if (cached) {
            // The box surrounds the whole floor, so the cache path sees the same triangle as the
            // tree path.
            mesh->QueryTriangles(cache, Identity(), lmAABox(V(-20, -5, -20), V(20, 5, 20)));
            mesh->SetTriangleCache(&cache);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cached ? " (cache)" : " (tree)"));
            lmRayGeom ray;
            ray.m_fLength = c.length;
            lmGeomContactList list;
            ASSERT_EQ(Collide(list, *mesh, ray, RayAlong(c.origin, c.direction)), c.hit ? 1 : 0);
            if (!c.hit)
                continue;
            // The face normal, whichever side the ray came from.
            ExpectNear(list[0].m_vNormal, V(0, 1, 0));
            // For a ray the depth field carries the distance from its start to the hit, not a
            // penetration.
            EXPECT_NEAR(list[0].m_fDepth, c.t, 1e-5f);
            EXPECT_NEAR(list[0].m_vPosition.y, 0, 1e-5f);
        }
        // The cache lives only for this pass of the loop, so the mesh must let go of it before the
        // scope ends.
        mesh->SetTriangleCache(nullptr);
    }
}

TEST(MeshColliders, RayTiesKeepTheFirstReported)
{
    Colliders();
    // The same triangle twice, once facing up and once down.
    std::unique_ptr<lMeshGeom> mesh(
        MeshOf({{-10, 0, -10, -10, 0, 10, 10, 0, -10}, {-10, 0, -10, 10, 0, -10, -10, 0, 10}}));
    const lmMatrix4 at = RayAlong(V(-2, 3, -2), V(0, -1, 0));
    MeshQueryResult order;
    // This ray is given as a start and a full displacement, so it covers the same 10 units as the
    // geometry's unit direction and length.
    lmRay ray(V(-2, 3, -2), V(0, -10, 0));
    mesh->GetTree()->QueryRay(ray, order, nullptr, nullptr);
    ASSERT_EQ(order.m_indices.Size(), 2);
    // Both triangles are hit at distance 3, and a strict comparison keeps whichever came first.
    // The order is asked of the tree instead of being assumed: triangle 0 faces up and gives +1,
    // triangle 1 gives -1.
    const float expectedY = order.m_indices[0] == 0 ? 1.0f : -1.0f;
    lmRayGeom geom;
    geom.m_fLength = 10;
    lmGeomContactList list;
    ASSERT_EQ(Collide(list, *mesh, geom, at), 1);
    EXPECT_EQ(list[0].m_vNormal.y, expectedY);
    lMeshGeom::TriangleCache cache;
    mesh->QueryTriangles(cache, Identity(), lmAABox(V(-20, -1, -20), V(20, 1, 20)));
    mesh->SetTriangleCache(&cache);
    list.Reset();
    ASSERT_EQ(Collide(list, *mesh, geom, at), 1);
    // The cache path walks the cache's own order, so the expected sign comes from the first cached
    // number.
    EXPECT_EQ(list[0].m_vNormal.y, cache.m_triangleNumbers[0] == 0 ? 1.0f : -1.0f);
}

// Wheel and shadow casts: the nearest hit of the collider is the nearest over every triangle, through
// the tree or through a cache filled around the ray, and with the mesh placed anywhere.
TEST(MeshColliders, RayNearestHitOverEveryTriangle)
{
    Colliders();
    Terrain terrain = MakeTerrain(36, 1.5f, 4, 3, 31);
    AddClutter(terrain, 150, 32);
    std::unique_ptr<lMeshGeom> mesh(BuildMesh(terrain));
    SplitMix rng(33);
    int hits = 0, cacheChecks = 0;
    for (int i = 0; i < 3000; ++i) {
        // Odd rays meet a turned and shifted mesh, even ones a mesh at the identity. The ray is
        // made in the mesh's frame and then carried along, which keeps it over the terrain
        // wherever that is placed.
        const lmMatrix4 meshAt = i % 2 ? rng.Pose(V(rng.Uniform(-30, 30), rng.Uniform(-30, 30), 0)) : Identity();
        lmVector3 origin(rng.Uniform(0, terrain.size), rng.Uniform(-2, 10), rng.Uniform(0, terrain.size));
        lmVector3 dir = i % 4 == 0 ? rng.Direction() : V(rng.Uniform(-0.3f, 0.3f), -1, rng.Uniform(-0.3f, 0.3f));
        dir.Normalise();
        origin.TransformBy(meshAt);
        const lmVector3 local = dir;
        // A direction takes only the rotation part of the matrix, whereas the origin above takes
        // the translation too.
        local.MulMatrix3(dir, meshAt);
        lmRayGeom geom;
        geom.m_fLength = i % 3 == 0 ? rng.Uniform(5, 30) : rng.Uniform(0.5f, 3);
        const lmMatrix4 rayAt = RayAlong(origin, dir);
        // The direction the collider reads from the ray's matrix.
        const lmVector3 used(rayAt[2][0], rayAt[2][1], rayAt[2][2]);
        const lmRay worldRay(origin, V(used.x * geom.m_fLength, used.y * geom.m_fLength, used.z * geom.m_fLength));

        // Starting from the length applies the collider's own rule to the search: a triangle at or
        // beyond the end of the ray never becomes the best.
        float best = geom.m_fLength;
        int bestTri = -1;
        for (uint32_t g = 0; g < mesh->GetTriangleCount(); ++g) {
            lmTri<float> tri;
            mesh->GetTriangle(g, meshAt, tri);
            float t, u, v;
            if (lmTri<float>::IntersectRay(worldRay, tri, t, u, v) && t < best) {
                best = t;
                bestTri = int(g);
            }
        }
        lmGeomContactList list;
        const int n = lmGeom::Collide(list, mesh.get(), meshAt, &geom, rayAt, nullptr, nullptr);
        ASSERT_EQ(n, bestTri >= 0 ? 1 : 0) << "ray " << i;
        if (!n)
            continue;
        ++hits;
        EXPECT_NEAR(list[0].m_fDepth, best, 1e-4f) << "ray " << i;
        lmTri<float> tri;
        mesh->GetTriangle(uint32_t(bestTri), meshAt, tri);
        lmVector3 face;
        tri.Normal(face);
        face.Normalise();
        // Only the line of the normal is compared here, not its sign; the cached and the tree
        // result are compared with their signs further down.
        EXPECT_GT(std::fabs(face.Dot(list[0].m_vNormal)), 0.9999f) << "ray " << i;

        // The cache around the ray finds the same hit.
        const lmVector3 end(origin.x + used.x * geom.m_fLength, origin.y + used.y * geom.m_fLength,
                            origin.z + used.z * geom.m_fLength);
        lmAABox box;
        box.Extend(origin);
        box.Extend(end);
        lMeshGeom::TriangleCache cache;
        // A full cache may have left out the triangle that is hit. The count is the same whether
        // the triangles just fit or some were dropped, so both cases are skipped.
        if (mesh->QueryTriangles(cache, meshAt, box) >= lMeshGeom::TriangleCache::kMaxTriangles)
            continue;
        mesh->SetTriangleCache(&cache);
        lmGeomContactList cached;
        ASSERT_EQ(lmGeom::Collide(cached, mesh.get(), meshAt, &geom, rayAt, nullptr, nullptr), 1) << "ray " << i;
        // Without this the next ray's first call would use the old cache instead of the tree.
        mesh->SetTriangleCache(nullptr);
        EXPECT_NEAR(cached[0].m_fDepth, list[0].m_fDepth, 1e-4f) << "ray " << i;
        ExpectNear(cached[0].m_vPosition, list[0].m_vPosition, 1e-3f);
        EXPECT_GT(cached[0].m_vNormal.Dot(list[0].m_vNormal), 0.9999f) << "ray " << i;
        ++cacheChecks;
    }
    // These lower bounds keep the test from passing on rays that miss or on caches that were too
    // full to compare.
    EXPECT_GT(hits, 700);
    EXPECT_GT(cacheChecks, 800);
}

TEST(MeshColliders, CapsuleAgainstATriangle)
{
    Colliders();
    // The capsule collider takes triangles as C, B, A: this floor's outside is up for it.
    auto mesh = Floor(false);
    lmCapsuleGeom capsule;
    capsule.m_fRadius = 0.5f;
    capsule.m_fLength = 2;
    lmMatrix4 flat = Identity();  // axis along x
    flat[0][0] = 0, flat[0][2] = 1;
    flat[2][0] = 1, flat[2][2] = 0;
    // The capsule's axis is its local z, the third row. With rows (0, 0, 1) and (1, 0, 0) for x
    // and z, y has to be -1 for the pose to stay a rotation and not a mirror image.
    flat[1][1] = -1;
    lmMatrix4 upright = Identity();  // axis along y
    upright[1][1] = 0, upright[1][2] = -1;
    upright[2][1] = 1, upright[2][2] = 0;
    struct Case {
        const char* name;
        lmMatrix4 at;
        std::vector<lmVector3> positions;
        float depth;
    };
    // The matrix is taken by value, so the shared orientations stay unplaced for the next case.
    const auto placed = [](lmMatrix4 M, float x, float y, float z) {
        M[3][0] = x, M[3][1] = y, M[3][2] = z;
        return M;
    };
    // The length of 2 lies between the centres of the caps, so a flat capsule at x = -3 has them
    // at -4 and -2. Depth is 0.5 - 0.3 = 0.2, and the contact lies halfway between the surface at
    // -0.2 and the floor. Upright at 1.2, the lower centre is at 0.2, the surface at -0.3 and the
    // contact at -0.15.
    const Case cases[] = {
        {"lying flat", placed(flat, -3, 0.3f, -4), {V(-4, -0.1f, -4), V(-2, -0.1f, -4)}, 0.2f},
        // The triangle's edge x + z = 0 cuts the axis at x = 1.
        {"lying over the edge", placed(flat, 1, 0.3f, -1), {V(0, -0.1f, -1), V(1, -0.1f, -1)}, 0.2f},
        {"beside the triangle", placed(flat, 5, 0.3f, 5), {}, 0},
        {"upright", placed(upright, -3, 1.2f, -4), {V(-3, -0.15f, -4)}, 0.3f},
        {"middle behind", placed(flat, -3, -0.1f, -4), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lmGeomContactList list;
        const int n = Collide(list, *mesh, capsule, c.at);
        ASSERT_EQ(n, int(c.positions.size()));
        for (int i = 0; i < n; ++i) {
            // Contacts are matched by index, so their order counts too: the end on the negative
            // side of the axis is first.
            ExpectNear(list[i].m_vPosition, c.positions[size_t(i)], 1e-5f);
            ExpectNear(list[i].m_vNormal, V(0, -1, 0));
            EXPECT_NEAR(list[i].m_fDepth, c.depth, 1e-5f);
        }
    }
}

TEST(MeshColliders, SlantedCapsuleTouchesOnceOrTwice)
{
    Colliders();
    auto mesh = Floor(false);
    lmCapsuleGeom capsule;
    capsule.m_fRadius = 0.5f;
    capsule.m_fLength = 2;
    // Tilted by 30 degrees about z, its lower end 0.3 above the floor.
    const float c = std::cos(0.5236f), s = std::sin(0.5236f);
    lmMatrix4 M = Identity();
    M[2][0] = c, M[2][1] = s, M[2][2] = 0;
    M[0][0] = 0, M[0][1] = 0, M[0][2] = 1;
    M[1][0] = -s, M[1][1] = c, M[1][2] = 0;
    // The half axis of 1 falls by s, so a centre at 0.3 + s puts the lower cap centre at 0.3 and
    // the depth at 0.2. The upper one is at 1.3, clear of the floor by more than the radius.
    M[3][0] = -3, M[3][1] = 0.3f + s, M[3][2] = -4;
    lmGeomContactList list;
    ASSERT_EQ(Collide(list, *mesh, capsule, M), 1);
    EXPECT_NEAR(list[0].m_fDepth, 0.2f, 1e-4f);
    ExpectNear(list[0].m_vNormal, V(0, -1, 0), 1e-4f);
    // Sunk below the floor at the lower end, the surface line behind the triangle adds a second.
    M[3][1] = -0.2f + s;
    list.Reset();
    const int n = Collide(list, *mesh, capsule, M);
    // The number is left open between one and more; what must hold is that each contact's normal
    // still points mainly down.
    EXPECT_GE(n, 1);
    for (int i = 0; i < n; ++i)
        EXPECT_LT(list[i].m_vNormal.y, -0.5f);
}

// The contact store saturates: a collider stops at its 984 contacts and says how many it added.
TEST(MeshColliders, ContactStoreSaturates)
{
    Colliders();
    Terrain terrain = MakeTerrain(30, 1, 0.1f, 1, 41);
    std::unique_ptr<lMeshGeom> mesh(BuildMesh(terrain));
    lmSphereGeom sphere;
    sphere.m_fRadius = 6;
    lmGeomContactList list;
    // Exactly five places are left, so the return value of 5 shows that only stored contacts are
    // counted.
    list.AddDefault(lmGeomContactList::kMaxContacts - 5);
    LogCapture quiet;
    EXPECT_EQ(Collide(list, *mesh, sphere, Translation(15, 3, 15)), 5);
    EXPECT_EQ(list.Size(), lmGeomContactList::kMaxContacts);
    // A dropped contact proves the store was the limit, not a sphere that happened to touch five
    // triangles.
    EXPECT_GT(list.Dropped(), 0);
}
