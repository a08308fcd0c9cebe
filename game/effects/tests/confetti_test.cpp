/*
 * Checks the confetti emitter: the ranges of a launch, the motion of single pieces, clearing, and
 * what is sent to the graphics device. Piece positions are relative to the emitter, so height 0 is
 * the emitter's own level wherever Placed puts it. Tests either spawn a full set from the global
 * random generator or write one piece by hand through GetParticle and step it with Update. The
 * drawing test reads the recorded Direct3D calls, which have to be cleared before each render that
 * is to be counted alone.
 */
#include "effects/confetti.h"

#include "recordedsurface.h"

#include "kelvane/platform/lrandom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace Kelvane_lib {
namespace {

using Piece = Confetti::Particle;

Confetti Placed(const lmVector3& angles = lmVector3(0.0f, 0.0f, 0.0f))
{
    Confetti c;
    c.SetTransform(lmVector3(-4.0f, -2.0f, 3.5f), angles);
    return c;
}

TEST(Confetti, SpawnLaunchesEveryPieceUpwardsInItsRanges)
{
    Confetti c = Placed();
    c.Spawn();
    // A step of zero length refreshes the live count without letting gravity or drag alter the
    // launch velocities checked below.
    c.Update(0.0f);
    EXPECT_EQ(c.GetLiveCount(), Confetti::kPieces);
    for (int i = 0; i < Confetti::kPieces; ++i) {
        const Piece& p = c.GetParticle(i);
        ASSERT_TRUE(p.alive);
        EXPECT_GE(p.velocity.x, -10.0f);
        EXPECT_LT(p.velocity.x, 10.0f);
        EXPECT_GE(p.velocity.y, 40.0f);
        EXPECT_LT(p.velocity.y, 60.0f);
        EXPECT_GE(p.velocity.z, -7.5f);
        EXPECT_LT(p.velocity.z, 7.5f);
        EXPECT_EQ(p.colour >> 24, 0xFFu);
        EXPECT_GE(p.drag, 0.0f);
        EXPECT_LT(p.drag, 10.0f);
        // The spin limit is 2000 degrees a second, converted to radians.
        EXPECT_LT(p.spin.x, 2000.0f * 0.0174533f);
        EXPECT_EQ(p.spin.z, 0.0f);
    }
}

TEST(Confetti, LaunchRotationTurnsTheSameDraws)
{
    // Restoring this copy before the second spawn makes both emitters use the same random numbers,
    // so the launch angle is the sole difference between them.
    const lRandom saved = g_random;
    Confetti straight = Placed();
    straight.Spawn();
    g_random = saved;
    const float tilt = 0.34906584f;
    Confetti tilted = Placed(lmVector3(0.0f, 0.0f, tilt));
    tilted.Spawn();
    lmMatrix4 turn;
    lmMatrix4::Identity(turn);
    turn.RotateEuler(lmVector3(0.0f, 0.0f, tilt));
    for (int i = 0; i < Confetti::kPieces; i += 17) {
        lmVector3 expected;
        lmMatrix4::TransformPoint(expected, straight.GetParticle(i).velocity, turn);
        const lmVector3& v = tilted.GetParticle(i).velocity;
        EXPECT_NEAR(v.x, expected.x, 1e-4f);
        EXPECT_NEAR(v.y, expected.y, 1e-4f);
        EXPECT_NEAR(v.z, expected.z, 1e-4f);
        EXPECT_EQ(tilted.GetParticle(i).colour, straight.GetParticle(i).colour);
    }
}

TEST(Confetti, UpdateMovesFallsSlowsAndKillsBelowTheEmitter)
{
    struct Case {
        float height, vy, drag, dt;
        float wantHeight, wantVy;
        bool alive;
    };
    // Height moves by the old velocity: 50 * 0.1 = 5. Gravity then takes 12 * 0.1 = 1.2 off the
    // speed, giving 48.8, and drag divides that by 1 + 1 * 0.1. In the last row 0.5 - 1 = -0.5 is
    // below the emitter, so the piece dies.
    const Case cases[] = {
        {0.0f, 50.0f, 0.0f, 0.1f, 5.0f, 48.8f, true},
        {0.0f, 50.0f, 1.0f, 0.1f, 5.0f, 48.8f / 1.1f, true},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true},   // height 0 is not below 0
        {0.5f, -10.0f, 0.0f, 0.1f, -0.5f, -11.2f, false},
    };
    for (const Case& k : cases) {
        Confetti c = Placed();
        Piece& p = c.GetParticle(0);
        p.alive = true;
        p.position = lmVector3(0.0f, k.height, 0.0f);
        p.velocity = lmVector3(0.0f, k.vy, 0.0f);
        p.spin = lmVector3(1.0f, 2.0f, 3.0f);
        p.drag = k.drag;
        c.Update(k.dt);
        EXPECT_NEAR(p.position.y, k.wantHeight, 1e-5f) << k.height << " " << k.vy;
        EXPECT_NEAR(p.velocity.y, k.wantVy, 1e-4f) << k.height << " " << k.vy;
        EXPECT_NEAR(p.rotation.z, 3.0f * k.dt, 1e-6f);
        EXPECT_EQ(p.alive, k.alive);
        EXPECT_EQ(c.GetLiveCount(), k.alive ? 1 : 0);
    }
}

