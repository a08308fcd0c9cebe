// The bike's physics model on flat ground (an infinite plane and a triangle mesh): standing, driving
// to its top speed, braking, turning, landing a drop, the speed rules, and the same state from the
// same inputs.
#include "racetesting.h"

#include "race/vehicle.h"
#include "race/vehiclephysics.h"

#include "kelvane/physics/lphysicsbody.h"

#include "lpodeinternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

constexpr float kPi = 3.14159265f;

// A solver that diverges ends in infinities or NaN, and a NaN slips through some comparisons, so
// the components are tested directly.
bool Finite(const lmVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Length(const lmVector3& v) { return std::sqrt(v.LengthSquared()); }

// The velocity is asked of the physics body itself, with its direction, where GetSpeed gives a
// single number.
lmVector3 BodyVelocity(const Vehicle& bike)
{
    lmVector3 v;
    bike.GetBody()->GetLinearVel(v);
    return v;
}

// Every test runs on the plane and on a flat mesh, whose colliders go through the ground cache.
class VehiclePhysicsTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        FillBikeDesc(desc);
        // For the plane the mesh stays null, and the race is then built without one.
        if (GetParam())
            mesh.reset(MakeFlatMesh(1200.0f, 60));
        race = std::make_unique<TestRace>(mesh.get());
        bike = std::make_unique<Vehicle>(&race->m_world, &desc, 1);
        bike->Reset(At(0, 0, 0));
    }
    void TearDown() override
    {
        // The bike goes before the race whose world it uses. The mesh handed to the race is left
        // to the fixture and outlives both.
        bike.reset();
        race.reset();
    }
    void Drive(bool accelerate, bool brake, float steer, float seconds)
    {
        // Adding a half rounds to the nearest frame, so a quotient that lands just under a whole
        // number does not lose one: 0.1 s at 0.02 s a step is 5 frames.
        race->Frames(*bike, Controls(accelerate, brake, steer), static_cast<int>(seconds / kStep + 0.5f));
    }

    VehicleDesc desc;
    std::unique_ptr<lMeshGeom> mesh;
    std::unique_ptr<TestRace> race;
    std::unique_ptr<Vehicle> bike;
};

TEST_P(VehiclePhysicsTest, StandsStillOnBothWheels)
{
    Drive(false, false, 0.0f, 3.0f);
    const lmVector3& p = bike->GetPosition();
    // Both wheels must carry the bike, while the limits on velocity, tilt and drift show that it
    // neither creeps nor leans over during three seconds without input.
    EXPECT_EQ(bike->GetPhysics()->CountGroundedWheels(), 2);
    EXPECT_LT(Length(BodyVelocity(*bike)), 1e-3f);
    EXPECT_GT(UpAxis(*bike).y, 0.9999f);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    // On its wheels, sunk a little into the soft suspension contacts.
    EXPECT_GT(p.y, 0.25f);
    EXPECT_LE(p.y, kWheelRadius + 1e-4f);
    // The plane has no triangles, so the cache is checked in the mesh run only.
    if (mesh) {
        EXPECT_GT(bike->GetPhysics()->GetGroundCache().m_triangles.Size(), 0);
        EXPECT_EQ(mesh->GetTriangleCache(), nullptr) << "each step takes its ground cache off the mesh again";
    }
}

TEST_P(VehiclePhysicsTest, ThrottleReachesTheTopSpeedAndNoMore)
{
    for (float top : {20.0f, 35.0f, 45.0f}) {
        // Each round starts again from rest, so the speed after the first second does not depend
        // on the round before.
        bike->Reset(At(0, 0, 0));
        bike->SetMaxSpeed(top);
        Drive(true, false, 0.0f, 1.0f);
        // The force gives 12 m/s², or 11.76 m/s in this check, and the top speed does not matter
        // yet. Even 45 m/s needs less than 4 s, so the nine seconds that follow are ample to show
        // the limit holding.
        EXPECT_NEAR(bike->GetSpeed(), 12.0f * 0.98f, 0.5f) << "the rear wheel drives with 12 N on a 1 kg body";
        Drive(true, false, 0.0f, 9.0f);
        EXPECT_GE(bike->GetSpeed(), top - 0.5f) << top;
        EXPECT_LE(bike->GetSpeed(), top + 0.5f) << top;
        EXPECT_NEAR(bike->GetHeading().z, 1.0f, 1e-3f);
        EXPECT_GT(UpAxis(*bike).y, 0.999f);
    }
}

