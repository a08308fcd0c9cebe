// The mesh AABB tree: build, quantisation, record, hostile records, and the traversal's own cases.
#include "kelvane/mesh/aabbtree.h"

#include "mesh_testing.h"

#include <cfloat>
#include <limits>
#include <set>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Triangles held by the test itself, handed out through the callback.
struct Soup {
    std::vector<float> v;  // nine floats per triangle

    // Each call must bring nine floats per triangle. A partial one would shift the corners of
    // whatever is added later, and Count rounds the remainder down.
    void Add(std::initializer_list<float> t) { v.insert(v.end(), t.begin(), t.end()); }
    uint32_t Count() const { return uint32_t(v.size() / 9); }
    // user is the Soup given to Build or a query. The corner pointers lead straight into v, so the
    // Soup has to outlive their use, and adding triangles may reallocate v and leave them
    // dangling.
    static void Callback(uint32_t t, MeshTriangleVertices& out, void* user)
    {
        // Corner k of triangle t starts at float 9t + 3k, so corner 1 of triangle 2 is at v[21].
        const Soup* s = static_cast<const Soup*>(user);
        for (int k = 0; k < 3; ++k)
            out.m_pVertex[k] = &s->v[size_t(t) * 9 + 3 * k];
    }
};

// A small triangle around (x, y, z).
void AddAt(Soup& s, float x, float y, float z, float size = 0.5f)
{
    // The triangle lies flat at height y. It spans x - size to x + size and z to z + size, and its
    // centroid has exactly x and y but is size / 3 further along z.
    s.Add({x - size, y, z, x + size, y, z, x, y, z + size});
}

// The triangles under each node's subtree.
void Leaves(const MeshAABBTree& tree, uint32_t word, std::vector<uint32_t>& out)
{
    // The low bit of a word tells a leaf from a node: 7 is triangle 3 and 6 is node 3. The
    // recursion ends only when the words form a proper tree, so this is used on built trees, and
    // starting from word 0 needs at least one node.
    if (word & 1) {
        out.push_back(word >> 1);
        return;
    }
    const MeshAABBNode& n = tree.GetNodes()[word >> 1];
    Leaves(tree, n.m_posData, out);
    Leaves(tree, n.m_negData, out);
}

std::vector<uint8_t> TreeRecord(MeshAABBTree& tree)
{
    // Serialize both saves and loads, hence the non-const tree. RecordBytes drops the eight-byte
    // archive header, so offset 0 is the tree's own first word.
    return RecordBytes([&](lOldArchive& a) { tree.Serialize(a); });
}

// Offset of node i's field in a tree record: header of 4 + 4 + 12 + 12 bytes, 20 per node.
size_t NodeOffset(uint32_t i)
{
    // Node 2 starts at 72. A node's child words follow its 12 bytes of box data, so those of node
    // 2 are at 84 and 88.
    return 32 + 20 * size_t(i);
}

} // namespace

TEST(MeshAABBTree, TwoTrianglesMakeOneNodeOfTwoLeaves)
{
    Soup s;
    AddAt(s, 0, 0, 0);
    AddAt(s, 3, 0, 0);
    MeshAABBTree tree;
    ASSERT_TRUE(tree.Build(Soup::Callback, &s, s.Count(), 34));
    ASSERT_EQ(tree.GetNodeCount(), 1u);
    // The centroids are at x = 0 and x = 3 with a mean of 1.5, so triangle 1 (word 3) goes to the
    // positive side and triangle 0 (word 1) to the negative.
    const MeshAABBNode& n = tree.GetNodes()[0];
    EXPECT_EQ(std::set<uint32_t>({n.m_posData, n.m_negData}), std::set<uint32_t>({1u, 3u}));
    // The positive side holds the centroid above the mean.
    EXPECT_EQ(n.m_posData, 3u);

    const std::vector<uint8_t> record = TreeRecord(tree);
    ASSERT_EQ(record.size(), 4u + 4 + 12 + 12 + 20);
    EXPECT_EQ(GetU32(record, 0), 1u);
    // The word at offset 4 is the node count, which the hostile records below overwrite.
    EXPECT_EQ(GetU32(record, 4), 1u);
}

