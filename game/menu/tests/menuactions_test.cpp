// Select, Back and the directions on the pages: the road to a race in each mode, the name entry with
// the cheat name, the options and the key rebinding, and the in-race pages.
#include "menutesting.h"

#include "data/cupdesc.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"

#include <string>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Adds two helpers to the shared menu fixture, so that a test reads as the list of controls a
// player would press.
class MenuActions : public MenuTest {
protected:
    // From the main page: New Game, the name, Enter; the save that follows is run.
    void EnterName(const std::string& name)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(menu->m_pCurrentPage, &g_mainPage);
        g_mainPage.selected = MainItem_NewGame;
        Press(MenuControl_Enter);
        ASSERT_EQ(menu->m_pCurrentPage, &g_enterNamePage);
        Type(name);
        Press(MenuControl_Enter);
        // Lets the save that the confirmed name starts run to its end, so the test goes on from
        // the page behind it.
        Settle();
    }
    void Keys(const std::vector<int>& controls)
    {
        for (int control : controls)
            Press(control);
    }
};

// Short names for the control numbers, which serve both as keys in a list and as indexes into
// fake().controls.
constexpr int kUp = MenuControl_Up;
constexpr int kDown = MenuControl_Down;
constexpr int kLeft = MenuControl_Left;
constexpr int kRight = MenuControl_Right;
constexpr int kEnter = MenuControl_Enter;
constexpr int kEscape = MenuControl_Escape;

// Walks the longest road to a race: mode, track, opponents, laps, vehicle. Each page's choice has
// to arrive in the menu's fields and on the loading screen.
TEST_F(MenuActions, QuickRaceChoice)
{
    Menu& m = Make();
    EnterName("Ann");
    ASSERT_EQ(m.m_pCurrentPage, &g_newGamePage);
    // Continue is offered once there is a name.
    EXPECT_FALSE(g_mainPage.IsItemHidden(MainItem_Continue));
    Keys({kDown, kDown, kEnter}); // Quick Race
    EXPECT_EQ(m.m_mode, GameMode_QuickRace);
    ASSERT_EQ(m.m_pCurrentPage, &g_trackPage);
    Keys({kRight, kEnter}); // Quarry
    ASSERT_EQ(m.m_pCurrentPage, &g_cpuPlayersPage);
    EXPECT_EQ(g_cpuPlayersPage.GetItem(0).max, 2) << "bounded by the track";
    EXPECT_EQ(g_cpuPlayersPage.GetItemValue(0), 2);
    // One step down from the preset 2 leaves a single opponent.
    Keys({kLeft, kEnter});
    EXPECT_EQ(m.m_iCpuPlayers, 1);
    ASSERT_EQ(m.m_pCurrentPage, &g_numLapsPage);
    EXPECT_EQ(g_numLapsPage.GetItemValue(0), 3);
    // Two steps up from 3 give the 5 laps checked below.
    Keys({kRight, kRight, kEnter});
    ASSERT_EQ(m.m_pCurrentPage, &g_vehiclePage);
    // Drops the sounds of the earlier pages, so the list below holds just the turn to the next
    // vehicle and the choice.
    fake().played.clear();
    Keys({kRight, kEnter});

    EXPECT_EQ(m.GetState(), MenuState_StartRace);
    EXPECT_TRUE(m.m_bContinue);
    EXPECT_EQ(m.m_iTrack, 1);
    EXPECT_EQ(m.m_iVehicle, 1);
    EXPECT_EQ(m.m_iLaps, 5);
    EXPECT_EQ(m.m_iCup, 0);
    EXPECT_STREQ(GetPlayerName().CStr(), "Ann");
    EXPECT_EQ(Played(), (std::vector<std::string>{"swoosh.wav", "select.wav"}));
    EXPECT_EQ(fake().loadingScreenCalls, 1);
    // The loading screen gets cup -1 outside a tournament although m_iCup is 0, the cup in which
    // the record is looked up.
    EXPECT_EQ(fake().loadingScreen.cup, -1);
    // An ASSERT, because the next line reads the first name and must not run on an empty list.
    ASSERT_EQ(fake().loadingScreen.trackNames.Size(), 1);
    EXPECT_STREQ(fake().loadingScreen.trackNames[0].CStr(), "Quarry");
    EXPECT_EQ(fake().loadingScreen.vehicle, 1);
    EXPECT_EQ(m.GetRecordTime(), 0.0f) << "cup 0 holds no record of Quarry yet";
    EXPECT_EQ(m.GetRecordPlace(), -1);
    EXPECT_EQ(m.GetRecordLap(), 0.0f);
}