TEST_P(VehiclePhysicsTest, BrakesToAStopThenBacksSlowly)
{
    bike->SetMaxSpeed(20.0f);
    Drive(true, false, 0.0f, 3.0f);
    ASSERT_NEAR(bike->GetSpeed(), 20.0f, 0.5f);
    // 20 N on 1 kg takes off 20 m/s each second, so half a second brings 20 m/s down to 10.
    Drive(false, true, 0.0f, 0.5f);
    EXPECT_NEAR(bike->GetSpeed(), 10.0f, 0.75f) << "20 N of brake";
    // The remaining 10 m/s are gone after 0.5 s, which leaves about 0.1 s in which the bike may
    // already begin to back up. The limit of 1 m/s allows for that.
    Drive(false, true, 0.0f, 0.6f);
    EXPECT_LT(bike->GetSpeed(), 1.0f);
    Drive(false, true, 0.0f, 1.5f);
    EXPECT_TRUE(bike->GetPhysics()->IsReversing());
    // The bike faces +z, so backing up shows as a negative z velocity.
    EXPECT_GT(BodyVelocity(*bike).z, -5.5f) << "reversing under the brake stays below 5 m/s";
    EXPECT_LT(BodyVelocity(*bike).z, -0.5f);
    Drive(false, false, 0.0f, 1.0f);
    EXPECT_LT(bike->GetSpeed(), 1e-3f) << "coasting stops it";
}

TEST_P(VehiclePhysicsTest, SteersIntoTheTurn)
{
    for (float steer : {-1.0f, 1.0f}) {
        bike->Reset(At(0, 0, 0));
        bike->SetMaxSpeed(15.0f);
        Drive(true, false, 0.0f, 1.5f);
        Drive(true, false, steer, 1.0f);
        const lmVector3& h = bike->GetHeading();
        // Right is +x in this frame: steering right turns the heading toward +x.
        EXPECT_GT(h.x * steer, std::sin(kPi / 6.0f)) << steer;
        EXPECT_GT(bike->GetPosition().x * steer, 1.0f) << steer;
        EXPECT_GT(UpAxis(*bike).y, 0.999f);
        EXPECT_EQ(bike->GetPhysics()->CountGroundedWheels(), 2);
    }
}

TEST_P(VehiclePhysicsTest, LandsADropWithoutBlowingUp)
{
    lmMatrix4 start = At(0, 3, 0);
    // The bike is dropped turned about all three axes, so it meets the ground askew and has to
    // right itself.
    start.RotateEuler(lmVector3(0.3f, 0.5f, 0.4f));
    bike->Reset(start);
    bike->SetMaxSpeed(10.0f);
    bool landed = false;
    for (int i = 0; i < 200; ++i) {
        race->Frame(*bike, Controls(true, false, 0.0f));
        // This is checked in each frame and stops the run, so the failure names the first step
        // that went wrong.
        ASSERT_TRUE(Finite(bike->GetPosition()) && Finite(BodyVelocity(*bike))) << i;
        landed = landed || bike->GetWobbleTimer() > 0.0f;
    }
    EXPECT_TRUE(landed) << "a landing after more than 0.25 s in the air wobbles";
    EXPECT_EQ(bike->GetPhysics()->CountGroundedWheels(), 2);
    EXPECT_GT(UpAxis(*bike).y, 0.999f) << "the bike rights itself";
    EXPECT_NEAR(bike->GetPosition().y, 0.33f, 0.03f);
    EXPECT_LT(std::fabs(BodyVelocity(*bike).y), 0.1f);
}

