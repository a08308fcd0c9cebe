// The vehicle over its physics: steering rates, jumps and landings, skids, knocks, crashes, shrinking,
// the rumble of the human racer and the vehicle's own generator.
#include "racetesting.h"

#include "rumble.h"
#include "race/vehicle.h"
#include "race/vehiclephysics.h"

#include "kelvane/physics/lphysicsbody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

constexpr float kPi = 3.14159265f;

struct Shake {
    float strength, seconds;
};
// The shake hook is a lambda without captures that ignores its context pointer, so it records into
// this global. SetUp empties it for each test.
std::vector<Shake> g_shakes;

class VehicleTest : public testing::Test {
protected:
    void SetUp() override
    {
        FillBikeDesc(desc);
        g_shakes.clear();
        race.m_world.m_hooks.shakeView = [](void*, float strength, float seconds) {
            g_shakes.push_back({strength, seconds});
        };
    }
    // Number 0 makes the human racer, with a rumble and a shaking view; the tests use 1 or 2 for
    // the others. The vehicle keeps using the fixture's world and description, so it must not
    // outlive the fixture.
    std::unique_ptr<Vehicle> Make(int number)
    {
        auto v = std::make_unique<Vehicle>(&race.m_world, &desc, number);
        v->Reset(At(0, 0, 0));
        return v;
    }

    FakeInput input;
    VehicleDesc desc;
    TestRace race;
};

TEST_F(VehicleTest, SteeringSettlesOnZeroAndReversesSixTimesFaster)
{
    race.m_world.m_bRaceStarted = false; // standing: the rate is 2 pi per second, the limit pi / 4
    auto bike = Make(1);
    // This is the steering change of one frame at the plain rate. With a step of 0.02 s it is
    // about 0.126 rad, so ten frames would give 1.26 and are held at the limit, pi / 4 or 0.785.
    const float h = kPi / 0.5f * kStep;
    race.Frames(*bike, Controls(false, false, 1.0f), 10);
    EXPECT_FLOAT_EQ(bike->GetSteer(), kPi / 4.0f);
    // Going back takes 3 h, about 0.377, a frame: two frames leave roughly 0.031, and the third
    // would pass zero but stops on it.
    race.Frames(*bike, Controls(false, false, 0.0f), 2);
    EXPECT_GT(bike->GetSteer(), 0.0f);
    race.Frame(*bike, Controls(false, false, 0.0f));
    EXPECT_EQ(bike->GetSteer(), 0.0f) << "back at 3 h a frame, stopping exactly at 0";
    race.Frames(*bike, Controls(false, false, 0.0f), 5);
    EXPECT_EQ(bike->GetSteer(), 0.0f);

    race.Frames(*bike, Controls(false, false, 1.0f), 10);
    // Steering against the current side takes 6 h, about 0.754, so one frame leaves 0.031. The
    // next frame stops at zero instead of crossing it, and only the one after that begins to steer
    // the other way.
    race.Frame(*bike, Controls(false, false, -1.0f));
    EXPECT_NEAR(bike->GetSteer(), kPi / 4.0f - 6.0f * h, 1e-6f);
    race.Frame(*bike, Controls(false, false, -1.0f));
    EXPECT_EQ(bike->GetSteer(), 0.0f);
    race.Frame(*bike, Controls(false, false, -1.0f));
    EXPECT_NEAR(bike->GetSteer(), -h, 1e-6f) << "past zero at the plain rate";
    race.Frames(*bike, Controls(false, false, -0.5f), 20);
    EXPECT_FLOAT_EQ(bike->GetSteer(), -0.5f * kPi / 4.0f) << "half the input, half the limit";
}