TEST_F(MenuActions, TimeTrialChoice)
{
    Menu& m = Make();
    EnterName("Ann");
    // The second mode, then Enter on the first track and on the first vehicle; a time trial asks
    // for neither opponents nor laps.
    Keys({kDown, kEnter, kEnter, kEnter});
    EXPECT_EQ(m.GetState(), MenuState_StartRace);
    EXPECT_EQ(m.m_mode, GameMode_TimeTrial);
    EXPECT_EQ(m.m_iTrack, 0);
    EXPECT_EQ(m.m_iCpuPlayers, 0);
    EXPECT_EQ(m.m_iLaps, 3) << "left as it was";
    // These are the built-in times of track 0, as nothing has been raced yet.
    EXPECT_FLOAT_EQ(m.GetRecordTime(), 83.06f);
    EXPECT_FLOAT_EQ(m.GetRecordLap(), 26.24f);
    EXPECT_EQ(m.GetRecordPlace(), -1);
}

// Locked cups and vehicles can be turned to but not chosen, and a tournament sets track and
// opponents by itself.
TEST_F(MenuActions, TournamentChoice)
{
    Menu& m = Make();
    EnterName("Ann");
    Keys({kEnter});
    EXPECT_EQ(m.m_mode, GameMode_Tournament);
    ASSERT_EQ(m.m_pCurrentPage, &g_tournamentPage);
    EXPECT_EQ(g_tournamentPage.selected, 0) << "the highest unlocked cup";
    Keys({kRight, kEnter});
    EXPECT_EQ(m.m_pCurrentPage, &g_tournamentPage) << "the Gold cup is locked";
    // Takes cup 0, turns three vehicles on and tries to choose the locked one, which leaves the
    // page open.
    Keys({kLeft, kEnter, kRight, kRight, kRight, kEnter});
    EXPECT_EQ(m.m_pCurrentPage, &g_vehiclePage) << "vehicle 3 is locked";
    // Goes back the same three steps to vehicle 0, which is open.
    Keys({kLeft, kLeft, kLeft, kEnter});
    EXPECT_EQ(m.GetState(), MenuState_StartRace);
    EXPECT_EQ(m.m_iCup, 0);
    EXPECT_EQ(m.m_iTrack, 0);
    EXPECT_EQ(m.m_iCpuPlayers, 3);
    EXPECT_EQ(m.m_iVehicle, 0);
    EXPECT_EQ(fake().loadingScreen.cup, 0);
    // The loading screen lists both tracks of the cup, with the first as the current one.
    ASSERT_EQ(fake().loadingScreen.trackNames.Size(), 2);
    EXPECT_STREQ(fake().loadingScreen.trackNames[1].CStr(), "Quarry");
    EXPECT_EQ(fake().loadingScreen.currentTrack, 0);

    // With the Gold cup unlocked the tournament opens on it.
    GameData::GetTournamentDesc(1)->unlocked = true;
    ReturnToMain();
    g_mainPage.selected = MainItem_Continue;
    // The first Enter takes Continue, the second picks the tournament again.
    Keys({kEnter, kEnter});
    EXPECT_EQ(g_tournamentPage.selected, 1);
}

TEST_F(MenuActions, LockedEntriesAndCarouselEnds)
{
    Menu& m = Make();
    EnterName("Ann");
    Keys({kDown, kDown, kEnter});
    ASSERT_EQ(m.m_pCurrentPage, &g_trackPage);
    fake().played.clear();
    // At the first entry the key neither moves the selection nor makes a sound.
    Press(kLeft);
    EXPECT_EQ(g_trackPage.selected, 0);
    EXPECT_TRUE(Played().empty()) << "no entry left of the first";

    // A spin shows the next entry only once it has turned past 180 degrees.
    fake().controls[kRight] = 1.0f;
    // The control is held for one frame by hand instead of through Press, so that the frames of
    // the spin can be counted. The frame with the key down is not part of the count.
    Frame(0.02f);
    fake().controls[kRight] = 0.0f;
    int frames = 0;
    // The limit of 100 ends the loop if the spin never finishes; the check below then fails
    // instead of the test hanging.
    while (g_trackPage.selected == 0 && frames < 100) {
        Frame(0.02f);
        ++frames;
    }
    // Each frame of 0.02 s turns 5 degrees, and 180 / 5 gives 36.
    EXPECT_EQ(frames, 36) << "0.72 s at 250 degrees a second";
    // Goes from entry 1 to 2 and 3; the third key has nowhere left to go.
    Keys({kRight, kRight, kRight});
    EXPECT_EQ(g_trackPage.selected, 3) << "no entry right of the last";
    fake().played.clear();
    Press(kEnter);
    EXPECT_EQ(m.m_pCurrentPage, &g_trackPage) << "Canyon is locked";
    EXPECT_TRUE(Played().empty());
}

