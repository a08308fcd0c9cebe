// Triangle-mesh collision side by side with ODE's trimesh on the same generated 50,000-triangle terrain:
// tree build time and size, ray casts, and sphere and box contact queries per second. ODE is only a
// yardstick here; nothing of it reaches the engine. Its temporal-coherence caches are left off, so both
// sides answer every query from the tree.
#include "kelvane/math/lmboxgeom.h"
#include "kelvane/math/lmraygeom.h"
#include "kelvane/math/lmspheregeom.h"
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/platform/llog.h"

#include "terrain.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <ode/ode.h>

#include <memory>
#include <vector>

using namespace Kelvane_lib;
using Kelvane_lib::test::SplitMix;
using Kelvane_lib::test::Terrain;

namespace {

// Puts the same 4,096 queries of each kind to the engine's triangle mesh and to ODE's, and reports
// rates along with average contacts. The terrain and the query sets are function-local statics,
// and the queries come from fixed seeds, so both sides get identical input. RunOurs and RunOde
// hold the timed query loops: each builds its mesh and shapes before the clock starts, collides
// every shape with the mesh once per iteration and hands its totals to Report. A query's pose has
// its axes in rows 0 to 2 and its position in row 3; rays run along row 2.
constexpr int kQueries = 4096;
constexpr int kMaxOdeContacts = 64;

const Terrain& TheTerrain()
{
    // 158 x 158 cells of 1.5 m: 49,928 triangles in four sub-meshes.
    static const Terrain terrain = test::MakeTerrain(158, 1.5f, 6, 4, 2024);
    return terrain;
}

struct Query {
    lmMatrix4 pose;
    float size[3];  // ray length; sphere radius; box sides
};

float Ground(float x, float z)
{
    return test::TerrainHeight(x, z, TheTerrain().amplitude);
}

// Wheel and shadow casts, 2 m down from a metre above the ground; or 50 m rays in any direction from
// up to 8 m above it.
std::vector<Query> MakeRays(bool wheels)
{
    SplitMix rng(wheels ? 1 : 4);
    const float size = TheTerrain().size;
    std::vector<Query> rays;
    for (int i = 0; i < kQueries; ++i) {
        const float x = rng.Uniform(5, size - 5), z = rng.Uniform(5, size - 5);
        Query q;
        if (wheels) {
            // Only the position of this pose is kept; the loop below replaces its rotation.
            q.pose = rng.Pose(lmVector3(x, Ground(x, z) + 1, z));
            const lmVector3 down(rng.Uniform(-0.2f, 0.2f), -1, rng.Uniform(-0.2f, 0.2f));
            // Builds a perpendicular frame around the cast direction: y2 from z2 and x2, then x2
            // again from y2 and z2, which needs no normalising because both are unit length and at
            // right angles. The direction's y is -1 before scaling, so it is never parallel to the
            // starting x axis and the first cross product cannot vanish.
            lmVector3 z2 = down, x2(1, 0, 0), y2;
            z2.Normalise();
            z2.Cross(y2, x2);
            y2.Normalise();
            y2.Cross(x2, z2);
            const lmVector3 rows[3] = {x2, y2, z2};
            for (int r = 0; r < 3; ++r) {
                q.pose[r][0] = rows[r].x;
                q.pose[r][1] = rows[r].y;
                q.pose[r][2] = rows[r].z;
            }
            q.size[0] = 2;
        } else {
            q.pose = rng.Pose(lmVector3(x, Ground(x, z) + rng.Uniform(0, 8), z));
            q.size[0] = 50;
        }
        rays.push_back(q);
    }
    return rays;
}

// Bodies resting on or sinking a little into the ground.
std::vector<Query> MakeSolids(uint64_t seed)
{
    SplitMix rng(seed);
    const float size = TheTerrain().size;
    std::vector<Query> solids;
    for (int i = 0; i < kQueries; ++i) {
        const float x = rng.Uniform(5, size - 5), z = rng.Uniform(5, size - 5);
        Query q;
        q.size[0] = rng.Uniform(0.3f, 2);
        q.size[1] = rng.Uniform(0.3f, 2);
        q.size[2] = rng.Uniform(0.3f, 2);
        // The height offset scales with the first size: a sphere of radius 2 has its centre
        // between 0.4 below and 1.2 above the ground, less than its radius, so it reaches the
        // surface.
        q.pose = rng.Pose(lmVector3(x, Ground(x, z) + rng.Uniform(-0.2f, 0.6f) * q.size[0], z));
        solids.push_back(q);
    }
    return solids;
}

// ODE keeps pointers into vertices and indices, so both must stay alive and unchanged from Build
// to Destroy. The constructor fills them once; Build and Destroy can then be repeated in pairs, as
// Build_ODE does.
struct OdeMesh {
    std::vector<float> vertices;
    std::vector<int> indices;
    dTriMeshDataID data = nullptr;
    dGeomID geom = nullptr;