TEST_F(VehicleTest, JumpsLandSoftOrHeavyByTheirAirTime)
{
    struct Case {
        float height;
        bool wobbles;
        int landing; // the rider state of the landing, 0 for none
    };
    // The height sets the air time. At 9.8 m/s² a fall of 0.1 m lasts about 0.14 s, one of 0.8 m
    // about 0.40 s and one of 2.5 m about 0.71 s. The first is too short for a wobble or a landing
    // state.
    const Case cases[] = {{0.1f, false, 0}, {0.8f, true, VehicleAnim::kStateSoftLanding},
                          {2.5f, true, VehicleAnim::kStateHeavyLanding}};
    for (const Case& c : cases) {
        auto bike = Make(0);
        bike->Reset(At(0, c.height, 0));
        g_shakes.clear();
        // A landing state comes and goes within the run, so the states of all 100 frames are
        // collected and judged afterwards. They are read from the description, which holds the
        // rider's animation.
        std::set<int> states;
        bool wobbled = false;
        for (int i = 0; i < 100; ++i) {
            race.Frame(*bike, Controls(true, false, 0.0f));
            states.insert(desc.m_riderAnim.GetRiderState());
            wobbled = wobbled || bike->GetWobbleTimer() > 0.0f;
        }
        EXPECT_EQ(wobbled, c.wobbles) << c.height;
        EXPECT_EQ(states.count(VehicleAnim::kStateAirborne), 1u) << c.height;
        // Each landing state is checked for both presence and absence, so a heavy landing that
        // also passed through the soft one would fail.
        EXPECT_EQ(states.count(VehicleAnim::kStateSoftLanding), c.landing == VehicleAnim::kStateSoftLanding ? 1u : 0u);
        EXPECT_EQ(states.count(VehicleAnim::kStateHeavyLanding), c.landing == VehicleAnim::kStateHeavyLanding ? 1u : 0u);
        EXPECT_EQ(desc.m_riderAnim.GetRiderState(), VehicleAnim::kStateRiding) << "riding on afterwards";
        if (c.wobbles) {
            ASSERT_FALSE(g_shakes.empty()) << "the human's view shakes on landing";
            EXPECT_FLOAT_EQ(g_shakes[0].seconds, 0.3f);
            EXPECT_GT(g_shakes[0].strength, 0.0f);
        }
    }
}

TEST_F(VehicleTest, OnlyTheHumanRacerRumbles)
{
    EXPECT_NE(Make(0)->GetRumble(), nullptr);
    EXPECT_EQ(Make(1)->GetRumble(), nullptr);
    EXPECT_EQ(Make(2)->GetRumble(), nullptr);
    auto human = Make(0);
    human->Reset(At(0, 2.5f, 0));
    // The values sent before the drop are dropped, so the size checked below counts exactly the 60
    // frames driven here.
    input.m_rumble.clear();
    race.Frames(*human, Controls(true, false, 0.0f), 60);
    bool felt = false;
    // 75 is the least value sent for a pulse that is felt at all, so reaching it separates a real
    // pulse from the steady zeros.
    for (int value : input.m_rumble)
        felt = felt || value >= 75;
    EXPECT_TRUE(felt) << "a heavy landing's wobble rumbles";
    EXPECT_EQ(input.m_rumble.size(), 60u) << "one value every step";
}

TEST_F(VehicleTest, ABoostAboveTenSkidsEvenStraight)
{
    auto bike = Make(1);
    // Ten idle frames let the bike settle on its wheels. The throttle frame after them shows that
    // accelerating straight ahead does not skid by itself.
    race.Frames(*bike, Controls(false, false, 0.0f), 10);
    race.Frame(*bike, Controls(true, false, 0.0f));
    EXPECT_FALSE(bike->IsSkidding());
    // The limit is tested from both sides: 20 skids for the single frame in which the force acts,
    // and exactly 10 does not.
    bike->SetBoost(20.0f, 0.5f);
    race.Frame(*bike, Controls(true, false, 0.0f));
    EXPECT_TRUE(bike->IsSkidding());
    race.Frame(*bike, Controls(true, false, 0.0f));
    EXPECT_FALSE(bike->IsSkidding()) << "the boost force lasts one frame";
    bike->SetBoost(10.0f, 0.5f);
    race.Frame(*bike, Controls(true, false, 0.0f));
    EXPECT_FALSE(bike->IsSkidding()) << "10 is not above 10";
}

