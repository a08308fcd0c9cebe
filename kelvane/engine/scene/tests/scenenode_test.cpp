// The scene tree: world matrices and their cache, notifications, detaching, the iterator, change of frame.
#include "kelvane/platform/lassert.h"
#include "kelvane/scene/lscenedebugdraw.h"
#include "kelvane/scene/lscenenodes.h"
#include "scene_test_util.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Kelvane_lib::test {
namespace {

// A root that records the events of its tree.
struct EventLog {
    // Event code and sender, in the order in which the calls reached the root. The node pointers
    // are borrowed, so an entry may name a node that a test has since deleted.
    std::vector<std::pair<int, lSceneNode*>> events;
};

// Stands in as the root of a test tree, because notifications travel upward and end there. It
// writes each event down before handing it on.
class ListeningGroup : public lSceneGroup {
public:
    explicit ListeningGroup(EventLog& log) : m_log(log) {}
    void Notify(int32_t event, lSceneNode* node) override
    {
        m_log.events.push_back({event, node});
        // The base class still gets the event, so the tree behaves as it would under a plain
        // group.
        lSceneGroup::Notify(event, node);
    }
    // Held by reference, so the log has to outlive the group. SmallTree sees to that by deleting
    // the root in its destructor body, before its members go.
    EventLog& m_log;
};

// root -> A (A1, A2), B
struct SmallTree {
    // The group takes a reference to log while root is being initialised, which works because log
    // is declared before root and is therefore already constructed.
    SmallTree() : root(new ListeningGroup(log))
    {
        root->m_name = "root";
        A = Attach<lSceneNode>(root, Make<lSceneGroup>("A"));
        A1 = Attach<lSceneNode>(A, Make<lSceneDummy>("A1"));
        A2 = Attach<lSceneNode>(A, Make<lSceneBone>("A2"));
        B = Attach<lSceneNode>(root, Make<lSceneNull>("B"));
        // The matrices are written straight into the fields instead of through SetLocalMatrix, so
        // building the tree logs no event. The notification test relies on this when it expects
        // exactly one entry.
        root->m_mLocal = Translation(1, 0, 0);
        A->m_mLocal = RotationZ(0.5f);
        A1->m_mLocal = Translation(0, 2, 0);
        A2->m_mLocal = Scale(3);
    }
    // Frees whatever still hangs below the root. A test that detaches a branch has to delete that
    // branch itself, and one that deletes a child relies on the child having left its parent's
    // list.
    ~SmallTree() { delete root; }

