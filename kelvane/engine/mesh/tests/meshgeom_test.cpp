// The mesh geometry: sub-meshes, triangle numbering, the callback, the triangle cache and the record.
#include "kelvane/mesh/lmeshgeom.h"
#include "kelvane/object/lclassids.h"

#include "archive_bytes.h"
#include "mesh_testing.h"

#include <cfloat>
#include <functional>
#include <limits>
#include <memory>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Vertex records of 16 bytes (x, y, z and one more float) and triangle records of 8 bytes, so the
// copies must step by the caller's strides.
struct Loose {
    // The fourth float, 99, would turn up as a coordinate if a copy stepped by 12 bytes instead of
    // 16.
    std::vector<float> vertices;
    // The fourth entry, 7, is past the vertices of both shapes below, so reading it as an index
    // would not go unnoticed.
    std::vector<uint16_t> triangles;

    // Both lists must come in whole groups of three, as the loops read i + 1 and i + 2 without a
    // check.
    Loose(std::initializer_list<float> xyz, std::initializer_list<uint16_t> tris)
    {
        const std::vector<float> v(xyz);
        for (size_t i = 0; i < v.size(); i += 3)
            vertices.insert(vertices.end(), {v[i], v[i + 1], v[i + 2], 99.0f});
        const std::vector<uint16_t> t(tris);
        for (size_t i = 0; i < t.size(); i += 3)
            triangles.insert(triangles.end(), {t[i], t[i + 1], t[i + 2], 7});
    }
    // The counts divide by four because each record holds four entries. With build at 0 the call
    // only appends a sub-mesh; otherwise a tree is made over the whole table.
    void AddTo(lMeshGeom& mesh, uint8_t flip, uint8_t build, const lmMatrix4* matrix = nullptr) const
    {
        mesh.BuildTree(vertices.data(), 16, uint32_t(vertices.size() / 4), triangles.data(), 8,
                       uint32_t(triangles.size() / 4), flip, build, matrix);
    }
};

// A unit square in y = 0 cut along the diagonal from vertex 0 to vertex 2. The single triangle
// below stands apart from it at y = 1, so coordinates tell which sub-mesh an answer came from.
const Loose kQuad({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}, {0, 1, 2, 0, 2, 3});
const Loose kTriangle({5, 1, 5, 6, 1, 5, 5, 1, 6}, {0, 1, 2});

lmVector3 Vertex(const float* p)
{
    return lmVector3(p[0], p[1], p[2]);
}

// A record of one triangle (as RecordLayout shows it) with its vertex block written again at another
// stride, padding after each x, y, z.
std::vector<uint8_t> WithVertexStride(const std::vector<uint8_t>& body, uint32_t stride)
{
    // 42 is the base word (4), tree flag (1), empty tree (32), table flag (1) and sub-mesh count
    // (4). The 21 bytes after it are the sub-mesh's own fields, so the vertices start at 63. Both
    // offsets hold only for a record of one triangle, whose tree has no nodes.
    const size_t head = 42, vertices = head + 21;
    std::vector<uint8_t> out(body.begin(), body.begin() + vertices);
    // The vertex stride is the first field of the sub-mesh.
    PutU32(out, head, stride);
    for (size_t v = 0; v < 3; ++v) {
        out.insert(out.end(), body.begin() + vertices + 12 * v, body.begin() + vertices + 12 * (v + 1));
        // The stride must be at least 12, or this unsigned difference wraps round. At 12 nothing
        // is added and the record comes out unchanged.
        out.insert(out.end(), stride - 12, 0xAB);
    }
    out.insert(out.end(), body.begin() + vertices + 36, body.end());
    return out;
}


} // namespace

