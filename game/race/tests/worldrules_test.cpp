// The race rules on the generated ring: fixed steps per frame, line crossing, laps and checkpoints,
// the estimates of an ended race, the start countdown and start boosts, resets out of the corridor,
// and rider contacts.
#include "worldtesting.h"

#include "race/player.h"
#include "race/vehicle.h"
#include "race/view.h"

#include <cmath>
#include <memory>

namespace Kelvane_lib::test {

namespace {

using WorldRules = WorldTest;

// A plain search that says nothing about order. Where the order of two messages matters, their
// positions are compared instead.
bool Has(const std::string& log, const char* text) { return log.find(text) != std::string::npos; }

TEST_F(WorldRules, AtMostTwoFixedStepsAFrameWithTheRestCarried)
{
    WriteData();
    // The cap applies to each frame's time and not to what is carried. Three frames of 0.25 s
    // count as 0.1 s each and lose two steps of 0.02 s each, so the rest grows from 0.06 to 0.12
    // to 0.18.
    const struct {
        std::vector<float> frames;
        int steps;
        float remainder;
    } cases[] = {
        {{0.25f}, 2, 0.06f}, // capped at 0.1, 0.04 simulated
        {{0.03f}, 1, 0.01f},
        {{0.01f}, 0, 0.01f},
        {{0.01f, 0.015f}, 1, 0.005f},
        {{0.25f, 0.25f, 0.25f}, 6, 0.18f},
    };
    for (const auto& c : cases) {
        // A new world for each case, so that the remainder of one does not run into the next.
        World& w = MakeWorld(Settings(0, 1));
        const int before = w.GetStepCount();
        for (float dt : c.frames)
            Frames(1, dt);
        EXPECT_EQ(w.GetStepCount() - before, c.steps) << c.frames[0];
        EXPECT_NEAR(w.GetStepRemainder(), c.remainder, 1e-5f) << c.frames[0];
    }
}

TEST_F(WorldRules, LineCrossingOnALoopedTrack)
{
    WriteData();
    World& w = MakeWorld(Settings(0, 1));
    const float L = Length();
    const struct {
        float previous, current, line;
        bool crossed;
    } cases[] = {
        {L - 5.0f, 5.0f, 0.0f, true},       // over the seam
        {L - 5.0f, 5.0f, L - 1.0f, true},
        {L - 5.0f, 5.0f, L * 0.5f, false},
        {5.0f, L - 5.0f, 0.0f, false},      // backwards over the seam
        {10.0f, 20.0f, 15.0f, true},
        {20.0f, 10.0f, 15.0f, false},
        {10.0f, 20.0f, 20.0f, false},       // both ends strict
        {10.0f, 20.0f, 10.0f, false},
    };
    for (const auto& c : cases) {
        bool crossed = false;
        const std::string log = CapturedOutput([&] { crossed = w.CheckLineCross(c.previous, c.current, c.line); });
        EXPECT_EQ(crossed, c.crossed) << c.previous << " -> " << c.current << " over " << c.line;
        EXPECT_EQ(log.rfind("CheckCross: ", 0) == 0, c.crossed) << log;
    }
    // The first distance is moved by a lap if that brings it within half a lap of the second. On
    // 500 m, 495 seen from 5 becomes -5, a step forwards over the line; 5 seen from 495 becomes
    // 505, a step backwards.
    EXPECT_FLOAT_EQ(w.UnwrapDistance(L - 5.0f, 5.0f), -5.0f);
    EXPECT_FLOAT_EQ(w.UnwrapDistance(5.0f, L - 5.0f), L + 5.0f);
    EXPECT_FLOAT_EQ(w.UnwrapDistance(100.0f, 50.0f), 100.0f);
}

TEST(WorldLines, LineCrossingOnAnOpenTrack)
{
    // A world that is not set up has no looped track.
    auto w = std::make_unique<World>();
    const std::string log = CapturedOutput([&] {
        EXPECT_TRUE(w->CheckLineCross(10.0f, 20.0f, 15.0f));
        EXPECT_FALSE(w->CheckLineCross(995.0f, 5.0f, 0.0f)) << "no seam to cross";
        EXPECT_FALSE(w->CheckLineCross(20.0f, 10.0f, 15.0f));
        EXPECT_FLOAT_EQ(w->UnwrapDistance(995.0f, 5.0f), 995.0f);
        // Destroyed inside the capture so that whatever the world prints on its way out is caught
        // too.
        w.reset();
    });
    EXPECT_EQ(log.find("CheckCross: 10.000000,20.000000, 15.000000\n"), 0u) << log;
}

TEST(WorldLines, EstimatesOfAnEndedRace)
{
    // The estimate is race distance times T over distance covered, at most 1800. Open: 1000 * 60 /
    // 500 = 120. Looped with one of two laps done: 1000 * 90 / (500 + 250) = 120. At 50 with the
    // line at 100, 450 of the lap are covered, which gives 200. On a loop with nothing covered the
    // limit comes out even for a T of 0.
    const struct {
        bool looped;
        float length;
        int laps, lapCount;
        float d, start, end, T;
        float estimate;
    } cases[] = {
        {false, 1000.0f, 0, 1, 500.0f, 0.0f, 1000.0f, 60.0f, 120.0f},
        {false, 1000.0f, 0, 1, 0.5f, 0.0f, 1000.0f, 1.0f, 1000.0f},       // covered taken as 1
        {false, 1000.0f, 0, 1, 0.5f, 0.0f, 1000.0f, 100.0f, 1800.0f},     // capped
        {false, 1000.0f, 0, 1, -50.0f, 0.0f, 1000.0f, 1.0f, 1000.0f},     // behind the start
        {false, 1000.0f, 0, 1, 2000.0f, 100.0f, 900.0f, 80.0f, 80.0f},    // beyond the end
        {true, 500.0f, 1, 2, 250.0f, 0.0f, 0.0f, 90.0f, 120.0f},
        {true, 500.0f, 0, 2, 50.0f, 100.0f, 100.0f, 90.0f, 2.0f * 500.0f * 90.0f / 450.0f},
        {true, 500.0f, 0, 2, 100.0f, 100.0f, 100.0f, 10.0f, 1800.0f},     // nothing covered
        {true, 500.0f, 0, 2, 100.0f, 100.0f, 100.0f, 0.0f, 1800.0f},
    };
    for (const auto& c : cases) {
        const float e = EstimateFinishTime(c.looped, c.length, c.laps, c.lapCount, c.d, c.start, c.end, c.T);
        EXPECT_FLOAT_EQ(e, c.estimate) << c.looped << " d " << c.d << " T " << c.T;
    }
}

TEST(WorldLines, StartBoostPicksStayInThePlayerList)
{
    // The pick is draw * count / 32767, cut to a whole number: 8191 of 4 gives 0.9999 and so 0,
    // while 8192 gives just over 1. The highest draw would give 4, one past the list, and is held
    // at 3.
    const struct {
        int draw, count, pick;
    } cases[] = {{0, 4, 0}, {16384, 4, 2}, {32766, 4, 3}, {32767, 4, 3}, {32767, 1, 0}, {8191, 4, 0}, {8192, 4, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(StartBoostPick(c.draw, c.count), c.pick) << c.draw << " of " << c.count;
    // The scaling alone does reach the count at the highest draw, so a caller that needs an index
    // must go through StartBoostPick.
    EXPECT_EQ(ScaleStartBoostDraw(32767, 3), 3);
    EXPECT_EQ(ScaleStartBoostDraw(32766, 3), 2);
}

TEST_F(WorldRules, CountdownStartsTheRaceAfterFourSeconds)
{
    WriteData();
    World& w = MakeWorld(Settings(0, 1));
    int frames = 0;
    std::string log;
    while (!w.IsRaceStarted() && frames < 1000) {
        log += Frames(1);
        ++frames;
        if (!w.IsRaceStarted()) {
            EXPECT_FLOAT_EQ(w.GetRaceTime(), 0.0f);
        }
    }
    // That makes 201 frames of 0.02 s. The race clock is still zero in the frame that starts the
    // race, so ten more frames read exactly ten steps.
    EXPECT_NEAR(frames * kStep, 4.02f, 0.021f) << "a silent first frame, then 4 s";
    EXPECT_TRUE(Has(log, "Race started\n"));
    EXPECT_FLOAT_EQ(w.GetCountdownLeft(), 0.0f);
    Frames(10);
    EXPECT_NEAR(w.GetRaceTime(), 10 * kStep, 1e-4f);
}

TEST_F(WorldRules, StartBoostsGoToComputerRidersOnly)
{
    WriteData();
    World& w = MakeWorld(Settings(3, 1));
    RunToStart();
    // The seed is the frame time in millionths: 0.02 s gives 20000. This is what makes the boosts
    // repeat below.
    EXPECT_EQ(w.GetStartBoostSeed(), 20000u) << "seeded by the frame time";
    EXPECT_FALSE(w.GetPlayer(0)->IsBoosting());
    int given = 0;
    for (int i = 1; i < w.GetPlayerCount(); ++i)
        given += w.GetPlayer(i)->IsBoosting() ? 1 : 0;
    EXPECT_LE(given, 3);

    // The same frame time at the start signal gives the same boosts.
    std::vector<bool> first;
    for (int i = 0; i < w.GetPlayerCount(); ++i)
        first.push_back(w.GetPlayer(i)->IsBoosting());
    MakeWorld(Settings(3, 1));
    RunToStart();
    for (int i = 0; i < world->GetPlayerCount(); ++i)
        EXPECT_EQ(world->GetPlayer(i)->IsBoosting(), first[size_t(i)]) << i;

    // Three computer riders are present again, so it is the mode and not a lack of candidates that
    // keeps the boosts away.
    MakeWorld(Settings(3, 1, GameMode_TimeTrial));
    RunToStart();
    for (int i = 0; i < world->GetPlayerCount(); ++i)
        EXPECT_FALSE(world->GetPlayer(i)->IsBoosting()) << "no start boosts against the clock";
}

// Where the racer is, as a distance past the start line.
struct Lap {
    WorldTest& test;
    Player& player;
    float start;
    float length;
    std::string Move(float past)
    {
        // fmod keeps the sign of its first operand, so a place before the line needs a lap added:
        // with start 2 and past -5 it gives -3, which on 500 m becomes 497.
        float d = std::fmod(start + past, length);
        if (d < 0.0f)
            d += length;
        test.PlaceAt(player, d);
        return test.Frames(1);
    }
};

// A lone racer on the grid of a two-lap race that has just started.
class LapRules : public WorldTest {
protected:
    // The Lap holds references to this fixture and its racer, so it must not outlive the test or a
    // second MakeWorld.
    Lap Start()
    {
        WriteData();
        MakeWorld(Settings(0, 2));
        RunToStart();
        return Lap{*this, *world->GetPlayer(0), world->GetRaceStart(), Length()};
    }
};

TEST_F(LapRules, LapsCountFromTheFirstCrossingOfTheStartLine)
{
    Lap lap = Start();
    Player& p = lap.player;
    // The ring has two checkpoints, at one and two thirds of the lap. The moves below stop short
    // of each line and then step over it.
    const float third = Length() / 3.0f;

    EXPECT_TRUE(Has(lap.Move(10.0f), " Crossed start line first time round\n"));
    EXPECT_TRUE(p.HasCrossedStartLine());
    EXPECT_EQ(p.GetLapCount(), 0) << "the start is no lap";
    // The message holds the checkpoint's number and the one awaited; it counts as passed while the
    // first is not above the second.
    EXPECT_TRUE(Has(lap.Move(third + 30.0f), " Checkpoint passed (0 <= 0)\n"));
    EXPECT_TRUE(Has(lap.Move(third + 130.0f), ""));
    EXPECT_TRUE(Has(lap.Move(2.0f * third + 30.0f), " Checkpoint passed (1 <= 1)\n"));
    lap.Move(Length() - 20.0f);
    const std::string end = lap.Move(5.0f);
    EXPECT_TRUE(Has(end, " Lap complete (2 >= 2)\n")) << end;
    EXPECT_EQ(p.GetLapCount(), 1);
    // Two checkpoints and the finish line give one split each.
    EXPECT_EQ(p.GetSplitTimes().Size(), 3);
    EXPECT_EQ(p.GetNextCheckpoint(), 0);

    // Backwards over the line counts nothing.
    const std::string back = lap.Move(-5.0f);
    EXPECT_FALSE(Has(back, "Isect end"));
    EXPECT_EQ(p.GetLapCount(), 1);
}

TEST_F(LapRules, AMissedCheckpointCountsNoLap)
{
    Lap lap = Start();
    Player& p = lap.player;
    const float third = Length() / 3.0f;
    // On a lap of 500 m the next move goes from 10 to about 313. That is more than 250, so 10 is
    // read as 510 and the move as backwards, which crosses nothing.
    lap.Move(10.0f);
    // More than half a lap ahead reads as a step back: checkpoint 0 is never crossed.
    EXPECT_FALSE(Has(lap.Move(2.0f * third - 20.0f), "Isect"));
    EXPECT_TRUE(Has(lap.Move(2.0f * third + 20.0f), " Missed checkpoint (1 > 0)\n"));
    EXPECT_TRUE(p.HasMissedCheckpoint());
    lap.Move(Length() - 20.0f);
    // The racer still awaits checkpoint 0 of 2, so the finish line gives it no lap and the missed
    // mark stays.
    EXPECT_TRUE(Has(lap.Move(5.0f), " Missed checkpoint (0 < 2)\n"));
    EXPECT_EQ(p.GetLapCount(), 0);
    EXPECT_TRUE(p.HasMissedCheckpoint());
}

TEST_F(LapRules, ACheckpointBeforeTheStartLineIsMissed)
{
    Lap lap = Start();
    Player& p = lap.player;
    // From the grid over the start line and checkpoint 0 in one frame: checkpoints come first.
    const std::string log = lap.Move(Length() / 3.0f + 20.0f);
    EXPECT_TRUE(Has(log, " Start line not crossed\n")) << log;
    EXPECT_TRUE(Has(log, " Crossed start line first time round\n"));
    EXPECT_LT(log.find(" Start line not crossed"), log.find(" Crossed start line"));
    // The mark is set and cleared within this one frame, so only the log shows that the checkpoint
    // was missed.
    EXPECT_FALSE(p.HasMissedCheckpoint()) << "cleared by the start line";
    EXPECT_EQ(p.GetSplitTimes().Size(), 0);
}

TEST_F(WorldRules, FirstTrackingCoversMinusTheGridOffset)
{
    WriteData();
    World& w = MakeWorld(Settings(1, 1));
    const std::string log = Frames(1);
    EXPECT_FALSE(Has(log, "Isect"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(w.GetPlayer(i)->IsTracked());
        // The grid lies 3 m before the line, and a racer there starts at -3 and not at a lap less
        // 3. Without an earlier place to compare with, the first frame can cross nothing.
        EXPECT_FLOAT_EQ(w.GetPlayer(i)->GetDistanceCovered(), -3.0f);
    }
}

TEST_F(WorldRules, RidersOutsideTheCorridorAreReset)
{
    WriteData();
    World& w = MakeWorld(Settings(1, 1));
    RunToStart();
    Player& cpu = *w.GetPlayer(1);
    const float d = w.GetRaceStart() + 60.0f;
    PlaceAt(cpu, d, 3.0f); // 14 m outside the corridor
    Frames(1);
    EXPECT_TRUE(cpu.IsResetRequested());
    EXPECT_FLOAT_EQ(cpu.GetResetDelay(), 0.25f);
    // The delay of 0.25 s needs 13 frames of 0.02 s, so 14 are enough to see the rider put back.
    Frames(14);
    EXPECT_FALSE(cpu.IsResetRequested()) << "put back after the delay";
    EXPECT_LT(std::fabs(cpu.GetTrackSample().lateral), 0.2f);

    // The human's view darkens first, shows the notice, resets while black and clears again.
    Player& human = *w.GetPlayer(0);
    View& view = *w.GetMainView();
    PlaceAt(human, d + 40.0f, -3.0f);
    Frames(1);
    EXPECT_TRUE(human.IsResetRequested());
    EXPECT_GT(view.GetResetMessageTime(), 0.0f);
    EXPECT_EQ(view.GetFadeState(), View::kFadingIn);
    int frames = 1;
    while (human.IsResetRequested() && frames < 100) {
        Frames(1);
        ++frames;
    }
    // The frame that asked for the reset is counted, so the 0.25 s to black come to 13 or 14
    // frames.
    EXPECT_NEAR(frames * kStep, 0.26f, 0.05f);
    EXPECT_EQ(view.GetFadeState(), View::kFadingOut);
    EXPECT_FLOAT_EQ(view.GetResetMessageTime(), 0.0f) << "cleared as the fade back starts";
    Frames(15);
    EXPECT_EQ(view.GetFadeState(), View::kClear);
    EXPECT_FALSE(human.IsResetRequested());
}

TEST_F(WorldRules, TouchingRidersLoseTheirBoosts)
{
    WriteData();
    World& w = MakeWorld(Settings(1, 1));
    Player& a = *w.GetPlayer(0);
    Player& b = *w.GetPlayer(1);
    // Before the start a bike is put exactly where asked: both in one spot.
    const float d = w.GetRaceStart() - 20.0f;
    PlaceAt(a, d);
    PlaceAt(b, d);
    a.StartBoost(Player::kBoostStart);
    b.StartBoost(Player::kBoostStart);
    Frames(1);
    EXPECT_FALSE(a.IsBoosting());
    EXPECT_FALSE(b.IsBoosting());

    PlaceAt(b, d - 30.0f);
    // The touch ended the first boost, so a new one is started once the bikes are apart. It has to
    // survive the frame.
    a.StartBoost(Player::kBoostStart);
    Frames(1);
    EXPECT_TRUE(a.IsBoosting()) << "30 m apart nothing touches";
}

} // namespace

} // namespace Kelvane_lib::test
