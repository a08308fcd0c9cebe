// The rider animation: the segment table, the pose machine's cross-fades, queues and follow-ups, the
// lean node, the speed blend and the wheels, over a small bike whose root moves along x with the
// animation's clock (so a sampled pose tells the source time it came from).
#include "vehicleleannode.h"
#include "data/vehicleanim.h"

#include "scene_test_util.h"
#include "tempdir.h"

#include "kelvane/object/lobject.h"
#include "kelvane/scene/lanimgraph.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lanimtrack.h"
#include "kelvane/scene/lscenenodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Kelvane_lib;
using Kelvane_lib::test::Attach;
using Kelvane_lib::test::Make;
using Kelvane_lib::test::Translation;

namespace {

// Drives a rider animation through PlaySegment, SetState, SetLean, SetSpeed and Update, and checks
// the poses, weights and source times it reports. The fixture builds a matching scene and
// animation hierarchy and hands both to the rider. PlaySegment puts a test straight into a pose,
// SetState then requests a change, and Update moves fades, queues, lean and wheels on by the given
// seconds. Pose numbers are not segment indices: stopped is pose 5 but segment 10. The model,
// animation and rider are rebuilt for each test, so nothing carries over.
class VehicleAnimTest : public testing::Test {
protected:
    void SetUp() override
    {
        lSceneNode* scene = Make<lSceneGroup>("Bike");
        Attach<lSceneNode>(scene, Make<lSceneGroup>("FWheel"));
        Attach<lSceneNode>(scene, Make<lSceneGroup>("RWheel"));
        lAnimNode* anim = Make<lAnimNode>("Bike");
        // With keys at 0 s, x 0 and at 30 s, x 30, the root's x equals the source time in seconds:
        // frame 120, at 4 s, gives x 4.
        lSimpleAnimation* clock = new lSimpleAnimation;
        clock->AddKey(0.0f).m_mMatrix = Translation(0.0f, 0.0f, 0.0f);
        clock->AddKey(30.0f).m_mMatrix = Translation(30.0f, 0.0f, 0.0f);
        anim->SetAnimation(clock, true);
        Attach(anim, Make<lAnimNode>("FWheel"));
        Attach(anim, Make<lAnimNode>(wheelName));
        model = lSharedPtr<lSceneNode>(scene);
        animation = lSharedPtr<lAnimNode>(anim);
        lmMatrix4 identity;
        lmMatrix4::Identity(identity);
        // Build runs with its output captured, so tests can search the log for segment lines or
        // the hierarchy error.
        log = CapturedOutput([&] { rider.Build(model, animation, identity); });
    }
    // The source time the top of the graph plays now.
    float Sampled()
    {
        lAnimTRS pose;
        // Node 0 is the root, the one node here that carries the moving clock.
        rider.GetCrossFade()->SampleNode(0, pose);
        return pose.m_vTranslation.x;
    }
    // Updates in steps of dt until the pose is current and nothing waits; the time it took.
    float SettleOn(int32_t pose, float dt = 0.01f)
    {
        float t = 0.0f;
        // Both poses must match, since during a fade the target is already the new pose while the
        // current one is still the old. The 10 s cap ends the loop if the pose never arrives, and
        // the time returned then fails the caller's tolerance.
        while ((rider.GetCurrentPose() != pose || rider.GetTargetPose() != pose) && t < 10.0f) {
            rider.Update(dt);
            t += dt;
        }
        return t;
    }

