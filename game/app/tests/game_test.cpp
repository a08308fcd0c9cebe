// The game object's state machine against a fake menu and race world: each case puts the menu in a
// state, sets up the world and the input, runs one Update and compares the calls made.
#include "gamefakes.h"
#include "app/game.h"

#include "tempdir.h"
#include "data/appframehooks.h"
#include "data/descriptions.h"
#include "data/gamedata.h"
#include "data/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace Kelvane_lib;
using namespace gamefakes;

namespace {

// The print hook in the overlay test captures nothing, so it reaches its results through these two
// globals.
std::vector<std::string> g_printed;
std::vector<float> g_printedY;

// Gives each test a new Game on top of the fakes. TearDown undoes the steps of SetUp in reverse
// order, so the input, the fakes and the quick fades are still in place while the game is
// destroyed.
class GameTest : public testing::Test {
protected:
    void SetUp() override
    {
        lInput::SetCurrent(&input);
        UseQuickMusicFades();
        // This global outlives a test, so it is reset here to keep one test's player out of the
        // next.
        g_nextHuman = FakeWorld::Player();
        // Must come before the Game is built, because Menu() casts the game's menu to the fake
        // type.
        InstallFakes();
        CapturedOutput([&] { game = new Game(); });
        // Drops the calls made during construction, so a test sees only its own.
        Events().clear();
    }
    void TearDown() override
    {
        // The pointer may be null here when a test has destroyed the game itself.
        CapturedOutput([&] { delete game; });
        RemoveFakes();
        RestoreMusicFades();
        lInput::SetCurrent(nullptr);
    }

    FakeMenu& Menu() { return *static_cast<FakeMenu*>(game->GetMenu()); }
    // Null while no race is loaded.
    FakeWorld* World() { return static_cast<FakeWorld*>(game->GetWorld()); }
    // Returns a reference, so a test can press a control by writing to it and later read whether
    // the game reset it.
    float& Key(int control) { return input.m_controls[0][control]; }

    // Runs one update, keeping its log; the events start afresh.
    bool Update(float dt = 0.02f)
    {
        Events().clear();
        bool result = false;
        log = CapturedOutput([&] { result = game->Update(dt); });
        return result;
    }

    // A race of the mode, built through the start state, running in state 3.
    FakeWorld& Race(int32_t mode)
    {
        Menu().m_settings.m_mode = mode;
        Menu().m_state = MenuState_StartRace;
        Update();
        // Dereferences the world, so this helper works only while the fakes provide one.
        return *World();
    }