// One typing run: the characters sent, the state of caps lock, and the name, cursor and sounds
// expected afterwards.
struct NameCase {
    const char* name;
    std::string typed;
    bool caps;
    const char* expect;
    int cursor;
    std::vector<std::string> sounds;
};

TEST_F(MenuActions, NameEntry)
{
    const std::string c = "change.wav";
    const std::string b = "back.wav";
    // An accepted character sounds the change and a deletion the back sound. The ten letters give
    // eight changes and two back sounds, one for each letter beyond the limit of 8. The text after
    // \x80 is a separate literal because c and d are hex digits and would otherwise be read as
    // part of the escape.
    const NameCase cases[] = {
        {"letters", "ab1", false, "ab1", 3, {c, c, c}},
        {"caps lock swaps the case", "aB", true, "Ab", 2, {c, c}},
        {"backspace at the start", "\b", false, "", 0, {}},
        {"backspace", "ab\b", false, "a", 1, {c, c, b}},
        {"past the most characters", "abcdefghij", false, "abcdefgh", 8, {c, c, c, c, c, c, c, c, b, b}},
        {"controls are ignored", "a\t\r\x1b", false, "a", 1, {c}},
        {"a key without a character drops the rest", "ab\x80" "cd", false, "ab", 2, {c, c}},
        {"a name with format signs is plain text", "%s%n", false, "%s%n", 4, {c, c, c, c}},
    };
    Make();
    for (const NameCase& nc : cases) {
        SCOPED_TRACE(nc.name);
        ReturnToMain();
        // With a name left from the case before, New Game would ask for confirmation instead of
        // opening the name page.
        menu->m_playerName = "";
        g_mainPage.selected = MainItem_NewGame;
        Press(kEnter);
        ASSERT_EQ(menu->m_pCurrentPage, &g_enterNamePage);
        ASSERT_EQ(menu->m_letterChoices.Size(), 8);
        fake().caps = nc.caps;
        // Cleared after the page has opened, so that only the typing is heard.
        fake().played.clear();
        Type(nc.typed);
        EXPECT_STREQ(menu->m_playerName.CStr(), nc.expect);
        EXPECT_EQ(menu->m_iCursor, nc.cursor);
        EXPECT_EQ(Played(), nc.sounds);
    }
    // An empty name is not confirmed.
    menu->m_playerName = "";
    Press(kEnter);
    EXPECT_EQ(menu->m_pCurrentPage, &g_enterNamePage);
}

// A cheat name starts the save like any other name, but its popup comes on top and the save has to
// wait below it.
TEST_F(MenuActions, CheatNameUnlocksEverythingAndShowsOverTheSave)
{
    Menu& m = Make();
    g_mainPage.selected = MainItem_NewGame;
    Press(kEnter);
    Type("plumFIZZ");
    // A single frame is run by hand to see the popups just after the confirmation, before anything
    // has settled.
    fake().controls[kEnter] = 1.0f;
    Frame();
    fake().controls[kEnter] = 0.0f;
    EXPECT_EQ(m.m_pCurrentPopup, &g_cheatActivatedPage);
    ASSERT_EQ(m.m_popupStack.Size(), 1);
    // The save page waits on the stack under the cheat popup.
    EXPECT_EQ(m.m_popupStack[0], &g_saveFlowPage);
    EXPECT_STREQ(g_cheatActivatedPage.title.CStr(), "Cheat Activated");
    EXPECT_STREQ(g_cheatActivatedPage.GetItem(0).itemName.CStr(), "All cups, tracks and vehicles unlocked");
    EXPECT_TRUE(GameData::GetTournamentDesc(1)->unlocked);
    EXPECT_TRUE(GameData::GetLevelDesc(3)->unlocked);
    EXPECT_TRUE(GameData::GetVehicleDesc(3)->unlocked);
    EXPECT_FALSE(GameData::GetVehicleDesc(3)->hidden);

    Settle();
    EXPECT_EQ(m.GetState(), MenuState_PopUp) << "the cheat popup waits for its Ok";
    // The log is emptied just before the Ok, so the line found below can only come from a save
    // that ran after it.
    log.clear();
    Press(kEnter);
    EXPECT_EQ(m.GetState(), MenuState_FrontEnd);
    EXPECT_NE(log.find("Exiting load/save cycle"), std::string::npos) << "the save ran after the Ok";
}

