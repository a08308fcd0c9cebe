// The OBB tree: Jacobi decomposition, builds at their edges, the record, and hostile records.
#include "obb/obb.h"

#include "kelvane/object/loldarchive.h"
#include "kelvane/platform/lassert.h"
#include "kelvane/platform/lmemory.h"

#include "memory_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace Kelvane_lib;
using Kelvane_lib::test::MemoryStream;

namespace {

// Checks the OBB tree from its eigen solver up to its saved record. Mesh and Cloud make geometry
// that AddMesh copies into a tree's vertex and triangle arrays, and Build then turns these into an
// array of nodes whose triangle runs point into one shared order array. Save and Load carry a tree
// through bytes in memory, so a test can compare a reloaded tree with its source or damage chosen
// fields first. Chain skips Build and wires the nodes by hand to reach depths picked by the test.
struct Mesh {
    std::vector<float> v;
    std::vector<uint16_t> t;
    // Expects nine floats, three corners. Corners are not shared between triangles, so the indices
    // are simply the last three vertices: after the second call v holds 18 floats and base is 18 /
    // 3 - 3 = 3. The 16-bit indices limit a mesh to 65536 vertices.
    void Tri(std::initializer_list<float> xyz)
    {
        for (float f : xyz)
            v.push_back(f);
        const uint16_t base = uint16_t(v.size() / 3 - 3);
        t.insert(t.end(), {base, uint16_t(base + 1), uint16_t(base + 2)});
    }
    // The strides are in bytes: 12 for three floats, 6 for three 16-bit indices. The last count is
    // of indices, not triangles. The result is the number the tree gives this mesh's first
    // triangle.
    int32_t AddTo(lObbTree& tree, int32_t flip = 0) const
    {
        return tree.AddMesh(v.data(), 12, uint32_t(v.size() / 3), t.data(), 6, uint32_t(t.size()), flip);
    }
};

// A cloud of small triangles spread along x, thinner along y and z.
Mesh Cloud(int n)
{
    Mesh m;
    for (int i = 0; i < n; ++i) {
        const float x = float(i) * 1.7f, y = std::sin(float(i)) * 0.5f, z = std::cos(float(i) * 0.7f);
        m.Tri({x, y, z, x + 0.3f, y, z + 0.1f, x, y + 0.2f, z + 0.3f});
    }
    return m;
}

std::vector<uint8_t> Save(lObbTree& tree)
{
    // The stream outlives the archive, whose scope closes before the bytes are taken.
    MemoryStream stream;
    {
        lOldArchive archive(&stream, lOldArchive::kSaving);
        archive.SerializeObject(&tree);
        EXPECT_FALSE(archive.IsFailed());
    }
    return stream.Bytes();
}

// Null when the record is refused. Otherwise the caller owns the tree, which is why the tests wrap
// it in a unique_ptr.
lObbTree* Load(const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    return static_cast<lObbTree*>(lObject::Load(lObbTree::GetStaticClass(), &stream));
}

// The record of a tree of the given levels that is one chain: every inner node's second child is a
// leaf, its first the next inner node. All nodes hold the one triangle.
std::vector<uint8_t> Chain(int levels)
{
    lObbTree tree;
    Mesh m;
    m.Tri({0, 0, 0, 1, 0, 0, 0, 0, 1});
    m.AddTo(tree);
    // One root plus two nodes for each further level: 3 levels give 5 nodes.
    const int n = 2 * levels - 1;
    tree.m_pTriangleOrder = static_cast<int32_t*>(lPlatform_MemAlloc(sizeof(int32_t)));
    tree.m_pTriangleOrder[0] = 0;
    tree.m_pNodes = static_cast<lObbTree::Node*>(lPlatform_MemAlloc(size_t(n) * sizeof(lObbTree::Node)));
    // Zeroing leaves both child pointers null, so a node the loop does not link is a leaf.
    std::memset(tree.m_pNodes, 0, size_t(n) * sizeof(lObbTree::Node));
    tree.m_iNodeCount = n;
    for (int i = 0; i < n; ++i) {
        lObbTree::Node& node = tree.m_pNodes[i];
        node.m_pTriangles = tree.m_pTriangleOrder;
        node.m_iTriangleCount = 1;
        // Inner nodes are 0, 1, 3, 5 ...: node k's children are k + 1 (or 1 for the root) and the leaf after it.
        const int next = i == 0 ? 1 : i + 2;
        // With n = 5, node 0 links to 1 and 2, node 1 to 3 and 4. Node 3 would need 5 and 6, which
        // fails the bound, so it ends the chain as a leaf. Even nodes other than the root are the
        // side leaves.
        if ((i == 0 || i % 2 == 1) && next + 1 < n) {
            node.m_pFirstChild = &tree.m_pNodes[next];
            node.m_pSecondChild = &tree.m_pNodes[next + 1];
        }
    }
    return Save(tree);
}

// Turns a child pointer into its position in the node array, -1 for none, so that links can be
// compared between two trees at different addresses.
int Index(const lObbTree& tree, const lObbTree::Node* n)
{
    return n ? int(n - tree.m_pNodes) : -1;
}

} // namespace

