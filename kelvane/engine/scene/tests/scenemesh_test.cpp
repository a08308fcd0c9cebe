// Scene meshes: load fix-ups, bounds, ray casts against the triangles, baking a change of frame.
#include "scene_fixtures.h"
#include "scene_test_util.h"

#include <cmath>

namespace Kelvane_lib::test {
namespace {

lSceneMesh* MeshOf(lSceneMeshSurface surface)
{
    lSceneMesh* mesh = Make<lSceneMesh>("m");
    mesh->m_surfaceList.Append(surface);
    return mesh;
}

// Takes over the mesh: the original is deleted and the caller gets a new object, or null when
// saving or loading failed. Old pointers to the mesh must not be used afterwards.
lSceneMesh* RoundTrip(lSceneMesh* mesh)
{
    lSceneMesh* loaded = Load<lSceneMesh>(Save(mesh));
    delete mesh;
    return loaded;
}

TEST(SceneMesh, LoadingGivesSurfacesWithoutATopologyATriangleList)
{
    // Pairs of flags before and after loading. Bit 4 marks a list and bit 8 a strip; 4 is added
    // only when neither is set, and other bits stay: 0x101 becomes 0x105, while 12 keeps both.
    const uint32_t cases[][2] = {{0, 4}, {8, 8}, {12, 12}, {0x101, 0x105}};
    for (const auto& c : cases) {
        lSceneMeshSurface surface = QuadSurface();
        surface.m_flags = c[0];
        lSceneMesh* mesh = RoundTrip(MeshOf(surface));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->m_surfaceList[0].m_flags, c[1]) << c[0];
        delete mesh;
    }
}

TEST(SceneMesh, BoundsAfterLoadingComeFromTheVertices)
{
    lSceneMesh* mesh = MeshOf(QuadSurface());
    mesh->m_vBoundsMin = lmVector3(-9, -9, -9);
    mesh->m_vBoundsMax = lmVector3(9, 9, 9);
    lmAABox box;
    mesh->GetBounds(box); // not loaded: the stored box
    EXPECT_EQ(box.m_vMax.x, 9.0f);
    // The stored box of -9 to 9 goes into the file, yet the loaded mesh must report the quad's 0
    // to 1.
    mesh = RoundTrip(mesh);
    mesh->GetBounds(box);
    EXPECT_EQ(box.m_vMin.x, 0.0f);
    EXPECT_EQ(box.m_vMax.x, 1.0f);
    EXPECT_EQ(box.m_vMax.y, 1.0f);
    EXPECT_EQ(box.m_vMax.z, 0.0f);
    delete mesh;

    // With no vertices the box must be empty, not a single point at the origin.
    lSceneMesh* empty = RoundTrip(Make<lSceneMesh>());
    empty->GetBounds(box);
    EXPECT_TRUE(box.IsEmpty());
    delete empty;
}

// The two saves differ only by the material, so the difference in size is the length of its
// record: 474 bytes, with an empty name that takes just its 4-byte length. The last 4 bytes of the
// shorter file are the morph count, which puts the material flag at end - 5. The flag comes before
// the record, so it has the same offset in both files.
TEST(SceneMesh, ASurfaceWithoutMaterialEndsWithOneZeroByte)
{
    lSceneMesh* mesh = MeshOf(QuadSurface());
    const std::vector<uint8_t> without = Save(mesh);
    mesh->m_surfaceList[0].m_pMaterial = new lSceneMeshMaterial;
    const std::vector<uint8_t> with = Save(mesh);
    // The material record: name, 11 layers of 36 bytes, 3 colours, power, a colour, 2 flags, blend mode.
    EXPECT_EQ(with.size() - without.size(), size_t(4 + 11 * 36 + 48 + 4 + 16 + 2 + 4));
    // What follows the index block: no weights, no bones, the material flag, no morphs.
    const size_t end = without.size();
    EXPECT_EQ(without[end - 5], 0);
    EXPECT_EQ(with[end - 5], 1);
    delete mesh;
}

// A list whose triangle k covers the corner (k + 0.25, 0.25) of column k.
lSceneMesh* Row(int indexCount)
{
    lSceneMeshSurface surface;
    surface.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    // Columns share no vertices: triangle k uses vertices 3k to 3k + 2, and the 24 vertices match
    // the largest index count used.
    for (int k = 0; k < 8; ++k) {
        // Three vertices per column: bottom left, bottom right, top left of column k.
        for (const auto& p : {std::pair{float(k), 0.0f}, std::pair{float(k) + 1.0f, 0.0f}, std::pair{float(k), 2.0f}})
            surface.m_vertices.Append(lSceneMeshVertex{{p.first, p.second, 0.0f}, {0, 0, 1}, {1, 1, 1, 1}, 0, 0});
    }
    for (int i = 0; i < indexCount; ++i)
        surface.m_indices.Append(uint16_t(i));
    return MeshOf(surface);
}

// Casts one ray straight down into each column. The columns do not overlap, so the number of hits
// is the number of triangles the mesh tested.
int TrianglesHit(lSceneMesh* mesh)
{
    int hits = 0;
    for (int k = 0; k < 8; ++k) {
        lSceneRayHit hit{};
        if (mesh->RayCast(lmVector3(float(k) + 0.25f, 0.25f, 5.0f), lmVector3(0, 0, -1), hit))
            ++hits;
    }
    return hits;
}

TEST(SceneMesh, ListRayCastTestsEveryWholeTriangle)
{
    struct Case {
        int indices;
        int triangles;
    };
    // Whole triangles are the index count divided by three, rounded down: 7 indices give 2 with
    // one left over, 5 give 1.
    const Case cases[] = {{6, 2}, {7, 2}, {5, 1}, {24, 8}};
    for (const Case& c : cases) {
        lSceneMesh* mesh = Row(c.indices);
        EXPECT_EQ(TrianglesHit(mesh), c.triangles) << c.indices;
        delete mesh;
    }
}

TEST(SceneMesh, StripOfFiveIndicesIsThreeTriangles)
{
    // Points along x at y 0 and 1 alternately: the strip 0..4 covers x in [0, 2] with three triangles.
    lSceneMeshSurface surface;
    surface.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRISTRIP;
    // The integer division is intended: the points are (0,0), (0.5,1), (1,0), (1.5,1), (2,0).
    for (int i = 0; i < 5; ++i)
        surface.m_vertices.Append(
            lSceneMeshVertex{{float(i / 2) + (i % 2 ? 0.5f : 0.0f), float(i % 2), 0.0f}, {0, 0, 1}, {1, 1, 1, 1}, 0, 0});
    for (uint16_t i = 0; i < 5; ++i)
        surface.m_indices.Append(i);
    lSceneMesh* mesh = MeshOf(surface);
    // Centroids of triangles (0,1,2), (1,2,3), (2,3,4).
    int hits = 0;
    // Index i names vertex i, so triangle t is the three vertices starting at t. The centroids are
    // (0.5, 1/3), (1, 2/3) and (1.5, 1/3). Winding alternates along the strip, and all three must
    // be hit regardless.
    for (int t = 0; t < 3; ++t) {
        const lSceneMeshVertex* v = &mesh->m_surfaceList[0].m_vertices[t];
        const float cx = (v[0].m_position[0] + v[1].m_position[0] + v[2].m_position[0]) / 3;
        const float cy = (v[0].m_position[1] + v[1].m_position[1] + v[2].m_position[1]) / 3;
        lSceneRayHit hit{};
        hits += mesh->RayCast(lmVector3(cx, cy, 1), lmVector3(0, 0, -2), hit);
    }
    EXPECT_EQ(hits, 3);
    // The last index dropped: only two triangles remain.
    mesh->m_surfaceList[0].m_indices.Remove(4);
    // The vertices of triangle (2,3,4) are still there; the miss shows that the index count alone
    // decides how many triangles there are.
    const lSceneMeshVertex* v = &mesh->m_surfaceList[0].m_vertices[2];
    lSceneRayHit hit{};
    EXPECT_FALSE(mesh->RayCast(lmVector3((v[0].m_position[0] + v[1].m_position[0] + v[2].m_position[0]) / 3,
                                         (v[0].m_position[1] + v[1].m_position[1] + v[2].m_position[1]) / 3, 1),
                               lmVector3(0, 0, -2), hit));
    delete mesh;
}

TEST(SceneMesh, RayCastFindsTheNearestHitOnTheTriangle)
{
    lSceneMeshSurface near = QuadSurface();
    lSceneMeshSurface far = QuadSurface();
    for (lSceneMeshVertex& v : far.m_vertices)
        v.m_position[2] = -3.0f;
    // The far quad comes first in the list, so a search that stopped at the first hit would report
    // z = -3.
    lSceneMesh* mesh = MeshOf(far);
    mesh->m_surfaceList.Append(near);
    lSceneRayHit hit{};
    // A ray vector of length 10: the hit is still on the triangle, not ten times along.
    ASSERT_TRUE(mesh->RayCast(lmVector3(0.5f, 0.25f, 4.0f), lmVector3(0, 0, -10), hit));
    // The hit is 0.4 of the way along the ray vector: 4 - 0.4 * 10 = 0. With the short vector used
    // further down, the same point is 40 lengths away and still counts.
    EXPECT_NEAR(hit.m_vPosition.z, 0.0f, 1e-6f);
    EXPECT_NEAR(hit.m_vPosition.x, 0.5f, 1e-6f);
    EXPECT_EQ(hit.m_pNode, mesh);
    EXPECT_GT(hit.m_vNormal.z, 0.0f);
    // The ray's length does not limit the hits.
    EXPECT_TRUE(mesh->RayCast(lmVector3(0.5f, 0.25f, 4.0f), lmVector3(0, 0, -0.1f), hit));
    // Another platform's geometry is skipped; so are triangles past the vertices.
    for (lSceneMeshSurface& s : mesh->m_surfaceList)
        s.m_flags |= lSceneMeshSurface::LMESH_SURFACE_PS2_GEOMETRY;
    EXPECT_FALSE(mesh->RayCast(lmVector3(0.5f, 0.25f, 4.0f), lmVector3(0, 0, -10), hit));
    lSceneMesh* broken = MeshOf(QuadSurface());
    // Positions 2 and 5 are the last index of each triangle, so both now name vertex 40 of a quad
    // that has four.
    broken->m_surfaceList[0].m_indices[2] = 40;
    broken->m_surfaceList[0].m_indices[5] = 40;
    EXPECT_FALSE(broken->RayCast(lmVector3(0.5f, 0.25f, 4.0f), lmVector3(0, 0, -10), hit));
    delete broken;
    delete mesh;
}

TEST(SceneMesh, TransformBakesTheChangeOfFrame)
{
    // The scene is reachable only through the mesh's parent from here on, and deleting that root
    // ends the test.
    lSceneMesh* mesh = static_cast<lSceneMesh*>(BuildScene()->m_children[5]);
    lSceneNode* root = mesh->m_parent;
    lSceneMeshSurface& s = mesh->m_surfaceList[0];
    s.m_vertices[1].m_normal[0] = 3.0f; // not unit before
    // Copied, not referenced, because Transform overwrites the bind matrix and the check needs the
    // old one.
    const lmMatrix4 bind = s.m_bones[0].m_mBind;
    // The second matrix is the inverse of the first. The call is made on the root and has to reach
    // the mesh through the tree.
    root->Transform(Scale(2), Scale(0.5f));
    const lSceneMeshSurface quad = QuadSurface();
    for (const lSceneMeshSurface& surface : mesh->m_surfaceList)
        for (int i = 0; i < surface.m_vertices.Size(); ++i) {
            const lSceneMeshVertex& v = surface.m_vertices[i];
            const lSceneMeshVertex& q = quad.m_vertices[i];
            // Exact comparison is fine here, as doubling a float of this size does not round.
            EXPECT_EQ(v.m_position[0], 2 * q.m_position[0]);
            EXPECT_EQ(v.m_position[1], 2 * q.m_position[1]);
            // The normal (3,0,1) set above must come out with length 1, so normals are normalised
            // again and not just rotated.
            EXPECT_NEAR(v.m_normal[0] * v.m_normal[0] + v.m_normal[1] * v.m_normal[1] + v.m_normal[2] * v.m_normal[2],
                        1.0f, 1e-6f);
        }
    // The new bind matrix is inverse * old * change. For a translation of (0,1,0) the scales
    // cancel and the translation becomes (0,2,0).
    ExpectNear(s.m_bones[0].m_mBind, Mul(Mul(Scale(0.5f), bind), Scale(2)));
    ExpectNear(Mul(s.m_bones[0].m_mBind, s.m_bones[0].m_mInvBind), Identity());
    EXPECT_NEAR(mesh->m_morphs[0].m_vertices[0].m_vOffset.z, 0.6f, 1e-6f);
    delete root;
}

// Covers both ways of copying, construction and assignment. Each surface needs its own material:
// if two shared one, destroying the first would leave the other with a dangling pointer.
TEST(SceneMesh, SurfaceCopiesOwnTheirMaterial)
{
    lSceneMeshSurface a = QuadSurface();
    a.m_pMaterial = new lSceneMeshMaterial;
    a.m_pMaterial->m_name = "one";
    lSceneMeshSurface b(a);
    ASSERT_NE(b.m_pMaterial, a.m_pMaterial);
    EXPECT_STREQ(b.m_pMaterial->m_name.CStr(), "one");
    lSceneMeshSurface c;
    c = a;
    EXPECT_NE(c.m_pMaterial, a.m_pMaterial);
    EXPECT_EQ(c.m_vertices.Size(), 4);
}

} // namespace
} // namespace Kelvane_lib::test