TEST(MeshGeom, NewGeometryIsEmpty)
{
    lMeshGeom mesh;
    lmAABox box;
    mesh.GetAABB(box, true);
    // The empty box is inside out, with its minimum above its maximum, so it contains no point.
    EXPECT_EQ(box.m_vMin.x, FLT_MAX);
    EXPECT_EQ(box.m_vMax.y, -FLT_MAX);
    EXPECT_EQ(mesh.GetTree(), nullptr);
    EXPECT_EQ(mesh.GetClassId(), 12);
    lMeshGeom::TriangleCache cache;
    // -1 means there is no tree to ask, which a caller can tell apart from 0 triangles found.
    EXPECT_EQ(mesh.QueryTriangles(cache, Identity(), lmAABox(V(-1, -1, -1), V(1, 1, 1))), -1);
}

TEST(MeshGeom, SubMeshesNumberTrianglesInOrder)
{
    lMeshGeom mesh;
    LogCapture log;
    kQuad.AddTo(mesh, 0, 0);
    EXPECT_EQ(mesh.GetTree(), nullptr);
    kTriangle.AddTo(mesh, 0, 1);
    ASSERT_NE(mesh.GetTree(), nullptr);
    ASSERT_EQ(mesh.GetTable()->m_uCount, 2u);
    // The quad holds triangles 0 and 1, so the second sub-mesh starts at 2. Global numbers follow
    // the order of the calls.
    EXPECT_EQ(mesh.GetTable()->m_subMeshes[1].m_uFirstTriangle, 2u);
    EXPECT_EQ(mesh.GetTree()->GetTriangleCount(), 3u);
    // A tree over n triangles has n - 1 nodes: 2 for these three, and none for a single triangle.
    EXPECT_EQ(mesh.GetTree()->GetNodeCount(), 2u);
    char expected[160];
    // The totals are those of the compact copies: 7 vertices of 12 bytes are 84 and 3 triangles of
    // 6 bytes are 18. The caller's own strides would give 112 and 24.
    std::snprintf(expected, sizeof expected,
                  "BuildTree %x : 7 verts 3 tris  (callbackstruct: 84 vertbytes 18 tribytes = 102bytse)\n",
                  unsigned(reinterpret_cast<uintptr_t>(&mesh)));
    EXPECT_TRUE(log.Contains(expected));

    // The copies are compact, whatever the caller's strides.
    MeshTriangleVertices v;
    // Global triangle 2 becomes triangle 0 of the second sub-mesh once that sub-mesh's first
    // number is taken off.
    meshCallback(2, v, const_cast<lMeshGeom::CallbackStruct*>(mesh.GetTable()));
    ExpectNear(Vertex(v.m_pVertex[0]), V(5, 1, 5));
    ExpectNear(Vertex(v.m_pVertex[2]), V(5, 1, 6));
    // Triangle 1 has the indices 0, 2, 3, so its middle vertex is number 2 at (1, 0, 1).
    meshCallback(1, v, const_cast<lMeshGeom::CallbackStruct*>(mesh.GetTable()));
    ExpectNear(Vertex(v.m_pVertex[1]), V(1, 0, 1));
}

TEST(MeshGeom, CallWithoutDataStillRebuilds)
{
    lMeshGeom mesh;
    kQuad.AddTo(mesh, 0, 1);
    ASSERT_NE(mesh.GetTree(), nullptr);
    // Even a call that brings no vertices discards the old tree, and with build at 0 nothing
    // replaces it.
    mesh.BuildTree(nullptr, 12, 0, kQuad.triangles.data(), 8, 2, 0, 0, nullptr);
    EXPECT_EQ(mesh.GetTree(), nullptr);
    // Missing triangles add no sub-mesh either, but the build flag still makes a tree over what
    // the table already holds: one sub-mesh of two triangles.
    mesh.BuildTree(kQuad.vertices.data(), 16, 4, nullptr, 8, 2, 0, 1, nullptr);
    ASSERT_NE(mesh.GetTree(), nullptr);
    EXPECT_EQ(mesh.GetTable()->m_uCount, 1u);
    EXPECT_EQ(mesh.GetTree()->GetTriangleCount(), 2u);
}

