// The ground shadow: its reach and growth with height, corners pulled in or down, shared vertices, the
// vertex room, the lift and cap, the texture coordinates, and the ground found below the bike.
#include "racetesting.h"
#include "effects/groundshadow.h"

#include "kelvane/platform/lmemory.h"
#include "kelvane/scene/lscenemesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Kelvane_lib;

namespace {

lmVector3 V(float x, float y, float z) { return lmVector3(x, y, z); }

void AddTri(lMeshGeom::TriangleCache& cache, const lmVector3& a, const lmVector3& b, const lmVector3& c)
{
    cache.m_triangles.Append(lmTri<float>(a, b, c));
}

const lSceneMeshSurface& Surface(const GroundShadow& s) { return s.GetMesh()->m_surfaceList[0]; }

lmVector3 Position(const GroundShadow& s, int i)
{
    const float* p = Surface(s).m_vertices[i].m_position;
    return V(p[0], p[1], p[2]);
}

float Horizontal(const lmVector3& a, const lmVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Without a world there is no track to cast on: the ground point is the bike's own position.
class Shadow : public ::testing::Test {
protected:
    GroundShadow shadow{nullptr};
    lMeshGeom::TriangleCache cache;
    const lmVector3 forward{0.0f, 0.0f, 1.0f};
};

TEST_F(Shadow, SetUpAsOneUnculledTriangleList)
{
    const lSceneMeshSurface& s = Surface(shadow);
    EXPECT_EQ(s.m_flags, lSceneMeshSurface::LMESH_SURFACE_TRILIST);
    EXPECT_EQ(s.m_uCullMode, lSceneMeshSurface::kCull_None);
    ASSERT_NE(s.m_pMaterial, nullptr);
    EXPECT_TRUE(s.m_pMaterial->m_bNoAlphaTest);
    EXPECT_FALSE(s.m_pMaterial->m_layers[1].m_bWrapU || s.m_pMaterial->m_layers[1].m_bMirrorU);
    EXPECT_EQ(s.m_vertices.Reserve(), GroundShadow::kVertexRoom);
    EXPECT_EQ(s.m_indices.Reserve(), GroundShadow::kIndexRoom);
}

TEST_F(Shadow, CornersInsideAreLiftedAlongTheNormal)
{
    // Flat, tilted 45 degrees about x, and flat wound the other way: the lift follows each face's
    // normal (C - A) x (B - A), the outside of collision ground, whichever way that faces.
    AddTri(cache, V(-1, 0, -1), V(1, 0, -1), V(-1, 0, 1));
    AddTri(cache, V(-1, 5, 5), V(-1, 6, 6), V(1, 5, 5));
    AddTri(cache, V(2, 0, -1), V(2, 0, 1), V(4, 0, -1));
    shadow.Build(cache, V(0, 0, 0), forward, 2.0f, 1.0f); // R = 9
    ASSERT_EQ(Surface(shadow).m_vertices.Size(), 9);
    EXPECT_NEAR(Position(shadow, 0).y, 0.1f, 1e-6f);
    EXPECT_NEAR(Surface(shadow).m_vertices[0].m_normal[1], 1.0f, 1e-6f);
    EXPECT_NEAR(Position(shadow, 6).y, -0.1f, 1e-6f);
    EXPECT_NEAR(Surface(shadow).m_vertices[6].m_normal[1], -1.0f, 1e-6f);
    const float* n = Surface(shadow).m_vertices[3].m_normal;
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(std::fabs(n[1]), h, 1e-5f);
    EXPECT_NEAR(std::fabs(n[2]), h, 1e-5f);
    // The lift is 0.1 along the normal, capped at half the size above the bike (y = 1).
    EXPECT_NEAR(Horizontal(Position(shadow, 3), V(-1, 0, 5)), 0.1f * h, 1e-5f);
    EXPECT_NEAR(Position(shadow, 3).y, 1.0f, 1e-6f) << "capped";
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Surface(shadow).m_vertices[i].m_colour[3], 1.0f);
}

TEST_F(Shadow, FarTrianglesAddNothingAndOuterCornersComeIn)
{
    AddTri(cache, V(20, 0, 0), V(21, 0, 0), V(20, 0, 1)); // all beyond R = 4.5
    AddTri(cache, V(1, 0, 0), V(8, 0, 0), V(1, 0, 1));     // one corner out, on flat ground
    AddTri(cache, V(0, 0, 1), V(0, 0, 2), V(0, -8, 1));    // a wall: its outer corner goes down
    shadow.Build(cache, V(0, 0, 0), forward, 1.0f, 1.0f);
    const lSceneMeshSurface& s = Surface(shadow);
    ASSERT_EQ(s.m_vertices.Size(), 6);
    ASSERT_EQ(s.m_indices.Size(), 6);
    const lmVector3 pulled = Position(shadow, 1);
    EXPECT_NEAR(pulled.x, 4.5f, 1e-5f) << "onto the circle";
    EXPECT_NEAR(pulled.y, 0.1f, 1e-5f);
    const lmVector3 down = Position(shadow, 5);
    // |c - p| = sqrt(65); moved down by that less R, then lifted sideways along the wall's normal.
    EXPECT_NEAR(down.y, -8.0f - (std::sqrt(65.0f) - 4.5f), 1e-4f);
    EXPECT_NEAR(std::fabs(down.x), 0.1f, 1e-5f);
    EXPECT_NEAR(down.z, 1.0f, 1e-5f);
}

TEST_F(Shadow, NeighboursShareTheCornersTheyHaveInCommon)
{
    // At these heights a vertex lifted 0.1 off its corner rounds to 0.1 away or more, so a test of the
    // vertices against a corner within 0.1 would share none of them.
    for (const float y : {0.0f, 1.0f}) {
        SCOPED_TRACE(y);
        cache.m_triangles.Reset();
        AddTri(cache, V(-1, y, -1), V(1, y, -1), V(-1, y, 1));
        AddTri(cache, V(1, y, -1), V(1, y, 1), V(-1, y, 1));
        AddTri(cache, V(1.05f, y, 1.0f), V(3, y, 1), V(1, y, 0.85f)); // 0.05 from a corner: its own
        AddTri(cache, V(0.0f, y, 0.5f), V(0.5f, y, 0.5f), V(0.5f, y, 0.0f));
        AddTri(cache, V(-0.0f, y == 0.0f ? -0.0f : y, 0.5f), V(0.5f, y, 0.0f), V(0.0f, y, 0.0f)); // -0 is 0
        shadow.Build(cache, V(0, y, 0), forward, 1.0f, 1.0f);
        const lSceneMeshSurface& s = Surface(shadow);
        ASSERT_EQ(s.m_vertices.Size(), 11);
        const uint16_t expected[15] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 7, 8, 9, 7, 9, 10};
        ASSERT_EQ(s.m_indices.Size(), 15);
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(s.m_indices[i], expected[i]) << i;
    }
}