    OdeMesh()
    {
        for (const test::TerrainPart& p : TheTerrain().parts) {
            // Each part numbers its vertices from 0, so its indices are shifted by the count
            // already merged, which has to be read before the insert.
            const int base = int(vertices.size() / 3);
            vertices.insert(vertices.end(), p.vertices.begin(), p.vertices.end());
            // A part with flip set has its corners copied as 2, 1, 0, since the merged list has no
            // per-part flag to carry the reversed winding.
            for (size_t t = 0; t < p.triangles.size(); t += 3)
                for (int k = 0; k < 3; ++k)
                    indices.push_back(base + p.triangles[t + (p.flip ? 2 - k : k)]);
        }
    }
    void Build()
    {
        data = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(data, vertices.data(), 3 * sizeof(float), int(vertices.size() / 3), indices.data(),
                                    int(indices.size()), 3 * sizeof(int));
        geom = dCreateTriMesh(nullptr, data, nullptr, nullptr, nullptr);
        for (const int cls : {dSphereClass, dBoxClass, dCapsuleClass, dRayClass})
            dGeomTriMeshEnableTC(geom, cls, 0);
    }
    void Destroy()
    {
        // The geom refers to the mesh data, so it is destroyed first.
        dGeomDestroy(geom);
        dGeomTriMeshDataDestroy(data);
    }
};

// ODE keeps rotations in columns: its R[i][j] is our M[j][i].
void PlaceOde(dGeomID g, const lmMatrix4& M)
{
    // dMatrix3 is three rows of four, hence i * 4 + j with the fourth element as padding. For
    // example M[2][0], the x part of the third axis, lands in R[2].
    dMatrix3 R;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            R[i * 4 + j] = M[j][i];
        R[i * 4 + 3] = 0;
    }
    dGeomSetRotation(g, R);
    dGeomSetPosition(g, M[3][0], M[3][1], M[3][2]);
}

// Keeps ODE open for the lifetime of the object. Its users declare it first, so it is destroyed
// last, after the geoms and mesh data have been released.
struct Ode {
    Ode()
    {
        dInitODE2(0);
        dAllocateODEDataForThread(dAllocateMaskAll);
    }
    ~Ode() { dCloseODE(); }
};

// The totals cover all iterations, so they are divided by iterations times 4,096. The touching
// counter is the share of queries with at least one contact, from 0 to 1.
void Report(benchmark::State& state, int64_t contacts, int64_t touching)
{
    const double queries = static_cast<double>(state.iterations()) * kQueries;
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.counters["touching"] = static_cast<double>(touching) / queries;
    state.counters["contacts"] = static_cast<double>(contacts) / queries;
}

// Ours: the mesh against shapes through the collider registry, one contact list reset per query.
template <class Shape, class Setup>
void RunOurs(benchmark::State& state, const std::vector<Query>& queries, Setup setup)
{
    lmGeom::InitCollision();
    lMeshGeom::RegisterColliders();
    std::unique_ptr<lMeshGeom> mesh(test::BuildMesh(TheTerrain()));
    std::unique_ptr<Shape[]> shapes(new Shape[kQueries]);
    for (int i = 0; i < kQueries; ++i)
        setup(shapes[i], queries[size_t(i)]);
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    lmGeomContactList list;
    int64_t contacts = 0, touching = 0;
    for (auto _ : state) {
        for (int i = 0; i < kQueries; ++i) {
            // Without the reset, contacts of earlier queries would pile up in the shared list.
            list.Reset();
            const int n = lmGeom::Collide(list, mesh.get(), identity, &shapes[i], queries[size_t(i)].pose, nullptr, nullptr);
            contacts += n;
            touching += n > 0;
        }
        benchmark::DoNotOptimize(contacts);
    }
    Report(state, contacts, touching);
}

template <class Make>
void RunOde(benchmark::State& state, const std::vector<Query>& queries, int maxContacts, Make make)
{
    Ode ode;
    OdeMesh mesh;
    mesh.Build();
    std::vector<dGeomID> geoms;
    // ODE geoms carry their own pose, so make has to place each one here; the timed loop only
    // collides them.
    for (const Query& q : queries)
        geoms.push_back(make(q));
    dContactGeom contact[kMaxOdeContacts];
    int64_t contacts = 0, touching = 0;
    for (auto _ : state) {
        for (int i = 0; i < kQueries; ++i) {
            const int n = dCollide(mesh.geom, geoms[size_t(i)], maxContacts, contact, sizeof(dContactGeom));
            contacts += n;
            touching += n > 0;
        }
        benchmark::DoNotOptimize(contacts);
    }
    // Everything made through ODE must go before the destructor of ode closes the library at the
    // end of the function.
    for (dGeomID g : geoms)
        dGeomDestroy(g);
    mesh.Destroy();
    Report(state, contacts, touching);
}