TEST_F(VehicleTest, AKnockTwitchesBothWaysForItsLength)
{
    auto bike = Make(1);
    race.Frames(*bike, Controls(false, false, 0.0f), 10);
    bike->Knock(1.0f);
    bool left = false, right = false;
    // 49 frames of 0.02 s are 0.98 s, so the one-second knock is still running when the loop ends.
    // The sign of the turn about y tells the two sides apart, and the margin of 0.01 keeps noise
    // from counting.
    for (int i = 0; i < 49; ++i) {
        race.Frame(*bike, Controls(false, false, 0.0f));
        lmVector3 w;
        bike->GetBody()->GetAngularVel(w);
        left = left || w.y < -0.01f;
        right = right || w.y > 0.01f;
    }
    EXPECT_TRUE(left && right);
    EXPECT_GT(bike->GetKnockTimer(), 0.0f);
    race.Frames(*bike, Controls(false, false, 0.0f), 2); // fifty float steps leave a crumb of the second
    EXPECT_EQ(bike->GetKnockTimer(), 0.0f);
}

TEST_F(VehicleTest, ACrashStopsTheBikeAndSpinsIt)
{
    for (bool positive : {true, false}) {
        auto bike = Make(1);
        race.Frames(*bike, Controls(true, false, 0.0f), 100);
        ASSERT_GT(bike->GetSpeed(), 10.0f);
        // The frame is taken apart here: the vehicle's own physics step, then the crash, then the
        // step of the physics world. The velocities read below are therefore those directly after
        // the crash has passed through the solver.
        bike->GetPhysics()->Step(&race.m_physics, kStep);
        bike->Crash(positive);
        race.m_physics.Step(kStep, 12, 1.3f);
        lmVector3 v, w;
        bike->GetBody()->GetLinearVel(v);
        bike->GetBody()->GetAngularVel(w);
        EXPECT_LT(std::sqrt(v.LengthSquared()), 0.5f);
        // The flag picks the direction of the spin about y. Turning the sign for the false case
        // lets one limit serve both.
        EXPECT_GT(positive ? w.y : -w.y, 10.0f);
    }
}

TEST_F(VehicleTest, ShrinkingTwiceStaysAtHalfSize)
{
    auto bike = Make(1);
    bike->Shrink();
    // A second call must neither halve the size again to 0.25 nor need a second Unshrink to undo.
    // Only the three scale entries change; the last diagonal entry stays 1.
    bike->Shrink();
    EXPECT_EQ(bike->GetShrinkMatrix()[0][0], 0.5f);
    EXPECT_EQ(bike->GetShrinkMatrix()[1][1], 0.5f);
    EXPECT_EQ(bike->GetShrinkMatrix()[2][2], 0.5f);
    EXPECT_EQ(bike->GetShrinkMatrix()[3][3], 1.0f);
    bike->Unshrink();
    bike->Unshrink();
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(bike->GetShrinkMatrix()[i][j], identity[i][j]);
    EXPECT_EQ(bike->GetTransform()[0][0], 1.0f) << "the cached transform is back to full size";
}

TEST(VehicleRandom, DrawsZeroToNWithNOnlyForTheLargestDraw)
{
    // The seed whose first state has all fifteen draw bits set: state = seed * 214013 + 2531011.
    uint32_t inverse = 214013u;
    // Each round doubles the number of correct low bits of the inverse modulo 2^32. An odd number
    // is its own inverse modulo 8, so the bits go 3, 6, 12, 24 and then past 32, and five rounds
    // are more than enough.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    // This solves seed * 214013 + 2531011 = 0x7FFF0000 for the seed, with wrapping unsigned
    // arithmetic. The draw is then 32767, the largest there is.
    const uint32_t top = (0x7FFF0000u - 2531011u) * inverse;
    VehicleRandom largest(top);
    EXPECT_EQ(largest.Next(3), 3) << "plus 1 makes 4, which the collision sounds cap";

    VehicleRandom zero(0); // state 2531011, draw 38
    // The draw is scaled by the range: 38 * 3000 / 32767 is 3.48, cut to 3.
    EXPECT_EQ(zero.Next(3000), 3);
    for (uint32_t seed : {1u, 7u, 12345u}) {
        // Two generators with one seed are stepped together, so each draw is checked for its range
        // and for being repeatable.
        VehicleRandom a(seed), b(seed);
        for (int i = 0; i < 1000; ++i) {
            const int r = a.Next(3);
            EXPECT_GE(r, 0);
            EXPECT_LE(r, 3);
            EXPECT_EQ(b.Next(3), r);
        }
    }
}

} // namespace