TEST_F(Shadow, NeverMoreThan299Vertices)
{
    for (int i = 0; i < 120; ++i) {
        const float x = 0.3f * float(i) - 18.0f;
        AddTri(cache, V(x, 0, 0), V(x + 0.2f, 0, 0), V(x, 0, 1));
    }
    shadow.Build(cache, V(0, 0, 0), forward, 10.0f, 1.0f);
    EXPECT_LE(Surface(shadow).m_vertices.Size(), 299);
    EXPECT_GE(Surface(shadow).m_vertices.Size(), 297);
    EXPECT_EQ(Surface(shadow).m_indices.Size() % 3, 0);
    // A second build starts afresh within the same room, and allocates nothing.
    cache.m_triangles.Reset();
    AddTri(cache, V(-1, 0, -1), V(-1, 0, 1), V(1, 0, -1));
    lMemStats before, after;
    lPlatform_MemStatsGet(&before);
    shadow.Build(cache, V(0, 0, 0), forward, 1.0f, 1.0f);
    lPlatform_MemStatsGet(&after);
    EXPECT_EQ(after.allocCalls + after.reallocCalls, before.allocCalls + before.reallocCalls);
    EXPECT_EQ(Surface(shadow).m_vertices.Size(), 3);
    EXPECT_EQ(Surface(shadow).m_vertices.Reserve(), GroundShadow::kVertexRoom);
}

