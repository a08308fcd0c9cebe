// A vehicle's emitters: the exhaust by revs and boost, and the sparks and debris of impacts.
#include "racetesting.h"

#include "effects/particlesystem.h"
#include "race/vehicle.h"
#include "race/vehiclephysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

class VehicleEffects : public testing::Test {
protected:
    void SetUp() override
    {
        FillBikeDesc(desc);
        bike = std::make_unique<Vehicle>(&race.m_world, &desc, 1);
        bike->Reset(At(0, 0, 0));
        // The impact test divides by the speed, so SetUp fails outright if the bike has not got
        // moving.
        race.Frames(*bike, Controls(true, false, 0.0f), 60); // under way
        ASSERT_GT(bike->GetSpeed(), 1.0f);
    }
    ParticleSystem& Emitter(int i) { return *bike->GetEmitter(i); }

    FakeInput input;
    VehicleDesc desc;
    TestRace race;
    // The bike is declared last and so destroyed first, while the world and description it was
    // built on still exist.
    std::unique_ptr<Vehicle> bike;
};

TEST_F(VehicleEffects, ExhaustThickensOnlyUnderABoostBelowTen)
{
    const struct {
        // 0 stands for no boost at all, which must look like a boost of 10 or more: the thick
        // exhaust belongs only to the range between them.
        float boost;
        bool thick;
    } cases[] = {{0.0f, false}, {5.0f, true}, {9.99f, true}, {10.0f, false}, {30.0f, false}};
    for (const auto& c : cases) {
        // A boost's force lasts one frame, so it is set anew directly before the frame that is
        // measured and does not carry over into the next case.
        if (c.boost > 0.0f)
            bike->SetBoost(c.boost, 0.5f);
        const float revs = bike->GetRevs(); // the frame's update reads the revs before its physics step
        race.Frame(*bike, Controls(true, false, 0.0f));
        const ParticleSystem& exhaust = Emitter(Vehicle::kExhaust);
        // At 2000 revs the thin exhaust has a rate of 10 + 4 = 14 and a middle alpha of 30 - 8 =
        // 22, while the thick one has a rate of 20 + 30 = 50 and a fixed alpha of 70.
        const float rate = c.thick ? std::fabs(revs * 0.01f) + 30.0f : std::fabs(revs * 0.005f) + 4.0f;
        EXPECT_NEAR(exhaust.GetRate(), rate, 1e-3f) << "boost " << c.boost;
        EXPECT_EQ(exhaust.GetVelocityRange().x, c.thick ? 0.5f : 0.2f) << "boost " << c.boost;
        EXPECT_EQ(exhaust.GetAlphaMid(), c.thick ? 70.0f : std::fmax(0.0f, 30.0f - std::fabs(revs * 0.004f)));
        EXPECT_TRUE(exhaust.IsEmitting());
    }
}

TEST_F(VehicleEffects, ImpactsThrowSparksAndDebrisFromThePoint)
{
    // No frame runs inside the loop, so this speed holds for each case and the strength can be
    // worked back from the wanted s.
    const float speed = bike->GetSpeed();
    const struct {
        bool riders;
        float s;
        int sparks, debris;
    } cases[] = {{false, 0.4f, 0, 0}, {false, 1.1f, 8, 2}, {false, 2.1f, 13, 3}, {true, 0.55f, 6, 2}, {true, 0.05f, 0, 0}};
    for (const auto& c : cases) {
        // The emitters are emptied first, so the counts below belong to this one impact.
        Emitter(Vehicle::kSpark).Clear();
        Emitter(Vehicle::kDebris).Clear();
        const lmVector3 point(1, 2, 3), normal(0, 1, 0);
        // s = strength x 0.1 x speed.
        const float strength = c.s / (0.1f * speed);
        if (c.riders)
            bike->CollideRider(strength, point, normal, 0);
        else
            bike->GroundImpact(strength, point, normal);
        const ParticleSystem& sparks = Emitter(Vehicle::kSpark);
        // A wrong count has to end the test here, because the loop below reads particles up to the
        // expected number.
        ASSERT_EQ(sparks.GetCount(), c.sparks) << c.riders << " " << c.s;
        EXPECT_EQ(Emitter(Vehicle::kDebris).GetCount(), c.debris) << c.riders << " " << c.s;
        // Sparks start with the bike's own velocity added, so it is taken off to leave the speed
        // at which they are thrown.
        const lmVector3& base = bike->GetPhysics()->GetVelocity();
        // For a rider contact the spark speed grows with s: at 0.55 it is 3.85 plus or minus
        // 1.375. A ground impact keeps to 4 plus or minus 1.5.
        const float mid = c.riders ? 7.0f * c.s : 4.0f, range = c.riders ? 2.5f * c.s : 1.5f;
        for (int i = 0; i < c.sparks; ++i) {
            const ParticleSystem::Particle& p = sparks.GetParticle(i);
            EXPECT_EQ(p.position.y, 2.0f);
            const lmVector3 d(p.velocity.x - base.x, p.velocity.y - base.y, p.velocity.z - base.z);
            const float v = std::sqrt(d.LengthSquared());
            EXPECT_GE(v, mid - range - 1e-4f);
            EXPECT_LT(v, mid + range + 1e-4f);
        }
    }
}

} // namespace