TEST_F(MenuActions, ConfirmingANameResetsLocksAndRecords)
{
    Menu& m = Make();
    EnterName("Ann");
    // Changes an unlock and a best time by hand, so that the end of the test can tell a reset from
    // untouched defaults.
    GameData::GetLevelDesc(3)->unlocked = true;
    m.m_bestTimes[0].m_fTime = 1.0f;
    ReturnToMain();
    EXPECT_EQ(g_mainPage.selected, MainItem_Continue);

    // New Game over an existing name asks first; "No" keeps the name.
    Keys({kDown, kEnter});
    EXPECT_EQ(m.m_pCurrentPopup, &g_confirmNewPage);
    // Enter alone answers No, as that is the preselected choice.
    Keys({kEnter});
    EXPECT_EQ(m.GetState(), MenuState_FrontEnd);
    EXPECT_STREQ(m.m_playerName.CStr(), "Ann");
    // Opens the question again and moves left to Yes, which empties the name and opens the name
    // page.
    Keys({kEnter, kLeft, kEnter});
    EXPECT_EQ(m.m_pCurrentPage, &g_enterNamePage);
    EXPECT_TRUE(m.m_playerName.IsEmpty());
    Type("Bea");
    Press(kEnter);
    Settle();
    EXPECT_FALSE(GameData::GetLevelDesc(3)->unlocked);
    // The changed 1.0 is gone and the built-in time is back.
    EXPECT_FLOAT_EQ(m.m_bestTimes[0].m_fTime, 83.06f);
}

TEST_F(MenuActions, OptionsApplyAtOnceAndBackSaves)
{
    Menu& m = Make();
    g_mainPage.selected = MainItem_Options;
    Press(kEnter);
    ASSERT_EQ(m.m_pCurrentPage, &g_optionsPage);
    EXPECT_FALSE(g_optionsPage.IsItemHidden(OptionsItem_Credits));
    // The volume starts at 10, so two steps left give 8, and the game has the new value before the
    // page is left.
    Keys({kLeft, kLeft});
    EXPECT_EQ(GetMusicVolume(), 8);
    Keys({kDown, kRight});
    EXPECT_EQ(GetSoundVolume(), 10) << "the range stops at its max";
    Keys({kDown, kDown, kEnter});
    EXPECT_EQ(g_optionsPage.GetItemValue(OptionsItem_Rumble), 1) << "Enter flips the toggle";
    Keys({kLeft});
    EXPECT_EQ(g_optionsPage.GetItemValue(OptionsItem_Rumble), 0);
    Keys({kRight});
    log.clear();
    Press(kEscape);
    EXPECT_EQ(m.m_pCurrentPage, &g_mainPage);
    // Searches for the lines as one string, so they must follow each other directly and in this
    // order.
    EXPECT_NE(log.find("Exiting load/save cycle\n**** RUMBLE = 0\nVolumes = 8,10\n"), std::string::npos) << log;
    EXPECT_FALSE(GetRumble());

    // From the pause page, options hides the credits and also saves on the way back.
    m.SetState(MenuState_Racing);
    m.SetState(MenuState_Paused);
    Keys({kDown, kDown, kDown, kEnter});
    ASSERT_EQ(m.m_pCurrentPage, &g_optionsPage);
    EXPECT_TRUE(g_optionsPage.IsItemHidden(OptionsItem_Credits));
    log.clear();
    Press(kEscape);
    EXPECT_EQ(m.m_pCurrentPage, &g_pausePage);
    EXPECT_EQ(m.GetState(), MenuState_Paused);
    EXPECT_NE(log.find("Exiting load/save cycle"), std::string::npos);
}

