// Whole scenes: a box settling on the ground, a stack of boxes, and a replayed run.
#include "physics_testing.h"

#include "lpodeinternal.h"

#include "kelvane/platform/lrandom.h"

namespace Kelvane_lib {

namespace {

constexpr float kStep = 0.02f;
constexpr int kIterations = 12;
constexpr float kRelax = 1.3f;
const lmVector3 kHalf(0.5f, 0.5f, 0.5f);

void MakeGameWorld(lPhysicsWorld& world)
{
    world.SetGravity(V(0, -9.8f, 0));
    world.SetERP(0.2f);
    world.SetCFM(1e-5f);
}

} // namespace

TEST(Scene, BoxRestsWithinTheSteadyStateDepthAndFallsAsleep)
{
    lPhysicsWorld world;
    MakeGameWorld(world);
    lPhysicsBody* box = AddBox(world, kHalf, MakeTransform(V(0, 1, 0), 0.3f, V(0, 1.0f, 0)));

    // At rest each of the four corner rows carries m g / 4 and holds the depth where the error
    // correction erp·d/h balances the softness: d = h · cfm · (m g / 4) / erp, with the soft CFM.
    const float steady = kStep * 0.0001f * (9.8f / 4) / 0.2f;
    int step = 0, restingSince = -1;
    for (; step < 500 && box->IsEnabled(); ++step) {
        CollideBoxWithGround(world, box, kHalf);
        world.Step(kStep, kIterations, kRelax);
        lmVector3 v, w;
        box->GetLinearVel(v);
        box->GetAngularVel(w);
        const bool resting = v.LengthSquared() <= 0.005f && w.LengthSquared() <= 0.005f;
        if (!resting)
            restingSince = -1;
        else if (restingSince < 0)
            restingSince = step;
        if (step >= 100) {
            const float depth = -LowestCorner(box, kHalf);
            EXPECT_GT(depth, 0.0f) << step;
            EXPECT_LT(depth, 2.0f * steady) << step;
        }
    }
    ASSERT_FALSE(box->IsEnabled()) << "asleep within 10 s";
    // It went to sleep one idle time (1 s = 50 steps) after it came to rest, give or take a step of rounding.
    const int restingSteps = step - restingSince;
    EXPECT_GE(restingSteps, 50);
    EXPECT_LE(restingSteps, 52);
    const float depth = -LowestCorner(box, kHalf);
    EXPECT_NEAR(depth, steady, 0.5f * steady);

    // Asleep, it stays where it is although its contacts keep coming.
    const lmVector3 parked = box->GetPosition();
    for (int i = 0; i < 50; ++i) {
        CollideBoxWithGround(world, box, kHalf);
        world.Step(kStep, kIterations, kRelax);
    }
    EXPECT_TRUE(VectorNear(box->GetPosition(), parked, 0));
}

TEST(Scene, StackOfBoxesStaysStanding)
{
    // Twelve sweeps without warm starting leave a stack jittering a little; over 10 s it must neither
    // topple nor sink, whatever the shuffle order it starts from.
    constexpr int kBoxes = 4;
    for (uint32_t seed : {1u, 7u, 4242u}) {
        lPhysics_SetShuffleSeed(seed);
        lPhysicsWorld world;
        MakeGameWorld(world);
        lPhysicsBody* box[kBoxes];
        for (int i = 0; i < kBoxes; ++i) {
            box[i] = AddBox(world, kHalf, MakeTransform(V(0, 1, 0), 0, V(0, 0.5f + 1.001f * i, 0)));
            box[i]->SetAutoDisable(false);
        }
        for (int step = 0; step < 500; ++step) {
            CollideBoxWithGround(world, box[0], kHalf);
            for (int i = 1; i < kBoxes; ++i)
                CollideBoxOnBox(world, box[i], kHalf, box[i - 1], kHalf);
            world.Step(kStep, kIterations, kRelax);
            for (int i = 0; i < kBoxes; ++i) {
                const lmVector3& p = box[i]->GetPosition();
                ASSERT_LT(std::fabs(p.x) + std::fabs(p.z), 0.25f) << "seed " << seed << " box " << i << " step " << step;
                ASSERT_NEAR(p.y, 0.5f + i, 0.05f) << "seed " << seed << " box " << i << " step " << step;
                ASSERT_GT(box[i]->GetRotation()[1][1], 0.999f) << "seed " << seed << " box " << i << " upright";
            }
        }
    }
}

namespace {

// A thousand steps of boxes tumbling onto the ground and onto each other.
uint64_t RunReplayScene()
{
    lPhysicsWorld world;
    MakeGameWorld(world);
    lRandom random(4357);
    const auto uniform = [&random](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(random.Next() >> 8) * (1.0f / 16777216.0f);
    };
    constexpr int kBoxes = 12;
    lPhysicsBody* box[kBoxes];
    for (int i = 0; i < kBoxes; ++i) {
        lmVector3 axis(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        axis.Normalise();
        // Pairs: every odd box drops onto the even one below it.
        const float x = 2.0f * static_cast<float>(i / 2);
        box[i] = AddBox(world, kHalf, MakeTransform(axis, uniform(0, 0.3f), V(x, 0.6f + 1.5f * (i & 1), 0)));
        box[i]->SetLinearVel(V(uniform(-1, 1), 0, uniform(-1, 1)));
        box[i]->SetAngularVel(V(uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)));
    }
    for (int step = 0; step < 1000; ++step) {
        for (int i = 0; i < kBoxes; ++i) {
            CollideBoxWithGround(world, box[i], kHalf);
            if (i & 1)
                CollideBoxOnBox(world, box[i], kHalf, box[i - 1], kHalf);
        }
        world.Step(kStep, kIterations, kRelax);
    }
    return HashWorld(world);
}

} // namespace

TEST(Scene, ReplayGivesTheSameHashOfEveryBody)
{
    const uint32_t seed = lPhysics_GetShuffleSeed();
    const uint64_t first = RunReplayScene();
    EXPECT_NE(lPhysics_GetShuffleSeed(), seed);
    lPhysics_SetShuffleSeed(seed);
    EXPECT_EQ(RunReplayScene(), first);
    // From the program's first seed the scene ends in the same state on every build of ours.
    lPhysics_SetShuffleSeed(1);
    EXPECT_EQ(RunReplayScene(), 16380981177291319712ull) << std::hex << "golden hash";
}

} // namespace Kelvane_lib