    EventLog log;
    lSceneNode* root;
    lSceneNode *A, *A1, *A2, *B;
};

std::string Walk(lSceneNode* start, const char* skipAt = nullptr, const char* deleteAt = nullptr)
{
    // Names are joined with a space after each, the last one included, which is why the expected
    // strings end in a space.
    std::string visited;
    for (lSceneNode::Iterator it(start); it.m_pCurrent; it.Next()) {
        visited += it.m_pCurrent->m_name.CStr();
        visited += ' ';
        // The name is already recorded when the flags are set, and they take effect in the
        // following Next(). A skipped or deleted node therefore still appears in the result, while
        // its children do not.
        if (skipAt && it.m_pCurrent->m_name == skipAt)
            it.m_bSkipChildren = true;
        if (deleteAt && it.m_pCurrent->m_name == deleteAt)
            it.m_bDeleteCurrent = true;
    }
    return visited;
}

TEST(SceneTree, WorldMatrixIsTheProductUpToTheRootAndIsCached)
{
    SmallTree t;
    lmMatrix4 world;
    t.A1->GetWorldMatrix(world);
    // A child's matrix stands to the left of its parent's. For A1 that is the translation by (0,
    // 2, 0), then the rotation of A, then the root's translation by (1, 0, 0).
    ExpectNear(world, Mul(Mul(t.A1->m_mLocal, t.A->m_mLocal), t.root->m_mLocal));
    EXPECT_FALSE(t.A1->m_uFlags & lSceneNode::kFlag_WorldStale);

    // A fresh cache answers without looking at the locals again.
    t.A1->m_mLocal = Scale(5);
    // The direct write to m_mLocal left the stale flag clear, so the query returns the old
    // product. Code that changes a local matrix must go through SetLocalMatrix or set the flag by
    // hand.
    lmMatrix4 cached;
    t.A1->GetWorldMatrix(cached);
    ExpectNear(cached, world);
}

TEST(SceneTree, AncestorQueriesGivePartialProductsThatAreNeverTakenForTheWorld)
{
    SmallTree t;
    lmMatrix4 out;
    // Measured against itself the path is empty, so the product is the identity. The flag has to
    // stay set, since a partial product must not be kept as the world matrix.
    t.A1->GetWorldMatrix(out, t.A1);
    ExpectNear(out, Identity());
    EXPECT_TRUE(t.A1->m_uFlags & lSceneNode::kFlag_WorldStale);

    t.A1->GetWorldMatrix(out, t.root);
    ExpectNear(out, Mul(t.A1->m_mLocal, t.A->m_mLocal));
    // Asking for the world right after a partial query would return the product without the root's
    // matrix if that partial result had been cached.
    t.A1->GetWorldMatrix(out);
    ExpectNear(out, Mul(Mul(t.A1->m_mLocal, t.A->m_mLocal), t.root->m_mLocal));

    // An ancestor off the path: the walk goes to the root.
    t.A1->GetWorldMatrix(out, t.B);
    // B is a sibling of A, so the walk from A1 over A to the root never meets it, and the result
    // is the same as the full world matrix.
    ExpectNear(out, Mul(Mul(t.A1->m_mLocal, t.A->m_mLocal), t.root->m_mLocal));
}

TEST(SceneTree, SetLocalMatrixMarksTheSubtreeStaleAndNotifiesUpward)
{
    SmallTree t;
    lmMatrix4 out;
    // Querying each node first clears its stale bit. Without this the checks for a set bit below
    // would pass even if SetLocalMatrix marked nothing.
    for (lSceneNode* n : {t.root, t.A, t.A1, t.A2, t.B})
        n->GetWorldMatrix(out);
    t.A->SetLocalMatrix(Translation(0, 0, 7));
    EXPECT_TRUE(t.A->m_uFlags & 1);
    EXPECT_TRUE(t.A1->m_uFlags & 1);
    EXPECT_TRUE(t.A2->m_uFlags & 1);
    // B and the root do not depend on the matrix of A, so their caches stay valid. Staleness
    // spreads down from the changed node only.
    EXPECT_FALSE(t.B->m_uFlags & 1);
    EXPECT_FALSE(t.root->m_uFlags & 1);
    t.A1->GetWorldMatrix(out);
    ExpectNear(out, Mul(Mul(t.A1->m_mLocal, Translation(0, 0, 7)), t.root->m_mLocal));
    // Three nodes became stale, yet there is a single event, sent for the node whose matrix was
    // set and not for its descendants.
    ASSERT_EQ(t.log.events.size(), 1u);
    EXPECT_EQ(t.log.events[0], std::make_pair(3, t.A));
}

TEST(SceneTree, SetWorldMatrixSolvesForTheLocalMatrix)
{
    SmallTree t;
    const lmMatrix4 wanted = Mul(RotationZ(1.0f), Translation(4, 5, 6));
    t.A1->SetWorldMatrix(wanted);
    lmMatrix4 out;
    t.A1->GetWorldMatrix(out);
    // The local matrix comes from undoing the parent's world matrix, and multiplying back adds
    // rounding error, hence the wider tolerance.
    ExpectNear(out, wanted, 1e-4f);

    // The root has no parent to undo, so its local matrix is the wanted matrix itself.
    t.root->SetWorldMatrix(wanted);
    ExpectNear(t.root->m_mLocal, wanted);

    // Under a singular parent the local matrix is zero.
    t.A->m_mLocal = Scale(0);
    // The field was written directly, so the bit must be set by hand. Otherwise A could answer
    // with a cached matrix that can still be inverted, and the singular case would not be reached.
    t.A->m_uFlags |= 1;
    t.A2->SetWorldMatrix(wanted);
    lmMatrix4 zero = Scale(0);
    // Scale(0) leaves the corner element alone, but the expected matrix is zero in all sixteen
    // elements, and the comparison allows no tolerance.
    zero[3][3] = 0.0f;
    ExpectNear(t.A2->m_mLocal, zero, 0.0f);
}

TEST(SceneTree, BranchDetachOnlyTakesDirectChildrenAndGivesThemTheParentsFlags)
{
    SmallTree t;
    EXPECT_FALSE(t.root->BranchDetach(t.A1)); // a grandchild
    EXPECT_EQ(t.root->m_children.Size(), 2);
    EXPECT_EQ(t.A->m_children.Size(), 2);

    // Each node gets a different bit so the result shows where the flags came from. Afterwards the
    // branch has 0x11, the root's 0x10 plus the stale bit, and the old 0x40 and 0x80 are gone: the
    // flags are replaced, not merged.
    t.A1->m_uFlags = 0x40;
    t.A->m_uFlags = 0x80;
    t.root->m_uFlags = 0x10;
    ASSERT_TRUE(t.root->BranchDetach(t.A));
    EXPECT_EQ(t.A->m_parent, nullptr);
    ASSERT_EQ(t.root->m_children.Size(), 1);
    EXPECT_EQ(t.root->m_children[0], t.B);
    for (lSceneNode* n : {t.A, t.A1, t.A2})
        EXPECT_EQ(n->m_uFlags, 0x11u) << n->m_name.CStr();
    EXPECT_EQ(t.root->m_uFlags, 0x10u);
    // Bit 0 is masked out because B has not been queried and may be stale; only the other bits
    // show whether the detach touched it.
    EXPECT_EQ(t.B->m_uFlags & ~1u, 0u);
    EXPECT_EQ(t.log.events.back(), std::make_pair(2, t.A));
    // The detached branch is out of reach of the tree's destructor, so the test has to free it.
    delete t.A;
}

TEST(SceneTree, IteratorWalksPreOrderAndSkipsOrDeletesOnRequest)
{
    {
        SmallTree t;
        EXPECT_EQ(Walk(t.root), "root A A1 A2 B ");
        EXPECT_EQ(Walk(t.root, "A"), "root A B ");
        // The walk stays below its starting node: from A1 it does not go on to the sibling A2.
        EXPECT_EQ(Walk(t.A1), "A1 ");
    }
    {
        SmallTree t;
        const int asserts = lPlatform_AssertCount();
        // Deleting A1 shortens the child list while the walk is inside it. A2 moves to the front
        // and must still be visited once, and the node must leave its parent's list without
        // recording an assert.
        EXPECT_EQ(Walk(t.root, nullptr, "A1"), "root A A1 A2 B ");
        ASSERT_EQ(t.A->m_children.Size(), 1);
        EXPECT_EQ(t.A->m_children[0], t.A2);
        EXPECT_EQ(lPlatform_AssertCount(), asserts);
    }
    {
        SmallTree t;
        // The children of A go with it, so neither is visited. The second walk confirms that the
        // tree itself has changed and not just the iteration.
        EXPECT_EQ(Walk(t.root, nullptr, "A"), "root A B ");
        EXPECT_EQ(Walk(t.root), "root B ");
    }
}

// A path deeper than the levels the walk keeps inside the iterator: node i holds node i + 1 and then a
// leaf; the walk goes down the whole path, comes back up through every leaf, and reports each depth.
TEST(SceneTree, IteratorWalksPathsDeeperThanItsInlineLevels)
{
    constexpr int kDepth = 40;
    lSceneNode* root = Make<lSceneGroup>("n0");
    lSceneNode* node = root;
    for (int i = 0; i + 1 < kDepth; ++i) {
        // The next path node is attached before the leaf. Pre-order therefore runs down the whole
        // path first and meets the leaves only on the way back.
        lSceneNode* next = Attach<lSceneNode>(node, Make<lSceneGroup>(("n" + std::to_string(i + 1)).c_str()));
        Attach<lSceneNode>(node, Make<lSceneDummy>(("k" + std::to_string(i)).c_str()));
        node = next;
    }
    std::string expected, visited, depths;
    for (int i = 0; i < kDepth; ++i)
        expected += "n" + std::to_string(i) + "@" + std::to_string(i) + " ";
    // Leaf i is a child of node i and so lies at depth i + 1. The string runs from n0@0 to n39@39,
    // then k38@39, k37@38 and so on to k0@1. The last path node has no leaf.
    for (int i = kDepth - 2; i >= 0; --i)
        expected += "k" + std::to_string(i) + "@" + std::to_string(i + 1) + " ";
    for (lSceneNode::Iterator it(root); it.Current(); it.Next())
        visited += std::string(it.Current()->m_name.CStr()) + "@" + std::to_string(it.Depth()) + " ";
    EXPECT_EQ(visited, expected);

    // Deleting deep down goes on with what followed the deleted branch.
    visited.clear();
    for (lSceneNode::Iterator it(root); it.Current(); it.Next()) {
        visited += std::string(it.Current()->m_name.CStr()) + " ";
        // The flag is assigned on each step and is true for n30 alone. That removes everything
        // from n30 down, so the walk resumes with k29, the second child of n29.
        it.m_bDeleteCurrent = it.Current()->m_name == "n30";
    }
    EXPECT_NE(visited.find("n29 n30 k29 k28 "), std::string::npos) << visited;
    EXPECT_EQ(visited.find("n31"), std::string::npos);
    EXPECT_EQ(Walk(root).find("n30"), std::string::npos) << "the branch is gone from the tree";
    delete root;
}

TEST(SceneTree, IteratorStepsOverNullChildren)
{
    SmallTree t;
    // Reset drops the entries without freeing the nodes, which are then put back with nulls around
    // them. Together with the null after B this covers the start, the middle and the end of a
    // list, and the nulls are still there when the tree is freed.
    t.A->m_children.Reset();
    for (lSceneNode* child : {static_cast<lSceneNode*>(nullptr), t.A1, static_cast<lSceneNode*>(nullptr), t.A2})
        t.A->m_children.Append(child);
    t.root->m_children.Append(nullptr);
    EXPECT_EQ(Walk(t.root), "root A A1 A2 B ");
}

TEST(SceneTree, DeletingAChildLeavesItsParentAndDeletingTheRootFreesAll)
{
    SmallTree t;
    delete t.A1;
    ASSERT_EQ(t.A->m_children.Size(), 1);
    EXPECT_EQ(t.A->m_children[0], t.A2);

    // A node whose parent does not list it records the assert and still goes.
    const int asserts = lPlatform_AssertCount();
    lSceneNode* stray = Make<lSceneNull>("stray");
    // Only the upward link is set, so B does not know the node. Its destructor searches the
    // children of B in vain and records one assert, and execution goes on.
    stray->m_parent = t.B;
    delete stray;
    EXPECT_EQ(lPlatform_AssertCount(), asserts + 1);
}

TEST(SceneTree, TransformReexpressesTheTreeInTheNewFrame)
{
    SmallTree t;
    t.A->m_mLocal = Translation(0, 3, 0);
    const lmMatrix4 M = Translation(5, 0, 0), Minv = Translation(-5, 0, 0);
    t.root->Transform(M, Minv);
    // The new local is Minv, the old local and M multiplied together. Translations commute, so the
    // shift by -5 and the one by 5 cancel and the matrix stays as it was.
    ExpectNear(t.A->m_mLocal, Translation(0, 3, 0));
    ExpectNear(t.A1->m_mLocal, Translation(0, 2, 0));

    SmallTree s;
    s.A->m_mLocal = Translation(0, 3, 0);
    s.root->Transform(Scale(2), Scale(0.5f));
    // Here the scales do not cancel in the offset: a point is halved, moved by 3 and doubled,
    // which gives the point plus 6.
    ExpectNear(s.A->m_mLocal, Translation(0, 6, 0));
}

TEST(SceneNodes, BoundsOfEachKind)
{
    struct Case {
        lSceneNode* node;
        lmVector3 min, max;
        bool empty;
    };
    lSceneDummy* dummy = Make<lSceneDummy>();
    // The x values are deliberately in the wrong order, 1 as minimum and 0 as maximum. The dummy
    // hands its corners back as stored, while the bone with the same values returns them sorted.
    dummy->m_vMin = lmVector3(1, -1, -1);
    dummy->m_vMax = lmVector3(0, 1, 1);
    lSceneBone* bone = Make<lSceneBone>();
    bone->m_vMin = lmVector3(1, -1, -1);
    bone->m_vMax = lmVector3(0, 1, 1);
    lSceneShape* shape = Make<lSceneShape>();
    shape->m_points.Append(lmVector3(0, 0, 0));
    shape->m_points.Append(lmVector3(2, -3, 1));
    const Case cases[] = {
        {Make<lSceneNull>(), {}, {}, true},
        {Make<lSceneGroup>(), {}, {}, true},
        {dummy, {1, -1, -1}, {0, 1, 1}, false},
        {bone, {0, -1, -1}, {1, 1, 1}, false},
        {shape, {0, -3, 0}, {2, 0, 1}, false},
        {Make<lSceneCamera>(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, false},
        {Make<lSceneLight>(), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, false},
    };
    for (const Case& c : cases) {
        lmAABox box;
        c.node->GetBounds(box);
        SCOPED_TRACE(c.node->GetClass()->GetName());
        EXPECT_FALSE(c.node->IsBaseNode());
        if (c.empty) {
            // An empty box is tested for emptiness only, since the table gives no corners for it.
            EXPECT_TRUE(box.IsEmpty());
        } else {
            EXPECT_EQ(box.m_vMin.x, c.min.x);
            EXPECT_EQ(box.m_vMin.y, c.min.y);
            EXPECT_EQ(box.m_vMin.z, c.min.z);
            EXPECT_EQ(box.m_vMax.x, c.max.x);
            EXPECT_EQ(box.m_vMax.y, c.max.y);
            EXPECT_EQ(box.m_vMax.z, c.max.z);
        }
        delete c.node;
    }
}

TEST(SceneNodes, BoxRayCasts)
{
    struct Case {
        lmVector3 origin, ray;
        bool hit;
        float x; // hit position x
    };
    // The ray is a full displacement, not a direction, so its length decides the result. From x =
    // -5 a ray of 10 reaches the face at -0.5, while a ray of 2 ends at -3 and misses.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, true, 0.0f},        // starts inside
        {{-5, 0, 0}, {10, 0, 0}, true, -0.5f},     // crosses
        {{-5, 0, 0}, {2, 0, 0}, false, 0.0f},      // ends before the box
        {{-5, 2, 0}, {10, 0, 0}, false, 0.0f},     // parallel, outside the slab
        {{-5, 0, 0}, {-10, 0, 0}, false, 0.0f},    // away from it
    };
    lSceneDummy* dummy = Make<lSceneDummy>();
    for (const Case& c : cases) {
        lSceneRayHit hit{};
        EXPECT_EQ(dummy->RayCast(c.origin, c.ray, hit), c.hit) << c.origin.x << "," << c.origin.y;
        if (c.hit) {
            EXPECT_NEAR(hit.m_vPosition.x, c.x, 1e-6f);
            // The reported normal is the ray negated, neither the normal of the face nor of unit
            // length: a ray of (10, 0, 0) gives x = -10.
            EXPECT_EQ(hit.m_vNormal.x, -c.ray.x);
            EXPECT_EQ(hit.m_pNode, dummy);
        }
    }
    lSceneRayHit hit{};
    lSceneGroup* group = Make<lSceneGroup>();
    // The same ray hits the dummy's box, so the miss comes from the group having no shape of its
    // own.
    EXPECT_FALSE(group->RayCast(lmVector3(-5, 0, 0), lmVector3(10, 0, 0), hit));
    delete group;
    delete dummy;
}

TEST(SceneNodes, ShapeTransformMovesItsPoints)
{
    lSceneShape* shape = Make<lSceneShape>();
    for (const lmVector3& p : {lmVector3(0, 0, 0), lmVector3(1, 0, 0), lmVector3(1, 1, 0)})
        shape->m_points.Append(p);
    shape->Transform(Translation(0, 0, 5), Translation(0, 0, -5));
    for (const lmVector3& p : shape->m_points)
        EXPECT_EQ(p.z, 5.0f);
    delete shape;
}

// Writes each call down as its kind and colour and ignores the geometry, so the test compares
// which shapes were drawn and in what order.
struct RecordingDraw : lSceneDebugDraw {
    void DrawAABox(const lmAABox&, uint32_t colour) override { calls.push_back("box " + Hex(colour)); }
    void DrawSeg(const lmVector3&, const lmVector3&, uint32_t colour) override { calls.push_back("seg " + Hex(colour)); }
    void DrawSphereOutline(const lmVector3&, float, uint32_t colour) override { calls.push_back("sphere " + Hex(colour)); }
    void DrawAxes(const lmMatrix4&, float, bool, bool) override { calls.push_back("axes"); }
    void DrawFrustumAbsolute(const Camera&, uint32_t colour) override { calls.push_back("frustum " + Hex(colour)); }
    static std::string Hex(uint32_t v)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", v);
        return text;
    }
    std::vector<std::string> calls;
};

