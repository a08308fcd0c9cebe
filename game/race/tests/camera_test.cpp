// The cameras: the plain camera's first projection, the spring that chases a goal, blending, the eye
// set behind and above a bike, the field of view's easing, and the intro camera's flight.
#include "race/camera.h"

#include "level/level.h"

#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenenodes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Kelvane_lib {

namespace {

// Row 3 holds the translation, so points are row vectors and a product applies its left factor
// first. Rows 0 to 2 are the axes, with row 2 as forward.
lmMatrix4 Translation(float x, float y, float z)
{
    lmMatrix4 M;
    lmMatrix4::Identity(M);
    M[3][0] = x, M[3][1] = y, M[3][2] = z;
    return M;
}

void ExpectNear(const lmVector3& a, const lmVector3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// The x scale 1 is cot(45 degrees), half of a 90 degree view. The z terms map depth 1 to 0 and
// depth 3000 to 1: 3000 x 3000/2999 - 3000/2999 = 3000, which the divide by w = 3000 turns into 1.
TEST(Camera, FirstProjectionAndPlacement)
{
    Camera camera;
    InitCamera(camera);
    EXPECT_NEAR(camera.m_mProjection[0][0], 1.0f, 1e-6f) << "90 degrees";
    EXPECT_NEAR(camera.m_mProjection[1][1], 1.3f, 1e-6f);
    EXPECT_NEAR(camera.m_mProjection[2][2], 3000.0f / 2999.0f, 1e-6f);
    EXPECT_FLOAT_EQ(camera.m_mProjection[2][3], 1.0f);
    EXPECT_NEAR(camera.m_mProjection[3][2], -3000.0f / 2999.0f, 1e-6f);
    EXPECT_FLOAT_EQ(camera.m_mView[3][0], 0.0f);
    EXPECT_FLOAT_EQ(camera.m_mView[0][0], 1.0f);
}

TEST(FollowCamera, SpringKeepsThePointWithinItsLimits)
{
    const lmVector3 goal(0, 0, 10);
    // The spring's numbers are the least distance, greatest distance, rest length and stiffness.
    // In the third case the point is 0.5 from the goal, so it moves (0.5 - 0) x 2 x 0.1 = 0.1, to
    // 9.6. With stiffness 100 that step would be 5, so it is cut at the goal. In the last case the
    // distance is zero and gives no direction, so the minimum cannot push the point out.
    const struct {
        float from;
        CameraSpring spring;
        float dt;
        float to;
        const char* what;
    } cases[] = {
        {0.0f, {0, 1, 0, 2}, 0.1f, 9.0f, "pulled in to the maximum"},
        {9.9f, {0.5f, 1, 0, 2}, 0.1f, 9.5f, "pushed out to the minimum"},
        {9.5f, {0, 1, 0, 2}, 0.1f, 9.6f, "(len - rest) k dt of the way"},
        {9.5f, {0, 1, 0, 100}, 0.1f, 10.0f, "never past the goal"},
        {9.5f, {0, 1, 1, 2}, 0.1f, 9.4f, "closer than the rest length moves away"},
        {10.0f, {0.5f, 1, 0, 2}, 0.1f, 10.0f, "on the goal stays there"},
    };
    for (const auto& c : cases) {
        const lmVector3 p = FollowCamera::SpringFollow(lmVector3(0, 0, c.from), goal, c.dt, c.spring);
        EXPECT_NEAR(p.z, c.to, 1e-5f) << c.what;
        EXPECT_FLOAT_EQ(p.x, 0.0f);
    }
}

TEST(FollowCamera, DefaultSpringLagsAtMostAMetre)
{
    FollowCamera camera(lmVector3(0, 1, 0), lmVector3(0, 0, 1));
    // The eye goal runs 2 m per 0.02 s step, 100 m/s, so the lag would keep growing if the
    // spring's maximum distance did not hold it.
    for (int i = 0; i < 100; ++i) {
        camera.SetGoals(lmVector3(0, 0, float(i) * 2.0f), lmVector3(0, 0, float(i) * 2.0f + 10.0f));
        camera.Update(0.02f);
        EXPECT_LE(camera.GetEyeGoal().z - camera.GetEye().z, 1.0f + 1e-4f);
    }
}

TEST(FollowCamera, BlendingMovesByItsFactor)
{
    // Eye and target start at the origin, so a factor of 0.25 towards x = 10 gives 2.5. The time
    // step has no part in it: a blend factor applies once per update.
    FollowCamera camera(lmVector3(0, 1, 0), lmVector3(0, 0, 1));
    camera.SetGoals(lmVector3(10, 0, 0), lmVector3(10, 0, 20));
    camera.SetEyeBlend(0.25f);
    camera.SetTargetBlend(0.0f);
    camera.Update(0.5f);
    ExpectNear(camera.GetEye(), lmVector3(2.5f, 0, 0), "a quarter of the way");
    ExpectNear(camera.GetTarget(), lmVector3(0, 0, 0), "factor 0 stays");
    camera.SetEyeBlend(1.0f);
    camera.SetTargetBlend(1.0f);
    camera.Update(0.5f);
    ExpectNear(camera.GetEye(), camera.GetEyeGoal(), "factor 1 snaps");
    ExpectNear(camera.GetTarget(), camera.GetTargetGoal(), "factor 1 snaps");
    ExpectNear(camera.GetLookDirection(), lmVector3(0, 0, 1), "from eye goal to target goal");
    // The view matrix is the camera's placement, not its inverse: row 2 is the look direction and
    // row 3 the eye.
    const lmMatrix4& M = camera.m_mView;
    EXPECT_NEAR(M[2][2], 1.0f, 1e-5f) << "looking along +z";
    EXPECT_NEAR(M[3][0], 10.0f, 1e-5f);
    EXPECT_TRUE(camera.IsEyeBlending());
    camera.SetEyeSpring(0, 1, 0, 2);
    EXPECT_FALSE(camera.IsEyeBlending()) << "the last setter chooses";
}

TEST(FollowCamera, FieldOfViewEases)
{
    FollowCamera camera(lmVector3(0, 1, 0), lmVector3(0, 0, 1));
    camera.SetGoals(lmVector3(0, 0, 0), lmVector3(0, 0, 10));
    // Without the snap flag only the goal changes, and each update closes part of the gap. The
    // steps build on each other: 90 goes to 88, then half of the remaining 18 leaves 79.
    camera.SetFov(70.0f, false);
    camera.Update(0.1f);
    EXPECT_NEAR(camera.GetFov(), 90.0f - 20.0f * 0.1f, 1e-4f) << "by dt in spring following";
    camera.SetEyeBlend(0.5f);
    camera.Update(0.1f);
    EXPECT_NEAR(camera.GetFov(), 88.0f - 18.0f * 0.5f, 1e-4f) << "by the blend factor while blending";
    camera.SetFov(40.0f, true);
    EXPECT_FLOAT_EQ(camera.GetFov(), 40.0f);
}

TEST(FollowCamera, FollowSetsTheEyeBehindAndAbove)
{
    FollowCamera camera(lmVector3(0, 1, 0), lmVector3(0, 0, 1));
    // Follow sets only the goals, so they can be read without an update. The offset back is
    // negative because it runs along the forward axis.
    camera.Follow(Translation(10, 1, 5), 3.0f, -14.0f);
    ExpectNear(camera.GetTargetGoal(), lmVector3(10, 1, 5), "the bike");
    ExpectNear(camera.GetEyeGoal(), lmVector3(10, 4, -9), "3 m up, 14 m back");

    // Nose up by 60 degrees: only the horizontal part of the forward axis sets the eye back.
    lmMatrix4 pitched = Translation(0, 0, 0);
    const float a = 1.0471976f;
    // Both rows turn together to keep the axes at right angles. Forward becomes (0, 0.866, 0.5),
    // and 14 x 0.5 sets the eye 7 m back. The 3 m of height stays along the world's y, not the
    // tilted up axis.
    pitched[1][1] = std::cos(a), pitched[1][2] = -std::sin(a);
    pitched[2][1] = std::sin(a), pitched[2][2] = std::cos(a);
    camera.Follow(pitched, 3.0f, -14.0f);
    ExpectNear(camera.GetEyeGoal(), lmVector3(0, 3, -7), "half as far back");
}

TEST(IntroCamera, FollowsItsAnimationOverTheTracksPlacement)
{
    lSharedPtr<lAnimNode> node(new lAnimNode);
    node->m_mLocal = Translation(1, 2, 3);
    // The node's local offset (1, 2, 3) and the base's 5 along z add up to (1, 2, 8).
    IntroCamera intro(lSharedPtr<lSceneCamera>(new lSceneCamera), node, Translation(0, 0, 5));
    UpdateIntroCamera(intro, 0.5f);
    ExpectNear(intro.eyePosition, lmVector3(1, 2, 8), "local times base");
    ExpectNear(intro.forward, lmVector3(0, 0, 1), "the z axis");

    // Null camera and node pointers are allowed: the update leaves the eye position at zero, while
    // the current matrix holds the base placement.
    IntroCamera still(lSharedPtr<lSceneCamera>(), lSharedPtr<lAnimNode>(), Translation(4, 0, 0));
    UpdateIntroCamera(still, 1.0f);
    ExpectNear(still.eyePosition, lmVector3(0, 0, 0), "nothing without an animation");
    EXPECT_FLOAT_EQ(still.currentMatrix[3][0], 4.0f);
}

} // namespace

} // namespace Kelvane_lib