TEST_P(VehiclePhysicsTest, InactiveBodyStaysDisabledAndKeepsItsValues)
{
    // Before the start the body is disabled, and neither the controls nor a force added from
    // outside may wake it.
    race->m_world.m_bRaceStarted = false;
    bike->Reset(At(0, 2, 0));
    Drive(true, false, 1.0f, 0.1f);
    bike->GetBody()->AddForce(lmVector3(100, 100, 100));
    Drive(true, false, 1.0f, 1.0f);
    EXPECT_FALSE(bike->GetBody()->IsEnabled());
    // Reset places the body one wheel radius above the given point. The comparison is exact
    // because a disabled body is not integrated at all, and the body's own transform must agree
    // with the vehicle's position.
    EXPECT_EQ(bike->GetPosition().y, 2.0f + kWheelRadius);
    EXPECT_EQ(bike->GetSpeed(), 0.0f);
    lmMatrix4 M;
    bike->GetBody()->GetTransform(M);
    EXPECT_EQ(M[3][1], 2.0f + kWheelRadius);
}

TEST_P(VehiclePhysicsTest, BoostSetsTheSpeedAlongTheHeadingOnlyOnTheGround)
{
    bike->Reset(At(0, 5, 0));
    // One frame at a height of 5 m leaves the bike clear of the ground, so the boost must leave
    // the forward velocity exactly as it was.
    race->Frame(*bike, Controls(true, false, 0.0f));
    const lmVector3 before = BodyVelocity(*bike);
    bike->GetPhysics()->ApplyBoost(20.0f, 1.0f);
    EXPECT_EQ(BodyVelocity(*bike).z, before.z) << "airborne: no boost";
    bike->Reset(At(0, 0, 0));
    Drive(false, false, 0.0f, 0.2f);
    // The speed is the product of the two arguments, 20 x 0.5 = 10. The bike faces +z, so the
    // whole of it appears in z. Any spin is cleared as well.
    bike->GetPhysics()->ApplyBoost(20.0f, 0.5f);
    const lmVector3 v = BodyVelocity(*bike);
    EXPECT_NEAR(v.z, 10.0f, 1e-5f);
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    lmVector3 w;
    bike->GetBody()->GetAngularVel(w);
    EXPECT_EQ(Length(w), 0.0f);
}

TEST_P(VehiclePhysicsTest, CoastingBelowHalfAMetrePerSecondStopsInOneStep)
{
    Drive(false, false, 0.0f, 0.5f);
    // 0.45 m/s lies just under the limit of 0.5, and the velocity is set by hand so that one frame
    // alone has to remove it.
    bike->GetBody()->SetLinearVel(lmVector3(0.0f, 0.0f, 0.45f));
    race->Frame(*bike, Controls(false, false, 0.0f));
    EXPECT_LT(Length(BodyVelocity(*bike)), 0.005f) << "what is left is the soft ground contact settling";
}

TEST_P(VehiclePhysicsTest, ChassisContactOnTheGroundSlowsTheBikeToHalfAMetrePerSecond)
{
    bike->SetMaxSpeed(20.0f);
    Drive(true, false, 0.0f, 2.0f);
    lmMatrix4 low;
    bike->GetBody()->GetTransform(low);
    // The body is lowered by hand because the bike does not sink this far by itself on flat
    // ground.
    low[3][1] = 0.05f; // chassis box bottom below the ground, wheels still touching
    bike->GetBody()->SetTransform(low);
    // The vehicle's step is called alone, so the impact and the reduced speed can be read before
    // the solver changes the velocity. The solver step at the end completes the frame.
    bike->GetPhysics()->Step(&race->m_physics, kStep);
    EXPECT_TRUE(bike->GetPhysics()->HasImpact());
    EXPECT_GT(bike->GetPhysics()->GetImpactDepth(), 0.0f);
    EXPECT_NEAR(Length(BodyVelocity(*bike)), 0.5f, 1e-5f);
    race->m_physics.Step(kStep, 12, 1.3f);
}