    // SetUp reads this name, so a derived fixture has to change it before calling the base SetUp.
    const char* wheelName = "RWheel";
    lSharedPtr<lSceneNode> model;
    lSharedPtr<lAnimNode> animation;
    VehicleAnim rider;
    std::string log;
};

TEST_F(VehicleAnimTest, SegmentsAreCutOnAThirtiethOfASecond)
{
    ASSERT_TRUE(rider.HasGraph()) << log;
    ASSERT_EQ(rider.GetSegmentCount(), VehicleAnim::kSegmentCount);
    struct Case {
        int index;
        const char* name;
        int start, end;
        bool loop;
    };
    // A sample of the table: looping and one-shot segments, the first and the last, and Safeframe,
    // whose start and end are the same frame.
    const Case cases[] = {{0, "Safeframe", 0, 0, true},      {1, "Prerace", 2, 79, true},
                          {2, "Start", 80, 91, false},        {5, "Racing-left", 170, 220, false},
                          {6, "Racing-boost", 231, 260, true}, {10, "Stopped", 405, 430, true},
                          {14, "Jump-inair", 515, 550, true}, {17, "Crash", 593, 640, false}};
    for (const Case& c : cases) {
        const VehicleAnimSegment& s = rider.GetSegment(c.index);
        EXPECT_STREQ(s.m_pName, c.name);
        // Compared exactly, so the division has to be done in double and narrowed afterwards, as
        // here. A float division could differ in the last bit.
        EXPECT_EQ(s.m_fStart, static_cast<float>(c.start / 30.0)) << c.name;
        EXPECT_EQ(s.m_fEnd, static_cast<float>(c.end / 30.0)) << c.name;
        EXPECT_EQ(s.m_bLoop, c.loop) << c.name;
        EXPECT_EQ(s.m_fDuration, s.m_fEnd - s.m_fStart) << c.name;
        // Subtracting two rounded floats need not give the rounded quotient, hence the tolerance.
        // Racing-left runs from 5.667 to 7.333, so about 1.667 s.
        EXPECT_NEAR(s.m_fDuration, (c.end - c.start) / 30.0f, 1e-5f) << c.name;
    }
    EXPECT_NE(log.find("Creating segment 17 - Crash\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Creating GraphOutput from source\n"), std::string::npos);
}

TEST_F(VehicleAnimTest, PreRacePlaysStartOnceThenRides)
{
    // PlaySegment makes current and target equal at once, so the SetState below starts from a
    // settled pose.
    rider.PlaySegment(VehicleAnim::kStatePrerace);
    EXPECT_EQ(rider.GetCurrentPose(), 1);
    EXPECT_EQ(rider.GetTargetPose(), 1);
    // Riding out of the pre-race pose goes by way of Start: pose 2 becomes the target and riding,
    // pose 3, waits behind it.
    rider.SetState(VehicleAnim::kStateRiding);
    EXPECT_EQ(rider.GetTargetPose(), 2) << "Start";
    EXPECT_EQ(rider.GetPendingPose(), 3);
    rider.Update(0.1f);
    EXPECT_FLOAT_EQ(rider.GetCrossFadeWeight(), 0.5f) << "a cross-fade takes 0.2 s";
    rider.Update(0.1f);
    EXPECT_EQ(rider.GetCurrentPose(), 2);
    // Start plays from its first frame (the graph samples its sources one step ahead).
    EXPECT_GE(Sampled(), 80.0f / 30.0f + 0.2f - 1e-4f);
    EXPECT_LE(Sampled(), 80.0f / 30.0f + 0.3f + 1e-4f);
    // The one-shot's 11 frames count from its request, cross-fade included; riding fades in after.
    const float rest = SettleOn(3);
    // 11 frames are 0.367 s and the fade into riding adds 0.2 s, 0.567 s in all. 0.2 s has already
    // passed, so about 0.367 s remains, and the tolerance allows two of SettleOn's 0.01 s steps.
    EXPECT_NEAR(0.2f + rest, 11.0f / 30.0f + 0.2f, 0.02f);
    EXPECT_EQ(rider.GetPendingPose(), 0);
}

TEST_F(VehicleAnimTest, RequestsDuringACrossFadeQueueAndTheLatestWins)
{
    rider.PlaySegment(VehicleAnim::kStateAirborne);
    EXPECT_EQ(rider.GetCurrentPose(), 7) << "the jump runs through to the in-air loop at once";
    rider.SetState(VehicleAnim::kStateRiding);
    EXPECT_EQ(rider.GetTargetPose(), 3);
    // A quarter of the 0.2 s fade, so the next two requests arrive while it is still running and
    // must wait.
    rider.Update(0.05f);
    rider.SetState(VehicleAnim::kStateAirborne);
    EXPECT_EQ(rider.GetPendingPose(), 6);
    rider.SetState(VehicleAnim::kStateStopped);
    EXPECT_EQ(rider.GetPendingPose(), 4) << "replaces the queued jump";
    EXPECT_EQ(rider.GetTargetPose(), 3);
    // Brings the fade to its full 0.2 s. Riding becomes current here, and the queued pose is taken
    // up only by the next Update.
    rider.Update(0.15f);
    EXPECT_EQ(rider.GetCurrentPose(), 3);
    rider.Update(0.01f);
    EXPECT_EQ(rider.GetTargetPose(), 4) << "the riding pose loops, so the queue moves on at once";
}

TEST_F(VehicleAnimTest, RidingDoesNotCutALandingShort)
{
    rider.PlaySegment(VehicleAnim::kStateAirborne);
    rider.SetState(VehicleAnim::kStateHeavyLanding);
    EXPECT_EQ(rider.GetTargetPose(), 8);
    // The 0.2 s fade is over by now, but the landing still has 0.6 s of its 0.9 s to play, so
    // riding has to queue.
    rider.Update(0.3f);
    rider.SetState(VehicleAnim::kStateRiding);
    EXPECT_EQ(rider.GetTargetPose(), 8);
    EXPECT_EQ(rider.GetPendingPose(), 3);
    const float rest = SettleOn(3);
    // 0.9 s of landing plus the 0.2 s fade make 1.1 s from the landing's request, which leaves
    // about 0.8 s after the first 0.3 s.
    EXPECT_NEAR(0.3f + rest, 27.0f / 30.0f + 0.2f, 0.02f) << "the landing's 27 frames, then the fade";
}

TEST_F(VehicleAnimTest, MenuPreviewStandsStoppedAtOnce)
{
    // PlaySegment goes straight to the stopped loop, pose 5, with nothing pending, whereas
    // SetState from riding goes through pose 4 first.
    rider.PlaySegment(VehicleAnim::kStateStopped);
    EXPECT_EQ(rider.GetCurrentPose(), 5);
    EXPECT_EQ(rider.GetTargetPose(), 5);
    EXPECT_EQ(rider.GetPendingPose(), 0);
    EXPECT_EQ(rider.GetRiderState(), VehicleAnim::kStateStopped);
}

TEST_F(VehicleAnimTest, LeanScrubsIntoTheSideSegmentAndFadesIt)
{
    rider.PlaySegment(VehicleAnim::kStateRiding);
    ASSERT_EQ(rider.GetCurrentPose(), 3);
    const VehicleLeanNode& lean = *rider.GetLeanNode();
    rider.SetLean(1.0f);
    rider.Update(0.2f);
    EXPECT_FLOAT_EQ(lean.GetLeanTime(), 0.4f) << "2 s a second";
    EXPECT_FLOAT_EQ(lean.GetSideWeight(), 0.6f) << "3 a second";
    // One more second, enough for the lean time to reach its limit of 0.833 s at 2 per second and
    // for the weight to reach 1.
    for (int i = 0; i < 10; ++i)
        rider.Update(0.1f);
    EXPECT_FLOAT_EQ(lean.GetLeanTime(), 50.0f / 30.0f * 0.5f) << "full input: half the right segment";
    EXPECT_EQ(lean.GetSideWeight(), 1.0f);
    EXPECT_NEAR(Sampled(), 120.0f / 30.0f + lean.GetLeanTime(), 1e-4f) << "all right lean";

    // Crossing from 0.833 to -0.417 takes 0.625 s at 2 per second, so these 2 s let the lean
    // settle on the other side.
    rider.SetLean(-0.5f);
    for (int i = 0; i < 20; ++i)
        rider.Update(0.1f);
    EXPECT_FLOAT_EQ(lean.GetLeanTime(), -0.5f * 50.0f / 30.0f * 0.5f);
    // A left lean has a negative time, so subtracting it moves forward from frame 170: 5.667 +
    // 0.417 = 6.083 s.
    EXPECT_NEAR(Sampled(), 170.0f / 30.0f - lean.GetLeanTime(), 1e-4f) << "the left segment, forward";

    // Steps of 0.2 take the lean time from -0.417 to -0.217, then -0.017, then 0. The weight holds
    // at 1 after the first step and falls by 0.3 in each of the other two, ending at 0.4. It has
    // to be judged on the lean time after the step, or it would end at 0.7.
    rider.SetLean(0.0f);
    rider.Update(0.1f);
    EXPECT_FLOAT_EQ(lean.GetSideWeight(), 1.0f) << "still leaning 0.1 or more";
    rider.Update(0.1f);
    rider.Update(0.1f);
    EXPECT_EQ(lean.GetLeanTime(), 0.0f);
    EXPECT_NEAR(lean.GetSideWeight(), 0.4f, 1e-6f);
    EXPECT_EQ(rider.GetBoostLeanNode()->GetLeanInput(), 0.0f) << "both lean nodes take the input";
}

TEST_F(VehicleAnimTest, SpeedBlendsRidingIntoBoostRiding)
{
    // Speed and expected weight. The points fit a straight ramp from 7.5 to 20, as (13.75 - 7.5) /
    // 12.5 = 0.5, held at 0 and 1 outside it and taken from the speed's magnitude.
    const float cases[][2] = {{0, 0}, {7.5f, 0}, {13.75f, 0.5f}, {-13.75f, 0.5f}, {20, 1}, {45, 1}};
    for (const auto& c : cases) {
        rider.SetSpeed(c[0]);
        EXPECT_NEAR(rider.GetSpeedBlendWeight(), c[1], 1e-6f) << c[0];
    }
}

TEST_F(VehicleAnimTest, WheelAngleStaysWithinATurn)
{
    // Speed and time step. The mismatch test below gets 125 degrees from speed 10 in 0.5 s; at
    // that rate 45 for 1 s is 1125 degrees, so taking off a single turn would not be enough.
    const float cases[][2] = {{10, 0.02f}, {-10, 0.02f}, {45, 0.1f}, {-45, 0.1f}, {45, 1.0f}, {-60, 1.0f}};
    for (const auto& c : cases) {
        rider.SetSpeed(c[0]);
        // The angle carries over from one case to the next, so the later cases start from wherever
        // the wheel stopped.
        for (int i = 0; i < 50; ++i) {
            rider.Update(c[1]);
            ASSERT_GE(rider.GetWheelAngle(), 0.0f) << c[0] << " " << c[1];
            ASSERT_LE(rider.GetWheelAngle(), 360.0f) << c[0] << " " << c[1];
        }
    }
}

class VehicleAnimMismatchTest : public VehicleAnimTest {
protected:
    void SetUp() override
    {
        // The animation's second child no longer shares its name with the scene's RWheel, and this
        // has to be set before the base SetUp builds the rider.
        wheelName = "Wheel";
        VehicleAnimTest::SetUp();
    }
};

TEST_F(VehicleAnimMismatchTest, AMismatchedHierarchyOnlyTurnsTheWheels)
{
    EXPECT_NE(log.find(" Error: Animation hierarchy loaded doesn't match scene node hierarchy\n"), std::string::npos)
        << log;
    EXPECT_FALSE(rider.HasGraph());
    // The segment table is still filled in; only the graph is missing.
    EXPECT_EQ(rider.GetSegmentCount(), VehicleAnim::kSegmentCount);
    // Without a graph these calls must still be accepted, and the rider state must follow them.
    rider.PlaySegment(VehicleAnim::kStatePrerace);
    rider.SetState(VehicleAnim::kStateRiding);
    rider.SetSpeed(10.0f);
    rider.Update(0.5f);
    EXPECT_FLOAT_EQ(rider.GetWheelAngle(), 125.0f);
    EXPECT_EQ(rider.GetRiderState(), VehicleAnim::kStateRiding);
}

TEST(VehicleAnimBuild, NoModelOrNoAnimationGivesNoGraph)
{
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    VehicleAnim empty;
    empty.Build(lSharedPtr<lSceneNode>(), lSharedPtr<lAnimNode>(), identity);
    EXPECT_FALSE(empty.HasGraph());
    EXPECT_EQ(empty.GetSegmentCount(), 0);
    VehicleAnim still;
    CapturedOutput([&] { still.Build(lSharedPtr<lSceneNode>(Make<lSceneGroup>("Bike")), lSharedPtr<lAnimNode>(), identity); });
    EXPECT_FALSE(still.HasGraph());
    // With no graph to play, the pose is still tracked and ends on the stopped loop.
    still.PlaySegment(VehicleAnim::kStateStopped);
    still.Update(0.1f);
    EXPECT_EQ(still.GetCurrentPose(), 5);
}

} // namespace