TEST(ShadowUV, SpansTheSizeAcrossAndSizeOverAspectAlong)
{
    lmMatrix4 I;
    lmMatrix4::Identity(I);
    lmMatrix4 quarter;
    lmMatrix4::Identity(quarter);
    quarter.RotateEuler(lmVector3(0.0f, 1.5707964f, 0.0f));
    const struct {
        lmVector3 q;
        const lmMatrix4* M;
        float a, k, u, v;
    } cases[] = {
        {V(5, 0, 5), &I, 2.0f, 1.0f, 0.5f, 0.5f}, // the centre (a zero offset stays zero)
        {V(3, 0, 5), &I, 2.0f, 1.0f, 1.0f, 0.5f}, // a across: the edge of the texture
        {V(5, 9, 4), &I, 2.0f, 2.0f, 0.5f, 1.0f}, // a / k along
        {V(5, 0, 7), &I, 4.0f, 1.0f, 0.5f, 0.25f},
        {V(3, 0, 5), &quarter, 2.0f, 1.0f, 0.5f, 0.0f}, // turned with the yaw
    };
    for (const auto& c : cases) {
        float u = 0, v = 0;
        GroundShadow::ShadowUV(V(5, 0, 5), c.q, *c.M, c.a, c.k, u, v);
        EXPECT_NEAR(u, c.u, 1e-5f) << c.q.x << "," << c.q.z;
        EXPECT_NEAR(v, c.v, 1e-5f) << c.q.x << "," << c.q.z;
    }
}

// On a flat track mesh, through the bike's own ground cache. The level build turns the drawn faces of
// the track for collision, so that their outside is the side the box collider takes as outside.
TEST(ShadowGround, HeightGrowsTheShadowAndNoGroundMeansNoHeight)
{
    test::InitCollisionOnce();
    std::unique_ptr<lMeshGeom> mesh(test::MakeFlatMesh(40.0f, 4, true));
    RaceWorld world;
    world.m_pCollision = mesh.get();
    lmMatrix4 I;
    lmMatrix4::Identity(I);
    lMeshGeom::TriangleCache cache;
    mesh->QueryTriangles(cache, I, lmAABox(V(-20, -100, -20), V(20, 20, 20)));
    ASSERT_GT(cache.m_triangles.Size(), 0);

    GroundShadow shadow(&world);
    const struct {
        lmVector3 p;
        float groundY;
    } cases[] = {{V(1, 3, 2), 0.0f}, {V(1, 0.5f, 2), 0.0f}, {V(30, 3, 2), 3.0f}, {V(1, 103, 2), 103.0f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(shadow.FindGround(cache, c.p).y, c.groundY, 1e-4f) << c.p.x << "," << c.p.y;
        EXPECT_EQ(mesh->GetTriangleCache(), nullptr) << "the cache is uninstalled";
    }

    // On the ground the corners reach out to the 4.5 m circle (size 1); 10 m up the radius is
    // 4.5 x 2 x 2 = 18 m, which keeps corners 14 m off where they are.
    const struct {
        float height, least, most;
    } spreads[] = {{0.01f, 4.45f, 4.55f}, {10.0f, 14.0f, 18.0f}};
    for (const auto& c : spreads) {
        shadow.Build(cache, V(0, c.height, 0), V(0, 0, 1), 1.0f, 1.0f);
        ASSERT_GT(Surface(shadow).m_vertices.Size(), 0);
        float reach = 0.0f;
        for (int i = 0; i < Surface(shadow).m_vertices.Size(); ++i) {
            reach = std::fmax(reach, Horizontal(Position(shadow, i), V(0, 0, 0)));
            EXPECT_GE(Position(shadow, i).y, 0.1f - 1e-6f) << "above the ground";
        }
        EXPECT_GE(reach, c.least) << "height " << c.height;
        EXPECT_LE(reach, c.most) << "height " << c.height;
    }
}

} // namespace