    FakeInput input;
    Game* game = nullptr;
    // Holds the output of the latest Update only.
    std::string log;
};

// The defaults describe a case without race or input whose update returns true and ends in the
// front end without a world, so a row names just what differs from that.
struct UpdateCase {
    const char* name;
    MenuState state;
    bool race = false; // a world of `mode`, started through state 4
    int32_t mode = GameMode_QuickRace;
    bool raceOver = false;
    float timeSinceEnd = 0.0f;
    bool paused = false;
    // The next three fields go to the human player, while recordTime goes to the world.
    bool finished = false;
    float finishTime = 0.0f;
    float bestRace = 0.0f;
    float recordTime = 0.0f;
    bool escape = false;
    int32_t padStatus = 0;
    // Expected:
    const char* events = "";
    MenuState after = MenuState_FrontEnd;
    bool worldAfter = false;
    bool result = true;
    // Null leaves the log unchecked.
    const char* logLine = nullptr;
};

// The events are listed in call order. SetState(5) goes with MenuState_Paused and SetState(10)
// with MenuState_TimeTrialRetry, as the states after these rows show. The rows around 5 s fix the
// limit as exclusive: at 5.0 the world still steps, at 5.5 it is deleted and the menu gets one
// result row. In the time-trial rows a record of 0 means there is none yet, so 61.5 is taken over
// 0 but not over 60, while 59 replaces 60.
const UpdateCase kUpdateCases[] = {
    {.name = "initial state steps the menu", .state = MenuState_Initial, .events = "menu.Update",
     .after = MenuState_Initial},
    {.name = "front end steps the menu", .state = MenuState_FrontEnd, .events = "menu.Update"},
    {.name = "pop-up steps the menu", .state = MenuState_PopUp, .events = "menu.Update", .after = MenuState_PopUp},
    {.name = "pause without a world", .state = MenuState_Paused, .events = "menu.Update", .after = MenuState_Paused},
    {.name = "quit confirmation", .state = MenuState_QuitConfirm, .events = "menu.Update",
     .after = MenuState_QuitConfirm},
    {.name = "retry offer", .state = MenuState_TimeTrialRetry, .events = "menu.Update",
     .after = MenuState_TimeTrialRetry},
    {.name = "exit ends the loop", .state = MenuState_Exit, .after = MenuState_Exit, .result = false},
    {.name = "restart without a world", .state = MenuState_RestartRace, .events = "menu.RaceStarted",
     .after = MenuState_Racing},
    {.name = "racing without a world", .state = MenuState_Racing, .after = MenuState_Racing},
    {.name = "quit without a world", .state = MenuState_QuitRace, .events = "menu.ReturnToMainMenu",
     .logLine = "QUITGAME: Game world NULL\n"},

    {.name = "a race steps its world", .state = MenuState_Racing, .race = true, .events = "world.Update",
     .after = MenuState_Racing, .worldAfter = true},
    {.name = "a paused world in state 3 continues", .state = MenuState_Racing, .race = true, .paused = true,
     .events = "world.ContinuePlay world.Update", .after = MenuState_Racing, .worldAfter = true},
    {.name = "escape pauses", .state = MenuState_Racing, .race = true, .escape = true,
     .events = "world.Update world.PausePlay menu.SetState(5) menu.Update", .after = MenuState_Paused,
     .worldAfter = true},
    {.name = "escape after the end does not pause", .state = MenuState_Racing, .race = true, .raceOver = true,
     .timeSinceEnd = 1.0f, .escape = true, .events = "world.Update", .after = MenuState_Racing,
     .worldAfter = true},
    {.name = "at exactly 5 s the world still runs", .state = MenuState_Racing, .race = true, .raceOver = true,
     .timeSinceEnd = 5.0f, .events = "world.Update", .after = MenuState_Racing, .worldAfter = true},
    {.name = "after more than 5 s the results", .state = MenuState_Racing, .race = true, .raceOver = true,
     .timeSinceEnd = 5.5f, .events = "world.delete menu.RaceOver(1)", .logLine = "Race over (5s), getting results\n"},
    {.name = "a time trial offers the retry at once", .state = MenuState_Racing, .race = true,
     .mode = GameMode_TimeTrial, .raceOver = true, .finishTime = 61.5f,
     .events = "menu.SetState(10) world.SetRecordTime", .after = MenuState_TimeTrialRetry, .worldAfter = true,
     .logLine = "New world record time = 61.500000\n"},
    {.name = "a slower time trial keeps the record", .state = MenuState_Racing, .race = true,
     .mode = GameMode_TimeTrial, .raceOver = true, .finishTime = 61.5f, .recordTime = 60.0f,
     .events = "menu.SetState(10)", .after = MenuState_TimeTrialRetry, .worldAfter = true},
    {.name = "a faster time trial takes the record", .state = MenuState_Racing, .race = true,
     .mode = GameMode_TimeTrial, .raceOver = true, .finishTime = 59.0f, .recordTime = 60.0f,
     .events = "menu.SetState(10) world.SetRecordTime", .after = MenuState_TimeTrialRetry, .worldAfter = true},
    {.name = "while the retry is offered the world waits", .state = MenuState_TimeTrialRetry, .race = true,
     .mode = GameMode_TimeTrial, .raceOver = true, .events = "menu.Update", .after = MenuState_TimeTrialRetry,
     .worldAfter = true},
    {.name = "pause shows the restart item", .state = MenuState_Paused, .race = true, .paused = true,
     .events = "menu.ShowRestartItem menu.Update", .after = MenuState_Paused, .worldAfter = true},
    {.name = "pause pauses a running world", .state = MenuState_Paused, .race = true,
     .events = "world.PausePlay menu.ShowRestartItem menu.Update", .after = MenuState_Paused, .worldAfter = true},
    {.name = "pause after the finish hides restart", .state = MenuState_Paused, .race = true, .paused = true,
     .finished = true, .events = "menu.HideRestartItem menu.Update", .after = MenuState_Paused,
     .worldAfter = true},
    {.name = "restart", .state = MenuState_RestartRace, .race = true, .events = "world.Restart menu.RaceStarted",
     .after = MenuState_Racing, .worldAfter = true},
    {.name = "a world left in the front end is reported", .state = MenuState_FrontEnd, .race = true,
     .events = "menu.Update", .worldAfter = true, .logLine = "Game World Not Cleared!\n"},
    {.name = "quitting a quick race", .state = MenuState_QuitRace, .race = true,
     .events = "world.delete menu.ReturnToMainMenu", .logLine = "Quitting game\n"},
    {.name = "quitting a time trial before a run", .state = MenuState_QuitRace, .race = true,
     .mode = GameMode_TimeTrial, .events = "world.delete menu.ReturnToMainMenu",
     .logLine = "Time Trial Quit Game, getting results\n"},
    {.name = "quitting a time trial after a run", .state = MenuState_QuitRace, .race = true,
     .mode = GameMode_TimeTrial, .bestRace = 70.0f, .events = "world.delete menu.RaceOver(1)"},
    {.name = "a lost pad pauses the race", .state = MenuState_Racing, .race = true, .padStatus = 3,
     .events = "world.PausePlay menu.SetState(5) menu.Update menu.ShowDisconnected", .after = MenuState_Paused,
     .worldAfter = true},
    {.name = "a lost pad in the front end", .state = MenuState_FrontEnd, .padStatus = 3,
     .events = "menu.ShowDisconnected menu.Update"},
    {.name = "a lost pad while restarting changes nothing", .state = MenuState_RestartRace, .race = true,
     .padStatus = 3, .events = "world.Restart menu.RaceStarted", .after = MenuState_Racing, .worldAfter = true},
};

// Joins the fixture with the table row, so each row runs with its own game.
class GameUpdateTable : public GameTest, public testing::WithParamInterface<UpdateCase> {};

// Builds the race first when the row asks for one, then forces the state and input under test and
// runs a single update. The player's data is set before Race so that it is there when the world is
// built; the world's own fields can be set only afterwards.
TEST_P(GameUpdateTable, StateAndCalls)
{
    const UpdateCase& c = GetParam();
    if (c.race) {
        g_nextHuman.finished = c.finished;
        g_nextHuman.finishTime = c.finishTime;
        g_nextHuman.bestRace = c.bestRace;
        g_nextHuman.vehicle = 2;
        FakeWorld& world = Race(c.mode);
        // If the set-up did not reach the racing state, the rest of the row would prove nothing,
        // so the test stops here.
        ASSERT_EQ(Menu().m_state, MenuState_Racing);
        world.m_bRaceOver = c.raceOver;
        world.m_fTimeSinceEnd = c.timeSinceEnd;
        world.m_bPaused = c.paused;
        world.m_fRecordTime = c.recordTime;
    }
    // Overwrites the racing state that Race left, so a row can combine a loaded world with another
    // menu state.
    Menu().m_state = c.state;
    input.m_iPadStatus = c.padStatus;
    // Both controls are pressed together, and both must read 0 after a pause.
    Key(1) = c.escape ? 1.0f : 0.0f;
    Key(542) = c.escape ? 1.0f : 0.0f;

    EXPECT_EQ(Update(), c.result);
    // Update clears the events first, so those from building the race are not in this text.
    EXPECT_EQ(EventText(), c.events);
    EXPECT_EQ(Menu().m_state, c.after);
    EXPECT_EQ(World() != nullptr, c.worldAfter);
    if (c.logLine) {
        // Searches for the line, since the same update may log other text around it.
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
    }
    // Rows where Escape does not pause, such as the one after the race's end, make no claim about
    // the keys.
    if (c.escape && Menu().m_state == MenuState_Paused) {
        EXPECT_EQ(Key(1), 0.0f) << "the menu never sees the Escape that paused";
        EXPECT_EQ(Key(542), 0.0f);
    }
}

// Test names may hold only letters, digits and underscores, so "at exactly 5 s the world still
// runs" becomes "at_exactly_5_s_the_world_still_runs". Row names must stay unique after this
// change. The cast in the lambda is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, GameUpdateTable, testing::ValuesIn(kUpdateCases),
                         [](const testing::TestParamInfo<UpdateCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Follows the settings from the menu into the new world. The event order shows that Init and
// BeginPlay come before the menu hears of the race, and that the first world step falls in the
// same update.
TEST_F(GameTest, RaceStartBuildsTheWorldFromTheMenuChoiceAndStepsItAtOnce)
{
    RaceSettings& choice = Menu().m_settings;
    choice.m_mode = GameMode_Tournament;
    choice.m_trackIndex = 3;
    choice.m_vehicleIndex = 1;
    choice.m_cupIndex = 2;
    choice.m_numCpuPlayers = 5;
    choice.m_recordTime = 90.5f;
    choice.m_recordPlace = 2;
    choice.m_recordLapTime = 30.25f;
    choice.m_numLaps = 4;
    Menu().m_state = MenuState_StartRace;
    // Differs from the helper's default of 0.02, so the check on m_fLastDt below shows that this
    // very time step reached the world.
    EXPECT_TRUE(Update(0.03f));
    EXPECT_EQ(EventText(),
              "world.new world.Init world.BeginPlay menu.RaceStarted world.ResetRiderAnimations world.Update");
    ASSERT_NE(World(), nullptr);
    const RaceSettings& s = World()->m_settings;
    EXPECT_EQ(s.m_mode, GameMode_Tournament);
    EXPECT_EQ(s.m_trackIndex, 3);
    EXPECT_EQ(s.m_vehicleIndex, 1);
    EXPECT_EQ(s.m_cupIndex, 2);
    EXPECT_EQ(s.m_numCpuPlayers, 5);
    EXPECT_FLOAT_EQ(s.m_recordTime, 90.5f);
    EXPECT_EQ(s.m_recordPlace, 2);
    EXPECT_FLOAT_EQ(s.m_recordLapTime, 30.25f);
    EXPECT_EQ(s.m_numLaps, 4);
    EXPECT_EQ(World()->m_pMenu, game->GetMenu());
    EXPECT_FLOAT_EQ(World()->m_fLastDt, 0.03f);
    EXPECT_EQ(Menu().m_state, MenuState_Racing);
}

TEST_F(GameTest, RaceStartWithoutARaceWorldGoesBackToTheFrontEnd)
{
    // Installs the fakes again without a race world, so the start has nothing to build.
    InstallFakes(false);
    Menu().m_state = MenuState_StartRace;
    // A race that cannot start does not end the program: the update still returns true.
    EXPECT_TRUE(Update());
    EXPECT_EQ(EventText(), "menu.ReturnToMainMenu");
    EXPECT_EQ(World(), nullptr);
    EXPECT_EQ(Menu().m_state, MenuState_FrontEnd);
}

// The rows follow the order of the players and not their times: the second player is faster, 75
// against 80, and still comes second.
TEST_F(GameTest, ResultRowsCarryEveryPlayer)
{
    g_nextHuman.vehicle = 3;
    g_nextHuman.finishTime = 80.0f;
    FakeWorld& world = Race(GameMode_QuickRace);
    FakeWorld::Player cpu;
    cpu.vehicle = 1;
    cpu.finishTime = 75.0f;
    // Added once the world exists, beside the human player that came with it.
    world.m_players.push_back(cpu);
    world.m_settings.m_trackIndex = 4;
    world.m_bRaceOver = true;
    // Past the 5 s limit, so the next update ends the race and collects the rows.
    world.m_fTimeSinceEnd = 6.0f;
    // This update deletes the world, so the world reference must not be used after it.
    Update();
    const RankingArray& rows = Menu().m_results;
    ASSERT_EQ(rows.Size(), 2);
    EXPECT_EQ(rows[0].m_iVehicle, 3);
    EXPECT_FLOAT_EQ(rows[0].m_fTime, 80.0f);
    EXPECT_EQ(rows[1].m_iVehicle, 1);
    EXPECT_FLOAT_EQ(rows[1].m_fTime, 75.0f);
    // The remaining fields come out the same for both rows: no best lap, no points, a place of -1
    // and an empty name.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].m_iTrack, 4);
        EXPECT_FLOAT_EQ(rows[i].m_fBestLap, 0.0f);
        EXPECT_EQ(rows[i].m_iPoints, 0);
        EXPECT_EQ(rows[i].m_iPlace, -1);
        EXPECT_EQ(rows[i].m_szName[0], '\0');
    }
    EXPECT_NE(log.find("Clearing world\nGAME CLEAR WORLD END"), std::string::npos) << log;
}

// No finish time is set, so the 70 seconds in the row come from the player's best race. The table
// row for quitting before a run shows the other side: with a best race of 0 no results are handed
// over.
TEST_F(GameTest, TimeTrialQuitAfterARunGivesTheBestTimes)
{
    g_nextHuman.vehicle = 2;
    g_nextHuman.bestRace = 70.0f;
    g_nextHuman.bestLap = 21.5f;
    // Set on the world after it was built, so the row's track is the world's and not the one
    // chosen in the menu.
    Race(GameMode_TimeTrial).m_settings.m_trackIndex = 6;
    Menu().m_state = MenuState_QuitRace;
    Update();
    ASSERT_EQ(Menu().m_results.Size(), 1);
    const Ranking& row = Menu().m_results[0];
    EXPECT_EQ(row.m_iVehicle, 2);
    EXPECT_FLOAT_EQ(row.m_fTime, 70.0f);
    EXPECT_FLOAT_EQ(row.m_fBestLap, 21.5f);
    EXPECT_EQ(row.m_iTrack, 6);
}

// With the flag set, quitting yields a row for each described vehicle instead of each player: one
// human races here, yet four rows arrive.
TEST_F(GameTest, PauseHackQuitGivesOneRowPerVehicle)
{
    TempDir dir;
    // Four sections give four vehicles, which fixes the number of rows expected below.
    dir.Write("config/vehicles.ini", "[a]\nname=A\n[b]\nname=B\n[c]\nname=C\n[d]\nname=D\n");
    CapturedOutput([&] {
        // The root has to be set before loading, as the descriptions are read from below it.
        GameData::SetRoot(dir.Path().c_str());
        GameData::LoadDescriptions();
    });
    ASSERT_EQ(GameData::GetVehicleCount(), 4);

    Race(GameMode_QuickRace);
    Menu().m_bPauseHack = true;
    Menu().m_state = MenuState_QuitRace;
    Update();
    EXPECT_EQ(EventText(), "world.delete menu.RaceOver(4)");
    const RankingArray& rows = Menu().m_results;
    ASSERT_EQ(rows.Size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].m_iVehicle, i);
        // The times rise by 100 per vehicle, from 100 for index 0 to 400 for index 3.
        EXPECT_FLOAT_EQ(rows[i].m_fTime, 100.0f * static_cast<float>(i + 1));
        EXPECT_EQ(rows[i].m_iTrack, -1);
    }

    // The descriptions and the root are shared by the whole program, so they are put back for the
    // tests that follow.
    CapturedOutput([] {
        GameData::FreeDescriptions();
        GameData::SetRoot("");
    });
}