TEST(MeshGeom, TrianglesNoTreeCanHoldLeaveTheMeshWithoutOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN vertex leaves the triangle without usable bounds. The table still keeps it, as the
    // count of 1 after loading shows; only the tree is absent.
    const float vertices[9] = {0, 0, 0, 1, 0, 0, nan, nan, nan};
    const uint16_t triangle[3] = {0, 1, 2};
    lMeshGeom mesh;
    LogCapture log;
    mesh.BuildTree(vertices, 12, 3, triangle, 6, 1, 0, 1, nullptr);
    EXPECT_EQ(mesh.GetTree(), nullptr);
    // What is written reads back: a table with a tree over none of it did not.
    std::unique_ptr<lMeshGeom> loaded(LoadObject<lMeshGeom>(SaveObject(&mesh)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTree(), nullptr);
    EXPECT_EQ(loaded->GetTriangleCount(), 1u);
}

TEST(MeshGeom, FlipHandsOutVerticesReversed)
{
    lMeshGeom plain, flipped;
    kTriangle.AddTo(plain, 0, 1);
    kTriangle.AddTo(flipped, 1, 1);
    lmTri<float> a, b;
    plain.GetTriangle(0, Identity(), a);
    flipped.GetTriangle(0, Identity(), b);
    // Reversing A, B, C to C, B, A leaves B in place and turns the winding, and with it the face
    // normal.
    ExpectNear(a.m_vA, b.m_vC);
    ExpectNear(a.m_vB, b.m_vB);
    ExpectNear(a.m_vC, b.m_vA);
}

TEST(MeshGeom, UnknownTriangleGivesTheFallbackPoint)
{
    lMeshGeom mesh;
    kQuad.AddTo(mesh, 0, 1);
    LogCapture log;
    MeshTriangleVertices v;
    // The quad has triangles 0 and 1, so 2 is the first number out of range. The three pointers
    // are still set, to a point at -FLT_MAX, which lets a caller read them after an error.
    meshCallback(2, v, const_cast<lMeshGeom::CallbackStruct*>(mesh.GetTable()));
    EXPECT_TRUE(log.Contains("meshCallback ERROR : asked for tri 2\n"));
    for (const float* p : v.m_pVertex)
        EXPECT_EQ(p[0], -FLT_MAX);
    meshCallback(0, v, nullptr);
    EXPECT_TRUE(log.Contains("meshCallback ERROR : No callback structure\n"));
    EXPECT_EQ(v.m_pVertex[1][2], -FLT_MAX);
}

TEST(MeshGeom, MatrixCarriesVerticesAndBounds)
{
    lMeshGeom mesh;
    const lmMatrix4 M = Translation(10, 20, 30);
    // The matrix is applied while the vertices are copied in, so the stored mesh and its bounds
    // are already moved.
    kQuad.AddTo(mesh, 0, 1, &M);
    lmAABox box;
    mesh.GetAABB(box, false);
    ExpectNear(box.m_vMin, V(10, 20, 30));
    ExpectNear(box.m_vMax, V(11, 20, 31));
    lmTri<float> tri;
    // The matrix given here comes on top of the stored move: vertex 3 goes from (0, 0, 1) to (10,
    // 20, 31) and then to (10, 0, 31).
    mesh.GetTriangle(1, Translation(0, -20, 0), tri);
    ExpectNear(tri.m_vC, V(10, 0, 31));
}

TEST(MeshGeom, RefusesSubMeshesPastTheTableOrItsVertices)
{
    lMeshGeom mesh;
    LogCapture log;
    // Four vertices allow the indices 0 to 3, so 4 is the smallest that must be refused.
    const uint16_t bad[3] = {0, 1, 4};
    mesh.BuildTree(kQuad.vertices.data(), 16, 4, bad, 6, 1, 0, 0, nullptr);
    EXPECT_TRUE(log.Contains("indexes past the 4 vertices"));
    ASSERT_NE(mesh.GetTable(), nullptr);
    // The refused sub-mesh leaves the table in place but takes no entry in it.
    EXPECT_EQ(mesh.GetTable()->m_uCount, 0u);

    const float point[3] = {1, 2, 3};
    const uint16_t tri[3] = {0, 0, 0};
    // Two calls more than the table can hold: the last two are refused and the count stays at the
    // limit.
    for (int i = 0; i < lMeshGeom::kMaxSubMeshes + 2; ++i)
        mesh.BuildTree(point, 12, 1, tri, 6, 1, 0, 0, nullptr);
    EXPECT_EQ(mesh.GetTable()->m_uCount, uint32_t(lMeshGeom::kMaxSubMeshes));
    EXPECT_TRUE(log.Contains("the table holds 2000 sub-meshes"));
    mesh.BuildTree(nullptr, 12, 0, nullptr, 6, 0, 0, 1, nullptr);
    EXPECT_EQ(mesh.GetTriangleCount(), 2000u);
    // All 2000 triangles lie on one point, so no position separates them, yet the tree must still
    // split them down to single triangles.
    EXPECT_EQ(mesh.GetTree()->GetNodeCount(), 1999u);
}

TEST(MeshGeom, QueryTrianglesFillsTheCache)
{
    Terrain terrain = MakeTerrain(20, 1, 1, 2, 8);
    std::unique_ptr<lMeshGeom> mesh(BuildMesh(terrain));
    lMeshGeom::TriangleCache cache;
    const lmAABox box(V(3.2f, -5, 3.2f), V(5.7f, 5, 4.9f));
    const int n = mesh->QueryTriangles(cache, Identity(), box);
    ASSERT_GT(n, 4);
    ASSERT_EQ(cache.m_triangles.Size(), n);
    ASSERT_EQ(cache.m_cachedTris.Size(), n);
    ASSERT_EQ(cache.m_triangleNumbers.Size(), n);
    for (int i = 0; i < n; ++i) {
        // Each cached entry is checked against the triangle its number names, which also proves
        // that the three arrays run in step.
        lmTri<float> tri;
        mesh->GetTriangle(uint32_t(cache.m_triangleNumbers[i]), Identity(), tri);
        ExpectNear(cache.m_triangles[i].m_vB, tri.m_vB);
        const lMeshGeom::CachedTri& c = cache.m_cachedTris[i];
        ExpectNear(V(c.m_vA.x, c.m_vA.y, c.m_vA.z), tri.m_vA);
        // The second form of a cached triangle keeps A and the edges from A, so the second edge is
        // C - A.
        ExpectNear(V(c.m_vEdge2.x, c.m_vEdge2.y, c.m_vEdge2.z), V(tri.m_vC.x - tri.m_vA.x, tri.m_vC.y - tri.m_vA.y,
                                                                    tri.m_vC.z - tri.m_vA.z));
        EXPECT_EQ(c.m_vEdge1.w, 1.0f);
    }
    // A second query starts from empty arrays; a matrix carries the triangles into its frame.
    const lmMatrix4 M = Translation(100, 0, 0);
    // The box is in the same frame as the placed triangles. Moving both by 100 must find the same
    // n, and a size of n instead of 2n shows the cache was emptied first.
    const lmAABox moved(V(103.2f, -5, 3.2f), V(105.7f, 5, 4.9f));
    EXPECT_EQ(mesh->QueryTriangles(cache, M, moved), n);
    EXPECT_EQ(cache.m_triangles.Size(), n);
    EXPECT_GT(cache.m_triangles[0].m_vA.x, 100.0f);

    // A box over more than the cache holds keeps the first 256.
    LogCapture log;
    EXPECT_EQ(mesh->QueryTriangles(cache, Identity(), lmAABox(V(-1, -5, -1), V(30, 5, 30))), 256);
    EXPECT_EQ(cache.m_triangles.Size(), 256);
    EXPECT_TRUE(log.Contains("the cache keeps the first 256"));
}

namespace {

// The geometry's record after the archive's class record and tag.
std::vector<uint8_t> MeshBody(lMeshGeom& mesh)
{
    const std::vector<uint8_t> file = SaveObject(&mesh);
    // The length of the header is measured by writing the same one again, so this stays right if
    // the archive's class record changes size. WithBody puts a header back in front of a body.
    const size_t head = ArchiveBytes().Header().New(lMeshGeom::GetStaticClass()).bytes.size();
    return std::vector<uint8_t>(file.begin() + head, file.end());
}

std::vector<uint8_t> WithBody(const std::vector<uint8_t>& body)
{
    ArchiveBytes b;
    b.Header().New(lMeshGeom::GetStaticClass());
    b.bytes.insert(b.bytes.end(), body.begin(), body.end());
    return b.bytes;
}

} // namespace

TEST(MeshGeom, RecordRoundTrip)
{
    Terrain terrain = MakeTerrain(10, 1, 1, 3, 9);
    std::unique_ptr<lMeshGeom> mesh(BuildMesh(terrain));
    // Building the mesh from triangles gives this field no such value, so finding it after loading
    // proves that it was read from the record.
    mesh->m_vReserved = V(1, 2, 3);
    const std::vector<uint8_t> file = SaveObject(mesh.get());
    std::unique_ptr<lMeshGeom> loaded(LoadObject<lMeshGeom>(file));
    ASSERT_NE(loaded, nullptr);
    // The user pointer does not come from the record; a loaded geometry starts with none.
    EXPECT_EQ(loaded->m_pUser, nullptr);
    EXPECT_EQ(loaded->GetTriangleCount(), mesh->GetTriangleCount());
    EXPECT_EQ(loaded->GetTable()->m_uCount, 3u);
    ExpectNear(loaded->m_vReserved, V(1, 2, 3));
    ExpectNear(loaded->m_bounds.m_vMax, mesh->m_bounds.m_vMax);
    for (uint32_t g = 0; g < mesh->GetTriangleCount(); g += 7) {
        lmTri<float> a, b;
        mesh->GetTriangle(g, Identity(), a);
        loaded->GetTriangle(g, Identity(), b);
        ExpectNear(a.m_vC, b.m_vC);
    }
    // The tree is the same and answers at once.
    EXPECT_EQ(SaveObject(loaded.get()), file);
    lMeshGeom::TriangleCache a, b;
    const lmAABox box(V(2, -3, 2), V(4, 3, 5));
    ASSERT_GT(mesh->QueryTriangles(a, Identity(), box), 0);
    // The loaded mesh is queried without another call to BuildTree.
    EXPECT_EQ(loaded->QueryTriangles(b, Identity(), box), a.m_triangles.Size());

    // The per-triangle bytes travel when present.
    loaded->m_pTriangleBytes = static_cast<uint8_t*>(lPlatform_MemAlloc(loaded->GetTriangleCount()));
    for (uint32_t i = 0; i < loaded->GetTriangleCount(); ++i)
        loaded->m_pTriangleBytes[i] = uint8_t(i * 3);
    std::unique_ptr<lMeshGeom> again(LoadObject<lMeshGeom>(SaveObject(loaded.get())));
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->m_pTriangleBytes, nullptr);
    // 100 * 3 = 300 does not fit a byte and is stored as 44; the cast wraps the expected value in
    // the same way.
    EXPECT_EQ(again->m_pTriangleBytes[100], uint8_t(300));
}

