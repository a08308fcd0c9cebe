// Construction, the states and the pages they force, the page stack with its fade, and the popups.
#include "menutesting.h"

#include <string>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Looks the page up by address in the section table, then tries two more pages by name. Anything
// else gives "?" and a null pointer gives "null", so a wrong stack entry shows as readable text in
// the failed comparison.
std::string PageName(const MenuPage* page)
{
    for (const MenuPageSection& s : g_menuPageSections)
        if (s.page == page)
            return s.name;
    if (page == &g_saveFlowPage)
        return "save_flow";
    if (page == &g_startupLoadPage)
        return "startup_load";
    return page ? "?" : "null";
}

// Joins the names from the bottom entry up to and including m_iStackTop, which is the index of the
// top page and not a count: a top of 1 can give "main options".
std::string Stack(const Menu& m)
{
    std::string s;
    for (int i = 0; i <= m.m_iStackTop; ++i)
        s += (i ? " " : "") + PageName(m.m_pageStack[i]);
    return s;
}

int ActivePages()
{
    int n = 0;
    for (const MenuPage* page : g_menuPages)
        n += page->active ? 1 : 0;
    return n;
}

using MenuStateTest = MenuTest;

TEST_F(MenuStateTest, ConstructionOpensTheFrontEndAfterTheStartupLoad)
{
    Menu& m = Make(false);
    EXPECT_EQ(m.GetState(), MenuState_FrontEnd);
    EXPECT_EQ(m.m_pCurrentPage, &g_mainPage);
    EXPECT_EQ(Stack(m), "main");
    EXPECT_EQ(ActivePages(), 1) << "only the main page is active";
    EXPECT_TRUE(g_mainPage.IsItemHidden(MainItem_Continue));
    EXPECT_EQ(g_mainPage.selected, MainItem_NewGame);
    EXPECT_TRUE(g_optionsPage.IsItemHidden(OptionsItem_Load));
    EXPECT_TRUE(g_optionsPage.IsItemHidden(OptionsItem_Save));
    EXPECT_FALSE(m.m_bContinue);
    EXPECT_EQ(m.m_iLaps, 3);
    EXPECT_EQ(m.m_iTrackCount, 4);
    EXPECT_EQ(m.m_iVehicleCount, 4);
    EXPECT_EQ(m.m_iCupCount, 2);
    EXPECT_EQ(fake().confettiCreated, 2);
    EXPECT_EQ(fake().soundNames.size(), 7u);
    EXPECT_EQ(fake().resourceLoads, 1);
    EXPECT_EQ(fake().music, (std::vector<std::string>{"change audio/cues/fetitle.ogg", "play"}));
    EXPECT_NE(log.find("Menu::LoadResources\n"), std::string::npos);
    EXPECT_NE(log.find("Exiting load/save cycle\n**** RUMBLE = 1\nVolumes = 10,10\n"), std::string::npos) << log;
    EXPECT_EQ(GetMusicVolume(), 10);
    EXPECT_EQ(m.m_fFadeInTimer, m.m_fFadeInDuration);

    // A second return to the menu loads nothing again.
    log = CapturedOutput([&] { m.ReturnToMainMenu(); });
    EXPECT_NE(log.find("Menu::LoadResources\nMenu::LoadResources: Already loaded\n"), std::string::npos) << log;
    EXPECT_EQ(fake().resourceLoads, 1);
    EXPECT_EQ(fake().music.size(), 2u);

    // Destroys the object m refers to, so m must not be used below; the fake outlives it and can
    // still be asked for the count.
    menu.reset();
    EXPECT_EQ(fake().confettiCreated, 0) << "the destructor releases both showers";
}