TEST_P(VehiclePhysicsTest, SameInputsGiveTheSameStateAfterAThousandSteps)
{
    // The seed is read once and set again before each run. Without that the second run would
    // shuffle its solver rows differently and drift from the first.
    const uint32_t seed = lPhysics_GetShuffleSeed();
    const auto run = [&](float steerAt500) {
        // The solver shuffles its rows with one generator for the whole program.
        lPhysics_SetShuffleSeed(seed);
        // Each run gets a race and a vehicle of its own, so no contacts or timers carry over.
        TestRace other(mesh.get());
        Vehicle v(&other.m_world, &desc, 1);
        lmMatrix4 start = At(3, 1, -2);
        start.RotateEuler(lmVector3(0.0f, 0.7f, 0.1f));
        v.Reset(start);
        v.SetMaxSpeed(30.0f);
        for (int i = 0; i < 1000; ++i) {
            const float steer = i < 300 ? 0.0f : i < 500 ? std::sin(i * 0.05f) : steerAt500;
            // In each 400 frames the bike accelerates for 300, coasts for 50 and brakes for 50.
            // Steering is straight, then swinging, then constant from frame 500, so the run passes
            // through many states before it is hashed.
            other.Frame(v, Controls(i % 400 < 300, i % 400 >= 350, steer));
            if (i == 600)
                v.SetBoost(20.0f, 1.0f);
        }
        return HashState(v);
    };
    const uint64_t first = run(0.5f);
    EXPECT_EQ(run(0.5f), first);
    // A slightly different steering from frame 500 on must change the hash; otherwise the equality
    // above could come from a hash that ignores the motion.
    EXPECT_NE(run(0.6f), first) << "the hash sees the state";
}

INSTANTIATE_TEST_SUITE_P(Ground, VehiclePhysicsTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Mesh" : "Plane"; });

TEST(VehiclePhysicsMath, RotateByAnglesTurnsAboutYThenTheOthers)
{
    struct Case {
        lmVector3 v, angles, expected;
    };
    // The expected values fix the signs: a quarter turn about y takes +z to +x, and -30 degrees
    // takes it to (-0.5, 0, 0.866).
    const Case cases[] = {
        {lmVector3(0, 0, 1), lmVector3(0, kPi / 2, 0), lmVector3(1, 0, 0)},
        {lmVector3(0, 0, 1), lmVector3(0, -kPi / 6, 0), lmVector3(-0.5f, 0, 0.8660254f)},
        {lmVector3(1, 0, 0), lmVector3(0, kPi / 2, 0), lmVector3(0, 0, -1)},
        {lmVector3(0, 1, 0), lmVector3(kPi / 2, 0, 0), lmVector3(0, 0, 1)},
        {lmVector3(1, 0, 0), lmVector3(0, 0, kPi / 2), lmVector3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        lmVector3 v = c.v;
        RotateByAngles(v, c.angles);
        EXPECT_NEAR(v.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-6f);
    }
}

TEST(VehiclePhysicsMath, QuaternionFromDirectionFacesTheDirection)
{
    const lmVector3 directions[] = {lmVector3(0, 0, 1),  lmVector3(1, 0, 0),  lmVector3(-1, 0, 0),
                                    lmVector3(0, 0, -1), lmVector3(0.6f, 0, -0.8f), lmVector3(0.3f, 0.4f, 0.866f),
                                    lmVector3(-0.5f, -0.5f, 0.7071f)};
    for (lmVector3 d : directions) {
        // Some of the listed directions are unit length only after rounding, so the loop
        // normalises its own copy before comparing.
        d.Normalise();
        const lmQuaternion q = QuaternionFromDirection(d);
        lmMatrix3 R;
        q.ToMatrix3(R);
        // Row 2 of the matrix is the forward axis and must equal the direction. Row 0 is the right
        // axis, whose y has to stay zero.
        EXPECT_NEAR(R[2][0], d.x, 1e-5f);
        EXPECT_NEAR(R[2][1], d.y, 1e-5f);
        EXPECT_NEAR(R[2][2], d.z, 1e-5f);
        EXPECT_NEAR(R[0][1], 0.0f, 1e-5f) << "no roll: the right axis stays level";
    }
    // Straight up has no horizontal part to take a yaw from, so only finite results are asked for,
    // not a particular turn.
    const lmQuaternion up = QuaternionFromDirection(lmVector3(0, 1, 0));
    EXPECT_TRUE(std::isfinite(up.x) && std::isfinite(up.w)) << "straight up has no yaw to take";
}

} // namespace
