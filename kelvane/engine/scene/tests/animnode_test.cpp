// Animation nodes: updates into the scene, matching by name and depth, change of frame, records.
#include "kelvane/platform/lassert.h"
#include "quiet_log.h"
#include "scene_fixtures.h"
#include "scene_test_util.h"

namespace Kelvane_lib::test {
namespace {

lSimpleAnimation* Constant(const lmMatrix4& M)
{
    lSimpleAnimation* track = new lSimpleAnimation;
    // A single key at time 0 holds the matrix. The track belongs to the caller until SetAnimation
    // is called with true.
    track->AddKey(0.0f).m_mMatrix = M;
    return track;
}

TEST(AnimNode, UpdateWritesEachBoundSceneNodesWorldMatrix)
{
    lAnimNode* root = Make<lAnimNode>("root");
    lAnimNode* a = Attach(root, Make<lAnimNode>("a"));
    lAnimNode* b = Attach(root, Make<lAnimNode>("b"));
    lAnimNode* plain = Attach(a, Make<lAnimNode>("plain")); // no track of its own
    // Passing true hands the track to the node, so these tracks are not deleted at the end of the
    // test.
    root->SetAnimation(Constant(Translation(0, 10, 0)), true);
    a->SetAnimation(Constant(RotationZ(0.5f)), true);
    b->SetAnimation(Constant(Translation(1, 0, 0)), true);
    // With no track, the node's own local matrix takes the place of a sampled pose.
    plain->m_mLocal = Translation(0, 0, 3);
    lSceneNull* scene[4];
    for (lSceneNull*& s : scene)
        s = Make<lSceneNull>();
    root->m_pSceneNode = scene[0];
    a->m_pSceneNode = scene[1];
    b->m_pSceneNode = scene[2];
    plain->m_pSceneNode = scene[3];

    root->Update(0.0f);
    ExpectNear(scene[0]->m_mAnimWorld, Translation(0, 10, 0));
    ExpectNear(scene[1]->m_mAnimWorld, Mul(RotationZ(0.5f), Translation(0, 10, 0)));
    ExpectNear(scene[2]->m_mAnimWorld, Mul(Translation(1, 0, 0), Translation(0, 10, 0)));
    // Matrices multiply from the node up to the root: first its own offset, then a's rotation,
    // then the root's translation.
    ExpectNear(scene[3]->m_mAnimWorld, Mul(Mul(Translation(0, 0, 3), RotationZ(0.5f)), Translation(0, 10, 0)));

    // The parent moves: the child without a track follows.
    static_cast<lSimpleAnimation*>(root->m_pAnimation)->m_keys[0].m_mMatrix = Translation(0, 20, 0);
    root->Update(0.0f);
    ExpectNear(scene[3]->m_mAnimWorld, Mul(Mul(Translation(0, 0, 3), RotationZ(0.5f)), Translation(0, 20, 0)));
    // One key at time 0 spans no time.
    EXPECT_EQ(root->GetDuration(), 0.0f);
    delete root;
    // Animation nodes only point at scene nodes, so these outlive the tree and are freed here.
    for (lSceneNull* s : scene)
        delete s;
}

TEST(AnimNode, MatchToSceneBindsSameNamesAtTheSameDepth)
{
    Kelvane_lib::test::QuietLog();
    lSceneGroup* scene = Make<lSceneGroup>("Root");
    lSceneNode* hip = Attach<lSceneNode>(scene, Make<lSceneBone>("Hip"));
    // Differs from its sibling only in case, so both match the animation's HIP.
    lSceneNode* hip2 = Attach<lSceneNode>(scene, Make<lSceneBone>("hip"));
    lSceneNode* deep = Attach<lSceneNode>(hip, Make<lSceneBone>("Knee"));

    lAnimNode* anim = Make<lAnimNode>("ROOT");
    lAnimNode* animHip = Attach(anim, Make<lAnimNode>("HIP"));
    // Right name but one level too deep: both scene hips sit directly under the root.
    lAnimNode* wrongDepth = Attach(animHip, Make<lAnimNode>("hip"));
    lAnimNode* knee = Attach(animHip, Make<lAnimNode>("knee"));

    EXPECT_TRUE(anim->MatchToScene(scene));
    EXPECT_EQ(anim->m_pSceneNode, scene);
    EXPECT_EQ(animHip->m_pSceneNode, hip2); // the later scene node keeps it
    EXPECT_EQ(wrongDepth->m_pSceneNode, nullptr);
    // Knee's scene parent is the first Hip, although HIP itself ended up bound to the second. Name
    // and depth decide, not the parent's binding.
    EXPECT_EQ(knee->m_pSceneNode, deep);

    Attach<lSceneNode>(scene, Make<lSceneNull>("Extra"));
    // A scene node without a counterpart in the animation makes the match report false.
    EXPECT_FALSE(anim->MatchToScene(scene));
    (void)hip;
    delete anim;
    delete scene;
}

TEST(AnimNode, TransformMovesTheNodesAndTheirTracks)
{
    lAnimNode* root = Make<lAnimNode>("root");
    root->m_mLocal = Translation(1, 0, 0);
    lSimpleAnimation* keys = Constant(Translation(2, 0, 0));
    // Passing false leaves the track with the caller, who deletes it below.
    root->SetAnimation(keys, false); // the caller's track
    root->Transform(Translation(0, 5, 0), Translation(0, -5, 0));
    // Minv x T x M undoes itself when both are translations: -5 and +5 in y cancel and x stays 1.
    ExpectNear(root->m_mLocal, Translation(1, 0, 0));
    ExpectNear(keys->m_keys[0].m_mMatrix, Translation(2, 0, 0));
    root->Transform(Scale(2), Scale(0.5f));
    // For a scale the change shows: halving, moving by 2 and doubling is the same as moving by 4.
    ExpectNear(keys->m_keys[0].m_mMatrix, Translation(4, 0, 0));
    delete root;
    EXPECT_EQ(keys->m_keys.Size(), 1); // not deleted with the node
    delete keys;
}

TEST(AnimNode, RecordsRoundTripWithTheirTracks)
{
    lAnimNode* original = BuildAnimation();
    const std::vector<uint8_t> bytes = Save(original);
    ASSERT_FALSE(bytes.empty());
    lAnimNode* loaded = Load<lAnimNode>(bytes);
    ASSERT_NE(loaded, nullptr);
    // Saving the loaded tree again must give the same bytes, which covers every field in the
    // record and not just those checked below.
    EXPECT_EQ(Save(loaded), bytes);
    ASSERT_EQ(loaded->m_children.Size(), 2);
    lAnimNode* hip = loaded->m_children[0];
    EXPECT_STREQ(hip->m_name.CStr(), "Hip");
    EXPECT_EQ(hip->m_parent, loaded);
    ASSERT_NE(hip->m_pAnimation, nullptr);
    // Type 1 is Hip's keyed track, and type 2 below is Knee's spline.
    EXPECT_EQ(hip->m_pAnimation->GetType(), 1u);
    EXPECT_EQ(hip->GetDuration(), 1.0f);
    EXPECT_EQ(hip->m_children[0]->m_pAnimation->GetType(), 2u);
    EXPECT_EQ(loaded->m_children[1]->m_pAnimation, nullptr);
    EXPECT_EQ(loaded->m_children[1]->GetDuration(), 0.0f);
    // 0x21 is bit 5 together with bit 0, the stale bit of the shared tree code.
    EXPECT_EQ(loaded->m_children[1]->m_uFlags, 0x21u);
    delete loaded;
    delete original;
}

TEST(AnimNode, CloneCopiesTheTreeWithoutTracks)
{
    lAnimNode* original = BuildAnimation();
    lSceneNull* bound = Make<lSceneNull>();
    // One binding is set so that the clone can be seen to point at the same scene node.
    original->m_children[0]->m_pSceneNode = bound;
    lAnimNode* clone = lAnimNode::Clone(original);
    ASSERT_EQ(clone->m_children.Size(), 2);
    EXPECT_EQ(clone->m_children[0]->m_pSceneNode, bound);
    // Tracks are left out, so the two trees never share one that both might delete.
    EXPECT_EQ(clone->m_children[0]->m_pAnimation, nullptr);
    EXPECT_EQ(clone->m_children[0]->m_parent, clone);
    EXPECT_STREQ(clone->m_children[0]->m_children[0]->m_name.CStr(), "Knee");
    // A tolerance of zero: the matrix is copied, not recomputed.
    ExpectNear(clone->m_mLocal, original->m_mLocal, 0.0f);
    EXPECT_EQ(lAnimNode::Clone(nullptr), nullptr);
    delete clone;
    delete original;
    delete bound;
}

TEST(AnimNode, ADetachedBranchTakesTheParentsFlags)
{
    lAnimNode* root = Make<lAnimNode>("root");
    lAnimNode* a = Attach(root, Make<lAnimNode>("a"));
    lAnimNode* a1 = Attach(a, Make<lAnimNode>("a1"));
    root->m_uFlags = 0x24;
    a->m_uFlags = 0x80;
    a1->m_uFlags = 0x40;
    // a1 is a grandchild, not a direct child, so the call is refused and its flags stay as they
    // were.
    EXPECT_FALSE(root->BranchDetach(a1));
    EXPECT_EQ(a1->m_uFlags, 0x40u);
    ASSERT_TRUE(root->BranchDetach(a));
    // The parent's 0x24 plus the stale bit gives 0x25. It replaces the branch's own 0x80 and 0x40
    // rather than being merged with them.
    EXPECT_EQ(a->m_uFlags, 0x25u);
    EXPECT_EQ(a1->m_uFlags, 0x25u);
    EXPECT_TRUE(root->m_children.IsEmpty());
    // The detached branch no longer goes with the root. Deleting a also frees a1.
    delete a;
    delete root;
}

TEST(AnimNode, ANodeItsParentDoesNotListRecordsTheAssertAndGoes)
{
    lAnimNode* parent = Make<lAnimNode>("p");
    lAnimNode* stray = Make<lAnimNode>("s");
    // Only the upward link is set; the parent's child list stays empty.
    stray->m_parent = parent;
    const int before = lPlatform_AssertCount();
    delete stray;
    // The destructor asks the parent to detach the node, the parent does not find it and refuses,
    // and one assert is recorded. Destruction then carries on.
    EXPECT_EQ(lPlatform_AssertCount(), before + 1);
    EXPECT_NE(std::string(lPlatform_AssertLastText()).find("lAnimNode::~lAnimNode"), std::string::npos);
    // The parent never listed the stray node, so it does not touch the freed memory.
    delete parent;
}

} // namespace
} // namespace Kelvane_lib::test