TEST_F(MenuStateTest, NoMenuStartsTheOverrideRaceWithoutResources)
{
    // The override has to be set before the menu is made, because Make already ends in the state
    // it leads to. The values 2 and 1 come back below as m_iTrack and m_iCpuPlayers.
    Menu::SetOverride(2, 1);
    Menu& m = Make(false);
    EXPECT_EQ(m.GetState(), MenuState_StartRace);
    EXPECT_NE(log.find("OVERRIDE MENU\n"), std::string::npos);
    EXPECT_EQ(log.find("Menu::LoadResources"), std::string::npos);
    EXPECT_EQ(fake().resourceLoads, 0);
    EXPECT_EQ(m.m_mode, GameMode_QuickRace);
    EXPECT_EQ(m.m_iTrack, 2);
    EXPECT_EQ(m.m_iCpuPlayers, 1);
    EXPECT_EQ(m.m_iVehicle, 0);
    EXPECT_TRUE(m.m_bContinue);

    m.RaceStarted();
    EXPECT_EQ(m.GetState(), MenuState_Racing);
    CapturedOutput([&] { m.ReturnToMainMenu(); });
    EXPECT_EQ(fake().resourceLoads, 1) << "the first return loads the resources";
    EXPECT_EQ(m.GetState(), MenuState_FrontEnd);
    EXPECT_FALSE(m.m_bContinue);
}

// The values index the control array in NavigationByKeys, so the order here and there must stay
// the same.
enum Key { Up, Down, Left, Right, Enter, Escape };

// One run of key presses on a new menu, with the stack it should leave, as Stack writes it, and
// the sounds in the order played. A press that moves nothing is expected to add no sound.
struct NavigationCase {
    const char* name;
    std::vector<Key> keys;
    const char* stack;
    std::vector<std::string> sounds;
};

TEST_F(MenuStateTest, NavigationByKeys)
{
    // The runs start on New Game, since Continue is hidden. Four presses of Down give three sounds
    // because the fourth finds no item below Quit. In "rankings and back" the second Enter opens a
    // further page, which Escape closes again, so the stack ends at "main rankings" after four
    // sounds.
    const NavigationCase cases[] = {
        {"back on main does nothing", {Escape}, "main", {}},
        {"continue game is hidden", {Up}, "main", {}},
        {"down stops at quit", {Down, Down, Down, Down}, "main", {"change.wav", "change.wav", "change.wav"}},
        {"new game without a name", {Enter}, "main enter_name", {"select.wav"}},
        {"rankings and back", {Down, Enter, Enter, Escape}, "main rankings",
         {"change.wav", "select.wav", "select.wav", "back.wav"}},
        {"time trial rankings", {Down, Enter, Down, Enter}, "main rankings time_trial_rankings",
         {"change.wav", "select.wav", "change.wav", "select.wav"}},
        {"options to config", {Down, Down, Enter, Down, Down, Enter}, "main options config",
         {"change.wav", "change.wav", "select.wav", "change.wav", "change.wav", "select.wav"}},
        {"up stops at the first visible item", {Down, Up, Up}, "main", {"change.wav", "change.wav"}},
    };
    for (const NavigationCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        fake().played.clear();
        for (Key key : c.keys) {
            const int control[] = {MenuControl_Up,    MenuControl_Down,  MenuControl_Left,
                                   MenuControl_Right, MenuControl_Enter, MenuControl_Escape};
            Press(control[key]);
        }
        EXPECT_EQ(Stack(*menu), c.stack);
        EXPECT_EQ(menu->m_pCurrentPage, menu->m_pageStack[menu->m_iStackTop]);
        EXPECT_TRUE(menu->m_pCurrentPage->active);
        EXPECT_EQ(ActivePages(), 1);
        EXPECT_EQ(Played(), c.sounds);
        // The menu is destroyed before the next pass makes another, so two menus do not work on
        // the global pages at once.
        menu.reset();
    }
}

TEST_F(MenuStateTest, StackOperations)
{
    Menu& m = Make();
    m.EnterPage(&g_optionsPage);
    m.EnterPage(&g_configPage);
    EXPECT_EQ(Stack(m), "main options config");
    // Entering new_game from two levels above main drops options and config first; a plain push
    // would give "main options config new_game".
    m.EnterPage(&g_newGamePage);
    EXPECT_EQ(Stack(m), "main new_game") << "new_game always sits right above main";
    m.PopPage();
    m.PopPage();
    EXPECT_EQ(Stack(m), "main") << "the bottom entry is never popped";

    // Set before the page is entered, since entering is what carries the cup into the page's
    // selection.
    m.m_iCup = 1;
    m.EnterPage(&g_tournamentPage);
    EXPECT_EQ(g_tournamentPage.selected, 1) << "the tournament carousel shows the chosen cup";

    // The stack has 8 entries: a ninth page is refused, not written past the end.
    for (int i = 0; i < 10; ++i)
        log += CapturedOutput([&] { m.EnterPage(&g_creditsPage); });
    // Main and tournament already fill two of the eight entries, so six of the ten credits pages
    // fit and four are refused; the top index stays at 7. The same page may lie on the stack more
    // than once.
    EXPECT_EQ(m.m_iStackTop, Menu::kPageStackSize - 1);
    EXPECT_NE(log.find("page stack is full"), std::string::npos);
}

