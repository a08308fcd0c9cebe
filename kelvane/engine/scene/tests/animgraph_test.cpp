// The blend graph: play modes, segments, cross-fades, outputs.
#include "kelvane/scene/lanimgraph.h"
#include "quiet_log.h"
#include "scene_fixtures.h"
#include "scene_test_util.h"

#include <cfloat>
#include <cmath>

namespace Kelvane_lib::test {
namespace {

// A source of duration D whose joint 0 translates along x by the time.
struct Ramp : lAnimGraphSourceBase {
    explicit Ramp(float duration, uint32_t nodes = 1) : lAnimGraphSourceBase("ramp", nullptr), m_fD(duration), m_uNodes(nodes) {}
    float GetDuration() const override { return m_fD; }
    uint32_t GetNodeCount() const override { return m_uNodes; }
    void SampleNode(float time, uint32_t index, lAnimTRS& out) const override
    {
        // The index goes into y so that joints can be told apart; rotation and scale are left as
        // the caller set them.
        out.m_vTranslation = lmVector3(time, float(index), 0.0f);
    }
    float m_fD;
    uint32_t m_uNodes;
};

TEST(AnimGraphNodeSource, PlayModesWrapTheLocalTime)
{
    struct Case {
        uint32_t mode;
        float t;
        float local;
    };
    // The source lasts 2 seconds. Looping takes off whole lengths, so 5 gives 5 - 4 = 1 and -0.5
    // gives 1.5. Ping-pong repeats every 4 seconds and runs back in the second half, so 3 gives 4
    // - 3 = 1, 3.5 gives 0.5, and 5 is 1 again.
    const Case cases[] = {
        {1, 5.0f, 1.0f}, {1, -0.5f, 1.5f},                  // loop
        {2, 3.0f, 1.0f}, {2, 5.0f, 1.0f}, {2, 3.5f, 0.5f},  // ping-pong
        {0, -1.0f, 0.0f}, {0, 3.0f, 2.0f}, {0, 1.5f, 1.5f}, // clamp
        {7, 3.0f, 2.0f},                                     // any other mode clamps
    };
    Ramp source(2.0f);
    for (const Case& c : cases) {
        lAnimGraphNodeSource* node = lAnimGraphNodeSource::Create(&source, c.mode, 0);
        node->SetTime(c.t);
        EXPECT_EQ(node->m_fLocalTime, c.local) << c.mode << " " << c.t;
        // Modes that repeat have no end, which is reported as FLT_MAX; clamping modes report the
        // source's own length.
        EXPECT_EQ(node->GetDuration(), c.mode == 1 || c.mode == 2 ? FLT_MAX : 2.0f);
        lAnimTRS pose;
        node->SampleNode(0, pose);
        // Ramp writes its sample time into x, so this shows that the wrapped local time, not the
        // time set, reaches the source.
        EXPECT_EQ(pose.m_vTranslation.x, c.local);
        delete node;
    }
}

TEST(AnimGraphNodeSource, DirectionStartSpeedAndOffset)
{
    Ramp source(10.0f);
    // The last argument, 1, selects backward play. One second after the start, at speed 2, the
    // time is -(2 - 1) x 2 = -2.
    lAnimGraphNodeSource* node = lAnimGraphNodeSource::Create(&source, 1, 1);
    node->m_fStartTime = 1.0f;
    node->m_fSpeed = 2.0f;
    node->SetTime(2.0f); // e = -2, wrapped to 8
    EXPECT_EQ(node->m_fLocalTime, 8.0f);
    node->m_fOffset = 3.0f;
    node->SetTime(2.0f);
    // The offset of 3 shifts -2 to 1, which already lies within the 10 seconds.
    EXPECT_EQ(node->m_fLocalTime, 1.0f);
    EXPECT_EQ(node->m_fLastTime, 2.0f);
    node->AdvanceTime(0.5f);
    EXPECT_EQ(node->GetTime(), 2.5f);
    delete node;

    // Without a source: time moves, the pose is left alone.
    lAnimGraphNodeSource* empty = lAnimGraphNodeSource::Create(nullptr, 0, 0);
    empty->SetTime(4.0f);
    EXPECT_EQ(empty->GetTime(), 4.0f);
    EXPECT_EQ(empty->m_fLastTime, 0.0f);
    lAnimTRS pose;
    // A marker value: it survives only if sampling writes nothing.
    pose.m_vTranslation.x = 42.0f;
    empty->SampleNode(0, pose);
    EXPECT_EQ(pose.m_vTranslation.x, 42.0f);
    EXPECT_EQ(empty->GetNodeCount(), 0u);
    delete empty;

    // A source of no length cannot loop: local time 0, not NaN.
    Ramp still(0.0f);
    for (uint32_t mode : {1u, 2u}) {
        lAnimGraphNodeSource* n = lAnimGraphNodeSource::Create(&still, mode, 0);
        n->SetTime(3.0f);
        EXPECT_EQ(n->m_fLocalTime, 0.0f);
        delete n;
    }
}

TEST(AnimGraphSegment, WindowsOfASourceAtTheirOwnSpeed)
{
    lAnimGraphManager manager;
    Ramp ramp(10.0f);
    // The window runs from second 1 to second 3 of the source at double speed, so it plays for (3
    // - 1) / 2 = 1 second.
    lAnimGraphSourceSegment* looped = manager.CreateSegment(&ramp, "loop", 1.0f, 3.0f, true, 2.0f);
    lAnimGraphSourceSegment* once = manager.CreateSegment(&ramp, "once", 1.0f, 3.0f, false, 2.0f);
    EXPECT_EQ(looped->GetDuration(), 1.0f);
    EXPECT_EQ(looped->GetNodeCount(), 1u);
    struct Case {
        lAnimGraphSourceSegment* segment;
        float t;
        float sampled;
    };
    // The sampled time is 1 + 2t. For the loop, 1.5 gives 4, which goes back by the window's 2
    // seconds to 2, while 1.0 gives exactly the end, 3, and is not wrapped. Without looping, 3.0
    // gives 7 and is held at 3, but times before the start are not held: -1 gives -1.
    const Case cases[] = {
        {looped, 3.0f, 3.0f}, {looped, 0.5f, 2.0f}, {looped, 1.5f, 2.0f}, {looped, 1.0f, 3.0f},
        {once, 3.0f, 3.0f},   {once, 0.25f, 1.5f},  {once, -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        lAnimTRS pose;
        c.segment->SampleNode(c.t, 0, pose);
        EXPECT_EQ(pose.m_vTranslation.x, c.sampled) << c.segment->GetName() << " " << c.t;
    }
    // A window that runs backwards is clamped instead of looping for ever.
    lAnimGraphSourceSegment* backwards = manager.CreateSegment(&ramp, "back", 3.0f, 1.0f, true, -1.0f);
    lAnimTRS pose;
    // The time comes to 3 + (-5) x (-1) = 8, past the end at 1, and is held there.
    backwards->SampleNode(-5.0f, 0, pose);
    EXPECT_EQ(pose.m_vTranslation.x, 1.0f);
    lAnimGraphSourceSegment* empty = manager.CreateSegment(&ramp, "empty", 2.0f, 2.0f, true, 1.0f);
    empty->SampleNode(1.0f, 0, pose);
    // A window of no length is sampled at time 0, not at its start of 2. The pose still held 1
    // from the check above, so the 0 was written by this call.
    EXPECT_EQ(pose.m_vTranslation.x, 0.0f);
    EXPECT_EQ(manager.CreateSegment(nullptr, "none", 0, 1, false, 1), nullptr);

    // Four segments were made; the refused one without a source is not listed.
    EXPECT_EQ(manager.GetSources().Size(), 4);
    delete once;
    ASSERT_EQ(manager.GetSources().Size(), 3);
    // Deleting a segment takes it off the manager's list, and the others keep their order.
    EXPECT_EQ(manager.GetSources()[0].m_pSource, looped);
    EXPECT_EQ(manager.GetSources()[1].m_pSource, backwards);
    delete looped;
    delete backwards;
    delete empty;
    EXPECT_TRUE(manager.GetSources().IsEmpty());
}

TEST(AnimGraphDualSource, CrossFadeWeights)
{
    Ramp ramp(100.0f);
    lAnimGraphNodeSource* a = lAnimGraphNodeSource::Create(&ramp, 0, 0);
    lAnimGraphNodeSource* b = lAnimGraphNodeSource::Create(&ramp, 0, 0);
    // The offset sets the two children 10 apart, so x shows how much of each went into the pose.
    b->m_fOffset = 10.0f;
    lAnimGraphNodeDualSource* fade = lAnimGraphNodeDualSource::Create(a, b);
    EXPECT_EQ(fade->GetWeight(), 0.0f);
    fade->SetTime(2.0f);
    EXPECT_EQ(a->GetTime(), 2.0f);
    EXPECT_EQ(b->GetTime(), 0.0f); // not in use: keeps its clock

    struct Case {
        float weight;
        float x;
    };
    // The weight was 0 until now, so b missed the earlier SetTime and has to be brought level by
    // hand.
    b->SetTime(2.0f);
    // At time 2 the children give 2 and 12. Weights outside 0 to 1 act like the nearest end, and
    // 0.25 gives 2 + 0.25 x 10 = 4.5.
    for (const Case& c : {Case{0.0f, 2.0f}, Case{-1.0f, 2.0f}, Case{1.0f, 12.0f}, Case{2.0f, 12.0f}, Case{0.25f, 4.5f}}) {
        fade->SetWeight(c.weight);
        lAnimTRS pose;
        fade->SampleNode(0, pose);
        EXPECT_FLOAT_EQ(pose.m_vTranslation.x, c.x) << c.weight;
    }

    // Advancing moves the children in use by the delta twice: once through the time passed on, once by their own advance.
    a->SetTime(0.0f);
    b->SetTime(0.0f);
    fade->SetTime(0.0f);
    // A weight strictly between 0 and 1 keeps both children in use, so both clocks must move.
    fade->SetWeight(0.5f);
    fade->AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(a->GetTime(), 0.2f);
    EXPECT_FLOAT_EQ(b->GetTime(), 0.2f);

    fade->SetWeight(1.0f);
    fade->SetSecond(nullptr);
    lAnimTRS pose;
    fade->SampleNode(0, pose);
    EXPECT_EQ(pose.m_vTranslation.x, a->m_fLocalTime); // weight 1 and no second: the first
    EXPECT_EQ(fade->GetNodeCount(), 1u);

    // Puts b in the first slot; with the second slot empty, b is now the only child.
    fade->ReplaceChild(a, b);
    EXPECT_EQ(fade->GetFirst(), b);
    Kelvane_lib::test::QuietLog();
    fade->ReplaceChild(a, a); // not a child: nothing changes
    EXPECT_EQ(fade->GetFirst(), b);
    EXPECT_EQ(fade->GetDuration(), 100.0f);
    // The fade does not own its children, so they are deleted separately.
    delete fade;
    delete a;
    delete b;
}

TEST(AnimGraphOutput, ApplyWritesPosesIntoTheBoundSceneNodes)
{
    Kelvane_lib::test::QuietLog();
    lAnimNode* animation = BuildAnimation(); // Root, Hip (keys), Knee (spline), Foot
    lSceneNull* bound[4];
    int i = 0;
    // The iterator visits parents before children, first branch first, so bound[i] belongs to node
    // i of the source made below.
    for (lAnimNode::Iterator it(animation); it.m_pCurrent; it.Next(), ++i) {
        bound[i] = Make<lSceneNull>();
        it.m_pCurrent->m_pSceneNode = bound[i];
    }
    lAnimGraphManager manager;
    lAnimGraphSource* source = manager.CreateSource(animation, "all");
    EXPECT_EQ(source->GetNodeCount(), 4u);
    EXPECT_EQ(source->GetDuration(), 2.0f);
    // Knee hangs under Hip, at index 1, while Foot goes back to Root, at index 0. The root itself
    // has parent -1.
    EXPECT_EQ(source->m_nodes[2].m_iParent, 1);
    EXPECT_EQ(source->m_nodes[3].m_iParent, 0);
    EXPECT_EQ(source->m_nodes[0].m_iParent, -1);
    lAnimGraphNodeSource* play = lAnimGraphNodeSource::Create(source, 0, 0);
    lAnimGraphOutput* output = manager.CreateOutput(animation, play);
    ASSERT_NE(output, nullptr);
    // The output works on a root of its own, not on the tree passed in. The scene nodes are
    // therefore bound before it is created.
    EXPECT_NE(output->GetAnimRoot(), animation);
    // The time must be set before Apply, which writes the poses for the graph's current time.
    play->SetTime(0.5f);
    output->Apply();
    // Root has no track: identity pose. Hip moves along x by 2 per second.
    ExpectNear(bound[0]->m_mAnimWorld, Identity());
    ExpectNear(bound[1]->m_mAnimWorld, Translation(1, 0, 0), 1e-5f);
    lAnimTRS knee;
    animation->m_children[0]->m_children[0]->m_pAnimation->SampleTRS(0.5f, knee);
    // Knee's world x is its own track's x plus the 1 that Hip has moved by then.
    EXPECT_NEAR(bound[2]->m_mAnimWorld[3][0], knee.m_vTranslation.x + 1.0f, 1e-5f);

    // A graph of another skeleton is refused.
    Ramp other(1.0f, 3);
    // Three joints against the animation's four, so no output is made.
    lAnimGraphNodeSource* wrong = lAnimGraphNodeSource::Create(&other, 0, 0);
    EXPECT_EQ(manager.CreateOutput(animation, wrong), nullptr);

    // Taken down from user to used: the output plays the node, and the node samples the source.
    delete output;
    delete wrong;
    delete play;
    delete source;
    delete animation;
    for (lSceneNull* s : bound)
        delete s;
}

TEST(AnimGraphManager, SourcesOutlivingTheManagerForgetIt)
{
    lAnimGraphSource* source;
    {
        lAnimGraphManager manager;
        // A source without an animation is allowed and has no joints.
        source = manager.CreateSource(nullptr, "none");
        EXPECT_EQ(source->GetNodeCount(), 0u);
        EXPECT_EQ(source->GetManager(), &manager);
    }
    // The link has to be cleared, or deleting the source would reach for a manager that is gone.
    EXPECT_EQ(source->GetManager(), nullptr);
    delete source;
}

} // namespace
} // namespace Kelvane_lib::test