TEST(MeshGeom, RecordLayout)
{
    lMeshGeom mesh;
    kTriangle.AddTo(mesh, 1, 1);
    const std::vector<uint8_t> body = MeshBody(mesh);
    // base word, tree flag, tree of 0 nodes (32 bytes), table flag, count, one sub-mesh of 21 + 36 + 6
    // bytes, owns-data flag, reserved and bounds (36), bytes flag.
    ASSERT_EQ(body.size(), 4u + 1 + 32 + 1 + 4 + 21 + 36 + 6 + 1 + 36 + 1);
    // The flag is set even though the tree has no nodes, because a tree over one triangle is still
    // a tree.
    EXPECT_EQ(body[4], 1);
    EXPECT_EQ(GetU32(body, 5), 1u);    // tree version
    EXPECT_EQ(GetU32(body, 9), 0u);    // no node for one triangle
    EXPECT_EQ(body[37], 1);            // table present
    EXPECT_EQ(GetU32(body, 38), 1u);   // one sub-mesh
    // The one-byte flip at 50 pushes the later fields to the odd offsets 51, 55 and 59, so the
    // record is packed and has no padding.
    EXPECT_EQ(GetU32(body, 42), 12u);  // vertex stride
    EXPECT_EQ(GetU32(body, 46), 6u);   // triangle stride
    EXPECT_EQ(body[50], 1);            // flip
    EXPECT_EQ(GetU32(body, 51), 3u);   // vertices
    EXPECT_EQ(GetU32(body, 55), 0u);   // first triangle
    EXPECT_EQ(GetU32(body, 59), 1u);   // triangles
    EXPECT_EQ(body.back(), 0);         // no triangle bytes

    // Read back, the single triangle is found without any node.
    std::unique_ptr<lMeshGeom> loaded(LoadObject<lMeshGeom>(WithBody(body)));
    ASSERT_NE(loaded, nullptr);
    lMeshGeom::TriangleCache cache;
    EXPECT_EQ(loaded->QueryTriangles(cache, Identity(), lmAABox(V(4, 0, 4), V(7, 2, 7))), 1);
}

