// Whole races on the generated ring: computer riders from the countdown to the finish, the rules that
// end a race, the Time Trial's result pages and retry, and a replayed race that comes out the same.
#include "worldtesting.h"

#include "gamefakes.h"
#include "data/music.h"
#include "race/player.h"
#include "race/view.h"

#include "kelvane/physics/lphysicsbody.h"
#include "kelvane/platform/lrandom.h"
#include "lpodeinternal.h"

#include <algorithm>

namespace Kelvane_lib::test {

namespace {

using WorldRace = WorldTest;

// An index into input.m_controls[0]. The result pages are driven by writing the key there
// directly, without going through a binding.
constexpr int kKeyEnter = 28;

// Finds the text anywhere in the log. Two lines joined by a newline in the text must therefore
// follow each other directly, as the reason for the end and "Race ended" do.
bool Has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

TEST_F(WorldRace, ComputerRidersFinishAndTheIdleHumanIsDisqualified)
{
    WriteData();
    World& w = MakeWorld(Settings(3, 1));
    std::string log = RunToStart();
    EXPECT_TRUE(Has(log, "Race started"));
    log += RunToEnd();
    ASSERT_TRUE(w.IsRaceOver());

    const Player& human = *w.GetPlayer(0);
    EXPECT_TRUE(human.IsDisqualified());
    EXPECT_EQ(human.GetLapCount(), 0);
    EXPECT_TRUE(Has(log, "Player disqualified, all other players finished\nRace ended\n"));
    // Race order: the riders by their finish, the human last.
    float last = 0.0f;
    for (int place = 0; place < 3; ++place) {
        const Player& p = *w.GetPlayerByPlace(place);
        EXPECT_TRUE(p.IsCPU()) << place;
        EXPECT_EQ(p.GetLapCount(), 1);
        EXPECT_FALSE(p.IsDisqualified());
        EXPECT_GT(p.GetFinishTime(), last) << "finished in order";
        last = p.GetFinishTime();
        EXPECT_TRUE(Has(log, "Player " + std::to_string(p.GetNumber()) + " finished in " + std::to_string(place) +
                                 " place\n"));
    }
    EXPECT_EQ(w.GetPlayerByPlace(3), &human);
    // The idle human is given as long again as the last rider took: with the last one home at 24 s
    // the race would end at 48 s. The tolerance leaves room for one step of 0.02 s.
    EXPECT_NEAR(human.GetFinishTime(), 2.0f * last, 0.03f) << "twice the last rider's time";
    EXPECT_FLOAT_EQ(human.GetFinishTime(), w.GetRaceTime());
    // A lap of about 500 m at racing speed.
    EXPECT_LT(last, 30.0f);
}

TEST_F(WorldRace, ARaceEndsWhenEveryoneHasFinished)
{
    WriteData();
    World& w = MakeWorld(Settings(1, 1));
    // Player 0 has to be ridden to the line here. Left idle it would be disqualified, as in the
    // test above, and the race would end for another reason.
    Autopilot(true);
    std::string log = RunToStart() + RunToEnd();
    ASSERT_TRUE(w.IsRaceOver());
    EXPECT_TRUE(Has(log, "All players finished\nRace ended\n")) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(w.GetPlayer(i)->GetLapCount(), 1);
        EXPECT_FALSE(w.GetPlayer(i)->IsDisqualified());
    }
    // The race goes on being stepped after its end: the results come 5 s later.
    const float end = w.GetRaceTime();
    // After the end the race time stands still while the time since the end runs on, here by 50
    // steps or 1 s.
    Frames(50);
    EXPECT_FLOAT_EQ(w.GetRaceTime(), end);
    EXPECT_NEAR(w.GetTimeSinceEnd(), 50 * kStep, 0.03f);
}

TEST_F(WorldRace, ARaceTimesOutOnceEnoughRidersHaveFinished)
{
    RingTrack track;
    // One finisher is enough and the wait after it is zero, so the first racer home ends the race
    // for the others.
    track.keys["raceFinishPlayers"] = "1";
    track.keys["fRaceFinishTimeOut"] = "0";
    WriteData(track);
    World& w = MakeWorld(Settings(2, 1));
    Autopilot(true);
    const std::string log = RunToStart() + RunToEnd();
    ASSERT_TRUE(w.IsRaceOver());
    const Player& human = *w.GetPlayer(0);
    // As the first finish ends the race, a full lap for the human means it won, and its time can
    // serve as the lower bound for the estimates below.
    EXPECT_EQ(human.GetLapCount(), 1);
    EXPECT_TRUE(Has(log, "Race time out, enough players finished for long enough\nRace ended\n"));
    // The riders still on the track get estimated times, longer than the winner's.
    for (int i = 1; i < 3; ++i) {
        const Player& p = *w.GetPlayer(i);
        EXPECT_TRUE(p.HasFinished());
        // A rider with a lap to its name came home in time and has a real finish time, so only
        // those without one are checked as estimates.
        if (p.GetLapCount() == 0) {
            EXPECT_GT(p.GetFinishTime(), human.GetFinishTime());
            EXPECT_LE(p.GetFinishTime(), World::kEstimateLimit);
        }
    }
}

TEST_F(WorldRace, ATimeTrialEndsByItselfOnlyAtTheTimeLimit)
{
    WriteData();
    World& w = MakeWorld(Settings(0, 1, GameMode_TimeTrial));
    RunToStart();
    std::string log = CapturedOutput([&] {
        // The bound of 700 s lies beyond the 600 s limit: if the limit never fires, the loop still
        // ends and the assert fails instead of the test hanging.
        while (!w.IsRaceOver() && w.GetRaceTime() < 700.0f)
            w.Update(World::kMaxFrame);
    });
    ASSERT_TRUE(w.IsRaceOver());
    EXPECT_GT(w.GetRaceTime(), 600.0f);
    EXPECT_LT(w.GetRaceTime(), 600.2f);
    EXPECT_TRUE(Has(log, "Race time out, race took too long\nRace ended\n"));
    const Player& human = *w.GetPlayer(0);
    EXPECT_TRUE(human.IsDisqualified());
    // The estimate of a rider on the grid just behind the start line, two laps to go.
    const float L = Length();
    // The time is stretched from the distance covered to the whole race. On a lap of 500 m at 600
    // s, with L - 3 = 497 m taken as covered, that is 1000 * 600 / 497, about 1207 s.
    EXPECT_NEAR(human.GetFinishTime(), 2.0f * L * w.GetRaceTime() / (L - 3.0f), 2.0f);
}

TEST_F(WorldRace, TimeTrialResultPagesThenRetry)
{
    RingTrack track;
    track.keys["numTimeTrialLaps"] = "1";
    WriteData(track);
    gamefakes::FakeMenu menu;
    menu.m_settings.m_mode = GameMode_TimeTrial;
    RaceSettings settings = Settings(0, 1, GameMode_TimeTrial);
    setupLog = CapturedOutput([&] {
        world = std::make_unique<World>();
        world->Init(settings, &menu);
        world->BeginPlay();
    });
    World& w = *world;
    Autopilot(true);
    RunToStart();
    while (!w.GetPlayer(0)->HasFinished() && w.GetRaceTime() < 60.0f)
        Frames(1);
    Player& human = *w.GetPlayer(0);
    ASSERT_TRUE(human.HasFinished());
    Frames(100);
    EXPECT_FALSE(w.IsRaceOver()) << "a finished Time Trial waits for the player";
    EXPECT_TRUE(w.GetMainView()->IsFixedPointMode()) << "the finish camera";

    // The key is cleared once it has been acted on, so one press turns one page and the second
    // page below needs the key set again.
    input.m_controls[0][kKeyEnter] = 1.0f;
    EXPECT_TRUE(Has(Frames(1), "   Next time trial results screen\n"));
    EXPECT_FLOAT_EQ(input.m_controls[0][kKeyEnter], 0.0f) << "consumed";
    EXPECT_EQ(w.GetMainView()->GetResultsStep(), 1);
    EXPECT_FLOAT_EQ(w.GetRecordLapTime(), human.CalcBestLapTime());
    ASSERT_EQ(menu.m_timeTrialRows.Size(), 1) << "the row goes to the menu, which keeps the records";
    EXPECT_FLOAT_EQ(menu.m_timeTrialRows[0].m_fTime, human.GetFinishTime());
    EXPECT_FLOAT_EQ(menu.m_timeTrialRows[0].m_fBestLap, human.CalcBestLapTime());
    EXPECT_EQ(menu.m_timeTrialRows[0].m_iTrack, 0);

    input.m_controls[0][kKeyEnter] = 1.0f;
    EXPECT_TRUE(Has(Frames(1), "Race ended at users request\n"));
    EXPECT_TRUE(w.IsRaceOver());

    // The retry: the same world back on the grid, its best times kept.
    const float best = human.GetBestRaceTime();
    CapturedOutput([&] { w.Restart(); });
    EXPECT_FALSE(human.HasFinished());
    EXPECT_EQ(human.GetLapCount(), 0);
    EXPECT_FLOAT_EQ(human.GetBestRaceTime(), best);
    EXPECT_EQ(w.GetMainView()->GetResultsStep(), 0);
    EXPECT_FALSE(w.GetMainView()->IsFixedPointMode());
    EXPECT_FALSE(w.IsRaceOver());
    RunToStart();
    while (!human.HasFinished() && w.GetRaceTime() < 60.0f)
        Frames(1);
    EXPECT_TRUE(human.HasFinished());
    EXPECT_FLOAT_EQ(human.GetBestRaceTime(), std::min(best, human.GetFinishTime()));
    Autopilot(false);
    // The world was given a pointer to the local menu, so it is torn down here while the menu
    // still exists and not left to the fixture.
    CapturedOutput([&] { world.reset(); });
}

TEST_F(WorldRace, TheSameRaceTwiceComesOutTheSame)
{
    RingTrack track;
    track.pickups = {{"pickup_random01", 40.0f}, {"pickup_boost01", 200.0f}};
    track.props = {90.0f, 92.0f};
    WriteData(track);
    // The first world builds the track data; both runs below load it.
    MakeWorld(Settings(3, 2));
    uint64_t hashes[2][3];
    for (auto& run : hashes) {
        // Both generators would otherwise run on from the run before. They are seeded ahead of
        // MakeWorld, so that draws made during set-up repeat as well.
        g_random = lRandom(4357);
        lPhysics_SetShuffleSeed(1);
        MakeWorld(Settings(3, 2));
        // 200 frames are 4 s, one frame short of the start signal because the first frame is
        // silent. The first hash thus covers the grid, the later two the race.
        Frames(200);
        run[0] = HashRace();
        Frames(600);
        run[1] = HashRace();
        Frames(800);
        run[2] = HashRace();
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(hashes[0][i], hashes[1][i]) << "checkpoint " << i;
    // Guards the comparison above, which a hash that never changes would also pass.
    EXPECT_NE(hashes[0][1], hashes[0][2]) << "the race moved";

    // Another frame time at the start signal is another race.
    g_random = lRandom(4357);
    lPhysics_SetShuffleSeed(1);
    MakeWorld(Settings(3, 2));
    Frames(200);
    EXPECT_EQ(HashRace(), hashes[0][0]);
    // This is the frame of the start signal. Its length seeds the start boosts, so 0.025 s in
    // place of 0.02 s changes the race; with the 599 after it the frame count matches the 600 of
    // the first run.
    Frames(1, 0.025f);
    Frames(599);
    EXPECT_NE(HashRace(), hashes[0][1]);
}

} // namespace

} // namespace Kelvane_lib::test