TEST(ObbEigen, DiagonalMatrixNeedsNoSweep)
{
    float a[3][3] = {{2, 0, 0}, {0, 5, 0}, {0, 0, 3}};
    float v[3][3], e[3];
    EXPECT_EQ(calcEigen(a, v, e), 0);
    // The eigenvalues stay in diagonal order and are not sorted by size.
    EXPECT_EQ(e[1], 5.0f);
    EXPECT_EQ(v[0][0], 1.0f);
    EXPECT_EQ(v[1][1], 1.0f);
}

TEST(ObbEigen, SymmetricMatrixIsDecomposed)
{
    const float m[3][3] = {{4, 1, 0.5f}, {1, 3, 0.2f}, {0.5f, 0.2f, 1}};
    float a[3][3];
    // The solver gets a copy so that m is still intact for the check of M v = e v.
    std::memcpy(a, m, sizeof a);
    float v[3][3], e[3];
    const int sweeps = calcEigen(a, v, e);
    ASSERT_GT(sweeps, 0);
    // 50 is what calcEigen returns when it gives up, so a converged run must stay below it.
    ASSERT_LT(sweeps, 50);
    // Each row is a unit eigenvector: M v = e v.
    for (int k = 0; k < 3; ++k) {
        float len = 0;
        for (int i = 0; i < 3; ++i) {
            float mv = 0;
            for (int j = 0; j < 3; ++j)
                mv += m[i][j] * v[k][j];
            EXPECT_NEAR(mv, e[k] * v[k][i], 1e-4f);
            len += v[k][i] * v[k][i];
        }
        EXPECT_NEAR(len, 1, 1e-5f);
    }
}

TEST(ObbEigen, NotANumberDoesNotConverge)
{
    float a[3][3] = {{1, 0, 0}, {NAN, 1, 0}, {0, 0, 1}};
    // The sevens are markers: finding one afterwards shows that a failed run left v[0][0]
    // unwritten.
    float v[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}, e[3] = {7, 7, 7};
    const int asserts = lPlatform_AssertCount();
    EXPECT_EQ(calcEigen(a, v, e), 50);
    EXPECT_EQ(lPlatform_AssertCount(), asserts + 1);
    EXPECT_EQ(v[0][0], 7.0f);
}

TEST(ObbTree, AddMeshNumbersAndFlips)
{
    Mesh a, b;
    a.Tri({0, 0, 0, 1, 0, 0, 0, 1, 0});
    a.Tri({0, 0, 1, 1, 0, 1, 0, 1, 1});
    b.Tri({5, 0, 0, 6, 0, 0, 5, 1, 0});
    lObbTree tree;
    EXPECT_EQ(a.AddTo(tree), 0);
    EXPECT_EQ(b.AddTo(tree, 1), 2);
    ASSERT_EQ(tree.m_triangles.Size(), 3);
    const lObbTri& t = tree.m_triangles[2];
    // The first mesh brought six vertices, so the second one's are 6, 7 and 8, and the flip
    // reverses their order.
    EXPECT_EQ(t.m_iVertex[0], 8);
    EXPECT_EQ(t.m_iVertex[1], 7);
    EXPECT_EQ(t.m_iVertex[2], 6);
    EXPECT_EQ(t.m_iNumber, 2);
}