TEST(MeshGeom, VertexStridesKeepFloatsAligned)
{
    lMeshGeom mesh;
    kTriangle.AddTo(mesh, 1, 1);
    const std::vector<uint8_t> body = MeshBody(mesh);
    // Stride 12 must give back the very same bytes, which checks the helper's offsets before other
    // strides rely on them.
    ASSERT_EQ(WithVertexStride(body, 12), body);
    for (uint32_t stride : {13u, 14u, 15u, 16u, 18u, 20u}) {
        SCOPED_TRACE(stride);
        LogCapture log;
        std::unique_ptr<lMeshGeom> loaded(LoadObject<lMeshGeom>(WithBody(WithVertexStride(body, stride))));
        // 13, 14, 15 and 18 would put the floats of the second vertex off a 4-byte boundary and
        // are refused; 16 and 20 load.
        if (stride % 4 != 0) {
            EXPECT_EQ(loaded, nullptr);
            EXPECT_TRUE(log.Contains("lMeshGeom: vertex stride not a multiple of 4 bytes\n"));
            continue;
        }
        ASSERT_NE(loaded, nullptr);
        lMeshGeom::TriangleCache cache;
        ASSERT_EQ(loaded->QueryTriangles(cache, Identity(), lmAABox(V(4, 0, 4), V(7, 2, 7))), 1);
        // B is compared because flipping leaves it in the middle. Stepping by 12 would read
        // padding in its place.
        EXPECT_EQ(cache.m_triangles[0].m_vB.x, 6.0f) << "vertices found at the stored stride";
    }
}