TEST(SceneNodes, DebugShapesGoToTheDrawHook)
{
    RecordingDraw draw;
    // The hook is global and points at a local object, so it has to be cleared again before draw
    // goes out of scope.
    lSceneDebugDraw::Set(&draw);
    lSceneShape* shape = Make<lSceneShape>();
    for (const lmVector3& p : {lmVector3(0, 0, 0), lmVector3(1, 0, 0), lmVector3(1, 1, 0)})
        shape->m_points.Append(p);
    lSceneNode* nodes[] = {shape, Make<lSceneDummy>(), Make<lSceneBone>(), Make<lSceneCamera>(), Make<lSceneLight>(),
                           Make<lSceneGroup>()};
    for (lSceneNode* node : nodes)
        node->Draw();
    // Three points give two segments, so the shape is drawn as an open line. The other entries
    // follow the order of the nodes array.
    const std::vector<std::string> expected = {
        "seg ffffffff", "seg ffffffff", "box ff808080", "box ff00ff00", "sphere ff0000ff", "axes",
        "frustum ff0000ff", "sphere ff0000ff", "seg ffffffff"};
    EXPECT_EQ(draw.calls, expected);
    lSceneDebugDraw::Set(nullptr);
    draw.calls.clear();
    shape->Draw();
    EXPECT_TRUE(draw.calls.empty());
    for (lSceneNode* node : nodes)
        delete node;
}

