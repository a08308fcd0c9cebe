// The tree's queries against a loop over every triangle of a generated terrain with loose triangles
// over it: thousands of random volumes, with and without matrices, must give exactly the triangles the
// loop finds. Then the cases at the edges of each test.
#include "kelvane/mesh/aabbtree.h"

#include "meshdistance.h"
#include "mesh_testing.h"

#include <cfloat>
#include <functional>
#include <memory>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

using TrianglePredicate = std::function<bool(const lmTri<float>&)>;

// Holds one terrain mesh for the whole suite and the helpers that make a query and a plain loop
// comparable. BruteForce and Sorted both yield ascending triangle numbers; Comparable then drops
// the same triangles from both lists.
class QueryOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_terrain = new Terrain(MakeTerrain(40, 1.25f, 5, 4, 21));
        AddClutter(*s_terrain, 300, 22);
        s_mesh = BuildMesh(*s_terrain);
    }
    static void TearDownTestSuite()
    {
        delete s_mesh;
        delete s_terrain;
    }

    // Every triangle the predicate takes, with the triangles carried by the mesh matrix.
    static std::vector<uint32_t> BruteForce(const lmMatrix4& mesh, const TrianglePredicate& touches)
    {
        std::vector<uint32_t> out;
        // Numbers are visited in ascending order, so the list can be compared with the output of
        // Sorted as it is.
        for (uint32_t g = 0; g < s_mesh->GetTriangleCount(); ++g) {
            lmTri<float> tri;
            s_mesh->GetTriangle(g, mesh, tri);
            if (touches(tri))
                out.push_back(g);
        }
        return out;
    }

    static std::vector<uint32_t> Sorted(const MeshQueryResult& r)
    {
        std::vector<uint32_t> v(r.m_indices.begin(), r.m_indices.end());
        std::sort(v.begin(), v.end());
        // Two more rules are checked for each query here: no number occurs twice, which sorting
        // shows as equal neighbours, and the flags are exactly kFlagReported if something was
        // found, else 0.
        EXPECT_EQ(std::adjacent_find(v.begin(), v.end()), v.end()) << "a triangle reported twice";
        EXPECT_EQ(r.m_uFlags, v.empty() ? 0u : uint32_t(MeshQueryResult::kFlagReported));
        return v;
    }

    // Which side of a test a zero-area triangle falls on is decided by rounding, so where the loop
    // sees the triangles through another matrix than the query, those are left out of the comparison.
    static std::vector<uint32_t> Comparable(std::vector<uint32_t> v, const lmMatrix4* through)
    {
        if (!through)
            return v;
        // through is tested only for null. The triangle is fetched with the identity, so whether
        // it is dropped depends on the mesh alone and both lists lose the same numbers.
        std::erase_if(v, [](uint32_t g) {
            lmTri<float> t;
            s_mesh->GetTriangle(g, Identity(), t);
            lmVector3 n, e;
            t.Normal(n);
            t.Edge1(e);
            return n.LengthSquared() < 1e-6f * e.LengthSquared() * e.LengthSquared();
        });
        return v;
    }

    // A point somewhere over the terrain, a little outside it too.
    static lmVector3 Somewhere(SplitMix& rng)
    {
        const float m = 3;
        // The point is in the mesh's own frame; callers carry it along with ToWorld when the mesh
        // is placed elsewhere.
        return V(rng.Uniform(-m, s_terrain->size + m), rng.Uniform(-s_terrain->amplitude - m, 2 * s_terrain->amplitude),
                 rng.Uniform(-m, s_terrain->size + m));
    }

    // Identity for the first half of the cases, a random placement of the mesh for the rest.
    static const lmMatrix4* MeshMatrix(int i, lmMatrix4& storage, SplitMix& rng)
    {
        // Even i gives null, odd i a random pose. The returned pointer refers to storage, which
        // the caller has to keep alive through the query and the loop.
        if (i % 2 == 0)
            return nullptr;
        storage = rng.Pose(V(rng.Uniform(-50, 50), rng.Uniform(-50, 50), rng.Uniform(-50, 50)));
        return &storage;
    }

    static lmVector3 ToWorld(const lmVector3& p, const lmMatrix4* mesh)
    {
        lmVector3 out = p;
        if (mesh)
            out.TransformBy(*mesh);
        return out;
    }

    static Terrain* s_terrain;
    static lMeshGeom* s_mesh;
};

Terrain* QueryOracle::s_terrain = nullptr;
lMeshGeom* QueryOracle::s_mesh = nullptr;

const lmMatrix4& OrIdentity(const lmMatrix4* m)
{
    static const lmMatrix4 identity = Identity();
    return m ? *m : identity;
}

} // namespace

