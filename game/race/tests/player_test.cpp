// The player: laps, splits and best times, the start revs and start boost, the human's steering,
// placing the bike on the track, the stuck rule, and the pickups it holds and fires.
#include "playertesting.h"

#include "computerrider.h"
#include "data/playerbindings.h"
#include "race/racerhooks.h"
#include "race/vehicle.h"
#include "race/vehiclecontrols.h"
#include "race/vehiclephysics.h"

#include <cmath>
#include <string>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Keyboard scan codes of the default bindings.
enum : int { kKeyA = 30, kKeyZ = 44, kKeyLeftCtrl = 29, kKeyLeftArrow = 203, kKeyRightArrow = 205 };
// Pad controls: the first axis and the first button.
enum : int { kPadAxis = 512, kPadButton1 = 538 };

// Adds scripted input to the riders' fixture. A test sets controls, runs frames and reads the
// player, and it may install pickup hooks that are put back to the default afterwards.
class PlayerTest : public RacersTest {
protected:
    // The value stays until it is overwritten, so a control counts as held over any number of
    // frames and a test has to release it by pressing it with 0.
    void Press(int control, float value = 1.0f) { input.m_controls[0][control] = value; }
    void TearDown() override
    {
        RacersTest::TearDown();
        // Done after the base teardown, so whatever runs in there still goes through the hooks of
        // the test. Without the reset they would stay installed for the next test.
        SetRacerHooks(RacerHooks());
    }
    // Returns the log of all the frames as one string, so a test can look for a line without
    // knowing in which frame it was written.
    std::string Frames(int count)
    {
        return CapturedOutput([&] {
            for (int i = 0; i < count; ++i)
                Frame();
        });
    }

    FakeInput input;
};

TEST_F(PlayerTest, SplitsGiveLapTimesAndTheBestLap)
{
    // One checkpoint makes two splits a lap: the checkpoint itself and the line at the end of the
    // lap.
    race.m_world.m_checkpoints.Append(150.0f);
    Player* p = AddPlayer(false);
    // Checkpoint 0 takes 20 and 60, the line takes 40 and 75. The laps therefore last 40 and 75 -
    // 40 = 35 seconds, which makes 35 the best.
    for (float t : {20.0f, 40.0f, 60.0f, 75.0f}) {
        if (p->GetNextCheckpoint() == 0)
            p->PassCheckpoint(t);
        else
            p->CompleteLap(t);
    }
    EXPECT_EQ(p->GetLapCount(), 2);
    EXPECT_EQ(p->GetLapEndTime(0), 40.0f);
    EXPECT_EQ(p->GetLapEndTime(1), 75.0f);
    EXPECT_EQ(p->GetLapEndTime(2), 0.0f) << "a lap not yet ridden has no end";
    EXPECT_EQ(p->GetLapEndTime(-1), 0.0f);
    EXPECT_EQ(p->CalcBestLapTime(), 35.0f);
    EXPECT_EQ(p->GetNextCheckpoint(), 0);
    EXPECT_EQ(p->GetLastLapEndTime(), 75.0f);
    // A split in an unfinished third lap moves the next checkpoint on, but must not count as a lap
    // in the best time recorded below.
    p->PassCheckpoint(90.0f);
    EXPECT_EQ(p->GetNextCheckpoint(), 1);

    p->Finish(85.0f);
    EXPECT_EQ(p->GetBestRaceTime(), 85.0f);
    EXPECT_EQ(p->GetBestLapTime(), 35.0f);
    // A second finish replaces the finish time even though it is slower; the best race time takes
    // the smaller of the two.
    p->Finish(90.0f);
    EXPECT_EQ(p->GetBestRaceTime(), 85.0f) << "a slower finish keeps the best";
    EXPECT_EQ(p->GetFinishTime(), 90.0f);
    p->Disqualify(95.0f);
    EXPECT_TRUE(p->IsDisqualified());

    CapturedOutput([&] { p->ResetForRace(0.0f, 0.0f); });
    EXPECT_EQ(p->GetLapCount(), 0);
    EXPECT_EQ(p->GetSplitTimes().Size(), 0);
    EXPECT_FALSE(p->HasFinished() || p->IsDisqualified());
    EXPECT_EQ(p->GetBestRaceTime(), 85.0f) << "best times outlive a restart";
    EXPECT_EQ(p->GetBestLapTime(), 35.0f);
    EXPECT_EQ(p->GetLastLapEndTime(), 0.0f);
    // This one is worked out from the splits, which the reset has cleared, so it is 0 while the
    // stored best lap above is still 35.
    EXPECT_EQ(p->CalcBestLapTime(), 0.0f);
}