const std::vector<Query>& WheelRays()
{
    static const std::vector<Query> rays = MakeRays(true);
    return rays;
}

const std::vector<Query>& LongRays()
{
    static const std::vector<Query> rays = MakeRays(false);
    return rays;
}

const std::vector<Query>& Spheres()
{
    static const std::vector<Query> spheres = MakeSolids(2);
    return spheres;
}

const std::vector<Query>& Boxes()
{
    static const std::vector<Query> boxes = MakeSolids(3);
    return boxes;
}

void RunOurRays(benchmark::State& state, const std::vector<Query>& rays)
{
    RunOurs<lmRayGeom>(state, rays, [](lmRayGeom& r, const Query& q) { r.m_fLength = q.size[0]; });
    // What the tree does for one ray, on average.
    std::unique_ptr<lMeshGeom> mesh(test::BuildMesh(TheTerrain()));
    double nodes = 0, triangles = 0;
    // This second pass is outside the timed loop and asks the tree directly. RunOurs places the
    // mesh at the identity, so the same ray can be used here untransformed. Each ray gets a new
    // result, whose counters describe that ray alone.
    for (const Query& q : rays) {
        lmRay ray;
        ray.m_vOrigin = lmVector3(q.pose[3][0], q.pose[3][1], q.pose[3][2]);
        ray.m_vDirection = lmVector3(q.pose[2][0], q.pose[2][1], q.pose[2][2]);
        ray.m_fLength = q.size[0];
        MeshQueryResult r;
        mesh->GetTree()->QueryRay(ray, r, nullptr, nullptr);
        nodes += r.m_uNodeTests;
        triangles += r.m_uTriangleTests;
    }
    state.counters["node_tests"] = nodes / rays.size();
    state.counters["tri_tests"] = triangles / rays.size();
}

void RunOdeRays(benchmark::State& state, const std::vector<Query>& rays)
{
    RunOde(state, rays, 1, [](const Query& q) {
        dGeomID ray = dCreateRay(nullptr, q.size[0]);
        dGeomRaySet(ray, q.pose[3][0], q.pose[3][1], q.pose[3][2], q.pose[2][0], q.pose[2][1], q.pose[2][2]);
        // With first contact off and closest hit on, the search goes on past the first triangle it
        // finds to the nearest one; culling is off so that back faces count too.
        dGeomRaySetFirstContact(ray, 0);
        dGeomRaySetBackfaceCull(ray, 0);
        dGeomRaySetClosestHit(ray, 1);
        return ray;
    });
}

void WheelRay_Kelvane(benchmark::State& state) { RunOurRays(state, WheelRays()); }
void WheelRay_ODE(benchmark::State& state) { RunOdeRays(state, WheelRays()); }
void LongRay_Kelvane(benchmark::State& state) { RunOurRays(state, LongRays()); }
void LongRay_ODE(benchmark::State& state) { RunOdeRays(state, LongRays()); }

void Sphere_Kelvane(benchmark::State& state)
{
    RunOurs<lmSphereGeom>(state, Spheres(), [](lmSphereGeom& s, const Query& q) { s.m_fRadius = q.size[0]; });
}

void Sphere_ODE(benchmark::State& state)
{
    RunOde(state, Spheres(), kMaxOdeContacts, [](const Query& q) {
        dGeomID g = dCreateSphere(nullptr, q.size[0]);
        PlaceOde(g, q.pose);
        return g;
    });
}