// i % 2 selects the mesh matrix and i % 4 >= 2 the volume matrix, so four successive spheres cover
// neither, mesh only, volume only and both. Every tenth sphere is large; multiples of ten are
// even, so these meet the mesh without a matrix.
TEST_F(QueryOracle, Spheres)
{
    SplitMix rng(101);
    size_t reported = 0;
    for (int i = 0; i < 2000; ++i) {
        lmMatrix4 meshStorage;
        const lmMatrix4* mesh = MeshMatrix(i, meshStorage, rng);
        const lmVector3 centre = ToWorld(Somewhere(rng), mesh);
        const float radius = i % 10 == 0 ? rng.Uniform(5, 30) : rng.Uniform(0.05f, 3);
        // Half of the spheres arrive through a volume matrix.
        lmMatrix4 volume = rng.Pose(centre);
        const bool viaMatrix = i % 4 >= 2;
        MeshQueryResult r;
        ASSERT_TRUE(s_mesh->GetTree()->QuerySphere(viaMatrix ? V(0, 0, 0) : centre, radius, r,
                                                    viaMatrix ? &volume : nullptr, mesh));
        // The query enlarges the squared radius by 5 percent, so the loop has to do the same; with
        // the plain square it would miss the triangles in that band.
        const float r2 = radius * radius * 1.05f;
        const std::vector<uint32_t> expected = BruteForce(OrIdentity(mesh), [&](const lmTri<float>& t) {
            return lmSphereTouchesTriangle(centre, r2, t.m_vA, t.m_vB, t.m_vC);
        });
        ASSERT_EQ(Comparable(Sorted(r), mesh), Comparable(expected, mesh)) << "sphere " << i;
        reported += expected.size();
    }
    // Guards against passing on empty lists: the loop itself must have found plenty of triangles
    // over all the cases.
    EXPECT_GT(reported, 20000u);
}

TEST_F(QueryOracle, Boxes)
{
    SplitMix rng(202);
    size_t reported = 0;
    for (int i = 0; i < 2000; ++i) {
        lmMatrix4 meshStorage;
        const lmMatrix4* mesh = MeshMatrix(i, meshStorage, rng);
        const lmMatrix4 place = rng.Pose(ToWorld(Somewhere(rng), mesh));
        const float big = i % 10 == 0 ? 8.0f : 1.0f;
        // lo is negative and hi positive on each axis, drawn separately, so the box contains its
        // local origin but is generally not centred on it. The loop therefore depends on the
        // centre that Place computes.
        const lmVector3 lo(-rng.Uniform(0.05f, 2) * big, -rng.Uniform(0.05f, 2) * big, -rng.Uniform(0.05f, 2) * big);
        const lmVector3 hi(rng.Uniform(0.05f, 2) * big, rng.Uniform(0.05f, 2) * big, rng.Uniform(0.05f, 2) * big);
        const lmAABox box(lo, hi);
        MeshQueryResult r;
        ASSERT_TRUE(s_mesh->GetTree()->QueryBox(box, r, &place, mesh));
        lmOrientedBox world;
        world.Place(box, place);
        const std::vector<uint32_t> expected = BruteForce(OrIdentity(mesh), [&](const lmTri<float>& t) {
            return world.TouchesTriangle(&t.m_vA.x, &t.m_vB.x, &t.m_vC.x);
        });
        ASSERT_EQ(Comparable(Sorted(r), mesh), Comparable(expected, mesh)) << "box " << i;
        reported += expected.size();
    }
    EXPECT_GT(reported, 10000u);
}

TEST_F(QueryOracle, RaysAndSegments)
{
    SplitMix rng(303);
    size_t reported = 0;
    for (int i = 0; i < 4000; ++i) {
        lmMatrix4 meshStorage;
        const lmMatrix4* mesh = MeshMatrix(i, meshStorage, rng);
        lmRay ray;
        ray.m_vOrigin = ToWorld(Somewhere(rng), mesh);
        // Mostly downward, as wheels and shadows cast; some anywhere; some infinite.
        ray.m_vDirection = rng.Direction();
        if (i % 3 != 0)
            ray.m_vDirection = lmVector3(ray.m_vDirection.x * 0.3f, -1, ray.m_vDirection.z * 0.3f);
        ray.m_vDirection.Normalise();
        // FLT_MAX marks an infinite ray. 5 shares no factor with 2 or 3, so infinite rays occur
        // with and without a mesh matrix and in both groups of directions.
        ray.m_fLength = i % 5 == 0 ? FLT_MAX : rng.Uniform(0.2f, 40);
        MeshQueryResult r;
        ASSERT_TRUE(s_mesh->GetTree()->QueryRay(ray, r, nullptr, mesh));
        const std::vector<uint32_t> expected = BruteForce(OrIdentity(mesh), [&](const lmTri<float>& t) {
            float tt, u, v;
            return lmTri<float>::IntersectRay(ray, t, tt, u, v) && (ray.m_fLength == FLT_MAX || tt < ray.m_fLength);
        });
        ASSERT_EQ(Comparable(Sorted(r), mesh), Comparable(expected, mesh)) << "ray " << i;
        reported += expected.size();
    }
    EXPECT_GT(reported, 1000u);
}