// Revs climb by 0.012 a frame while the key is held and fall at the same rate once it is released.
TEST_F(PlayerTest, StartRevsRiseWhileAccelerateIsHeldAndSettleNearFull)
{
    race.m_world.m_bRaceStarted = false;
    Player* p = AddPlayer(false);
    Press(kKeyA);
    // 50 frames at 0.012 give 0.6.
    Frames(50);
    EXPECT_NEAR(p->GetStartRevs(), 0.6f, 1e-4f);
    // Brings the total to 84 frames. 84 * 0.012 = 1.008, so the revs have just reached full by
    // now.
    Frames(34);
    for (int i = 0; i < 100; ++i) {
        Frames(1);
        // The tolerance is slightly more than one frame's change of 0.012, so the revs may swing
        // around full but not drift away from it.
        EXPECT_NEAR(p->GetStartRevs(), 1.0f, 0.013f);
    }
    Press(kKeyA, 0.0f);
    const float held = p->GetStartRevs();
    // 25 frames at 0.012 take off 0.3, counted from whatever value the swing had reached at the
    // release.
    Frames(25);
    EXPECT_NEAR(p->GetStartRevs(), held - 0.3f, 1e-4f);
    EXPECT_EQ(p->GetVehicle()->GetStartRevs(), p->GetStartRevs());
}

// The revs at the moment of the start decide the outcome, and the cases are picked well inside
// each of the three ranges.
TEST_F(PlayerTest, RevsAtTheStartGiveABoostAPenaltyOrNothing)
{
    struct Case {
        int frames; // of holding Accelerate before the start: 0.012 revs each
        bool boost;
        uint8_t kind;
        const char* line;
    };
    // At 0.012 a frame, 58 frames give 0.696 for the boost, 75 give 0.9 for the penalty and 42
    // give 0.504 for nothing. The expected text is matched as a part of the log, so further digits
    // do not matter.
    const Case cases[] = {{58, true, Player::kBoostStart, "BOOST 0.69"},
                          {75, true, Player::kBoostPenalty, "BOOST PENALTY 0.9"},
                          {42, false, 0, nullptr}};
    for (const Case& c : cases) {
        race.m_world.m_bRaceStarted = false;
        // Each case needs a rider with no revs left over, and the world's lists must not go on
        // naming the riders of the case before.
        players.clear();
        race.m_world.m_players.Clear();
        race.m_world.m_raceOrder.Clear();
        Player* p = AddPlayer(false, 0.0f, 0.0f);
        // Not released again in this test, so Accelerate is also held during the frames after the
        // start.
        Press(kPadButton1); // the pad binding counts as well
        Frames(c.frames);
        race.m_world.m_bRaceStarted = true;
        // The first frame after the start judges the revs and then sets them to zero, whatever the
        // outcome.
        const std::string log = Frames(1);
        EXPECT_EQ(p->IsBoosting(), c.boost) << c.frames << log;
        EXPECT_EQ(p->GetStartRevs(), 0.0f);
        if (!c.boost)
            continue;
        EXPECT_EQ(p->GetBoostKind(), c.kind);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        // The rumble of a good start grows with the time boosted: one frame is 0.02 of 3 seconds,
        // so 20000 * 0.00667 cuts to 133 and the result is 30133. The penalty has a fixed 40000.
        EXPECT_EQ(p->GetVehicle()->GetBoostRumble(),
                  c.kind == Player::kBoostStart ? 30000 + int(20000.0f * (0.02f / 3.0f)) : 40000);
        // 200 frames are 4 seconds, enough for the boost to end. Accelerate is still held, so a
        // second boost would show up in this log.
        const std::string later = Frames(200);
        EXPECT_FALSE(p->IsBoosting()) << "over after boostTime";
        // -1 stands for no boost rumble, which keeps it apart from a strength of 0.
        EXPECT_EQ(p->GetVehicle()->GetBoostRumble(), -1);
        EXPECT_EQ(later.find("BOOST"), std::string::npos) << "only the first frame after the start boosts";
    }
}