TEST_F(MenuStateTest, FadeSwitchesThePageOnceAtItsMidpoint)
{
    Menu& m = Make();
    m.GoToPage(&g_optionsPage);
    m.GoToPage(&g_rankingsPage); // ignored: a fade runs
    int frames = 0;
    int switchedAt = -1;
    // The frame time is set by hand and only the transition is advanced, so the counts below
    // depend on nothing else. The limit of 100 ends the loop should the fade not finish.
    while (m.IsFading() && frames < 100) {
        m.m_fFrameTime = 0.05f;
        const bool before = g_optionsPage.active;
        m.AdvancePageTransition();
        if (!before && g_optionsPage.active)
            switchedAt = frames;
        ++frames;
    }
    // Counted from zero, so this is the sixth call: the five steps before it make up the 0.25 s.
    EXPECT_EQ(switchedAt, 5) << "progress reaches one half after 0.25 s";
    EXPECT_EQ(frames, 10) << "0.5 s of fade";
    EXPECT_EQ(Stack(m), "main options");

    m.GoBack();
    m.m_fFrameTime = 0.6f; // one frame jumps over the midpoint and the end
    m.AdvancePageTransition();
    m.AdvancePageTransition();
    EXPECT_FALSE(m.IsFading());
    EXPECT_EQ(Stack(m), "main") << "the page still switched";
}

TEST_F(MenuStateTest, StatesForceTheirPages)
{
    Menu& m = Make();
    // Both buttons are held going in, as if still pressed from the race. They must read 0 once the
    // pause is open, or the same press could act on the pause page at once.
    fake().controls[MenuControl_Button1] = fake().controls[MenuControl_Button3] = 1.0f;
    m.SetState(MenuState_Racing);
    m.SetState(MenuState_Paused);
    EXPECT_EQ(m.m_pCurrentPage, &g_pausePage);
    EXPECT_EQ(Stack(m), "pause");
    EXPECT_EQ(fake().music.back(), "pause");
    EXPECT_EQ(fake().controls[MenuControl_Button1], 0.0f);
    EXPECT_EQ(fake().controls[MenuControl_Button3], 0.0f);

    m.SetState(MenuState_QuitConfirm);
    EXPECT_EQ(m.m_pCurrentPage, &g_quitGameConfirmPage);
    EXPECT_EQ(g_quitGameConfirmPage.selected, QuitConfirmItem_No);
    Press(MenuControl_Enter);
    EXPECT_EQ(m.GetState(), MenuState_Paused) << "No returns to the pause";
    EXPECT_EQ(m.m_pCurrentPage, &g_pausePage);

    m.SetState(MenuState_TimeTrialRetry);
    EXPECT_EQ(m.m_pCurrentPage, &g_retryPage);
    EXPECT_EQ(g_retryPage.selected, 0);
    EXPECT_EQ(ActivePages(), 1);
}

TEST_F(MenuStateTest, RestartItemHidesAndTheSelectionLeavesIt)
{
    Menu& m = Make();
    m.SetState(MenuState_Racing);
    m.SetState(MenuState_Paused);
    g_pausePage.selected = PauseItem_Restart;
    m.HideRestartItem();
    EXPECT_TRUE(g_pausePage.IsItemHidden(PauseItem_Restart));
    EXPECT_EQ(g_pausePage.selected, PauseItem_Continue);
    Press(MenuControl_Down);
    EXPECT_EQ(g_pausePage.selected, PauseItem_Quit) << "navigation skips the hidden item";
    m.ShowRestartItem();
    EXPECT_FALSE(g_pausePage.IsItemHidden(PauseItem_Restart));
}