TEST(MeshAABBTree, BuildLogsAndRefusesNothing)
{
    Soup s;
    MeshAABBTree tree;
    LogCapture log;
    EXPECT_FALSE(tree.Build(Soup::Callback, &s, 0, 34));
    EXPECT_TRUE(log.Contains("BLA\n"));
    EXPECT_EQ(tree.GetNodeCount(), 0u);

    // Five leaves need four inner nodes, so the build uses 5 + 4 = 9 nodes. The final tree keeps
    // only the inner ones, 4 * 20 = 80 bytes, because leaves live in their parents' words.
    for (int i = 0; i < 5; ++i)
        AddAt(s, float(i), 0, 0);
    // Dropping the refused build's lines makes the matches below come from the second build, which
    // reuses the same tree object.
    log.m_lines.clear();
    ASSERT_TRUE(tree.Build(Soup::Callback, &s, s.Count(), 34));
    EXPECT_TRUE(log.Contains("9 nodes created (9 alloced)\n"));
    EXPECT_TRUE(log.Contains("Allocated final tree 4 nodes = 80 bytes\n"));
}

TEST(MeshAABBTree, CornersThatAreNotFinitePointsAreRefused)
{
    // Their boxes have no centre or size the quantisation can compute: NaN became a 16-bit centre.
    const float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();
    // 2e30 is finite but over the 1e30 limit, so this value tests the range check and the other
    // three test the finiteness check.
    for (const float bad : {kNaN, kInf, -kInf, 2e30f}) {
        SCOPED_TRACE(bad);
        Soup s;
        AddAt(s, 0, 0, 0);
        AddAt(s, 3, 0, 0);
        AddAt(s, 5, 1, 0);
        // Float 13 is the y of triangle 1's middle corner, so a check of only the first triangle,
        // the first corner or x would miss it.
        s.v[size_t(9 + 4)] = bad;
        MeshAABBTree tree;
        LogCapture log;
        EXPECT_FALSE(tree.Build(Soup::Callback, &s, s.Count(), 34));
        EXPECT_TRUE(log.Contains("MeshAABBTree::Build: a triangle has a corner that is not a finite point within 1e30\n"));
        EXPECT_EQ(tree.GetNodeCount(), 0u);
    }
    // These corners reach 6e29 in size, large but within the limit, so the build must accept them.
    Soup far;
    AddAt(far, -5e29f, 0, 0, 1e29f);
    AddAt(far, 5e29f, 0, 0, 1e29f);
    MeshAABBTree tree;
    EXPECT_TRUE(tree.Build(Soup::Callback, &far, far.Count(), 34));
}

TEST(MeshAABBTree, CoincidentCentroidsStillGiveACompleteTree)
{
    Soup s;
    // Nine equal centroids all lie on their own mean, so comparing with the mean cannot separate
    // them. The build must still divide the set until each leaf has one triangle, giving 9 - 1 = 8
    // nodes.
    for (int i = 0; i < 9; ++i)
        AddAt(s, 1, 2, 3);
    MeshAABBTree tree;
    ASSERT_TRUE(tree.Build(Soup::Callback, &s, s.Count(), 34));
    ASSERT_EQ(tree.GetNodeCount(), 8u);
    std::vector<uint32_t> all;
    Leaves(tree, 0, all);
    // Leaf order depends on how the ties were divided, so only the sorted list is fixed. Equality
    // with 0 to 8 shows that no triangle is lost or repeated.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, std::vector<uint32_t>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// Pre-order: a node's positive subtree follows it, then its negative subtree; node words are the
// node's index times two and leaf words the triangle times two plus one.
TEST(MeshAABBTree, NodesArePreOrderWithIndexWords)
{
    Soup s;
    // A fixed seed gives the same triangles on each run.
    SplitMix rng(3);
    for (int i = 0; i < 40; ++i)
        AddAt(s, rng.Uniform(-20, 20), rng.Uniform(-5, 5), rng.Uniform(-20, 20), rng.Uniform(0.1f, 2));
    MeshAABBTree tree;
    ASSERT_TRUE(tree.Build(Soup::Callback, &s, s.Count(), 34));
    ASSERT_EQ(tree.GetNodeCount(), 39u);
    const std::vector<uint8_t> record = TreeRecord(tree);
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i) {
        const MeshAABBNode& n = tree.GetNodes()[i];
        EXPECT_EQ(GetU32(record, NodeOffset(i) + 12), n.m_posData);
        EXPECT_EQ(GetU32(record, NodeOffset(i) + 16), n.m_negData);
        // A positive child that is a node comes directly after its parent, so node 0 would hold
        // word 2.
        if (!(n.m_posData & 1)) {
            EXPECT_EQ(n.m_posData, 2 * (i + 1));
        }
        // A subtree of L leaves has L - 1 nodes, so the negative child sits at i + 1 + (L - 1) = i
        // + L. If node 4 has three leaves on its positive side, nodes 5 and 6 hold them and the
        // negative child is node 7, word 14.
        if (!(n.m_negData & 1)) {
            std::vector<uint32_t> posLeaves;
            Leaves(tree, n.m_posData, posLeaves);
            EXPECT_EQ(n.m_negData, 2 * (i + uint32_t(posLeaves.size())));
        }
    }
}