TEST_F(GameTest, TheMKeyWritesTheMemoryLogOncePerPress)
{
    Key(50) = 1.0f;
    Update();
    // The game resets the control itself, which is why the second update below logs nothing
    // although the test never releases the key.
    EXPECT_EQ(Key(50), 0.0f);
    EXPECT_NE(log.find("MEMORY LOG OUT"), std::string::npos);
    Update();
    EXPECT_EQ(log.find("MEMORY LOG OUT"), std::string::npos) << "consumed until the next press";
}

TEST_F(GameTest, PauseActsOnlyOnARunningRace)
{
    Menu().m_state = MenuState_Racing;
    game->Pause();
    EXPECT_EQ(EventText(), "") << "no world";

    Race(GameMode_QuickRace);
    // A loaded world alone is not enough: in these states Pause must make no call at all.
    for (MenuState state : {MenuState_FrontEnd, MenuState_Paused, MenuState_PopUp, MenuState_TimeTrialRetry}) {
        Menu().m_state = state;
        // Cleared in each round, so a failure names the state that caused it.
        Events().clear();
        game->Pause();
        EXPECT_EQ(EventText(), "") << "state " << state;
    }
    Menu().m_state = MenuState_Racing;
    Events().clear();
    game->Pause();
    EXPECT_EQ(EventText(), "world.PausePlay menu.SetState(5) menu.Update");
    // The menu is stepped once with a time step of 0, so it takes up the new state without time
    // passing.
    EXPECT_EQ(Menu().m_fLastDt, 0.0f);
}

