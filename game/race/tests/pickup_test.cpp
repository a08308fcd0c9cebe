// Pickups: their models, effect lengths and own generator, spinning, collecting and respawning, and
// rocket flight; in a race, driving through one, firing it and its effect on the other riders.
#include "worldtesting.h"

#include "effects/pickup.h"
#include "level/tracksplines.h"
#include "race/player.h"
#include "race/vehicle.h"

#include "kelvane/math/lmboxgeom.h"

#include <cmath>
#include <memory>

namespace Kelvane_lib::test {

namespace {

using PickupTest = WorldTest;

// Activation loads a scene, which the file layer logs.
int32_t Activate(Pickup& p, bool force)
{
    // Starts at 0 so that the result is defined even if the captured call throws before assigning
    // it.
    int32_t type = 0;
    CapturedOutput([&] { type = p.Activate(force); });
    return type;
}

// Swallows the log like Activate does, so a test that wants to check what Update prints has to
// capture it itself.
void Update(Pickup& p, float dt)
{
    CapturedOutput([&] { p.Update(dt); });
}

// Seed is handed over as a plain function with nothing captured, so the chosen value has to reach
// it through this global.
uint32_t g_seed = 0;
uint32_t Seed() { return g_seed; }

// Fixes the seed of random pickups for as long as the object lives. The source is set on the
// Pickup class, not on one pickup, so it would leak into later tests if the destructor did not
// take it away again.
class SeedScope {
public:
    explicit SeedScope(uint32_t seed)
    {
        // Stored before the source is installed, so a draw cannot read the seed of an earlier
        // scope.
        g_seed = seed;
        Pickup::SetSeedSource(Seed);
    }
    ~SeedScope() { Pickup::SetSeedSource(nullptr); }
};

// A forced activation stands for a pickup lying on the track, an unforced one for a pickup in a
// rider's hands. Both set the effect length by type, but they differ in whether a model is loaded.
TEST_F(PickupTest, ActivationLoadsTheModelAndSetsTheEffectLength)
{
    WriteData();
    const struct {
        int32_t type;
        float length;
    } cases[] = {{Pickup::kBoost, 7.0f},  {Pickup::kBully, 20.0f}, {Pickup::kShrink, 7.0f},
                 {Pickup::kMirror, 7.0f}, {Pickup::kBomb, 1.0f},   {Pickup::kRocket, 10.0f}};
    for (const auto& c : cases) {
        Pickup forced(lmVector3(1, 2, 3), c.type);
        // Ten seconds is the length before activation, whatever the type; activation then replaces
        // it, for example with 7 for a boost or 1 for a bomb.
        EXPECT_FLOAT_EQ(forced.GetEffectLength(), 10.0f);
        EXPECT_EQ(Activate(forced, true), c.type);
        EXPECT_TRUE(forced.HasModel());
        EXPECT_FLOAT_EQ(forced.GetEffectLength(), c.length) << c.type;
        // The model spans -24 to 24, which gives the side of 48 that the next test expects.
        EXPECT_FLOAT_EQ(forced.GetBoundsMin().x, -24.0f);
        EXPECT_FLOAT_EQ(forced.GetBoundsMax().y, 24.0f);

        Pickup held(lmVector3(0, 0, 0), c.type);
        Activate(held, false);
        EXPECT_EQ(held.HasModel(), c.type == Pickup::kRocket) << "only a rocket is drawn once held";
        EXPECT_FLOAT_EQ(held.GetEffectLength(), c.length);
    }
    // Type 9 is outside the six cases: activation returns it unchanged, the length stays at the
    // initial 10 and no model is loaded.
    Pickup unknown(lmVector3(0, 0, 0), 9);
    EXPECT_EQ(Activate(unknown, true), 9);
    EXPECT_FLOAT_EQ(unknown.GetEffectLength(), 10.0f);
    // CreateGeom hands ownership to the caller, so the result is wrapped at once and freed even
    // when the check fails.
    EXPECT_EQ(std::unique_ptr<lmBoxGeom>(unknown.CreateGeom()), nullptr) << "no model, nothing to touch";
}

TEST_F(PickupTest, TheModelBoxAndMatrix)
{
    WriteData();
    Pickup p(lmVector3(5, 1, -2), Pickup::kBomb);
    // Row 3 holds the translation and the diagonal holds the scale. The matrix is valid from
    // construction on, before anything is activated.
    const lmMatrix4& M = p.GetMatrix();
    EXPECT_FLOAT_EQ(M[0][0], 0.025f);
    EXPECT_FLOAT_EQ(M[1][1], 0.025f);
    EXPECT_FLOAT_EQ(M[2][2], 0.025f);
    EXPECT_FLOAT_EQ(M[3][0], 5.0f);
    EXPECT_FLOAT_EQ(M[3][2], -2.0f);
    EXPECT_EQ(std::unique_ptr<lmBoxGeom>(p.CreateGeom()), nullptr) << "bounds are empty before activation";
    Activate(p, true);
    std::unique_ptr<lmBoxGeom> box(p.CreateGeom());
    ASSERT_NE(box, nullptr);
    // The sides are in model units: 48 times the matrix scale of 0.025 makes a box of 1.2 in the
    // world.
    EXPECT_FLOAT_EQ(box->m_vSides.x, 48.0f) << "the model's own size; the matrix scales it";
}

// The draw must depend on the seed and the pickup's own state alone, so that two pickups with the
// same seed give the same types however their calls are interleaved.
TEST_F(PickupTest, RandomPickupsDrawFromTheirOwnGenerator)
{
    WriteData();
    {
        SeedScope seed(0);
        Pickup p(lmVector3(0, 0, 0), Pickup::kRandom);
        // From seed 0 the first draw leaves the state at 2531011. Shifted right by 16 that is 38,
        // and 38 % 6 = 2, the value of kShrink. Reordering the pickup types would change this
        // result.
        EXPECT_EQ(Activate(p, true), Pickup::kShrink) << "(2531011 >> 16) % 6";
        EXPECT_EQ(p.GetRandomState(), 2531011u);
        EXPECT_TRUE(p.IsRandom());
    }
    // The first scope has closed by now and cleared its source, so this seed is in force for both
    // pickups below.
    SeedScope seed(777);
    Pickup a(lmVector3(0, 0, 0), Pickup::kRandom), b(lmVector3(9, 0, 0), Pickup::kRandom);
    // Each round activates, collects and then waits out the five seconds of the respawn. A shared
    // generator would let a's draw shift b's sequence, and the types would soon differ.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Activate(a, true), Activate(b, true)) << "the same tick, the same sequence";
        CapturedOutput([&] {
            a.Collect();
            b.Collect();
        });
        Update(a, 5.0f);
        Update(b, 5.0f);
    }
    // The control case: the same collect and respawn cycle must leave a pickup with a given type
    // alone.
    Pickup fixed(lmVector3(0, 0, 0), Pickup::kBully);
    Activate(fixed, true);
    CapturedOutput([&] { fixed.Collect(); });
    Update(fixed, 5.0f);
    EXPECT_EQ(fixed.GetType(), Pickup::kBully) << "only a random pickup draws again";
    EXPECT_FALSE(fixed.IsRandom());
}

TEST_F(PickupTest, CollectAndRespawn)
{
    WriteData();
    // Times since collection on both sides of the five-second delay. At 4.9 the timer still has
    // 0.1 left, at 5.0 it is exactly zero, and at 6.0 it must stop at zero instead of going
    // negative.
    const struct {
        float after;
        bool back;
    } cases[] = {{4.9f, false}, {5.0f, true}, {6.0f, true}};
    for (const auto& c : cases) {
        Pickup p(lmVector3(0, 0, 0), Pickup::kBoost);
        Activate(p, true);
        const std::string log = CapturedOutput([&] { p.Collect(); });
        EXPECT_EQ(log, "PICKUP COLLECTED\n");
        EXPECT_FLOAT_EQ(p.GetRespawnTimer(), 5.0f);
        Update(p, 2.5f);
        // Collecting during the respawn must do nothing at all: no log line, and the timer stays
        // at 2.5 instead of starting again from 5.
        EXPECT_EQ(CapturedOutput([&] { p.Collect(); }), "") << "taken already";
        EXPECT_FLOAT_EQ(p.GetRespawnTimer(), 2.5f);
        // The first 2.5 seconds have already passed, so the remainder is added here: the 5.0 case
        // runs 2.5 + 2.5, which floats represent exactly.
        Update(p, c.after - 2.5f);
        EXPECT_EQ(p.GetRespawnTimer() == 0.0f, c.back) << c.after;
    }
}

TEST_F(PickupTest, SpinsTwentyDegreesASecondUnlessItsEffectRuns)
{
    WriteData();
    Pickup p(lmVector3(0, 0, 0), Pickup::kBoost);
    Activate(p, true);
    Update(p, 1.0f);
    // Both components carry the same scale factor, so it cancels in the arctangent and the angle
    // is that of the rotation alone. The sign is dropped below, so the direction of the spin is
    // left open; 20 degrees are 0.34906584 radians.
    const float angle = std::atan2(p.GetMatrix()[0][2], p.GetMatrix()[0][0]);
    EXPECT_NEAR(std::fabs(angle), 0.34906584f, 1e-5f);
    // For a rotation cos² + sin² = 1, so the two squares must add up to the square of the scale,
    // 0.000625. Drift here would mean that spinning changes the pickup's size.
    EXPECT_NEAR(p.GetMatrix()[0][0] * p.GetMatrix()[0][0] + p.GetMatrix()[0][2] * p.GetMatrix()[0][2],
                0.025f * 0.025f, 1e-9f) << "the scale is kept";

    p.Trigger();
    EXPECT_TRUE(p.IsActive());
    // A copy, since the next update could change the pickup's own matrix.
    const lmMatrix4 before = p.GetMatrix();
    Update(p, 1.0f);
    EXPECT_FLOAT_EQ(p.GetMatrix()[0][0], before[0][0]);
    // A boost lasts 7 seconds, so 6 are left after one; the same second must not have turned the
    // model.
    EXPECT_FLOAT_EQ(p.GetTimeLeft(), 6.0f);
    p.Trigger();
    EXPECT_FLOAT_EQ(p.GetTimeLeft(), 6.0f) << "a running effect is not restarted";
    Update(p, 6.0f);
    EXPECT_FALSE(p.IsActive());
    EXPECT_FLOAT_EQ(p.GetTimeLeft(), 0.0f);
}

// Flight time and speed together fix how far a rocket reaches, and the end of the effect must also
// end the movement.
TEST_F(PickupTest, RocketsFlyThirtyMetresASecondForTenSeconds)
{
    WriteData();
    Pickup rocket(lmVector3(0, 0, 0), Pickup::kRocket);
    Activate(rocket, false);
    // The flight starts from the launch point, not from the position given to the constructor. One
    // step of 0.02 s at 30 m/s adds 0.6 to the z of 3, hence 3.6.
    rocket.Launch(lmVector3(1, 2, 3), lmVector3(0, 0, 1));
    rocket.Trigger();
    Update(rocket, 0.02f);
    EXPECT_NEAR(rocket.GetPosition().z, 3.6f, 1e-5f);
    EXPECT_FLOAT_EQ(rocket.GetMatrix()[3][2], rocket.GetPosition().z);
    // With the step above this makes 500 steps of 0.02 s, the full 10 seconds.
    for (int i = 0; i < 499; ++i)
        Update(rocket, 0.02f);
    EXPECT_FALSE(rocket.IsActive());
    const float stopped = rocket.GetPosition().z;
    // 9.98 s is 499 steps: the step in which the effect runs out no longer moves the rocket. The
    // tolerance of 0.1 is well below one step of 0.6, so it absorbs rounding but would catch a
    // step more or less.
    EXPECT_NEAR(stopped, 3.0f + 30.0f * 9.98f, 0.1f);
    Update(rocket, 1.0f);
    EXPECT_FLOAT_EQ(rocket.GetPosition().z, stopped);

    // A hit ends the effect early, with time still on the clock.
    Pickup hit(lmVector3(0, 0, 0), Pickup::kRocket);
    Activate(hit, false);
    hit.Trigger();
    hit.Deactivate();
    EXPECT_FALSE(hit.IsActive());
}

// A race with one pickup on the line ahead of the grid.
class PickupRace : public WorldTest {
protected:
    // The track data has to be written before the world is made from it, and the riders can be
    // driven once the start has passed. The pickup is put 15 along the track, and cpu is the
    // number of computer riders beside the human.
    void Race(const char* node, int cpu)
    {
        RingTrack track;
        track.pickups = {{node, 15.0f}};
        WriteData(track);
        MakeWorld(Settings(cpu, 1));
        RunToStart();
    }
    // The pickup's place along the track.
    float PickupDistance() const
    {
        // The distance is measured by projecting the pickup's real position onto the track spline,
        // so the tests need not assume how the node's position maps to a distance.
        TrackSample sample;
        world->GetRaceWorld().GetTrackSplines()->Track(world->GetPickup(0)->GetPosition(), sample);
        return sample.distance;
    }
};

TEST_F(PickupRace, RidingThroughAPickupTakesItAndItComesBack)
{
    Race("pickup_boost01", 0);
    Player& human = *world->GetPlayer(0);
    Pickup& pickup = *world->GetPickup(0);
    // The rider is put right on the pickup, so a single frame is enough to collect it.
    PlaceAt(human, PickupDistance());
    const std::string log = Frames(1);
    EXPECT_NE(log.find("PICKUP COLLECTED"), std::string::npos) << log;
    ASSERT_NE(human.GetHeldPickup(), nullptr);
    EXPECT_EQ(human.GetHeldPickup()->GetType(), Pickup::kBoost);
    EXPECT_GT(pickup.GetRespawnTimer(), 4.9f);
    // Moves the rider off the pickup for a frame, so that the next placement is a new pass and not
    // the same contact going on.
    PlaceAt(human, PickupDistance() - 10.0f);
    Frames(1);
    PlaceAt(human, PickupDistance());
    Frames(1);
    EXPECT_GT(pickup.GetRespawnTimer(), 4.8f) << "one held pickup at a time: the second pass takes nothing";
    // At 0.02 s a frame, 250 frames are the full 5 seconds of the respawn.
    Frames(250);
    EXPECT_FLOAT_EQ(pickup.GetRespawnTimer(), 0.0f);
}

TEST_F(PickupRace, FiringAShrinkerShrinksTheOthersForSevenSeconds)
{
    Race("pickup_shrinker01", 2);
    Player& human = *world->GetPlayer(0);
    PlaceAt(human, PickupDistance());
    Frames(1);
    ASSERT_NE(human.GetHeldPickup(), nullptr);
    std::string log = CapturedOutput([&] { human.UsePickup(); });
    EXPECT_NE(log.find("TRIGGERED SHRINKER EFFECT"), std::string::npos);
    EXPECT_EQ(human.GetHeldPickup(), nullptr);
    ASSERT_EQ(human.GetActivePickups().Size(), 1);
    EXPECT_FLOAT_EQ(human.GetSpeedScale(), 1.0f) << "the user keeps its size";
    // Index 0 is the human, so 1 and 2 are the two computer riders.
    for (int i = 1; i < 3; ++i)
        EXPECT_FLOAT_EQ(world->GetPlayer(i)->GetSpeedScale(), 0.75f);
    // 351 frames of 0.02 s are 7.02 s, one frame more than the shrinker's 7 seconds.
    log = Frames(351);
    EXPECT_NE(log.find("SHRINKER EFFECT OFF"), std::string::npos);
    EXPECT_EQ(human.GetActivePickups().Size(), 0);
    for (int i = 1; i < 3; ++i)
        EXPECT_FLOAT_EQ(world->GetPlayer(i)->GetSpeedScale(), 1.0f);
}

TEST_F(PickupRace, ARocketHitsTheRiderAhead)
{
    Race("pickup_rocket01", 1);
    Player& human = *world->GetPlayer(0);
    Player& target = *world->GetPlayer(1);
    // Read once, so that the pickup, the target and the shooter are all placed relative to the
    // same distance.
    const float d = PickupDistance();
    PlaceAt(human, d);
    Frames(1);
    ASSERT_NE(human.GetHeldPickup(), nullptr);
    ASSERT_EQ(human.GetHeldPickup()->GetType(), Pickup::kRocket);
    // Close enough ahead that the ring's bend keeps it in the rocket's path.
    PlaceAt(target, d + 28.0f);
    // Leaves the target 8 m ahead of the human, 28 - 20.
    PlaceAt(human, d + 20.0f);
    Frames(1);
    CapturedOutput([&] { human.UsePickup(); });
    std::string log;
    // Stops at the first hit and gives up after 100 frames, or 2 seconds, so a miss fails the
    // check below instead of looping for ever.
    for (int i = 0; i < 100 && log.find("ROCKET COLLISION") == std::string::npos; ++i)
        log += Frames(1);
    EXPECT_NE(log.find("ROCKET COLLISION VEHICLE\n"), std::string::npos);
    // Gives the race one more frame after the hit to drop the rocket from the human's active
    // pickups.
    Frames(1);
    EXPECT_TRUE(human.GetActivePickups().IsEmpty()) << "spent on the hit";
}

} // namespace

} // namespace Kelvane_lib::test