TEST_F(QueryOracle, RaysThroughAVolumeMatrix)
{
    SplitMix rng(304);
    for (int i = 0; i < 500; ++i) {
        // The ray along the volume's local z, its length scaled by the matrix.
        lmMatrix4 place = rng.Pose(Somewhere(rng));
        const float scale = rng.Uniform(0.5f, 2);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                place[r][c] *= scale;
        lmRay local(V(0, 0, 0), V(0, 0, rng.Uniform(1, 20)));
        MeshQueryResult r;
        s_mesh->GetTree()->QueryRay(local, r, &place, nullptr);
        lmRay world(V(place[3][0], place[3][1], place[3][2]), V(place[2][0], place[2][1], place[2][2]));
        // The constructor has taken the length of row 2, which is the scale, so this product is
        // the local length in world units: scale 1.5 and local length 10 give 15.
        world.m_fLength *= local.m_fLength;
        const std::vector<uint32_t> expected = BruteForce(Identity(), [&](const lmTri<float>& t) {
            float tt, u, v;
            return lmTri<float>::IntersectRay(world, t, tt, u, v) && tt < world.m_fLength;
        });
        // The mesh has no matrix here; &place is passed only because a non-null pointer turns on
        // the filter for zero-area triangles.
        ASSERT_EQ(Comparable(Sorted(r), &place), Comparable(expected, &place)) << "ray " << i;
    }
}

TEST_F(QueryOracle, Capsules)
{
    SplitMix rng(404);
    size_t reported = 0;
    for (int i = 0; i < 800; ++i) {
        lmMatrix4 meshStorage;
        const lmMatrix4* mesh = MeshMatrix(i, meshStorage, rng);
        const lmVector3 p0 = ToWorld(Somewhere(rng), mesh);
        const lmVector3 d = rng.Direction();
        const float length = rng.Uniform(0, 6);
        const lmVector3 p1(p0.x + d.x * length, p0.y + d.y * length, p0.z + d.z * length);
        const float radius = rng.Uniform(0.05f, 2);
        MeshQueryResult r;
        ASSERT_TRUE(s_mesh->GetTree()->QueryCapsule(p0, p1, radius, r, nullptr, mesh));
        const std::vector<uint32_t> expected = BruteForce(OrIdentity(mesh), [&](const lmTri<float>& t) {
            float u, s, w;
            // Unlike the sphere, the capsule is compared with its plain squared radius, and a
            // triangle at exactly that distance is left out.
            return lmSegmentTriangleDistanceSq(p0, p1, t.m_vA, t.m_vB, t.m_vC, u, s, w) < radius * radius;
        });
        ASSERT_EQ(Comparable(Sorted(r), mesh), Comparable(expected, mesh)) << "capsule " << i;
        reported += expected.size();
    }
    EXPECT_GT(reported, 1500u);
}

TEST_F(QueryOracle, ConvexPlaneSets)
{
    SplitMix rng(505);
    size_t reported = 0;
    for (int i = 0; i < 600; ++i) {
        lmMatrix4 meshStorage;
        const lmMatrix4* mesh = MeshMatrix(i, meshStorage, rng);
        // Planes facing away from a point, at random distances: a convex region around it.
        const lmVector3 inside = ToWorld(Somewhere(rng), mesh);
        lArray<lmPlane3f> planes;
        const int n = 1 + rng.Below(6);
        for (int k = 0; k < n; ++k) {
            const lmVector3 nrm = rng.Direction();
            // At the point inside, the plane's value is minus the random distance, and negative
            // means within the region. With few planes the region can be open to infinity.
            planes.Append(lmPlane3f(nrm, -nrm.Dot(inside) - rng.Uniform(0.5f, 12)));
        }
        MeshQueryResult r;
        ASSERT_TRUE(s_mesh->GetTree()->QueryPlanes(planes, r, nullptr, mesh));
        const std::vector<uint32_t> expected = BruteForce(OrIdentity(mesh), [&](const lmTri<float>& t) {
            // A triangle is dropped only if one single plane has all three vertices strictly
            // outside. One that misses the region near a corner without such a plane is kept, and
            // the query has to report it as well.
            for (const lmPlane3f& p : planes) {
                const auto out = [&](const lmVector3& v) { return p.m_vNormal.Dot(v) + p.m_fD > 0; };
                if (out(t.m_vA) && out(t.m_vB) && out(t.m_vC))
                    return false;
            }
            return true;
        });
        ASSERT_EQ(Comparable(Sorted(r), mesh), Comparable(expected, mesh)) << "planes " << i;
        reported += expected.size();
    }
    EXPECT_GT(reported, 20000u);
}