TEST(MeshAABBTree, CentresAreTruncatedAgainstTheLargestCentre)
{
    // Root [-5, 11] (centre 3), children [9, 11] (centre 10) and [-5, -3] (centre -4).
    Soup s;
    s.Add({9, 0, 0, 10, 0, 0, 9.5f, 0, 1});
    s.Add({10, 0, 0, 11, 0, 0, 10.5f, 0, 1});
    s.Add({-5, 0, 0, -4, 0, 0, -4.5f, 0, 1});
    s.Add({-4, 0, 0, -3, 0, 0, -3.5f, 0, 1});
    MeshAABBTree tree;
    ASSERT_TRUE(tree.Build(Soup::Callback, &s, s.Count(), 34));
    ASSERT_EQ(tree.GetNodeCount(), 3u);
    // The largest centre, 10, maps to 32767. The root gives 3 / 10 * 32767 = 9830.1, stored as
    // 9830, and the last node gives -13106.8, stored as -13106, since truncation goes towards zero
    // where rounding down would give -13107.
    EXPECT_EQ(tree.GetNodes()[0].m_centre[0], 9830);
    EXPECT_EQ(tree.GetNodes()[1].m_centre[0], 32767);
    EXPECT_EQ(tree.GetNodes()[2].m_centre[0], -13106);
    // Every centre is 0 on y: factor and scale 0.
    EXPECT_EQ(tree.GetCentreScale().y, 0.0f);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(tree.GetNodes()[i].m_centre[1], 0);
}

// The stored boxes are widened so that each still holds every triangle below it, whatever the
// truncation of its centre and extents did.
TEST(MeshAABBTree, QuantisedBoxesHoldTheirTriangles)
{
    Terrain terrain = MakeTerrain(30, 1.7f, 6, 3, 11);
    AddClutter(terrain, 150, 12);
    lMeshGeom* mesh = BuildMesh(terrain);
    const MeshAABBTree& tree = *mesh->GetTree();
    ASSERT_EQ(tree.GetNodeCount(), uint32_t(terrain.TriangleCount() - 1));
    int checked = 0;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i) {
        lmVector3 c, e;
        // c and e are the centre and half-size decoded from the 16-bit values, so this checks the
        // boxes after quantisation.
        tree.GetNodeBox(i, c, e);
        std::vector<uint32_t> leaves;
        // 2 * i is node i's own word, so this gathers the triangles below that node.
        Leaves(tree, 2 * i, leaves);
        for (const uint32_t g : leaves) {
            lmTri<float> tri;
            mesh->GetTriangle(g, Identity(), tri);
            for (const lmVector3* p : {&tri.m_vA, &tri.m_vB, &tri.m_vC}) {
                // No tolerance is allowed here: a corner outside its box by even a rounding error
                // could make a query skip the node and miss the triangle.
                ASSERT_LE(c.x - e.x, p->x);
                ASSERT_GE(c.x + e.x, p->x);
                ASSERT_LE(c.y - e.y, p->y);
                ASSERT_GE(c.y + e.y, p->y);
                ASSERT_LE(c.z - e.z, p->z);
                ASSERT_GE(c.z + e.z, p->z);
                ++checked;
            }
        }
    }
    // Guards against the loops passing because they had hardly anything to compare.
    EXPECT_GT(checked, 10000);
    delete mesh;
}

