// The computer rider: its angle and overlap rules, the difficulty clamp, its passing, braking and
// bend decisions, and a lap of a ring track.
#include "playertesting.h"

#include "computerrider.h"
#include "raceangles.h"
#include "tracktesting.h"
#include "race/vehicle.h"
#include "race/vehiclecontrols.h"
#include "race/vehiclephysics.h"

#include "kelvane/physics/lphysicsbody.h"

#include <array>
#include <cfloat>
#include <cmath>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

constexpr float kPi = 3.14159265f;

TEST(ComputerRider, AngleDeltaIsTheSignedShortestTurn)
{
    const float cases[][3] = {
        {0.0f, 0.5f, 0.5f},           {0.5f, 0.0f, -0.5f},         {0.1f, 6.0f, -(0.1f + 2 * kPi - 6.0f)},
        {6.0f, 0.1f, 0.1f + 2 * kPi - 6.0f}, {-0.25f, 0.25f, 0.5f}, {7.0f, 7.0f, 0.0f},
        {0.0f, kPi, -kPi},            {kPi, 0.0f, kPi},            {-kPi / 2, kPi / 2, -kPi},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(AngleDelta(c[0], c[1]), c[2], 1e-5f) << c[0] << " -> " << c[1];
    EXPECT_EQ(AngleDifference(1.0f, 2.0f), AngleDelta(1.0f, 2.0f)) << "one rule for vehicle and rider";
    EXPECT_FLOAT_EQ(GroundAngle(lmVector3(0, 0, 1)), -kPi / 2);
    EXPECT_FLOAT_EQ(GroundAngle(lmVector3(1, 0, 0)), 0.0f);
}

TEST(ComputerRider, ExtentsOverlapOnlyByMoreThanTheMargin)
{
    const auto span = [](float lo, float hi) {
        return std::array<float, 4>{0.0f, 0.0f, lo, hi};
    };
    struct Case {
        std::array<float, 4> a, b;
        bool overlaps;
    };
    const Case cases[] = {
        {span(0.0f, 1.0f), span(0.0f, 1.0f), false},   // identical
        {span(-1.0f, 2.0f), span(0.0f, 1.0f), false},  // a contains b
        {span(0.5f, 1.5f), span(0.0f, 1.0f), true},    // a's left edge 0.5 inside b
        {span(0.8f, 1.8f), span(0.0f, 1.0f), false},   // only 0.2 inside
        {span(-0.5f, 0.5f), span(0.0f, 1.0f), false},  // right edge 0.5 inside, but the margin counts twice
        {span(-0.9f, 0.9f), span(0.0f, 1.0f), true},   // right edge 0.9 inside
        {span(2.0f, 3.0f), span(0.0f, 1.0f), false},   // apart
    };
    for (const Case& c : cases)
        EXPECT_EQ(Extents::Overlaps(c.a.data(), c.b.data(), 0.3f), c.overlaps) << c.a[2] << " " << c.a[3];
}

TEST(ComputerRider, DifficultyStaysBetweenATenthAndNineTenths)
{
    AIController ai(nullptr, nullptr);
    EXPECT_EQ(ai.GetDifficulty(), 0.9f);
    const float cases[][2] = {{2.0f, 0.9f}, {-1.0f, 0.1f}, {0.5f, 0.5f}, {0.1f, 0.1f}, {0.9f, 0.9f}};
    for (const auto& c : cases) {
        ai.SetDifficulty(c[0]);
        EXPECT_EQ(ai.GetDifficulty(), c[1]);
    }
}

class ComputerRiderTest : public RacersTest {
protected:
    // Places a computer rider at the distance and lateral position, moving forward at the speed,
    // with its place in the race order; returns it.
    // Puts the bike at the spot as before the start, without looking for a free one.
    void Place(Player* p, float distance, float lateral)
    {
        race.m_world.m_bRaceStarted = false;
        p->Reset(distance, lateral);
        race.m_world.m_bRaceStarted = true;
    }
    // One model step reads the speed off the body; without a solver step nothing moves.
    void SetSpeed(Player* p, float speed)
    {
        p->GetVehicle()->GetBody()->SetLinearVel(lmVector3(0.0f, 0.0f, speed));
        p->GetVehicle()->GetPhysics()->Step(&race.m_physics, kStep);
        race.m_physics.GetContactGroup()->Empty();
    }
    Player* Rider(float distance, float lateral, float speed, int place)
    {
        Player* p = AddPlayer(true);
        Place(p, distance, lateral);
        SetSpeed(p, speed);
        p->SetStartLineCrossed(true);
        p->SetPlace(place);
        return p;
    }
    void Order()
    {
        for (auto& p : players) {
            race.m_world.m_raceOrder[p->GetPlace()] = p.get();
            p->UpdateBounds();
        }
    }
    VehicleControls Decide(Player* p)
    {
        VehicleControls c;
        p->GetAIController()->Update(kStep, c);
        return c;
    }
};

TEST_F(ComputerRiderTest, TheLeaderRidesItsLineAtFullSpeed)
{
    Player* leader = Rider(100.0f, 0.0f, 10.0f, 0);
    Order();
    leader->GetAIController()->SetDifficulty(0.5f);
    const VehicleControls c = Decide(leader);
    const AIController& ai = *leader->GetAIController();
    EXPECT_EQ(ai.GetBaseSpeed(), 30.0f);
    EXPECT_NEAR(c.GetSteer(), 0.0f, 1e-3f) << "straight ahead, on the centre line";
    EXPECT_EQ(ai.GetTargetSpeed(), 30.0f) << "no bend and nobody ahead to slow for";
    EXPECT_NEAR(ai.GetSteerTarget(), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(ai.GetLookAheadSample().distance, 100.0f + 35.0f) << "10 x 0.5 + 30 m ahead";
    EXPECT_TRUE(c.GetAccelerate());
    EXPECT_FALSE(c.GetBrake());
}

TEST_F(ComputerRiderTest, ACloseRiderAheadIsPassedOnTheSmallerSideThatFits)
{
    struct Case {
        float aheadLateral; // of the rider ahead, in half widths
        float target;       // steer target of the follower
    };
    const Case cases[] = {
        {0.0f, 0.8f / 6.0f},          // spans equal: both moves 0.8 m, right fits
        {0.05f, -(0.8f - 0.3f) / 6.0f}, // ahead 0.3 m right: left is the smaller move
        {-0.05f, (0.8f - 0.3f) / 6.0f},
        {0.5f, 0.0f},                 // 3 m right: no overlap, keep the line
    };
    for (const Case& c : cases) {
        players.clear();
        race.m_world.m_players.Clear();
        race.m_world.m_raceOrder.Clear();
        Rider(100.0f, c.aheadLateral, 10.0f, 0);
        Player* me = Rider(90.0f, 0.0f, 10.0f, 1);
        Order();
        Decide(me);
        EXPECT_NEAR(me->GetAIController()->GetSteerTarget(), c.target, 1e-4f) << c.aheadLateral;
    }
}

TEST_F(ComputerRiderTest, WithNoRoomEitherSideItMovesLeft)
{
    // A track 1 m wide each side: neither a 0.8 m move left nor right fits.
    std::vector<lmVector3> centre, left, right;
    for (int z = 0; z <= 400; z += 10) {
        centre.emplace_back(0.0f, 0.0f, float(z));
        left.emplace_back(-1.0f, 0.0f, float(z));
        right.emplace_back(1.0f, 0.0f, float(z));
    }
    for (int x = 10; x <= 100; x += 10) {
        centre.emplace_back(float(x), 0.0f, 400.0f);
        left.emplace_back(float(x), 0.0f, 401.0f);
        right.emplace_back(float(x), 0.0f, 399.0f);
    }
    UseTrack(MakeSplines(centre, left, right, false));
    Rider(100.0f, 0.0f, 10.0f, 0);
    Player* me = Rider(90.0f, 0.0f, 10.0f, 1);
    Order();
    Decide(me);
    EXPECT_NEAR(me->GetAIController()->GetSteerTarget(), -0.8f, 1e-4f) << "beyond the edge: not clamped";
}

TEST_F(ComputerRiderTest, ItBrakesBehindASlowerRiderItIsAboutToHit)
{
    Player* ahead = Rider(103.0f, 0.05f, 2.0f, 0);
    Player* me = Rider(100.0f, 0.0f, 10.0f, 1);
    Order();
    const VehicleControls c = Decide(me);
    // Closing 8 m/s with 1 m to go before 2 m behind: t = 0.125 s.
    EXPECT_NEAR(me->GetAIController()->GetTargetSpeed(), -2.0f / (0.125f * 0.9f), 1e-2f);
    EXPECT_TRUE(c.GetBrake());
    EXPECT_FALSE(c.GetAccelerate());

    // Already 2 m behind and closing: brake without dividing by zero.
    Place(ahead, 102.0f, 0.05f);
    SetSpeed(ahead, 2.0f);
    Order();
    const VehicleControls hard = Decide(me);
    EXPECT_EQ(me->GetAIController()->GetTargetSpeed(), -FLT_MAX);
    EXPECT_TRUE(hard.GetBrake());

    // Side by side (identical spans) does not count.
    Place(ahead, 102.0f, 0.0f);
    SetSpeed(ahead, 2.0f);
    Order();
    Decide(me);
    EXPECT_GT(me->GetAIController()->GetTargetSpeed(), 0.0f);
}

TEST_F(ComputerRiderTest, FullLockHalvesTheTargetSpeed)
{
    Player* me = Rider(100.0f, 0.0f, 10.0f, 0);
    lmMatrix4 across;
    lmMatrix4::Identity(across);
    across.RotateEuler(lmVector3(0.0f, kPi / 2.0f, 0.0f)); // facing +x, a right angle off the track
    across[3][2] = 100.0f;
    me->GetVehicle()->Reset(across);
    Order();
    const VehicleControls c = Decide(me);
    EXPECT_EQ(std::fabs(c.GetSteer()), 1.0f);
    EXPECT_LT(c.GetSteer(), 0.0f) << "the track runs to its left";
    EXPECT_FLOAT_EQ(me->GetAIController()->GetTargetSpeed(), 0.5f * me->GetAIController()->GetBaseSpeed());
}

// Rings as tight as the demo loop's bends and as gentle as a wide arena, a 6 m half width each side of
// the centre line, at both ends of the difficulty range: a lap at racing speed inside the lines, alone
// and close behind another rider (passing, it keeps its line through the bends).
TEST_F(ComputerRiderTest, RidesALapOfARingInsideTheLines)
{
    // The slowest lap, in metres of track per second: a wide ring is ridden faster than a tight one.
    const struct {
        float radius, difficulty;
        bool behind;
        float pace;
    } cases[] = {{150.0f, 0.7f, false, 25.0f}, {60.0f, 0.5f, false, 20.0f}, {60.0f, 0.9f, false, 20.0f},
                 {60.0f, 0.5f, true, 20.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", difficulty " << c.difficulty
                                        << (c.behind ? ", behind a rider" : ""));
        players.clear();
        race.m_world.m_players.Clear();
        race.m_world.m_raceOrder.Clear();
        UseTrack(MakeRing(c.radius));
        Player* ahead = nullptr;
        if (c.behind) {
            ahead = AddPlayer(true);
            ahead->GetAIController()->SetDifficulty(c.difficulty);
            Place(ahead, race.m_world.GetRaceStart() + 8.0f, 0.0f);
            ahead->SetStartLineCrossed(true);
        }
        Player* me = AddPlayer(true);
        me->GetAIController()->SetDifficulty(c.difficulty);
        if (c.behind) {
            me->SetStartLineCrossed(true);
            ahead->SetPlace(0);
            me->SetPlace(1);
            Order();
        }
        const float length = track->GetLength();
        float covered = 0.0f;
        float previous = me->GetTrackSample().distance;
        float widest = 0.0f;
        int frames = 0, passing = 0;
        while (covered < length + 5.0f && frames < 5000) {
            Frame();
            const float now = me->GetTrackSample().distance;
            covered += race.m_world.UnwrapDistance(now, previous) - previous;
            previous = now;
            widest = std::max(widest, std::fabs(me->GetTrackSample().lateralRatio));
            if (ahead && ahead->GetRaceDistance() - me->GetRaceDistance() <= 15.0f)
                ++passing;
            ++frames;
        }
        EXPECT_GE(covered, length + 5.0f) << "one lap of " << length << " m";
        EXPECT_LT(frames * kStep, length / c.pace) << "at racing speed";
        EXPECT_LT(widest, 1.0f) << "inside the corridor all the way";
        EXPECT_GT(me->GetVehicle()->GetSpeed(), 15.0f);
        EXPECT_FALSE(me->IsResetRequested());
        if (c.behind) {
            EXPECT_GT(passing, frames / 2) << "close behind for most of the lap";
        }
    }
}

// Off the track beyond its left line, the rider aims from where it is, not from the line it has left.
TEST_F(ComputerRiderTest, OffTheTrackItSteersBackFromWhereItStands)
{
    Player* me = Rider(100.0f, 0.0f, 10.0f, 0);
    lmMatrix4 outside;
    lmMatrix4::Identity(outside);
    outside[3][0] = -9.0f; // 3 m beyond the left line, facing along the straight
    outside[3][2] = 100.0f;
    me->GetVehicle()->Reset(outside);
    me->Update(kStep); // tracks it there; without a physics step the bike does not move
    ASSERT_NEAR(me->GetTrackSample().lateralRatio, -1.5f, 1e-3f);
    Order();
    me->GetAIController()->SetDifficulty(0.5f);
    const VehicleControls c = Decide(me);
    // The aim: the centre line 35 m ahead, 9 m to the right.
    EXPECT_NEAR(c.GetSteer(), std::atan2(9.0f, 35.0f) * 4.0f / kPi, 0.01f);
}

} // namespace