TEST_F(PlayerTest, ComputerRidersShowFixedRevsBeforeTheStart)
{
    race.m_world.m_bRaceStarted = false;
    Player* p = AddPlayer(true);
    Frames(3);
    // The human's revs build up frame by frame, but a computer rider shows 0.1 from the beginning,
    // and the start then gives it neither boost nor penalty.
    EXPECT_FLOAT_EQ(p->GetVehicle()->GetStartRevs(), 0.1f);
    race.m_world.m_bRaceStarted = true;
    Frames(1);
    EXPECT_FALSE(p->IsBoosting());
}

// Covers the order in which the sources win, the dead zone of the analog axis and mirroring,
// directly on the function and without a player.
TEST(PlayerSteering, BindingsGiveTheSteerInput)
{
    struct Case {
        PlayerBindings b;
        bool mirrored;
        float steer;
    };
    // Sets the shared-axis flag together with the value, as a pad axis would, so the cases differ
    // by the value alone.
    const auto analog = [](float v) {
        PlayerBindings b;
        b.m_bPadSteerShared = true;
        b.m_fPadSteerValue = v;
        return b;
    };
    PlayerBindings leftKey;
    leftKey.m_bSteerLeftKey = true;
    // The pad pulls right at 0.8 while the key says left; the expected -1 shows that the key wins
    // outright and the two are not added.
    PlayerBindings keysOverPad = analog(0.8f);
    keysOverPad.m_bSteerLeftKey = true;
    // The extra right control likewise beats an axis that is almost fully left.
    PlayerBindings extraOverAxis = analog(-0.9f);
    extraOverAxis.m_bExtraSteerRight = true;
    // With both pad buttons down the left one wins, rather than the two cancelling out.
    PlayerBindings buttons;
    buttons.m_bPadSteerLeft = true;
    buttons.m_bPadSteerRight = true;
    PlayerBindings extraRight;
    extraRight.m_bExtraSteerRight = true;
    // Axis values up to 0.2 count as zero and the rest is stretched to the full range: (0.6 - 0.2)
    // / 0.8 = 0.5, and 1.0 stays 1.0. Mirroring flips the sign at the end, so 0.6 gives -0.5.
    const Case cases[] = {
        {analog(0.19f), false, 0.0f}, {analog(0.6f), false, 0.5f},  {analog(1.0f), false, 1.0f},
        {analog(-1.0f), false, -1.0f}, {analog(-0.2f), false, 0.0f}, {leftKey, false, -1.0f},
        {leftKey, true, 1.0f},         {keysOverPad, false, -1.0f},  {extraOverAxis, false, 1.0f},
        {buttons, false, -1.0f},       {extraRight, false, 1.0f},    {analog(0.6f), true, -0.5f},
        {PlayerBindings(), false, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SteerFromBindings(c.b, c.mirrored), c.steer, 1e-6f) << c.b.m_fPadSteerValue;
}

TEST_F(PlayerTest, TheDefaultBindingsDriveTheHuman)
{
    Player* p = AddPlayer(false);
    struct Case {
        int control;
        float value;
        bool accelerate, brake;
        float steer;
    };
    // The axis rows repeat the dead zone through the real bindings: 0.6 arrives as 0.5 and 0.1 as
    // 0.
    const Case cases[] = {
        {kKeyA, 1, true, false, 0},          {kPadButton1, 1, true, false, 0}, {kKeyZ, 1, false, true, 0},
        {kKeyLeftArrow, 1, false, false, -1}, {kKeyRightArrow, 1, false, false, 1}, {kPadAxis, 0.6f, false, false, 0.5f},
        {kPadAxis, -1.0f, false, false, -1}, {kPadAxis, 0.1f, false, false, 0},
    };
    for (const Case& c : cases) {
        Press(c.control, c.value);
        Frames(1);
        // Released after the frame so that the next case starts with nothing pressed. The controls
        // keep what the frame wrote, so they can still be read below.
        Press(c.control, 0.0f);
        const VehicleControls& controls = *p->GetControls();
        EXPECT_EQ(controls.GetAccelerate(), c.accelerate) << c.control;
        EXPECT_EQ(controls.GetBrake(), c.brake) << c.control;
        EXPECT_NEAR(controls.GetSteer(), c.steer, 1e-6f) << c.control;
    }
    p->SetMirrored(true);
    Press(kKeyLeftArrow);
    Frames(1);
    EXPECT_EQ(p->GetControls()->GetSteer(), 1.0f) << "mirrored";
}

TEST_F(PlayerTest, ResetOnAnOpenTrackNeverGoesBehindTheGrid)
{
    struct Case {
        float raceStart, gridOffset, distance, placed;
    };
    // The lower limit is the race start less the grid offset: 10 - 5 = 5, so -3 and 3 both end at
    // 5 while 50 is left alone. With the start at 0 that limit would be -5, and the bike is put at
    // 2 instead. At the far end it stays 10 short of the track's length.
    const Case cases[] = {{0.0f, 5.0f, -3.0f, 2.0f}, {10.0f, 5.0f, -3.0f, 5.0f}, {10.0f, 5.0f, 3.0f, 5.0f},
                          {10.0f, 5.0f, 50.0f, 50.0f}, {0.0f, 0.0f, 5000.0f, track->GetLength() - 10.0f}};
    race.m_world.m_bRaceStarted = false; // placed at once, without looking for a free spot
    for (const Case& c : cases) {
        race.m_world.m_fRaceStart = c.raceStart;
        // The grid offset belongs to the player, so each case adds a new one; the earlier ones
        // stay on the track, which does not matter before the start.
        Player* p = AddPlayer(false, c.gridOffset);
        p->Reset(c.distance, 0.0f);
        EXPECT_FLOAT_EQ(p->GetTrackSample().distance, c.placed) << c.distance;
    }
}

TEST_F(PlayerTest, ResetAfterTheStartTakesTheFirstFreeSpotBehind)
{
    Player* ahead = AddPlayer(true);
    ahead->Reset(100.0f, 0.0f);
    Player* me = AddPlayer(true);
    // 110 is 10 m ahead of the rider at 100, inside its 20 m, so the place becomes 100 - 7.5 =
    // 92.5. The 130 tried next is 30 m ahead and therefore free.
    me->Reset(110.0f, 0.0f);
    EXPECT_FLOAT_EQ(me->GetTrackSample().distance, 92.5f) << "within 20 m ahead of a rider: 7.5 m behind it";
    me->Reset(130.0f, 0.0f);
    EXPECT_FLOAT_EQ(me->GetTrackSample().distance, 130.0f);
    me->Reset(95.0f, 0.0f);
    EXPECT_FLOAT_EQ(me->GetTrackSample().distance, 92.5f) << "within 7.5 m behind";
    // The second argument is a share of the track's half width, so 1 means 6 m to the side, and
    // the same distance along the track is then allowed.
    me->Reset(100.0f, 1.0f);
    EXPECT_FLOAT_EQ(me->GetTrackSample().distance, 100.0f) << "6 m across is clear of it";
    EXPECT_NEAR(me->GetVehicle()->GetPosition().x, 6.0f, 1e-4f);
}

TEST_F(PlayerTest, ResetAfterTheStartStopsAtTheFirstRiderNearTheStart)
{
    race.m_world.m_fRaceStart = 0.0f;
    Player* other = AddPlayer(true);
    other->Reset(2.0f, 0.0f);
    Player* me = AddPlayer(true);
    me->Reset(-3.0f, 0.0f);
    // Another step back from the rider at 2 would be 2 - 7.5 = -5.5, before the start of the
    // track, so the search ends there and the place remains 2.
    EXPECT_FLOAT_EQ(me->GetTrackSample().distance, 2.0f);
}

TEST_F(PlayerTest, ResetWithoutAFreeSpotWaitsForTheNextUpdate)
{
    // Ten riders from 200 down to 132.5, spaced exactly as far apart as the search steps back.
    // Each step from 200 lands on the next rider until the search gives up.
    for (int k = 0; k < 10; ++k)
        AddPlayer(true)->Reset(200.0f - 7.5f * k, 0.0f);
    Player* me = AddPlayer(true);
    me->Reset(150.0f, 0.0f);
    // Copied before the reset that fails, since that one must leave the bike where it is and just
    // note that it has to be tried again.
    const lmVector3 before = me->GetVehicle()->GetPosition();
    std::string log = CapturedOutput([&] { me->Reset(200.0f, 0.0f); });
    EXPECT_NE(log.find("Player::Reset - Problem finding reset position, waiting til next tick\n"), std::string::npos);
    EXPECT_TRUE(me->IsResetRetryPending());
    EXPECT_EQ(me->GetVehicle()->GetPosition().z, before.z) << "not moved";
}

TEST_F(PlayerTest, AStuckComputerRiderAsksForAResetAfterFiveSeconds)
{
    Player* stuck = AddPlayer(true);
    stuck->Reset(50.0f, -0.5f);
    Player* riding = AddPlayer(true);
    riding->Reset(100.0f, 0.5f);
    stuck->SetPlace(1);
    riding->SetPlace(0);
    // The race order has to agree with the places set above, as both describe who is leading.
    race.m_world.m_raceOrder[0] = riding;
    race.m_world.m_raceOrder[1] = stuck;
    stuck->GetVehicle()->SetMaxSpeed(0.0f); // the throttle does nothing
    // 245 frames are 4.9 seconds, just short of the limit; the ten frames below bring it to 5.1.
    Frames(245);
    EXPECT_FALSE(stuck->IsResetRequested());
    EXPECT_GT(stuck->GetStuckTime(), 4.8f);
    Frames(10);
    EXPECT_TRUE(stuck->IsResetRequested());
    EXPECT_FALSE(riding->IsResetRequested()) << "riding on is progress";
    EXPECT_EQ(riding->GetStuckTime(), 0.0f);
    // Resetting on the spot has to clear both the clock and the request, or the rider would be
    // reset again straight away.
    stuck->ResetHere();
    EXPECT_EQ(stuck->GetStuckTime(), 0.0f);
    EXPECT_FALSE(stuck->IsResetRequested());
}

TEST_F(PlayerTest, ExtentsSpanTheBikeAlongAndAcrossTheTrack)
{
    Player* p = AddPlayer(false);
    p->Reset(120.0f, 0.5f);
    // The extents are worked out here from the bike's current place, so they have to be refreshed
    // after a reset before they are read.
    p->UpdateBounds();
    const float* e = p->GetExtents();
    // The bike reaches 1.2 m to the front and back of 120. Across, 0.5 of the 6 m half width puts
    // its middle at 3, with 0.4 on either side.
    EXPECT_NEAR(e[Player::kAlongMin], 118.8f, 1e-3f);
    EXPECT_NEAR(e[Player::kAlongMax], 121.2f, 1e-3f);
    EXPECT_NEAR(e[Player::kLateralMin], 2.6f, 1e-3f);
    EXPECT_NEAR(e[Player::kLateralMax], 3.4f, 1e-3f);

    race.m_world.m_fRaceStart = 20.0f;
    EXPECT_EQ(p->GetRaceDistance(), 0.0f) << "nothing before the start line";
    p->SetStartLineCrossed(true);
    // Measured from the front of the bike to the race start: 121.2 - 20 = 101.2. Each completed
    // lap then adds one track length.
    EXPECT_NEAR(p->GetRaceDistance(), 101.2f, 1e-3f);
    p->CompleteLap(10.0f);
    EXPECT_NEAR(p->GetRaceDistance(), track->GetLength() + 101.2f, 1e-2f);
}

// Pickups as the pickup objects would run them: a type and an effect clock.
struct FakePickup {
    int type;
    // Seconds of effect left. The fake counts as active while this is above zero, so it may run
    // below zero without harm.
    float left;
    lmVector3 launchedAt{0, 0, 0};
};
// Outlives the single test, so a test that compares it has to clear it first.
std::vector<std::string> g_pickupEvents;

// Lets the player run without real pickups. The pointers it handles are FakePickup objects cast to
// Pickup, so they may be used through these hooks but must not be dereferenced as a Pickup.
RacerHooks PickupHooks()
{
    RacerHooks h;
    h.createPickup = [](const lmVector3&, int type) { return reinterpret_cast<Pickup*>(new FakePickup{type, 0.0f}); };
    // Deletes, so it may be given just what createPickup has made; the pickups declared in the
    // tests are locals and must not end up here.
    h.destroyPickup = [](Pickup* p) { delete reinterpret_cast<FakePickup*>(p); };
    // Records whether the activation was forced, which tells a pickup taken in hand from one
    // placed on the track.
    h.activatePickup = [](Pickup* p, bool force) {
        g_pickupEvents.push_back(force ? "activate force" : "activate");
        return reinterpret_cast<FakePickup*>(p)->type;
    };
    // Each effect lasts one second whatever the type, so 50 frames of 0.02 s use it up.
    h.triggerPickup = [](Pickup* p) { reinterpret_cast<FakePickup*>(p)->left = 1.0f; };
    h.updatePickup = [](Pickup* p, float dt) { reinterpret_cast<FakePickup*>(p)->left -= dt; };
    h.isPickupActive = [](const Pickup* p) { return reinterpret_cast<const FakePickup*>(p)->left > 0.0f; };
    h.getPickupType = [](const Pickup* p) { return reinterpret_cast<const FakePickup*>(p)->type; };
    h.getPickupTimeLeft = [](const Pickup* p) { return reinterpret_cast<const FakePickup*>(p)->left; };
    h.launchPickup = [](Pickup* p, const lmVector3& at, const lmVector3&) {
        reinterpret_cast<FakePickup*>(p)->launchedAt = at;
    };
    return h;
}

TEST_F(PlayerTest, APickupIsHeldUntilFiredAndItsEffectEnds)
{
    SetRacerHooks(PickupHooks());
    g_pickupEvents.clear();
    Player* me = AddPlayer(false);
    me->Reset(50.0f, 0.0f);
    Player* cpu = AddPlayer(true);
    cpu->Reset(100.0f, 0.5f);
    Player* near = AddPlayer(true);
    near->Reset(56.0f, 0.5f);
    FakePickup shrink{Player::kPickupShrink, 0.0f};
    FakePickup bomb{Player::kPickupBomb, 0.0f};

    EXPECT_TRUE(me->CollectPickup(reinterpret_cast<Pickup*>(&shrink)));
    EXPECT_FALSE(me->CollectPickup(reinterpret_cast<Pickup*>(&bomb))) << "one held at a time";
    // A single unforced entry: the pickup that was taken is activated, the refused one is not.
    EXPECT_EQ(g_pickupEvents, std::vector<std::string>{"activate"});

    std::string log = CapturedOutput([&] { me->UsePickup(); });
    EXPECT_NE(log.find("TRIGGERED SHRINKER EFFECT\n"), std::string::npos);
    EXPECT_EQ(me->GetHeldPickup(), nullptr);
    EXPECT_EQ(me->GetActivePickups().Size(), 1);
    EXPECT_EQ(cpu->GetSpeedScale(), 0.75f);
    // 0.75 of the computer rider's 45. The speed drops to three quarters while the model's matrix
    // below goes down to half.
    EXPECT_FLOAT_EQ(cpu->GetVehicle()->GetPhysics()->GetTopSpeed(), 33.75f);
    EXPECT_EQ(cpu->GetVehicle()->GetShrinkMatrix()[0][0], 0.5f);
    EXPECT_EQ(me->GetSpeedScale(), 1.0f) << "the user keeps its size";
    // 60 frames are 1.2 seconds, past the one second of the fake effect.
    log = Frames(60);
    EXPECT_NE(log.find("SHRINKER EFFECT OFF\n"), std::string::npos);
    EXPECT_EQ(me->GetActivePickups().Size(), 0);
    EXPECT_EQ(cpu->GetSpeedScale(), 1.0f);
    EXPECT_EQ(cpu->GetVehicle()->GetShrinkMatrix()[0][0], 1.0f);

    me->SetScale(0.75f);
    // The human's own top speed is 35, so the same scale gives 26.25.
    EXPECT_FLOAT_EQ(me->GetVehicle()->GetPhysics()->GetTopSpeed(), 26.25f);
    me->SetScale(1.0f);

    // The riders have moved during the 60 frames, so they are put back to bring one near the bomb
    // and leave the other far away.
    me->Reset(50.0f, 0.0f);
    near->Reset(56.0f, 0.5f);
    cpu->Reset(100.0f, 0.5f);
    EXPECT_TRUE(me->CollectPickup(reinterpret_cast<Pickup*>(&bomb)));
    log = CapturedOutput([&] { me->UsePickup(); });
    EXPECT_NE(log.find("TRIGGERED BOMB EFFECT\n"), std::string::npos);
    EXPECT_EQ(near->GetVehicle()->GetKnockTimer(), 3.0f) << "6 m away";
    EXPECT_EQ(cpu->GetVehicle()->GetKnockTimer(), 0.0f) << "50 m away";
    EXPECT_EQ(me->GetVehicle()->GetKnockTimer(), 0.0f);
}

TEST_F(PlayerTest, ABoostPickupBoostsUntilItsEffectEnds)
{
    SetRacerHooks(PickupHooks());
    Player* me = AddPlayer(false);
    FakePickup boost{Player::kPickupBoost, 0.0f};
    ASSERT_TRUE(me->CollectPickup(reinterpret_cast<Pickup*>(&boost)));
    CapturedOutput([&] { me->UsePickup(); });
    EXPECT_TRUE(me->IsBoosting());
    // A boost from a pickup lasts as long as the pickup's effect and does not use the clock of the
    // start boost.
    EXPECT_EQ(me->GetBoostTimeLeft(), 0.0f) << "no start boost clock";
    // Half a second, with the effect still running; the 30 frames below bring it to 1.1 seconds
    // and past its end.
    Frames(25);
    EXPECT_TRUE(me->IsBoosting());
    const std::string log = Frames(30);
    EXPECT_FALSE(me->IsBoosting());
    EXPECT_NE(log.find("BOOST EFFECT OFF\n"), std::string::npos);

    FakePickup rocket{Player::kPickupRocket, 0.0f};
    ASSERT_TRUE(me->CollectPickup(reinterpret_cast<Pickup*>(&rocket)));
    me->UsePickup();
    // The boost has left the list by now, so the rocket is its first entry. The cast back to the
    // fake gives access to the recorded launch point, 1 m above the bike.
    const auto* fired = reinterpret_cast<const FakePickup*>(me->GetActivePickups()[0]);
    EXPECT_NEAR(fired->launchedAt.y, me->GetVehicle()->GetPosition().y + 1.0f, 1e-5f);
}

TEST_F(PlayerTest, UsePickupBindingFiresOnlyForTheHuman)
{
    SetRacerHooks(PickupHooks());
    Player* me = AddPlayer(false);
    Player* cpu = AddPlayer(true);
    FakePickup bully{Player::kPickupBully, 0.0f};
    me->CollectPickup(reinterpret_cast<Pickup*>(&bully));
    cpu->CollectPickup(reinterpret_cast<Pickup*>(&bully));
    // Both riders hold a pickup when the key goes down, so the one frame shows who reacts to it.
    Press(kKeyLeftCtrl);
    const std::string log = Frames(1);
    EXPECT_TRUE(me->IsBully());
    EXPECT_NE(log.find("TRIGGERED BULLY EFFECT\n"), std::string::npos);
    EXPECT_NE(cpu->GetHeldPickup(), nullptr) << "computer riders never fire";
}

} // namespace