TEST(MeshAABBTree, RecordRoundTrip)
{
    Terrain terrain = MakeTerrain(12, 1, 2, 1, 5);
    lMeshGeom* mesh = BuildMesh(terrain);
    MeshAABBTree& built = *mesh->GetTree();
    const std::vector<uint8_t> record = TreeRecord(built);

    MeshAABBTree loaded;
    ASSERT_TRUE(ReadRecord(record, [&](lOldArchive& a) { loaded.Serialize(a); }));
    ASSERT_EQ(loaded.GetNodeCount(), built.GetNodeCount());
    EXPECT_EQ(std::memcmp(loaded.GetNodes(), built.GetNodes(), built.GetNodeCount() * sizeof(MeshAABBNode)), 0);
    // Saving the loaded tree again also covers the header fields, which the node comparison above
    // does not reach.
    EXPECT_EQ(TreeRecord(loaded), record);

    // Without a callback a loaded tree reports nothing; with one it answers as the built tree.
    MeshQueryResult none;
    // The query returns true although it finds nothing, so hits must be read from the result and
    // not from the return value.
    EXPECT_TRUE(loaded.QuerySphere(V(5, 0, 5), 3, none, nullptr, nullptr));
    EXPECT_TRUE(none.m_indices.IsEmpty());
    // The loaded tree now reads its triangles through the mesh's table, so the mesh must stay
    // alive until the queries are done.
    loaded.SetTriangleCallback(meshCallback, const_cast<lMeshGeom::CallbackStruct*>(mesh->GetTable()));
    MeshQueryResult a, b;
    built.QuerySphere(V(5, 0, 5), 3, a, nullptr, nullptr);
    loaded.QuerySphere(V(5, 0, 5), 3, b, nullptr, nullptr);
    // Two empty lists would also compare equal, so the built tree must find something first.
    ASSERT_GT(a.m_indices.Size(), 0);
    EXPECT_EQ(std::vector<uint32_t>(a.m_indices.begin(), a.m_indices.end()),
              std::vector<uint32_t>(b.m_indices.begin(), b.m_indices.end()));
    delete mesh;
}

TEST(MeshAABBTree, HostileRecordsAreRefused)
{
    Soup s;
    for (int i = 0; i < 6; ++i)
        AddAt(s, float(i * i), 0, float(i));
    MeshAABBTree built;
    ASSERT_TRUE(built.Build(Soup::Callback, &s, s.Count(), 34));
    const std::vector<uint8_t> good = TreeRecord(built);
    ASSERT_EQ(built.GetNodeCount(), 5u);
    // Where the nodes' child words point.
    uint32_t nodeWord = 0;
    // Zero can stand for "not found yet" because the first child word is at offset 44.
    size_t nodeWordAt = 0, leafWordAt = 0;
    for (uint32_t i = 0; i < 5 && !nodeWordAt; ++i)
        for (const size_t at : {NodeOffset(i) + 12, NodeOffset(i) + 16})
            if (!(GetU32(good, at) & 1) && !nodeWordAt) {
                nodeWordAt = at;
                nodeWord = GetU32(good, at);
            }
    for (uint32_t i = 0; i < 5 && !leafWordAt; ++i)
        for (const size_t at : {NodeOffset(i) + 12, NodeOffset(i) + 16})
            if ((GetU32(good, at) & 1) && !leafWordAt)
                leafWordAt = at;
    // The cases below write at these offsets, and a zero would damage the header instead of a
    // child word.
    ASSERT_NE(nodeWordAt, 0u);
    ASSERT_NE(leafWordAt, 0u);
    // A second reference to the same node, from another word.
    size_t otherAt = nodeWordAt == NodeOffset(0) + 12 ? NodeOffset(0) + 16 : NodeOffset(0) + 12;

    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Nodes are 0 to 4 and triangles 0 to 5, so word 10 (node 5) and word 13 (triangle 6) are each
    // the first one out of range. A count of 6 claims 20 bytes more than the record has. Word 0 in
    // a child slot of the root would make the root its own child, and a descent would never end.
    const Case cases[] = {
        {"node count past the bytes", [](std::vector<uint8_t>& b) { PutU32(b, 4, 6); }},
        {"huge node count", [](std::vector<uint8_t>& b) { PutU32(b, 4, 0xfffffff0u); }},
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }},
        {"root as a child", [&](std::vector<uint8_t>& b) { PutU32(b, nodeWordAt, 0); }},
        {"child before its parent", [&](std::vector<uint8_t>& b) { PutU32(b, NodeOffset(4) + 12, 2); }},
        {"child past the nodes", [&](std::vector<uint8_t>& b) { PutU32(b, nodeWordAt, 2 * 5); }},
        {"node with two parents", [&](std::vector<uint8_t>& b) { PutU32(b, otherAt, nodeWord); }},
        {"leaf past the triangles", [&](std::vector<uint8_t>& b) { PutU32(b, leafWordAt, 2 * 6 + 1); }},
        {"triangle twice", [&](std::vector<uint8_t>& b) {
             // Copying one leaf word over another keeps each word in range, so only a check for
             // repeats can notice that one triangle appears twice and another is gone.
             const uint32_t w = GetU32(b, leafWordAt);
             for (uint32_t i = 0; i < 5; ++i)
                 for (const size_t at : {NodeOffset(i) + 12, NodeOffset(i) + 16})
                     if (at != leafWordAt && (GetU32(b, at) & 1)) {
                         PutU32(b, at, w);
                         return;
                     }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so a refusal has just one cause.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        MeshAABBTree tree;
        LogCapture quiet;
        EXPECT_FALSE(ReadRecord(bytes, [&](lOldArchive& a) { tree.Serialize(a); }));
        // A refused load must leave the tree empty, with no nodes kept from the part already read.
        EXPECT_EQ(tree.GetNodeCount(), 0u);
        EXPECT_EQ(tree.GetNodes(), nullptr);
    }
    // The undamaged record loads through the same path, which ties the refusals above to the
    // damage. Its five nodes have six leaves, so only a count of 6 matches.
    MeshAABBTree tree;
    EXPECT_TRUE(ReadRecord(good, [&](lOldArchive& a) { tree.Serialize(a); }));
    EXPECT_TRUE(tree.MatchTriangleCount(6));
    EXPECT_FALSE(tree.MatchTriangleCount(7));
}