// A sphere too small to reach past a vertex still finds the triangles at that vertex: the stored
// boxes never fall short of the triangles under them.
TEST_F(QueryOracle, TinySpheresAtVerticesFindTheirTriangles)
{
    for (uint32_t g = 0; g < s_mesh->GetTriangleCount(); ++g) {
        lmTri<float> t;
        s_mesh->GetTriangle(g, Identity(), t);
        for (const lmVector3* v : {&t.m_vA, &t.m_vB, &t.m_vC}) {
            MeshQueryResult r;
            s_mesh->GetTree()->QuerySphere(*v, 1e-5f, r, nullptr, nullptr);
            ASSERT_NE(std::find(r.m_indices.begin(), r.m_indices.end(), g), r.m_indices.end()) << g;
        }
    }
}

// A sphere around everything reports it all at the root, testing no triangle.
TEST_F(QueryOracle, ContainingSphereReportsTheRootWhole)
{
    MeshQueryResult r;
    const float half = s_terrain->size / 2;
    // The radius is 4 half, while a corner of the terrain's square lies about 1.41 half from the
    // centre, which leaves room for the heights. One node test then settles the whole tree.
    s_mesh->GetTree()->QuerySphere(V(half, 0, half), 4 * half, r, nullptr, nullptr);
    EXPECT_EQ(r.m_uSubtrees, 1u);
    EXPECT_EQ(r.m_uTriangleTests, 0u);
    EXPECT_EQ(r.m_uNodeTests, 1u);
    EXPECT_EQ(uint32_t(r.m_indices.Size()), s_mesh->GetTriangleCount());
}

namespace {

// One large triangle in the plane y = 0 facing up, and a second far away so the tree has a node.
std::unique_ptr<lMeshGeom> FloorMesh()
{
    // The first triangle covers the half of its square where x + z <= 0, so the point (-5, -5)
    // used below lies well inside it.
    return std::unique_ptr<lMeshGeom>(
        MeshOf({{-10, 0, -10, -10, 0, 10, 10, 0, -10}, {100, 0, 100, 100, 0, 101, 101, 0, 100}}));
}

} // namespace

TEST(MeshAABBTreeQuery, SphereRadiusIsWidenedByFivePercentOfItsSquare)
{
    auto mesh = FloorMesh();
    struct Case {
        float height;
        bool reported;
    };
    // The squared height ratio is measured against 1.05: 1.02 squared is 1.0404 and is reported,
    // 1.03 squared is 1.0609 and is not.
    for (const Case c : {Case{1.02f, true}, Case{1.03f, false}, Case{0.5f, true}}) {
        MeshQueryResult r;
        mesh->GetTree()->QuerySphere(V(-5, c.height * 2, -5), 2, r, nullptr, nullptr);
        EXPECT_EQ(r.m_indices.Size() == 1, c.reported) << c.height;
    }
}

TEST(MeshAABBTreeQuery, SegmentsGetAMarginThatRaysDoNot)
{
    auto mesh = FloorMesh();
    lmVector3 c, e;
    mesh->GetTree()->GetNodeBox(0, c, e);
    // The segment runs level, 0.05 above the root box, so it can reach the triangles only through
    // a margin. Both are then tested although neither can be hit.
    const float top = c.y + e.y + 0.05f;
    lmRay segment(V(c.x - 1, top, c.z), V(2, 0, 0));
    MeshQueryResult a;
    mesh->GetTree()->QueryRay(segment, a, nullptr, nullptr);
    EXPECT_EQ(a.m_uTriangleTests, 2u);
    lmRay ray = segment;
    // Changing only the length turns the segment into an infinite ray, which already fails at the
    // root: one node test and no triangle test.
    ray.m_fLength = FLT_MAX;
    MeshQueryResult b;
    mesh->GetTree()->QueryRay(ray, b, nullptr, nullptr);
    EXPECT_EQ(b.m_uNodeTests, 1u);
    EXPECT_EQ(b.m_uTriangleTests, 0u);
}