TEST(MeshGeom, HostileRecordsAreRefused)
{
    lMeshGeom mesh;
    kQuad.AddTo(mesh, 0, 0);
    kTriangle.AddTo(mesh, 0, 1);
    const std::vector<uint8_t> good = MeshBody(mesh);
    lMeshGeom quad;
    kQuad.AddTo(quad, 0, 1);
    const std::vector<uint8_t> quadOnly = MeshBody(quad);
    // The tree of 2 nodes takes 32 + 40 bytes after the base word and its flag.
    const size_t table = 4 + 1 + 72 + 1;
    const size_t first = table + 4;                       // first sub-mesh record
    // The first sub-mesh takes 21 bytes of fields, 4 vertices of 12 and 2 triangles of 6, so the
    // second starts 81 bytes later.
    const size_t second = first + 21 + 4 * 12 + 2 * 6;   // second sub-mesh record
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Within a sub-mesh the vertex stride is at 0, triangle stride at 4, vertex count at 9, first
    // triangle at 13, triangle count at 17 and the vertices at 21. The second must start at
    // triangle 2, so 3 leaves a gap and 1 overlaps. Triangles are stored at a stride of 6, and 8
    // is refused here although BuildTree accepts it from a caller.
    const Case cases[] = {
        {"more sub-meshes than the table", [&](std::vector<uint8_t>& b) { PutU32(b, table, 2001); }},
        {"sub-meshes past the bytes", [&](std::vector<uint8_t>& b) { PutU32(b, table, 3); }},
        {"vertex stride below 12", [&](std::vector<uint8_t>& b) { PutU32(b, first, 8); }},
        {"vertex stride past the bytes", [&](std::vector<uint8_t>& b) { PutU32(b, first, 0x40000000); }},
        {"triangle stride 4", [&](std::vector<uint8_t>& b) { PutU32(b, first + 4, 4); }},
        {"triangle stride 8", [&](std::vector<uint8_t>& b) { PutU32(b, first + 4, 8); }},
        {"vertex count past the bytes", [&](std::vector<uint8_t>& b) { PutU32(b, first + 9, 0x7fffffff); }},
        {"fewer vertices than indexed", [&](std::vector<uint8_t>& b) { PutU32(b, second + 9, 2); }},
        {"first triangle with a gap", [&](std::vector<uint8_t>& b) { PutU32(b, second + 13, 3); }},
        {"first triangle overlapping", [&](std::vector<uint8_t>& b) { PutU32(b, second + 13, 1); }},
        {"first sub-mesh not at 0", [&](std::vector<uint8_t>& b) { PutU32(b, first + 13, 1); }},
        {"index past the vertices", [&](std::vector<uint8_t>& b) { b[second + 21 + 36 + 4] = 3; }},
        {"tree over other triangles", [&](std::vector<uint8_t>& b) {
             // This tree over three triangles, the table of a mesh of two.
             b.erase(b.begin() + table, b.end());
             // The skipped 58 bytes are the quad's base word, tree flag, one-node tree of 52 bytes
             // and table flag, so the copy begins at its sub-mesh count.
             b.insert(b.end(), quadOnly.begin() + (4 + 1 + 32 + 20 + 1), quadOnly.end());
         }},
        {"triangle count past the bytes", [&](std::vector<uint8_t>& b) { PutU32(b, second + 17, 100000); }},
        {"truncated", [&](std::vector<uint8_t>& b) { b.resize(b.size() - 5); }},
        {"tree without a table", [&](std::vector<uint8_t>& b) {
             // The byte before the count says whether a table follows. Clearing it also means
             // removing the table's bytes and its owns-data flag; the 37 bytes kept are the
             // reserved vector, the bounds and the last flag.
             b[table - 1] = 0;
             b.erase(b.begin() + table, b.end() - 37);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, as the offsets are right only for the undamaged
        // record.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        LogCapture quiet;
        EXPECT_EQ(LoadObject<lMeshGeom>(WithBody(bytes)), nullptr);
    }
    // The undamaged record must load, otherwise the refusals above would prove nothing about the
    // damage.
    std::unique_ptr<lMeshGeom> loaded(LoadObject<lMeshGeom>(WithBody(good)));
    EXPECT_NE(loaded, nullptr);
}