// Binds an input when it is released. One that is refused leaves the old binding and keeps the
// prompt open; a pad input for steering also leaves the pad binding but closes it.
TEST_F(MenuActions, KeyRebinding)
{
    // The row chosen on the page, the input released, the slot to look at with the value it must
    // hold, and whether the prompt closes. Bindings carry over between cases, but each case looks
    // at a slot of its own.
    struct Case {
        int row;
        int32_t released;
        int slot;
        int32_t bound;
        bool closes;
    } cases[] = {
        {ConfigItem_Accelerate, 14, Binding_KeyAccelerate, 14, true},
        {ConfigItem_Accelerate, 70, Binding_PadAccelerate, 70, true},
        {ConfigItem_ResetVehicle, 63, Binding_PadResetVehicle, 63, true},
        {ConfigItem_SteerLeft, 67, Binding_PadSteerLeft, 60, true}, // steering takes keys only
        {ConfigItem_SteerRight, 2, Binding_KeySteerRight, 2, true},
        {ConfigItem_Brake, 61, Binding_PadBrake, 68, false}, // an analog axis is not a button
        {ConfigItem_Brake, 119, Binding_KeyBrake, 41, false},
    };
    Menu& m = Make();
    m.EnterPage(&g_optionsPage);
    m.EnterPage(&g_configPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        g_configPage.selected = c.row;
        Press(kEnter);
        ASSERT_EQ(m.m_pCurrentPopup, &g_keyPromptPage);
        EXPECT_EQ(g_keyPromptPage.title, lString("Press a key for ") + g_configPage.GetItem(c.row).itemName);
        EXPECT_TRUE(g_pressKeyPage.active);
        fake().released = c.released;
        Frame();
        Settle();
        EXPECT_EQ(fake().bindings[c.slot], c.bound);
        EXPECT_EQ(m.GetState() == MenuState_FrontEnd, c.closes);
        if (!c.closes) {
            // A refused input leaves the prompt waiting, so it is taken down by hand; otherwise
            // the next case would not start from the page.
            g_pressKeyPage.active = false;
            m.CloseAllPopups();
        }
    }
}

// A state to start from, the keys pressed there, and the state and last music call they must lead
// to; an empty text means no music call.
struct InRaceCase {
    const char* name;
    MenuState start;
    std::vector<int> keys;
    MenuState expect;
    const char* music;
};

TEST_F(MenuActions, InRacePages)
{
    const InRaceCase cases[] = {
        {"continue", MenuState_Paused, {kEnter}, MenuState_Racing, "play"},
        {"back resumes", MenuState_Paused, {kEscape}, MenuState_Racing, "play"},
        {"restart", MenuState_Paused, {kDown, kEnter}, MenuState_RestartRace, "play"},
        {"quit asks", MenuState_Paused, {kDown, kDown, kEnter}, MenuState_QuitConfirm, "pause"},
        {"quit, yes", MenuState_Paused, {kDown, kDown, kEnter, kUp, kEnter}, MenuState_QuitRace, "pause"},
        {"retry", MenuState_TimeTrialRetry, {kEnter}, MenuState_RestartRace, ""},
        {"return to menu", MenuState_TimeTrialRetry, {kDown, kEnter}, MenuState_QuitRace, ""},
        {"back on retry does nothing", MenuState_TimeTrialRetry, {kEscape}, MenuState_TimeTrialRetry, ""},
    };
    Make();
    for (const InRaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnToMain();
        // Passes through the race first, since pause and retry follow from it, and clears the
        // music log before the start state is entered.
        menu->SetState(MenuState_Racing);
        fake().music.clear();
        menu->SetState(c.start);
        Keys(c.keys);
        EXPECT_EQ(menu->GetState(), c.expect);
        // Only the last call counts: resuming ends on "play" after the "pause" of the pause page.
        // The test for an empty log keeps back() from being called on it.
        EXPECT_EQ(fake().music.empty() ? "" : fake().music.back(), c.music);
    }
}

// Quit only sets the exit state, which is why the test can still read it.
TEST_F(MenuActions, QuitEndsTheProgram)
{
    Menu& m = Make();
    Keys({kDown, kDown, kDown, kEnter});
    EXPECT_EQ(m.GetState(), MenuState_Exit);
}

} // namespace