// The old world is deleted before the new one is created, so two never exist at once. StartRace
// called directly does not notify the menu; that call appears only when the race starts through
// Update.
TEST_F(GameTest, StartingAnotherRaceReplacesTheWorld)
{
    Race(GameMode_QuickRace);
    Events().clear();
    CapturedOutput([&] { game->StartRace(RaceSettings()); });
    EXPECT_EQ(EventText(), "world.delete world.new world.Init world.BeginPlay");
}

// The world keeps a pointer to the menu, so the menu has to outlive it.
TEST_F(GameTest, TheWorldGoesBeforeTheMenu)
{
    Race(GameMode_QuickRace);
    Events().clear();
    CapturedOutput([&] { delete game; });
    // Keeps TearDown from deleting the game a second time.
    game = nullptr;
    EXPECT_EQ(EventText(), "world.delete menu.delete");
}

// The rows vary prev under the pop-up, where it decides whether the world is drawn below the menu:
// over the front end it is not, over a race, a pause or the retry offer it is.
struct RenderCase {
    MenuState state;
    MenuState prev;
    bool world;
    const char* events;
};

TEST_F(GameTest, RenderDrawsByState)
{
    // Rows without a world must come last, because the loop removes the world at the first of them
    // and never builds another.
    const RenderCase cases[] = {
        {MenuState_Initial, MenuState_Initial, true, "menu.Render"},
        {MenuState_FrontEnd, MenuState_Initial, true, "menu.Render"},
        {MenuState_Paused, MenuState_Racing, true, "world.Render menu.Render"},
        {MenuState_QuitConfirm, MenuState_Paused, true, "world.Render menu.Render"},
        {MenuState_QuitRace, MenuState_Paused, true, "world.Render menu.Render"},
        {MenuState_TimeTrialRetry, MenuState_Racing, true, "world.Render menu.Render"},
        {MenuState_PopUp, MenuState_Racing, true, "world.Render menu.Render"},
        {MenuState_PopUp, MenuState_Paused, true, "world.Render menu.Render"},
        {MenuState_PopUp, MenuState_TimeTrialRetry, true, "world.Render menu.Render"},
        {MenuState_PopUp, MenuState_FrontEnd, true, "menu.Render"},
        {MenuState_Racing, MenuState_FrontEnd, true, "world.Render"},
        {MenuState_StartRace, MenuState_FrontEnd, true, "world.Render"},
        {MenuState_RestartRace, MenuState_FrontEnd, true, "world.Render"},
        {MenuState_Exit, MenuState_FrontEnd, true, "world.Render"},
        {MenuState_Paused, MenuState_Racing, false, "menu.Render"},
        {MenuState_Racing, MenuState_FrontEnd, false, ""},
    };
    Race(GameMode_QuickRace);
    for (const RenderCase& c : cases) {
        if (!c.world && World()) {
            // Quitting through the state machine is how the world is removed here; the row's own
            // states are set afterwards.
            Menu().m_state = MenuState_QuitRace;
            Update();
        }
        Menu().m_state = c.state;
        Menu().m_prevState = c.prev;
        // Drops the calls made by that removal, so only those of Render are compared.
        Events().clear();
        game->Render();
        EXPECT_EQ(EventText(), c.events) << "state " << c.state << " over " << c.prev << " world " << c.world;
    }
}