TEST(ObbTree, BuildCases)
{
    struct Case {
        const char* name;
        int triangles, leafMinimum, maximumDepth;
        int nodeCount;
        bool rootIsLeaf;
    };
    // The node array is sized from the triangle count, not from the nodes used: 2 per triangle,
    // and 1 for an empty tree. That is why 50 triangles give 100 even where the root stays alone.
    const Case cases[] = {
        {"no triangles", 0, 2, 8, 1, true},
        {"one triangle", 1, 2, 8, 2, true},
        {"two triangles", 2, 2, 8, 4, false},
        {"depth one keeps the root alone", 50, 2, 1, 100, true},
        {"the game's build", 50, 250000, 1, 100, true},
        {"deep", 50, 2, 32, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lObbTree tree;
        Cloud(c.triangles).AddTo(tree);
        tree.Build(c.leafMinimum, c.maximumDepth);
        // An assert here, as the root is read next and needs the array to exist.
        ASSERT_EQ(tree.m_iNodeCount, c.nodeCount);
        const lObbTree::Node& root = tree.m_pNodes[0];
        EXPECT_EQ(root.m_pFirstChild == nullptr, c.rootIsLeaf);
        EXPECT_EQ(root.m_iTriangleCount, c.triangles);
        if (c.triangles == 0) {
            EXPECT_EQ(root.m_pTriangles, nullptr);
            EXPECT_EQ(root.m_axes[0][0], 1.0f);
            EXPECT_EQ(root.m_vHalfExtents.x, 0.0f);
            EXPECT_EQ(root.m_matrix[3][3], 1.0f);
        }
    }
}

TEST(ObbTree, RootBoxHoldsEveryVertexAlongItsLongestAxis)
{
    lObbTree tree;
    Cloud(40).AddTo(tree);
    tree.Build(2, 1);
    const lObbTree::Node& root = tree.m_pNodes[0];
    // The cloud runs along x.
    EXPECT_GT(std::fabs(root.m_axes[0][0]), 0.99f);
    // Forty triangles reach from x = 0 to 39 * 1.7 + 0.3 = 66.6, so half the length is about 33.
    EXPECT_GT(root.m_vHalfExtents.x, 30.0f);
    for (const lObbVertex& v : tree.m_vertices) {
        lmVector3 p = v.m_vPosition;
        // The matrix takes a world point into the box's own frame, centred on the box, so a plain
        // comparison with the half extents tests containment. The 1e-3 allows for float rounding.
        p.TransformBy(root.m_matrix);
        EXPECT_LE(std::fabs(p.x), root.m_vHalfExtents.x + 1e-3f);
        EXPECT_LE(std::fabs(p.y), root.m_vHalfExtents.y + 1e-3f);
        EXPECT_LE(std::fabs(p.z), root.m_vHalfExtents.z + 1e-3f);
    }
}

TEST(ObbTree, OneTriangleIsALeafBox)
{
    Mesh m;
    m.Tri({0, 0, 0, 4, 0, 0, 0, 0, 1});
    lObbTree tree;
    m.AddTo(tree);
    tree.Build(2, 8);
    const lObbTree::Node& root = tree.m_pNodes[0];
    // The longest edge r - p... here p - q runs along x.
    EXPECT_NEAR(std::fabs(root.m_axes[0][0]), 0.970f, 0.01f);
    // The third axis is the triangle's normal. The triangle lies in the plane y = 0, so the normal
    // is along y and the second axis has no y part.
    EXPECT_NEAR(std::fabs(root.m_axes[2][1]), 1.0f, 1e-6f);
    EXPECT_NEAR(root.m_axes[1][1], 0.0f, 1e-6f);
}

// Every node's triangles lie in its box, whose frame the matrices give in world terms, and the
// children split their parent's run.
TEST(ObbTree, NodesHoldTheirTriangles)
{
    lObbTree tree;
    Cloud(64).AddTo(tree);
    tree.Build(2, 32);
    int inner = 0;
    for (int i = 0; i < tree.m_iNodeCount; ++i) {
        const lObbTree::Node& n = tree.m_pNodes[i];
        // Skips nodes the build left unused, which hold no triangles.
        if (n.m_iTriangleCount == 0)
            continue;
        if (n.m_pFirstChild) {
            ++inner;
            // Children own no list of their own: the first child's run starts where its parent's
            // does, in the same order array.
            EXPECT_EQ(n.m_pFirstChild->m_pTriangles, n.m_pTriangles);
            EXPECT_EQ(n.m_pFirstChild->m_iTriangleCount + n.m_pSecondChild->m_iTriangleCount, n.m_iTriangleCount);
            // Parents precede their children in the array, an order that loading insists on.
            EXPECT_GT(Index(tree, n.m_pFirstChild), i);
        }
        for (int k = 0; k < n.m_iTriangleCount; ++k)
            for (const int32_t vi : tree.m_triangles[n.m_pTriangles[k]].m_iVertex) {
                lmVector3 p = tree.m_vertices[vi].m_vPosition;
                p.TransformBy(n.m_matrix);
                EXPECT_LE(std::fabs(p.x), n.m_vHalfExtents.x + 1e-3f) << i;
                EXPECT_LE(std::fabs(p.y), n.m_vHalfExtents.y + 1e-3f) << i;
                EXPECT_LE(std::fabs(p.z), n.m_vHalfExtents.z + 1e-3f) << i;
            }
    }
    // A binary tree with 63 inner nodes has 64 leaves, so the 64 triangles ended up one to a leaf.
    EXPECT_EQ(inner, 63);
}

TEST(ObbTree, RecordRoundTripRebuildsMatrices)
{
    lObbTree tree;
    Cloud(30).AddTo(tree);
    tree.Build(2, 6);
    const std::vector<uint8_t> bytes = Save(tree);
    std::unique_ptr<lObbTree> loaded(Load(bytes));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->m_iNodeCount, tree.m_iNodeCount);
    for (int i = 0; i < tree.m_iNodeCount; ++i) {
        const lObbTree::Node &a = tree.m_pNodes[i], &b = loaded->m_pNodes[i];
        EXPECT_EQ(std::memcmp(a.m_axes, b.m_axes, sizeof a.m_axes), 0);
        EXPECT_EQ(a.m_iTriangleCount, b.m_iTriangleCount);
        EXPECT_EQ(Index(tree, a.m_pFirstChild), Index(*loaded, b.m_pFirstChild));
        // An empty node has no run, so an offset into the order array would mean nothing for it.
        if (a.m_iTriangleCount) {
            EXPECT_EQ(a.m_pTriangles - tree.m_pTriangleOrder, b.m_pTriangles - loaded->m_pTriangleOrder);
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(a.m_matrix[r][c], b.m_matrix[r][c], 1e-5f);
    }
    // Saving the loaded tree must give the same bytes, which also covers the fields not compared
    // above.
    EXPECT_EQ(Save(*loaded), bytes);
}

TEST(ObbTree, HostileRecordsAreRefused)
{
    lObbTree tree;
    Cloud(4).AddTo(tree);
    tree.Build(2, 8);
    const std::vector<uint8_t> good = Save(tree);
    // After the archive's object head: V, 12 V bytes, T, 16 T bytes, N, 4 T bytes, N nodes of 76 bytes.
    const size_t V = 12, T = 4, N = 8;
    // Offsets are counted back from the end, so the length of the object head need not be known.
    // For these counts the body is 4 + 144 + 4 + 64 + 4 + 16 + 608 = 844 bytes.
    const size_t head = good.size() - (4 + 12 * V + 4 + 16 * T + 4 + 4 * T + 76 * N);
    const size_t tris = head + 4 + 12 * V + 4, order = tris + 16 * T + 4, nodes = order + 4 * T;
    const auto put = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    // The last 16 bytes of a node are four integers: 0 is the triangle count, 1 the start of the
    // run, 2 and 3 the child indices, with -1 for no child.
    const auto node = [&](int i, int field) { return nodes + 76 * size_t(i) + 60 + 4 * size_t(field); };
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Most bad values sit just past the valid range: vertices run 0 to 11, triangles 0 to 3 and
    // nodes 0 to 7, so 12, 4 and 8 are the first that must fail.
    const Case cases[] = {
        {"vertex count past the bytes", [&](std::vector<uint8_t>& b) { put(b, head, 1000); }},
        {"vertex index past the vertices", [&](std::vector<uint8_t>& b) { put(b, tris + 4, 12); }},
        {"negative vertex index", [&](std::vector<uint8_t>& b) { put(b, tris, -1); }},
        {"order entry past the triangles", [&](std::vector<uint8_t>& b) { put(b, order + 4, 4); }},
        {"node count past the bytes", [&](std::vector<uint8_t>& b) { put(b, order - 4, 100); }},
        {"run past the triangles", [&](std::vector<uint8_t>& b) { put(b, node(0, 0), 5); }},
        {"run starting past the triangles", [&](std::vector<uint8_t>& b) { put(b, node(1, 1), 4); }},
        {"child before its parent", [&](std::vector<uint8_t>& b) { put(b, node(1, 2), 0); }},
        {"child past the nodes", [&](std::vector<uint8_t>& b) { put(b, node(0, 3), 8); }},
        {"one child only", [&](std::vector<uint8_t>& b) { put(b, node(0, 3), -1); }},
        {"node with two parents", [&](std::vector<uint8_t>& b) { put(b, node(0, 3), 1); }},
        {"truncated", [&](std::vector<uint8_t>& b) { b.resize(b.size() - 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so a refusal comes from that one change.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        EXPECT_EQ(Load(bytes), nullptr);
    }
    // Nodes the build left unused are zeros without children, and whatever a file holds there is cleared.
    std::vector<uint8_t> bytes = good;
    // Four triangles fill at most 4 + 3 = 7 nodes, so node 7 of the 8 is spare. Such values would
    // be out of range in a node in use, yet here the record must still load.
    put(bytes, node(7, 2), 123456);
    put(bytes, node(7, 0), 99);
    std::unique_ptr<lObbTree> loaded(Load(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_pNodes[7].m_pFirstChild, nullptr);
    EXPECT_EQ(loaded->m_pNodes[7].m_iTriangleCount, 0);
    int32_t unusedChild;
    std::memcpy(&unusedChild, good.data() + node(7, 2), 4);
    EXPECT_EQ(unusedChild, -1);
}

TEST(ObbTree, DeepChainsAreRefusedBeforeTheMatricesRecurse)
{
    // Each level of the matrices' walk is a stack frame: 75,000 of them overran the stack.
    const struct {
        int levels;
        bool loads;
    } cases[] = {{lObbTree::kMaxDepth, true}, {lObbTree::kMaxDepth + 1, false}, {75001, false}};
    // Tests both sides of the limit and then a far deeper chain. The expected message spells out
    // 512, so it has to change together with kMaxDepth.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        const std::vector<uint8_t> bytes = Chain(c.levels);
        // The capture must surround the load, because the log text is what shows that depth was
        // the reason for the refusal.
        testing::internal::CaptureStdout();
        std::unique_ptr<lObbTree> loaded(Load(bytes));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(loaded != nullptr, c.loads) << log;
        if (loaded) {
            int depth = 0;
            for (const lObbTree::Node* n = loaded->m_pNodes; n->m_pFirstChild; n = n->m_pFirstChild)
                ++depth;
            // The loop counts links between levels, one fewer than the levels themselves.
            EXPECT_EQ(depth + 1, c.levels);
        } else {
            EXPECT_NE(log.find("lObbTree: the tree has more than 512 levels"), std::string::npos) << log;
        }
    }
}