TEST_F(MenuStateTest, ClosingTheLastPopupReturnsToTheStateBeforeTheFirst)
{
    Menu& m = Make();
    m.SetState(MenuState_Racing);
    m.SetState(MenuState_Paused);
    // The second and third popups open while the state is already PopUp. The state to return to
    // must therefore come from the first push alone; saving it anew on each push would leave the
    // menu in PopUp after the last close.
    m.PushPopup(&g_confirmNewPage);
    EXPECT_EQ(m.GetState(), MenuState_PopUp);
    EXPECT_EQ(g_confirmNewPage.GetItemValue(0), 1) << "a question opens on No";
    m.PushPopup(&g_noCardPage);
    m.PushPopup(&g_loadPage);
    EXPECT_FALSE(g_confirmNewPage.active);
    EXPECT_TRUE(g_loadPage.active);
    m.ClosePopup();
    EXPECT_TRUE(g_noCardPage.active);
    EXPECT_EQ(m.GetState(), MenuState_PopUp);
    m.ClosePopup();
    m.ClosePopup();
    EXPECT_EQ(m.GetState(), MenuState_Paused);
    EXPECT_FALSE(g_confirmNewPage.active);

    m.PushPopup(&g_noCardPage);
    m.PushPopup(&g_loadPage);
    m.CloseAllPopups();
    EXPECT_EQ(m.GetState(), MenuState_Paused);
    EXPECT_FALSE(g_noCardPage.active || g_loadPage.active);
}

TEST_F(MenuStateTest, PopupTimersBlockInputThenCloseThePopup)
{
    Menu& m = Make();
    // Timeline in steps of 0.1 s: the open timer ends at 0.2, the shown timer then takes its own
    // 0.2, and Enter, held from 0.2 on, is blocked at 0.3 and read at 0.4, in the frame in which
    // the shown timer runs out.
    m.ShowPopup(&g_noCardPage);
    EXPECT_FLOAT_EQ(m.m_fOpenTimer, 0.2f);
    Frame(0.1f);
    EXPECT_TRUE(m.PopupTimersRunning());
    Frame(0.1f);
    EXPECT_FLOAT_EQ(m.m_fShownTimer, 0.2f) << "the shown timer follows the open timer";
    fake().controls[MenuControl_Enter] = 1.0f;
    Frame(0.1f);
    EXPECT_EQ(m.m_iPopupAnswer, PopupAnswer_None) << "no input while a timer runs";
    Frame(0.1f);
    EXPECT_EQ(m.m_iPopupAnswer, PopupAnswer_Ok);
    EXPECT_EQ(fake().controls[MenuControl_Enter], 0.0f);
    m.StartPopupClose(false);
    Frame(0.2f);
    // The first 0.2 s after the close was started leave the close timer at its full 0.2 s; the
    // popup stays for that time too before the state returns.
    EXPECT_FLOAT_EQ(m.m_fCloseTimer, 0.2f);
    EXPECT_EQ(m.GetState(), MenuState_PopUp);
    Frame(0.2f);
    EXPECT_EQ(m.GetState(), MenuState_FrontEnd);
}

TEST_F(MenuStateTest, DisconnectedPopupStopsTheMenu)
{
    Menu& m = Make();
    m.PushPopup(&g_noCardPage);
    m.ShowDisconnected();
    EXPECT_TRUE(g_disconnectedPage.active);
    EXPECT_TRUE(m.m_bDisconnectedShown);
    // Taken after the popup is shown. The twenty frames below make 2 s, ten times the 0.2 s of an
    // open timer, so a timer that ran would have moved.
    const float open = m.m_fOpenTimer;
    fake().controls[MenuControl_Down] = 1.0f;
    for (int i = 0; i < 20; ++i)
        Frame(0.1f);
    EXPECT_EQ(m.m_fOpenTimer, open) << "no popup timer runs";
    EXPECT_EQ(m.m_fFadeInTimer, 0.000001f) << "the fade-in is cut short";
    m.HideDisconnected();
    EXPECT_FALSE(g_disconnectedPage.active);
    EXPECT_TRUE(g_noCardPage.active) << "the popup under it returns";
}

} // namespace