TEST(MeshAABBTreeQuery, RayHitsBehindOrBeyondAreNotReported)
{
    auto mesh = FloorMesh();
    struct Case {
        lmVector3 origin, delta;
        bool infinite;
        bool reported;
    };
    // The delta gives direction and length; an infinite case keeps only the direction. The first
    // ray, of length 2 from height 1, meets the floor after 1.
    const Case cases[] = {
        {V(-5, 1, -5), V(0, -2, 0), false, true},
        {V(-5, 1, -5), V(0, -0.5f, 0), false, false},  // ends above the floor
        {V(-5, 1, -5), V(0, 2, 0), true, false},       // floor behind the origin
        {V(-5, -1, -5), V(0, 2, 0), true, true},       // from below, two-sided
    };
    for (const Case& c : cases) {
        lmRay ray(c.origin, c.delta);
        if (c.infinite)
            ray.m_fLength = FLT_MAX;
        MeshQueryResult r;
        mesh->GetTree()->QueryRay(ray, r, nullptr, nullptr);
        EXPECT_EQ(r.m_indices.Size() == 1, c.reported) << c.origin.y << " " << c.delta.y;
    }
}

TEST(MeshAABBTreeQuery, PlanesContainmentAndBoundary)
{
    auto mesh = FloorMesh();
    struct Case {
        lmPlane3f plane;
        int reported;
        uint32_t triangleTests;
    };
    // A point is inside where its plane value is 0 or less. A node wholly inside or outside
    // settles its triangles untested, hence the 0 tests in the first and third case; one that the
    // plane touches or crosses leaves both to be tested. In the last case x + 10 is exactly 0 at x
    // = -10, which is enough.
    const Case cases[] = {
        {lmPlane3f(V(0, 1, 0), -1), 2, 0},      // everything below y = 1: reported whole
        {lmPlane3f(V(0, 1, 0), 0), 2, 2},       // the floor on the plane counts as inside
        {lmPlane3f(V(0, -1, 0), 0.5f), 0, 0},   // everything strictly outside
        {lmPlane3f(V(1, 0, 0), 0), 1, 2},       // x <= 0 keeps the first triangle only
        {lmPlane3f(V(1, 0, 0), 10), 1, 2},      // x <= -10: only a vertex on the plane
    };
    for (const Case& c : cases) {
        MeshQueryResult r;
        EXPECT_TRUE(mesh->GetTree()->QueryPlane(c.plane, r, nullptr, nullptr));
        EXPECT_EQ(r.m_indices.Size(), c.reported) << c.plane.m_fD;
        EXPECT_EQ(r.m_uTriangleTests, c.triangleTests) << c.plane.m_fD;
    }
}

TEST(MeshAABBTreeQuery, PlanesRefuseAMatrixAndTooManyPlanes)
{
    auto mesh = FloorMesh();
    LogCapture log;
    // The matrix is the identity, so the refusal depends on a matrix being given, not on what it
    // does. log has to exist before the query to catch the message.
    const lmMatrix4 M = Identity();
    MeshQueryResult r;
    EXPECT_FALSE(mesh->GetTree()->QueryPlane(lmPlane3f(V(0, 1, 0), 0), r, &M, nullptr));
    EXPECT_TRUE(log.Contains("Planes collider doesnt accept matrix for planes!\n"));
    lArray<lmPlane3f> planes;
    // 32 planes are refused and, after one is removed, 31 are accepted. All of them say y <= 1, so
    // both floor triangles are then reported.
    for (int i = 0; i < 32; ++i)
        planes.Append(lmPlane3f(V(0, 1, 0), -1));
    EXPECT_FALSE(mesh->GetTree()->QueryPlanes(planes, r, nullptr, nullptr));
    planes.Remove(0);
    EXPECT_TRUE(mesh->GetTree()->QueryPlanes(planes, r, nullptr, nullptr));
    EXPECT_EQ(r.m_indices.Size(), 2);
}

TEST(MeshAABBTreeQuery, CapsuleAtExactlyItsRadiusIsNotReported)
{
    auto mesh = FloorMesh();
    // At height 1 the squared distance equals the squared radius and the strict comparison leaves
    // the triangle out; at 0.999 it is about 0.998 and counts. The sphere's 5 percent does not
    // apply.
    for (const float height : {1.0f, 0.999f}) {
        MeshQueryResult r;
        mesh->GetTree()->QueryCapsule(V(-5, height, -5), V(-3, height, -4), 1, r, nullptr, nullptr);
        EXPECT_EQ(r.m_indices.Size(), height < 1 ? 1 : 0) << height;
    }
}