TEST(SceneNodes, CameraMatrixRemovesTheWorldScale)
{
    lSceneCamera* camera = Make<lSceneCamera>();
    camera->m_fNear = 2.0f;
    camera->m_fFar = 50.0f;
    // The scale of 2 gives the three axis rows length 2. The camera matrix brings them back to
    // length 1, keeps the position, and moves the scale into the distances: near 2 becomes 4 and
    // far 50 becomes 100.
    const lmMatrix4 world = Mul(Scale(2), Translation(1, 2, 3));
    lmMatrix4 out;
    float nearZ = 0, farZ = 0;
    camera->GetCameraMatrix(out, world, &nearZ, &farZ);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i][0] * out[i][0] + out[i][1] * out[i][1] + out[i][2] * out[i][2], 1.0f, 1e-6f);
    EXPECT_EQ(out[3][0], 1.0f);
    EXPECT_EQ(nearZ, 4.0f);
    EXPECT_EQ(farZ, 100.0f);

    // A collapsed axis keeps the matrix finite.
    lmMatrix4 flat = Identity();
    // The z row now has length zero, and dividing by that would fill it with infinities or NaN.
    // The near distance also has to stay 2 and not shrink to 0.
    flat[2][2] = 0.0f;
    camera->GetCameraMatrix(out, flat, &nearZ, &farZ);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE(std::isfinite(out[i][j]));
    EXPECT_EQ(nearZ, 2.0f);
    delete camera;
}

TEST(SceneNodes, LightDirectionIsTheUnitZAxisInTheWorld)
{
    lSceneLight* light = Make<lSceneLight>();
    lmVector3 d;
    light->GetWorldDirection(d, Identity());
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, 1.0f);
    light->GetWorldDirection(d, Scale(3));
    // The z axis has length 3 under this matrix, so the result is 1 only if the direction is
    // normalised.
    EXPECT_NEAR(d.z, 1.0f, 1e-6f);
    // A rotation about z leaves the z axis where it is, so the direction must not change.
    light->Transform(RotationZ(0.3f), RotationZ(-0.3f));
    light->GetWorldDirection(d, Identity());
    EXPECT_NEAR(d.z, 1.0f, 1e-6f);
    delete light;
}

} // namespace
} // namespace Kelvane_lib::test
