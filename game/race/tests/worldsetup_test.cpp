// Setting up, pausing, restarting and tearing down a race world on the generated ring: the grid, the
// computer riders' vehicles, the race line's start and end, the clear colour, the settling, the lap
// count of each mode, the pickups and props, and the tracks nothing can be raced on.
#include "worldtesting.h"

#include "computerrider.h"
#include "effects/pickup.h"
#include "effects/prop.h"
#include "race/player.h"
#include "race/vehicle.h"
#include "race/view.h"

#include "kelvane/physics/lphysicsbody.h"

#include "kelvane/platform/lassert.h"

#include <cmath>

namespace Kelvane_lib::test {

namespace {

using WorldSetup = WorldTest;

bool Has(const std::string& log, const char* text) { return log.find(text) != std::string::npos; }

// With n riders, rider i stands at -0.5 + i/n of the track's width, so four riders get -0.5,
// -0.25, 0 and 0.25, and two get -0.5 and 0. A lone rider is the exception: setup puts it in the
// middle, while a restart uses the formula and gives -0.5.
TEST_F(WorldSetup, GridPlacesTheRidersAcrossTheTrack)
{
    WriteData();
    const struct {
        int cpu;
        std::vector<float> laterals;
        std::vector<float> afterRestart;
    } cases[] = {
        {0, {0.0f}, {-0.5f}}, // a lone rider restarts at -w/2
        {3, {-0.5f, -0.25f, 0.0f, 0.25f}, {-0.5f, -0.25f, 0.0f, 0.25f}},
        {1, {-0.5f, 0.0f}, {-0.5f, 0.0f}},
    };
    for (const auto& c : cases) {
        World& w = MakeWorld(Settings(c.cpu, 1));
        // The counts must match before the loops below index the expected laterals by player, or
        // they would read past the vector's end.
        ASSERT_EQ(w.GetPlayerCount(), int(c.laterals.size()));
        for (int i = 0; i < w.GetPlayerCount(); ++i) {
            EXPECT_FLOAT_EQ(w.GetPlayer(i)->GetGridLateral(), c.laterals[size_t(i)]) << c.cpu << " cpu, player " << i;
            EXPECT_FLOAT_EQ(w.GetPlayer(i)->GetGridForwardOffset(), 3.0f);
            EXPECT_EQ(w.GetPlayer(i)->GetNumber(), i);
            EXPECT_EQ(w.GetPlayer(i)->IsCPU(), i > 0);
            // Before anyone has moved, the places follow the grid order.
            EXPECT_EQ(w.GetPlayerByPlace(i), w.GetPlayer(i));
        }
        // The restart's log is captured and dropped here; its text is checked in
        // RestartPutsTheRaceBackToItsStart.
        CapturedOutput([&] { w.Restart(); });
        for (int i = 0; i < w.GetPlayerCount(); ++i)
            EXPECT_FLOAT_EQ(w.GetPlayer(i)->GetGridLateral(), c.afterRestart[size_t(i)]) << c.cpu << " cpu, player " << i;
        ASSERT_EQ(w.GetViewCount(), 1);
        EXPECT_EQ(w.GetMainView()->GetPlayer(), w.GetPlayer(0));
    }
}

// Vehicle indices count the hidden entries too, so First is 0, Hidden is 1 and Third is 2. The
// first computer rider searches on from the human's 0, passes 1 and takes 2; the second wraps
// round to 0.
TEST_F(WorldSetup, ComputerRidersTakeTheNextVisibleVehicles)
{
    RingTrack track;
    track.vehiclesIni = "[first]\nname=First\n[hidden]\nname=Hidden\nhidden=true\n[third]\nname=Third\n";
    WriteData(track);
    const int asserts = lPlatform_AssertCount();
    World& w = MakeWorld(Settings(2, 1));
    ASSERT_EQ(w.GetPlayerCount(), 3);
    EXPECT_EQ(w.GetPlayer(0)->GetVehicleIndex(), 0);
    EXPECT_EQ(w.GetPlayer(1)->GetVehicleIndex(), 2) << "the hidden one is stepped over";
    EXPECT_EQ(w.GetPlayer(2)->GetVehicleIndex(), 0) << "after wrapping, the human's own";
    // Making this world raises exactly one assertion. The count is compared with the one taken
    // before MakeWorld because other tests may already have raised some.
    EXPECT_EQ(lPlatform_AssertCount(), asserts + 1);
}

// A track difficulty of 0.5 must land from 0.35 up to, but not including, 0.65, which is 0.15 to
// either side.
TEST_F(WorldSetup, ComputerRidersGetTheTracksDifficultyWithASpread)
{
    RingTrack track;
    track.keys["fAIDifficulty"] = "0.5";
    WriteData(track);
    World& w = MakeWorld(Settings(3, 1));
    // Player 0 is the human, so the computer riders start at 1.
    for (int i = 1; i < w.GetPlayerCount(); ++i) {
        const float d = w.GetPlayer(i)->GetAIController()->GetDifficulty();
        EXPECT_GE(d, 0.35f);
        EXPECT_LT(d, 0.65f);
    }
}

// A start offset moves the start along the race line, and a negative one also pushes the grid
// forward by its size: 3 + 5 = 8 for -5, and 3 + 2000 = 2003 for -2000. A positive offset leaves
// the grid at 3.
TEST_F(WorldSetup, RaceStartAndEndOnTheRaceLine)
{
    const struct {
        const char* startOffset;
        const char* endOffset;
        float start;  // in lengths of the track, from the start line
        float ahead;  // grid forward offset
        const char* warning;
    } cases[] = {
        {"0", "0", 0.0f, 3.0f, nullptr},
        {"-5", "0", -5.0f, 8.0f, nullptr}, // a negative start has the length added once
        {"10", "25", 10.0f, 3.0f, nullptr}, // a looped track ends where it starts
        {"-2000", "0", 0.0f, 2003.0f, "Race start is less than 0m, clamping"},
    };
    for (const auto& c : cases) {
        RingTrack track;
        track.keys["fRaceStartOffset"] = c.startOffset;
        track.keys["fRaceEndOffset"] = c.endOffset;
        WriteData(track);
        World& w = MakeWorld(Settings(0, 1));
        const float L = Length();
        // An offset of -5 is expected at L - 5. In the -2000 case adding the length once still
        // leaves a negative start, which is clamped to 0, so the table holds 0 for it.
        float expected = c.start < 0.0f ? c.start + L : c.start;
        // The start line lies at the ring's first point, 0 or the full length along the line.
        const float line = w.GetRaceStart() - expected;
        EXPECT_TRUE(std::fabs(line) < 0.5f || std::fabs(line - L) < 0.5f || std::fabs(line + L) < 0.5f)
            << c.startOffset << ": start " << w.GetRaceStart() << " of " << L;
        if (c.warning) {
            // A clamped start is exactly 0, a tighter check than the tolerance above.
            EXPECT_FLOAT_EQ(w.GetRaceStart(), 0.0f);
            EXPECT_TRUE(Has(setupLog, c.warning)) << setupLog;
        }
        // This must hold for the end offset of 25 too, since that offset has no effect on a loop.
        EXPECT_FLOAT_EQ(w.GetRaceEnd(), w.GetRaceStart()) << c.startOffset;
        EXPECT_FLOAT_EQ(w.GetPlayer(0)->GetGridForwardOffset(), c.ahead);
        EXPECT_TRUE(Has(setupLog, "Start is ")) << setupLog;
    }
}

// The colour is packed as alpha, red, green, blue from the top byte down, and each component is
// scaled by 255 and cut to a whole number: 0.5 gives 127.5, so 7F, and 0.25 gives 63.75, so 3F.
// Unclamped, 1.5 would give 382, which no longer fits in a byte and would spill into the alpha.
TEST_F(WorldSetup, ClearColourIsTheFogColourWithOpaqueAlpha)
{
    const struct {
        const char* r;
        const char* g;
        const char* b;
        uint32_t colour;
    } cases[] = {
        {"1.0", "0.5", "0.0", 0xFFFF7F00u},
        {"0.5", "0.25", "1.0", 0xFF7F3FFFu},
        // Outside 0 to 1 a component is held to its own byte.
        {"1.5", "-0.2", "2.0", 0xFFFF00FFu},
    };
    for (const auto& c : cases) {
        RingTrack track;
        track.keys["fFogColourR"] = c.r;
        track.keys["fFogColourG"] = c.g;
        track.keys["fFogColourB"] = c.b;
        WriteData(track);
        EXPECT_EQ(MakeWorld(Settings(0, 1)).GetClearColour(), c.colour) << c.r << " " << c.g << " " << c.b;
    }
}

// Setup already steps the physics, so the riders have dropped onto the ground before the first
// frame. Those steps are counted by GetStepCount but leave the countdown at its full 4 seconds.
TEST_F(WorldSetup, SettlingRuns126StepsAndTheRidersComeToRest)
{
    WriteData();
    World& w = MakeWorld(Settings(1, 1));
    EXPECT_EQ(w.GetStepCount(), 126);
    EXPECT_EQ(w.GetPlayState(), World::kPlaying);
    EXPECT_FALSE(w.IsRaceStarted());
    EXPECT_FLOAT_EQ(w.GetCountdownLeft(), 4.0f);
    for (int i = 0; i < w.GetPlayerCount(); ++i) {
        const lmVector3& p = w.GetPlayer(i)->GetVehicle()->GetPosition();
        // The lower bound catches a vehicle that fell through the surface, the upper one a vehicle
        // still in the air or thrown up by the settling.
        EXPECT_GT(p.y, 0.0f) << "on the ground, not through it";
        EXPECT_LT(p.y, 1.5f);
    }
}

// The settings ask for 5 laps and the track says 4 and 3, so each result shows its source: a quick
// race takes the 5 of the settings, a time trial the track's 3, and a tournament runs 1 here,
// neither the 5 nor the 4. The unknown mode 7 is turned into a quick race and keeps the 5.
TEST_F(WorldSetup, LapCountAndLogByMode)
{
    RingTrack track;
    track.keys["numLaps"] = "4";
    track.keys["numTimeTrialLaps"] = "3";
    WriteData(track);
    const struct {
        int32_t mode;
        int laps;
        int32_t worldMode;
        const char* line;
    } cases[] = {
        {GameMode_QuickRace, 5, GameMode_QuickRace, "WORLD   : Mode    : Quick Race\n"},
        {GameMode_TimeTrial, 3, GameMode_TimeTrial, "WORLD   : Mode    : Time Trial\n"},
        {GameMode_Tournament, 1, GameMode_Tournament, "WORLD   : Mode    : Tournament\n"},
        {7, 5, GameMode_QuickRace, "WORLD   : Mode    : Unknown (defaulting to Quick Race)\n"},
    };
    for (const auto& c : cases) {
        World& w = MakeWorld(Settings(0, 5, c.mode));
        EXPECT_EQ(w.GetLapCount(), c.laps) << c.mode;
        EXPECT_EQ(w.GetMode(), c.worldMode);
        EXPECT_TRUE(Has(setupLog, c.line)) << setupLog;
        EXPECT_TRUE(Has(setupLog, "WORLD   : Track   : 0 - Ring\n"));
        EXPECT_TRUE(Has(setupLog, "WORLD   : Vehicle : 0 - Bike\n"));
        EXPECT_TRUE(Has(setupLog, "WORLD   : Time Out : 10.00 after 4 players finish\n"));
        // Comparing the two truths checks both directions: the cup line is there in a tournament
        // and absent in the other modes.
        EXPECT_EQ(Has(setupLog, "WORLD   : Cup     : 0 - Cup\n"), c.mode == GameMode_Tournament);
    }
}

// Each call that does not fit the present state must do nothing and log nothing; an empty captured
// log is how that is seen.
TEST_F(WorldSetup, PlayStates)
{
    WriteData();
    World& w = MakeWorld(Settings(0, 1));
    // The clock has to be past 0 first, otherwise a second BeginPlay that wrongly reset it would
    // go unnoticed.
    Frames(10);
    const float clock = w.GetPlayClock();
    EXPECT_EQ(CapturedOutput([&] { w.BeginPlay(); }), "") << "already playing";
    EXPECT_FLOAT_EQ(w.GetPlayClock(), clock);

    EXPECT_EQ(CapturedOutput([&] { w.ContinuePlay(); }), "") << "not paused";
    EXPECT_EQ(CapturedOutput([&] { w.PausePlay(); }), "WORLD   : PausePlay\n");
    EXPECT_TRUE(w.IsPaused());
    Frames(10);
    EXPECT_FLOAT_EQ(w.GetPlayClock(), clock) << "a paused world does not move";
    EXPECT_EQ(CapturedOutput([&] { w.PausePlay(); }), "");
    EXPECT_EQ(CapturedOutput([&] { w.ContinuePlay(); }), "WORLD   : ContinuePlay\n");
    Frames(1);
    // One frame adds exactly one step: the ten frames spent paused are not caught up afterwards.
    EXPECT_FLOAT_EQ(w.GetPlayClock(), clock + kStep);

    const std::string log = CapturedOutput([&] { w.Deinit(); });
    // The three messages are searched for as one string, so their order is checked as well: play
    // ends before the views are deleted.
    EXPECT_TRUE(Has(log, "WORLD   : World deinit\nWORLD   : EndPlay\nDeleting view ")) << log;
    // The world object outlives Deinit and still answers, with no players, no level and a stopped
    // state.
    EXPECT_EQ(w.GetPlayerCount(), 0);
    EXPECT_EQ(w.GetLevel(), nullptr);
    EXPECT_EQ(w.GetPlayState(), World::kNotPlaying);
}

// The race is first run well past its start, so that every value the restart has to clear differs
// from its starting value.
TEST_F(WorldSetup, RestartPutsTheRaceBackToItsStart)
{
    WriteData();
    World& w = MakeWorld(Settings(1, 1));
    RunToStart();
    Frames(100);
    ASSERT_TRUE(w.IsRaceStarted());
    w.SetRecordTime(55.0f);
    const int steps = w.GetStepCount();
    const std::string log = CapturedOutput([&] { w.Restart(); });
    EXPECT_TRUE(Has(log, "Restarting race...\n")) << log;
    EXPECT_TRUE(Has(log, "WORLD   : BeginPlay\n"));
    // The step count is not cleared by a restart. It goes up by 126 because the world settles
    // again, just as in setup.
    EXPECT_EQ(w.GetStepCount(), steps + 126);
    EXPECT_FALSE(w.IsRaceStarted());
    EXPECT_FLOAT_EQ(w.GetRaceTime(), 0.0f);
    EXPECT_FLOAT_EQ(w.GetCountdownLeft(), 4.0f);
    EXPECT_FLOAT_EQ(w.GetPlayClock(), 0.0f);
    EXPECT_FLOAT_EQ(w.GetRecordTime(), 55.0f) << "records are kept";
    for (int i = 0; i < w.GetPlayerCount(); ++i) {
        EXPECT_EQ(w.GetPlayer(i)->GetLapCount(), 0);
        EXPECT_FALSE(w.GetPlayer(i)->IsTracked());
    }
    // The second countdown must also run out and start the race, which shows that no started flag
    // was left behind.
    EXPECT_NE(RunToStart().find("Race started"), std::string::npos);
}

// The track lists a fixed boost, a random pickup and a fixed rocket, and they keep that order in
// the world.
TEST_F(WorldSetup, PickupsAndPropsOfTheTrack)
{
    RingTrack track;
    track.pickups = {{"pickup_boost01", 30.0f}, {"pickup_random01", 60.0f}, {"pickup_rocket01", 90.0f}};
    track.props = {45.0f, 135.0f};
    WriteData(track);
    World& w = MakeWorld(Settings(0, 1));
    ASSERT_EQ(w.GetPickupCount(), 3);
    EXPECT_EQ(w.GetPickup(0)->GetType(), Pickup::kBoost);
    EXPECT_TRUE(w.GetPickup(1)->IsRandom());
    // A random pickup already has a real type after setup. Which one is left to chance, so the
    // test asks just for one that is not negative.
    EXPECT_GE(w.GetPickup(1)->GetType(), 0);
    EXPECT_EQ(w.GetPickup(2)->GetType(), Pickup::kRocket);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(w.GetPickup(i)->HasModel());
        // The bounds are equally wide whatever the type, the random one included.
        EXPECT_FLOAT_EQ(w.GetPickup(i)->GetBoundsMax().x - w.GetPickup(i)->GetBoundsMin().x, 48.0f);
    }
    ASSERT_EQ(w.GetPropCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const Prop& prop = *w.GetProp(i);
        EXPECT_TRUE(prop.IsActive());
        EXPECT_EQ(prop.GetBoxCount(), 1);
        lmMatrix4 M;
        prop.GetBody()->GetTransform(M);
        // Row 3 of the matrix holds the position, and its second entry is the height.
        EXPECT_NEAR(M[3][1], 0.6f, 0.1f) << "resting on the ground after settling";
    }
}

// A prop that cannot be loaded keeps its slot, so the count stays 1, but it is inactive and has no
// body. Code that walks the props has to allow for a null body.
TEST_F(WorldSetup, AMissingPropSceneLeavesThePropOut)
{
    RingTrack track;
    track.props = {45.0f};
    WriteData(track);
    // This comes after WriteData so that the unreadable text is what the world finds in the
    // scene's place.
    dir.Write("3d/props/barrel.scn", "not a scene");
    World& w = MakeWorld(Settings(0, 1));
    EXPECT_TRUE(Has(setupLog, "Failed to load prop 3d/props/barrel.scn\n")) << setupLog;
    ASSERT_EQ(w.GetPropCount(), 1);
    EXPECT_FALSE(w.GetProp(0)->IsActive());
    EXPECT_EQ(w.GetProp(0)->GetBody(), nullptr);
    // Stepping the world with the empty prop in it is the check here: these frames must simply run
    // through.
    Frames(10);
}

// Two computer riders are asked for, yet nobody is created. The race counts as over from the
// beginning, and the time since its end keeps running without any riders.
TEST_F(WorldSetup, ATrackWithoutRaceLinesHasNoRace)
{
    RingTrack track;
    track.raceLines = false;
    WriteData(track);
    World& w = MakeWorld(Settings(2, 1));
    EXPECT_TRUE(Has(setupLog, "no race lines or no collision surface")) << setupLog;
    EXPECT_EQ(w.GetPlayerCount(), 0);
    EXPECT_TRUE(w.IsRaceOver()) << "the game goes on to the results";
    Frames(300);
    EXPECT_GT(w.GetTimeSinceEnd(), 5.0f);
    // The view exists even without a rider to follow, so code that uses a view must accept a null
    // player.
    ASSERT_EQ(w.GetViewCount(), 1);
    EXPECT_EQ(w.GetMainView()->GetPlayer(), nullptr);
    // A restart has no grid to fill here and must still return.
    CapturedOutput([&] { w.Restart(); });
}

TEST_F(WorldSetup, AnUnknownTrackHasNoRace)
{
    WriteData();
    RaceSettings settings = Settings(0, 1);
    // The written data has no track at index 3, so this world has no race either, and it must
    // still be able to run frames.
    settings.m_trackIndex = 3;
    World& w = MakeWorld(settings);
    EXPECT_EQ(w.GetPlayerCount(), 0);
    EXPECT_TRUE(w.IsRaceOver());
    Frames(10);
}

} // namespace

} // namespace Kelvane_lib::test
