// Particle emitters: the emission clock, ageing, fading and removal in order, bursts, the order of the
// random draws, and the quads of one draw on the recording device.
#include "render_test_support.h"
#include "effects/particlesystem.h"

#include "kelvane/platform/lrandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Kelvane_lib;

namespace {

constexpr float kPi = 3.14159265f;

// Scales a 32-bit draw by 1 / 2^32 into the range from 0 to 1.
float Unit(lRandom& r) { return static_cast<float>(r.Next()) * (1.0f / 4294967296.0f); }

// A system whose particles have fixed values, so that only the tested quantity varies.
struct Fixed : ParticleSystem {
    // The second argument of each setter is the random spread, so zero pins the value. Fading is
    // off to keep alpha constant as particles age.
    Fixed() : ParticleSystem(nullptr)
    {
        SetSize(1.0f, 0.0f);
        SetLife(1.0f, 0.0f);
        SetAlpha(255.0f, 0.0f);
        SetFade(false);
    }
    // n resting particles at once, placed at x, not aged yet.
    void Emit(int n, float x, float life)
    {
        // Burst takes its particle count from the rate, so n is passed that way. The life and rate
        // set here stay in force after the call.
        SetLife(life, 0.0f);
        SetRate(static_cast<float>(n));
        Burst(lmVector3(x, 0, 0), lmVector3(0, 0, 0), 0.0f, 0.0f);
    }
};

TEST(ParticleSystem, EmissionClockCarriesFramesAndDropsTheRemainder)
{
    struct Case {
        float rate, dt;
        std::vector<int> counts; // after each frame
        std::vector<float> clocks;
    };
    // At rate 10 a particle is due every 0.1 s. The clock reads 0.04, then 0.08, and at 0.12 one
    // particle is emitted and the extra 0.02 is dropped, so it restarts from 0. Rate 100 gives
    // 0.05 * 100 = 5 a frame. At rate 0 nothing is emitted and the clock just keeps growing.
    const Case cases[] = {
        {10.0f, 0.04f, {0, 0, 1, 1}, {0.04f, 0.08f, 0.0f, 0.04f}},
        {100.0f, 0.05f, {5, 10}, {0.0f, 0.0f}},
        {0.0f, 0.5f, {0, 0}, {0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        ParticleSystem system(nullptr);
        // A life far longer than the test means that no particle dies, so the count shows emission
        // alone.
        system.SetLife(100.0f, 0.0f);
        system.SetRate(c.rate);
        system.Start();
        for (size_t i = 0; i < c.counts.size(); ++i) {
            system.Update(c.dt);
            EXPECT_EQ(system.GetCount(), c.counts[i]) << "rate " << c.rate << " frame " << i;
            EXPECT_NEAR(system.GetEmitClock(), c.clocks[i], 1e-6f) << "rate " << c.rate << " frame " << i;
        }
    }
}

TEST(ParticleSystem, StoppedSystemAgesWhatItHasAndEmitsNothing)
{
    ParticleSystem system(nullptr);
    system.SetLife(0.25f, 0.0f);
    system.SetRate(100.0f);
    system.Start();
    // The update that emits also ages the new particles, leaving them 0.2 of their 0.25 s.
    system.Update(0.05f);
    ASSERT_EQ(system.GetCount(), 5);
    system.Stop();
    system.Update(0.1f);
    EXPECT_EQ(system.GetCount(), 5);
    system.Update(0.1f);
    EXPECT_EQ(system.GetCount(), 0) << "life 0.25 - 0.05 - 0.2 is gone";
}

TEST(ParticleSystem, DeadParticlesLeaveAndTheRestKeepTheirOrder)
{
    Fixed system;
    // The x position serves as a label for each burst. The short-lived particles sit at indices 1,
    // 2 and 4, which covers two adjacent removals and a removal at the end; a loop that stepped
    // past an index after removing it would miss the second neighbour.
    system.Emit(1, 1.0f, 10.0f);
    system.Emit(2, 2.0f, 0.5f); // neighbours that die in the same frame
    system.Emit(1, 3.0f, 10.0f);
    system.Emit(1, 4.0f, 0.5f);
    ASSERT_EQ(system.GetCount(), 5);
    system.Update(0.6f);
    ASSERT_EQ(system.GetCount(), 2);
    EXPECT_NEAR(system.GetParticle(0).position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(system.GetParticle(1).position.x, 3.0f, 1e-5f);
}

TEST(ParticleSystem, MotionGravityGrowthAndDamping)
{
    ParticleSystem system(nullptr);
    system.SetLife(10.0f, 0.0f);
    system.SetSize(0.25f, 0.0f);
    system.SetGrowth(0.45f, 0.0f);
    system.SetGravity(-0.33f, 0.0f);
    system.SetVelocity(lmVector3(2, 0, 0), lmVector3(0, 0, 0));
    system.SetRate(1.0f);
    system.Start();
    system.Update(1.0f); // emits one, then moves it by a whole second
    system.Stop();
    ASSERT_EQ(system.GetCount(), 1);
    const ParticleSystem::Particle& p = system.GetParticle(0);
    // Gravity is subtracted from the velocity first and the damping factor 0.995 is applied after
    // it: (0 + 0.33) * 0.995.
    EXPECT_NEAR(p.velocity.y, 0.33f * 0.995f, 1e-6f) << "negative gravity rises";
    EXPECT_NEAR(p.velocity.x, 2.0f * 0.995f, 1e-6f) << "damped once per call";
    // The position moves by the velocity after damping, so x is 1.99 and not 2.
    EXPECT_NEAR(p.position.x, 2.0f * 0.995f, 1e-6f);
    EXPECT_NEAR(p.size, 0.25f + 0.45f, 1e-6f);
    system.Update(0.5f);
    // The half-second step is damped by the same 0.995 as the full second was, so damping depends
    // on the number of updates and not on the time passed.
    EXPECT_NEAR(system.GetParticle(0).velocity.x, 2.0f * 0.995f * 0.995f, 1e-6f) << "whatever the step";
    EXPECT_GT(system.GetParticle(0).position.y, 0.3f);
}

TEST(ParticleSystem, FadeReachesZeroWithTheLife)
{
    Fixed system;
    system.SetFade(true);
    system.Emit(1, 0.0f, 1.0f);
    ASSERT_EQ(system.GetCount(), 1);
    // The first step leaves 0.9 s of life and scales alpha by 0.8 / 0.9, a loss of about 28.33.
    // Later steps lose the same amount, so nine of them use up all 255. Alpha thus reaches zero
    // with one step of life left, and the tenth update removes the particle.
    const float loss = 255.0f - 255.0f * 0.8f / 0.9f;
    for (int step = 1; step <= 9; ++step) {
        system.Update(0.1f);
        ASSERT_EQ(system.GetCount(), 1) << "step " << step;
        EXPECT_NEAR(system.GetParticle(0).alpha, 255.0f - loss * float(step), 1e-2f) << "step " << step;
    }
    EXPECT_NEAR(system.GetParticle(0).alpha, 0.0f, 1e-2f);
    system.Update(0.1f);
    EXPECT_EQ(system.GetCount(), 0);
}

TEST(ParticleSystem, BurstCountsPositionAndSpeed)
{
    const struct {
        float rate;
        int count;
    } cases[] = {{0.5f, 0}, {1.0f, 1}, {3.7f, 3}, {-2.0f, 0}};
    // The rate is cut down to a whole number of particles, so 3.7 gives 3 and 0.5 gives none; a
    // negative rate gives none either.
    for (const auto& c : cases) {
        Fixed system;
        system.SetEmitter(lmVector3(50, 50, 50), lmVector3(9, 9, 9)); // neither is used
        system.SetVelocity(lmVector3(1, 2, 3), lmVector3(9, 9, 9));
        system.SetRate(c.rate);
        system.Burst(lmVector3(4, 5, 6), lmVector3(0, 0, 1), 3.0f, 0.0f);
        ASSERT_EQ(system.GetCount(), c.count) << "rate " << c.rate;
        for (int i = 0; i < c.count; ++i) {
            const ParticleSystem::Particle& p = system.GetParticle(i);
            EXPECT_EQ(p.position.x, 4.0f);
            EXPECT_EQ(p.position.y, 5.0f);
            EXPECT_EQ(p.position.z, 6.0f);
            // Subtracting the base velocity (1, 2, 3) leaves the burst's own part, whose length
            // must equal the requested speed of 3. The spread of 9 set above would show up here if
            // a burst used it.
            const lmVector3 d(p.velocity.x - 1, p.velocity.y - 2, p.velocity.z - 3);
            EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 3.0f, 1e-4f);
        }
    }
    Fixed stopped;
    stopped.SetRate(2.0f);
    // Normalising a zero direction would divide by zero. The burst still emits, and it does not
    // switch continuous emission on.
    stopped.Burst(lmVector3(0, 0, 0), lmVector3(0, 0, 0), 3.0f, 0.0f);
    EXPECT_EQ(stopped.GetCount(), 2) << "a zero direction is not normalised";
    EXPECT_FALSE(stopped.IsEmitting());
}

// The draws come from the global generator in a fixed order; replaying them with a copy of the
// generator gives each value.
TEST(ParticleSystem, RandomDrawsFollowTheirOrder)
{
    // The copy has to be taken before the system emits, while the global generator is still at the
    // first draw.
    lRandom replay = g_random;
    ParticleSystem system(nullptr);
    system.SetEmitter(lmVector3(1, 2, 3), lmVector3(0.5f, 0.5f, 0.5f));
    system.SetVelocity(lmVector3(4, 5, 6), lmVector3(1, 1, 1));
    system.SetSize(0.3f, 0.1f);
    system.SetLife(3.0f, 0.5f);
    system.SetGravity(9.8f, 1.0f);
    system.SetGrowth(0.2f, 0.1f);
    system.SetAlpha(100.0f, 20.0f);
    system.SetRate(1.0f);
    system.Start();
    system.Update(1.0f);
    ASSERT_EQ(system.GetCount(), 1);
    float u[13];
    // Draws 0 to 2 are position, 3 to 5 velocity, 6 size, 7 life, 8 gravity, 9 growth and 11 the
    // angle. The values at 10 and 12 are not checked here.
    for (float& v : u)
        v = Unit(replay);
    // Maps a draw from 0 to 1 onto mid - range to mid + range. For a life of 3 with range 0.5, a
    // draw of 0.25 gives 3 - 0.5 + 0.25 = 2.75.
    auto draw = [&](int i, float mid, float range) { return mid - range + 2.0f * range * u[i]; };
    const ParticleSystem::Particle& p = system.GetParticle(0);
    // Moved by one second after the draws.
    const float vx = draw(3, 4, 1) * 0.995f, vz = draw(5, 6, 1) * 0.995f;
    EXPECT_NEAR(p.position.x, draw(0, 1, 0.5f) + vx, 1e-4f);
    EXPECT_NEAR(p.position.z, draw(2, 3, 0.5f) + vz, 1e-4f);
    // The gravity draw is taken off the vertical velocity before damping, as in the motion test.
    EXPECT_NEAR(p.velocity.y, (draw(4, 5, 1) - draw(8, 9.8f, 1.0f)) * 0.995f, 1e-4f);
    EXPECT_NEAR(p.size, draw(6, 0.3f, 0.1f) + draw(9, 0.2f, 0.1f), 1e-5f);
    EXPECT_NEAR(p.life, draw(7, 3.0f, 0.5f) - 1.0f, 1e-5f);
    EXPECT_NEAR(p.angle, u[11] * 2.0f * kPi, 1e-4f);
}

TEST(ParticleSystem, ClearEmptiesStopsAndResetsTheBounds)
{
    Fixed system;
    system.Emit(3, 7.0f, 10.0f);
    system.Update(0.01f); // the bounds follow the moves
    EXPECT_NEAR(system.GetBoundsMax().x, 7.0f, 1e-5f);
    EXPECT_NEAR(system.GetBoundsMin().x, 7.0f, 1e-5f);
    // Emission is switched on first so that the check after Clear shows it being switched off;
    // bursts alone leave it off.
    system.Start();
    system.Clear();
    EXPECT_EQ(system.GetCount(), 0);
    EXPECT_FALSE(system.IsEmitting());
    // The reset bounds are inverted, with the minimum above the maximum, so the next particle sets
    // both.
    EXPECT_EQ(system.GetBoundsMin().x, 999999.0f);
    EXPECT_EQ(system.GetBoundsMax().y, -999999.0f);
}

TEST(ParticleSystem, QuadsTurnByTheAngleAndTheFrame)
{
    Fixed system;
    system.SetSize(2.0f, 0.0f);
    // The fraction of alpha is cut off: 128.7 becomes 128, the 0x80 in the expected colour.
    system.SetAlpha(128.7f, 0.0f);
    system.SetRate(1.0f);
    system.Burst(lmVector3(10, 20, 30), lmVector3(0, 0, 1), 0.0f, 0.0f);
    ASSERT_EQ(system.GetCount(), 1);
    // The angle is random, so it is read back and used to work out the expected corners.
    const float angle = system.GetParticle(0).angle;

    // A frame turned a quarter about the vertical: its x row is -z, its y row up.
    lmMatrix4 frame;
    lmMatrix4::Identity(frame);
    frame[0][0] = 0, frame[0][2] = -1;
    frame[2][0] = 1, frame[2][2] = 0;
    frame[3][0] = 99; // the translation is not used
    lrStandardVertex quad[4];
    ASSERT_EQ(system.BuildQuads(quad, frame), 1);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        const float x = corners[k][0], y = corners[k][1];
        // Corners are turned within the quad's plane first and then laid along the frame's rows. A
        // size of 2 puts them at 1 either side of the centre; at angle 0 the first corner would
        // land at (10, 19, 31).
        const float tx = x * std::cos(angle) - y * std::sin(angle), ty = x * std::sin(angle) + y * std::cos(angle);
        EXPECT_NEAR(quad[k].x, 10.0f, 1e-5f) << k;
        EXPECT_NEAR(quad[k].y, 20.0f + ty, 1e-5f) << k;
        EXPECT_NEAR(quad[k].z, 30.0f - tx, 1e-5f) << k;
        EXPECT_EQ(quad[k].colour, 0x80FFFFFFu);
        EXPECT_EQ(quad[k].u, uv[k][0]);
        EXPECT_EQ(quad[k].v, uv[k][1]);
        EXPECT_EQ(quad[k].nx, 0.0f);
    }
}

class ParticleDraw : public render_test::RecordedSurface {
protected:
    // Indexed draws as "(type, base, min, vertices, primitives)": where the indices start in the
    // shared index buffer is left out.
    static int Draws(const std::string& shape)
    {
        int n = 0;
        for (const std::string& line : compat::d3d9::Calls().lines) {
            const std::string head = "DrawIndexedPrimitive(";
            if (line.compare(0, head.size(), head) != 0)
                continue;
            // Finds the last two separators to cut out the start index between them: "4, 0, 0, 12,
            // 0, 6)" is compared as "(4, 0, 0, 12, 6)".
            const size_t last = line.rfind(", "), start = line.rfind(", ", last - 1);
            n += "(" + line.substr(head.size(), start - head.size()) + line.substr(last) == shape;
        }
        return n;
    }
};

TEST_F(ParticleDraw, OneBlendedDrawOfAtMostAThousandQuads)
{
    using compat::d3d9::Calls;
    // A quad takes four vertices and two triangles, so 3 particles need 12 and 6. With 1200 alive
    // the draw stops at 1000 quads, and the other 200 are not sent in a second call.
    const struct {
        int live;
        const char* draw;
    } cases[] = {
        {3, "(4, 0, 0, 12, 6)"},
        {1200, "(4, 0, 0, 4000, 2000)"},
    };
    for (const auto& c : cases) {
        ParticleSystem system(nullptr);
        system.SetLife(10.0f, 0.0f);
        system.SetSize(1.0f, 0.0f);
        system.SetRate(static_cast<float>(c.live));
        system.Burst(lmVector3(0, 0, 5), lmVector3(0, 0, 1), 0.0f, 0.0f);
        ASSERT_EQ(system.GetCount(), c.live);
        // Clearing inside the loop limits the counts to one render; the render state checks after
        // the loop therefore see the last case.
        Calls().Clear();
        system.Render();
        EXPECT_EQ(Calls().Count("DrawIndexedPrimitive"), 1) << c.live;
        EXPECT_EQ(Draws(c.draw), 1) << c.live;
    }
    EXPECT_GE(Calls().Find("SetRenderState(27, 1)"), 0) << "alpha blending";
    EXPECT_GE(Calls().Find("SetRenderState(14, 0)"), 0) << "no depth writes";

    // A system without particles must not issue a draw at all.
    ParticleSystem empty(nullptr);
    Calls().Clear();
    empty.Render();
    EXPECT_EQ(Calls().Count("DrawIndexedPrimitive"), 0);
}

} // namespace