// Renders once with the option off and once with it on, and checks the position, scale and start
// of each line.
TEST_F(GameTest, MemoryOverlayPrintsThreeLinesWhenAskedFor)
{
    AppFrameHooks hooks;
    hooks.printText = [](lrFont*, float x, float y, float scale, const char* text) {
        g_printed.push_back(text);
        g_printedY.push_back(y);
        EXPECT_FLOAT_EQ(x, 0.05f);
        EXPECT_FLOAT_EQ(scale, 0.5f);
    };
    // Replaces the whole set of hooks, leaving only the print function filled in.
    AppFrame::SetHooks(hooks);
    g_printed.clear();
    g_printedY.clear();
    game->Render();
    EXPECT_TRUE(g_printed.empty()) << "off unless the option is on";

    SetMemStats(true);
    game->Render();
    // The option and the hooks are put back before the first assertion that could leave the test
    // early.
    SetMemStats(false);
    AppFrame::SetHooks(AppFrameHooks());
    ASSERT_EQ(g_printed.size(), 3u);
    // rfind with position 0 tests for a prefix; the figures after it vary from run to run and are
    // not compared.
    EXPECT_EQ(g_printed[0].rfind("TOTAL ", 0), 0u);
    EXPECT_EQ(g_printed[1].rfind("PEAK ", 0), 0u);
    EXPECT_EQ(g_printed[2].rfind("ALLOC ", 0), 0u);
    EXPECT_EQ(g_printedY, (std::vector<float>{0.1f, 0.15f, 0.2f}));
    EXPECT_GE(game->GetPeakMemory(), 0);
}

} // namespace