TEST(Confetti, ClearPutsEveryPieceBackAtTheEmitter)
{
    Confetti c = Placed();
    c.Spawn();
    // Half a second at 40 to 60 units a second lifts the pieces well clear of height 0, so the
    // zeros checked later must come from Clear.
    c.Update(0.5f);
    c.Clear();
    EXPECT_EQ(c.GetLiveCount(), 0);
    for (int i = 0; i < Confetti::kPieces; ++i) {
        const Piece& p = c.GetParticle(i);
        EXPECT_FALSE(p.alive);
        EXPECT_EQ(p.position.y, 0.0f);
        EXPECT_EQ(p.velocity.y, 0.0f);
        EXPECT_EQ(p.colour, 0xFFFFFFFFu);
    }
}

// The vertex and triangle counts of every indexed draw in the call log.
std::vector<std::pair<int, int>> IndexedDraws()
{
    std::vector<std::pair<int, int>> draws;
    for (const std::string& line : compat::d3d9::Calls().lines) {
        int type, base, min, vertices, start, triangles;
        // Type 4 is a Direct3D triangle list. Lines of other calls fail to yield all six numbers
        // and are passed over.
        if (std::sscanf(line.c_str(), "DrawIndexedPrimitive(%d, %d, %d, %d, %d, %d)", &type, &base, &min, &vertices,
                        &start, &triangles) == 6 && type == 4)
            draws.emplace_back(vertices, triangles);
    }
    return draws;
}

TEST(Confetti, RenderDrawsTheLivePiecesInOneIndexedDraw)
{
    test::RecordedSurface surface;
    Confetti c = Placed();
    c.Render();
    EXPECT_TRUE(IndexedDraws().empty()) << "nothing alive, nothing drawn";

    c.Spawn();
    c.Update(0.0f);
    compat::d3d9::Calls().Clear();
    c.Render();
    // Each piece is one triangle with three vertices of its own: 255 * 3 = 765.
    EXPECT_EQ(IndexedDraws(), (std::vector<std::pair<int, int>>{{765, 255}}));

    // There is no Update after this change, so Render has to look at the flag itself. The dead
    // piece's vertices are left out too: 254 * 3 = 762.
    c.GetParticle(7).alive = false;
    compat::d3d9::Calls().Clear();
    c.Render();
    EXPECT_EQ(IndexedDraws(), (std::vector<std::pair<int, int>>{{762, 254}}));
}

} // namespace
} // namespace Kelvane_lib