TEST(MeshAABBTree, DebugDrawGivesEveryNodeBox)
{
    Soup s;
    for (int i = 0; i < 7; ++i)
        AddAt(s, float(i), float(i % 2), 0);
    MeshAABBTree tree;
    ASSERT_TRUE(tree.Build(Soup::Callback, &s, s.Count(), 34));
    // Static storage lets the hook's lambda reach the list without a capture. It also outlives the
    // test body, so it is cleared before use in case the test is repeated.
    static std::vector<std::pair<lmAABox, uint32_t>> s_drawn;
    s_drawn.clear();
    tree.DebugDraw();
    EXPECT_TRUE(s_drawn.empty());
    MeshAABBTree::SetDebugDrawHook([](const lmAABox& box, uint32_t colour) { s_drawn.emplace_back(box, colour); });
    tree.DebugDraw();
    // The hook belongs to the class and not to this tree, so it is removed before the assertions,
    // which can leave the test early.
    MeshAABBTree::SetDebugDrawHook(nullptr);
    ASSERT_EQ(s_drawn.size(), 6u);
    for (const auto& [box, colour] : s_drawn)
        EXPECT_EQ(colour, 0xff000099u);
    // The root box holds all the triangles.
    EXPECT_LE(s_drawn[0].first.m_vMin.x, -0.5f);
    EXPECT_GE(s_drawn[0].first.m_vMax.x, 6.5f);
}

TEST(MeshAABBTree, SingleTriangleIsTestedWithoutNodes)
{
    Soup s;
    AddAt(s, 0, 0, 0);
    MeshAABBTree tree;
    ASSERT_TRUE(tree.Build(Soup::Callback, &s, 1, 34));
    EXPECT_EQ(tree.GetNodeCount(), 0u);
    MeshQueryResult near, far;
    // The sphere's centre is 0.2 above a point inside the triangle, within its radius of 0.5. The
    // other sphere is 5 above the plane and must miss.
    tree.QuerySphere(V(0, 0.2f, 0.1f), 0.5f, near, nullptr, nullptr);
    tree.QuerySphere(V(0, 5, 0), 0.5f, far, nullptr, nullptr);
    EXPECT_EQ(near.m_indices.Size(), 1);
    EXPECT_EQ(near.m_uFlags, MeshQueryResult::kFlagReported);
    EXPECT_EQ(far.m_indices.Size(), 0);
    EXPECT_EQ(far.m_uFlags, 0u);
}

// A tree that never built, or failed to, reports nothing.
TEST(MeshAABBTree, EmptyTreeReportsNothing)
{
    MeshAABBTree tree;
    MeshQueryResult r;
    lmRay ray(V(0, 1, 0), V(0, -2, 0));
    EXPECT_TRUE(tree.QueryRay(ray, r, nullptr, nullptr));
    // This sphere would enclose anything near the origin, so an empty result comes from the tree
    // and not from the geometry. Zero node tests show that no box was visited.
    EXPECT_TRUE(tree.QuerySphere(V(0, 0, 0), 100, r, nullptr, nullptr));
    EXPECT_EQ(r.m_indices.Size(), 0);
    EXPECT_EQ(r.m_uNodeTests, 0u);
}