// Contacts of the box against each candidate triangle alone, summed: what the box collider finds before
// it merges contacts of neighbouring triangles that share a place and a normal (which ODE's trimesh
// does not), so that the two sides' counts can be set side by side.
double ContactsPerTriangle(const std::vector<Query>& boxes)
{
    std::unique_ptr<lMeshGeom> mesh(test::BuildMesh(TheTerrain()));
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    int64_t contacts = 0;
    for (const Query& q : boxes) {
        lmBoxGeom box;
        box.m_vSides = lmVector3(q.size[0], q.size[1], q.size[2]);
        // The box is centred in its own frame and the pose is passed alongside, so sides 1, 2 and
        // 3 give corners at -0.5, -1, -1.5 and 0.5, 1, 1.5.
        const lmVector3 half(q.size[0] / 2, q.size[1] / 2, q.size[2] / 2);
        MeshQueryResult found;
        mesh->GetTree()->QueryBox(lmAABox(lmVector3(-half.x, -half.y, -half.z), half), found, &q.pose, nullptr);
        for (const uint32_t t : found.m_indices) {
            lmTri<float> tri;
            mesh->GetTriangle(t, identity, tri);
            const float vertices[9] = {tri.m_vA.x, tri.m_vA.y, tri.m_vA.z, tri.m_vB.x, tri.m_vB.y,
                                       tri.m_vB.z, tri.m_vC.x, tri.m_vC.y, tri.m_vC.z};
            const uint16_t indices[3] = {0, 1, 2};
            // A mesh of a single triangle leaves the collider no neighbours to merge with. The
            // strides are in bytes: 12 for three float coordinates, 6 for three 16-bit indices.
            lMeshGeom one(nullptr);
            one.BuildTree(vertices, 12, 3, indices, 6, 1, 0, 1, nullptr);
            lmGeomContactList list;
            contacts += lmGeom::Collide(list, &one, identity, &box, q.pose, nullptr, nullptr);
        }
    }
    return double(contacts) / double(boxes.size());
}

void Box_Kelvane(benchmark::State& state)
{
    RunOurs<lmBoxGeom>(state, Boxes(), [](lmBoxGeom& b, const Query& q) { b.m_vSides = lmVector3(q.size[0], q.size[1], q.size[2]); });
    state.counters["contacts_per_triangle"] = ContactsPerTriangle(Boxes());
}

void Box_ODE(benchmark::State& state)
{
    RunOde(state, Boxes(), kMaxOdeContacts, [](const Query& q) {
        dGeomID g = dCreateBox(nullptr, q.size[0], q.size[1], q.size[2]);
        PlaceOde(g, q.pose);
        return g;
    });
}

// Building: copies of the triangles and the tree (ours); the mesh data and its tree (ODE).
void Build_Kelvane(benchmark::State& state)
{
    size_t treeBytes = 0, copyBytes = 0;
    const int triangles = TheTerrain().TriangleCount();
    for (auto _ : state) {
        // The mesh is released at the end of each iteration, so the time covers freeing as well as
        // building.
        std::unique_ptr<lMeshGeom> mesh(test::BuildMesh(TheTerrain()));
        treeBytes = mesh->GetTree()->GetNodeCount() * sizeof(MeshAABBNode);
        copyBytes = 0;
        for (uint32_t i = 0; i < mesh->GetTable()->m_uCount; ++i) {
            const lMeshGeom::SubMesh& s = mesh->GetTable()->m_subMeshes[i];
            copyBytes += s.m_uVertexCount * s.m_uVertexStride + s.m_uTriangleCount * s.m_uTriangleStride;
        }
        benchmark::DoNotOptimize(mesh.get());
    }
    state.counters["tree_bytes_per_tri"] = double(treeBytes) / triangles;
    state.counters["all_bytes_per_tri"] = double(treeBytes + copyBytes) / triangles;
}

void Build_ODE(benchmark::State& state)
{
    Ode ode;
    // The terrain is merged into one vertex and index list here, once, so that copying stays out
    // of the timed loop.
    OdeMesh mesh;
    size_t heapBytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        mesh.Build();
        // Taken before Destroy, while the mesh still holds its memory; blocks freed again during
        // Build do not show in the difference.
        heapBytes = mallinfo2().uordblks - before;
        mesh.Destroy();
    }
    // ODE reads the caller's vertices in place; what it allocates is its tree and bookkeeping.
    state.counters["heap_bytes_per_tri"] = double(heapBytes) / TheTerrain().TriangleCount();
    state.counters["double_precision"] = dCheckConfiguration("ODE_double_precision");
}

} // namespace

// The logs of every build would drown the results.
struct QuietLog : Kelvane_lib::lLogListener {
    // The global g_quiet is constructed before main, so the listener is in place when the first
    // build runs.
    QuietLog() { Kelvane_lib::lLog_Get()->AddListener(this); }
    void Open() override {}
    void Output(time_t, int, int, const char*, const char*, bool) override {}
} g_quiet;

BENCHMARK(Build_Kelvane)->Unit(benchmark::kMillisecond);
BENCHMARK(Build_ODE)->Unit(benchmark::kMillisecond);
BENCHMARK(WheelRay_Kelvane);
BENCHMARK(WheelRay_ODE);
BENCHMARK(LongRay_Kelvane);
BENCHMARK(LongRay_ODE);
BENCHMARK(Sphere_Kelvane);
BENCHMARK(Sphere_ODE);
BENCHMARK(Box_Kelvane);
BENCHMARK(Box_ODE);
