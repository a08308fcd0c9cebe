// The menu's construction, its state with the pages each state forces, the page stack with its fade,
// and the popups with their timers.
#include "menu/menu.h"

#include "menudescs.h"
#include "data/descriptions.h"
#include "menu/menuservices.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace {

// Kept outside the menu because the override has to be set before a Menu is constructed; only the
// constructor reads it.
bool g_bOverride = false;
int g_overrideTrack = 0;
int g_overrideCpuPlayers = 0;

} // namespace

void Menu::SetOverride(int track, int cpuPlayers)
{
    g_bOverride = true;
    g_overrideTrack = track;
    g_overrideCpuPlayers = cpuPlayers;
}

void Menu::ResetOverride() { g_bOverride = false; }

// Builds the menu in one of two ways. Normally it loads the resources and ends on the front end.
// Under an override it goes straight to starting a race, and the resources wait for the first
// return to the menu.
Menu::Menu()
{
    // Pages are program-wide; a menu starts from their built-in state.
    ResetMenuPages();
    if (g_bOverride) {
        m_mode = GameMode_QuickRace;
        m_iTrack = g_overrideTrack;
        m_iCpuPlayers = g_overrideCpuPlayers;
        m_iVehicle = 0;
        m_iCup = 0;
        SetState(MenuState_StartRace);
        m_bContinue = true;
        lPrintf("OVERRIDE MENU\n");
    }

    m_iTrackCount = GameData::GetLevelCount();
    m_iVehicleCount = GameData::GetVehicleCount();
    m_iCupCount = GameData::GetTournamentCount();
    // The 5 is the number of record rows per track. Tables that are cut short make WriteSave
    // refuse, hence the second half of the message.
    if (MenuDescs::TournamentRecordRows() > kRankingRows || 5 * m_iTrackCount > kRankingRows ||
        m_iVehicleCount > kRankingRows)
        lPrintfChannel("WARN", "Menu: the game data hold more cups, tracks or vehicles than the ranking tables; "
                               "rows beyond %d are dropped and nothing is saved\n",
                       kRankingRows);

    // Needs the three counts read above, which decide how many rows each table gets.
    ResetRankings();

    m_iMusicVolume = g_optionsPage.GetItemValue(OptionsItem_MusicVolume);
    m_iSoundVolume = g_optionsPage.GetItemValue(OptionsItem_SoundVolume);
    m_bRumble = g_optionsPage.GetItemValue(OptionsItem_Rumble) == 0;

    // Sets up the stack by hand with the main page at the bottom; PopPage never removes that
    // entry.
    m_pCurrentPage = &g_mainPage;
    g_mainPage.active = true;
    g_mainPage.selected = 0;
    m_iStackTop = 0;
    m_pageStack[0] = &g_mainPage;

    const MenuServices& services = GetMenuServices();
    if (services.createConfetti) {
        constexpr float kTilt = 0.34906584f; // 20 degrees
        m_pConfetti[0] = services.createConfetti(lmVector3(-4.0f, -2.0f, 3.5f), lmVector3(0.0f, 0.0f, -kTilt));
        m_pConfetti[1] = services.createConfetti(lmVector3(4.0f, -2.0f, 3.5f), lmVector3(0.0f, 0.0f, kTilt));
    }

    LoadConfig();
    if (services.loadFont)
        services.loadFont(*this);
    g_optionsPage.SetItemHidden(OptionsItem_Load, true);
    g_optionsPage.SetItemHidden(OptionsItem_Save, true);
    for (int i = 0; i < MenuSound_Count; ++i)
        m_iSounds[i] = services.loadSound ? services.loadSound(m_soundNames[i].CStr()) : -1;

    // Must come before LoadResources, whose start-up load shows and selects Continue again when it
    // finds a named player.
    g_mainPage.SetItemHidden(MainItem_Continue, true);
    g_mainPage.selected = MainItem_NewGame;

    if (!g_bOverride) {
        LoadResources();
        SetState(MenuState_FrontEnd);
    }
}

Menu::~Menu()
{
    const MenuServices& services = GetMenuServices();
    if (services.releaseResources)
        services.releaseResources(*this);
    for (Confetti*& shower : m_pConfetti) {
        if (shower && services.destroyConfetti)
            services.destroyConfetti(shower);
        shower = nullptr;
    }
}

void Menu::PlaySound(MenuSound sound) const
{
    const MenuServices& services = GetMenuServices();
    if (services.playSound && m_iSounds[sound] >= 0)
        services.playSound(m_iSounds[sound]);
}

// Every change of state goes through here, so m_prevState is the state before the last call, even
// when a state is set again. ForceStatePage then brings up the page the new state needs.
void Menu::SetState(MenuState state)
{
    const MenuServices& services = GetMenuServices();
    float* controls = services.controls ? services.controls() : nullptr;
    // Coming back from a popup is not an entry: closing one over the pause page neither pauses the
    // music again nor clears the buttons.
    const bool entering = m_state != state && m_state != MenuState_PopUp;
    if (state == MenuState_Paused && entering && services.musicPause)
        services.musicPause();
    if ((state == MenuState_Paused || state == MenuState_TimeTrialRetry) && entering && controls) {
        // Clears both buttons so that a press left over from the race does not act on the page
        // that now opens.
        controls[MenuControl_Button3] = 0.0f;
        controls[MenuControl_Button1] = 0.0f;
    }
    m_prevState = m_state;
    m_state = state;
    ForceStatePage();
}

// Drops the whole stack and makes the page its only entry. The page must not be null, and its
// selection stays as it was.
void Menu::MakeCurrentAlone(MenuPage* page)
{
    if (m_pCurrentPage)
        m_pCurrentPage->active = false;
    m_pCurrentPage = page;
    page->active = true;
    m_iStackTop = 0;
    m_pageStack[0] = page;
}

// The pause, retry and quit-confirmation states own their page unless one of the pages reached from
// it is up.
void Menu::ForceStatePage()
{
    // These pages can be opened on top of a forced one; while one is active the state must not
    // pull the player back.
    const bool common = g_optionsPage.active || g_configPage.active || g_pressKeyPage.active || g_disconnectedPage.active;
    MenuPage* page = nullptr;
    int selection = 0;
    if (m_state == MenuState_Paused && !common && !g_pausePage.active) {
        page = &g_pausePage;
    } else if (m_state == MenuState_TimeTrialRetry || m_state == MenuState_QuitConfirm) {
        if (!common && !g_retryPage.active && !g_quitGameConfirmPage.active) {
            page = m_state == MenuState_TimeTrialRetry ? &g_retryPage : &g_quitGameConfirmPage;
            // The quit question starts on No, so confirming without moving does not quit.
            selection = m_state == MenuState_QuitConfirm ? QuitConfirmItem_No : 0;
        }
    }
    if (!page)
        return;
    MakeCurrentAlone(page);
    page->selected = selection;
}

void Menu::RaceStarted() { SetState(MenuState_Racing); }

void Menu::HideRestartItem()
{
    g_pausePage.SetItemHidden(PauseItem_Restart, true);
    // A hidden item must not stay selected, so the selection moves to Continue.
    if (g_pausePage.selected == PauseItem_Restart)
        g_pausePage.selected = PauseItem_Continue;
}

void Menu::ShowRestartItem() { g_pausePage.SetItemHidden(PauseItem_Restart, false); }

// Switches at once, without a fade, and puts the page on the stack with its first item selected.
// GoToPage is the way in with a fade.
void Menu::EnterPage(MenuPage* page)
{
    if (!page)
        return;
    if (page != &g_newGamePage && m_iStackTop + 1 >= kPageStackSize) {
        lPrintf("Menu::EnterPage: the page stack is full, page not entered\n");
        return;
    }
    if (m_pCurrentPage)
        m_pCurrentPage->active = false;
    m_pCurrentPage = page;
    page->active = true;
    page->selected = 0;
    m_pageStack[++m_iStackTop] = page;
    // The new game page always sits directly on the main page, however it was reached, so going
    // back from it leads there.
    if (page == &g_newGamePage) {
        m_pageStack[0] = &g_mainPage;
        m_pageStack[1] = &g_newGamePage;
        m_iStackTop = 1;
    }
    // Overrides the selection of 0 set above, so the tournament page opens on the current cup.
    if (g_tournamentPage.active)
        g_tournamentPage.selected = m_iCup;
}

// The uncovered page keeps the selection it had. The bottom entry cannot be popped.
void Menu::PopPage()
{
    if (m_iStackTop <= 0)
        return;
    if (m_pCurrentPage)
        m_pCurrentPage->active = false;
    m_pCurrentPage = m_pageStack[--m_iStackTop];
    m_pCurrentPage->active = true;
}

// Only starts the fade; AdvancePageTransition enters the page at the midpoint. Does nothing while
// another fade runs.
void Menu::GoToPage(MenuPage* page)
{
    if (IsFading() || !page)
        return;
    m_fFadeCounter = static_cast<float>(m_iFadeSteps);
    m_pFadeTarget = page;
    m_pFadeSource = m_pCurrentPage;
    m_iFadeAlpha = 255;
    page->selected = 0;
}

void Menu::GoBack()
{
    if (m_iStackTop <= 0 || IsFading())
        return;
    m_fFadeCounter = static_cast<float>(m_iFadeSteps);
    m_iFadeAlpha = 255;
    // The roles are swapped compared with GoToPage: the target is the page already shown, and that
    // is how the midpoint knows to pop and not to enter.
    m_pFadeSource = m_pageStack[m_iStackTop - 1];
    m_pFadeTarget = m_pCurrentPage;
}

// Advances the fade by one frame and returns its strength: up from 0 to 1 at the midpoint, where
// the page changes, and down again. With 10 steps, a counter of 7.5 gives 0.5 on the way in and
// 2.5 gives 0.5 on the way out. Returns -1 when no fade runs.
float Menu::AdvancePageTransition()
{
    if (m_fFadeCounter <= 0.0f) {
        m_fFadeCounter = 0.0f;
        return -1.0f;
    }
    const auto switchPage = [this] {
        if (m_pFadeTarget && m_pFadeTarget != m_pCurrentPage)
            EnterPage(m_pFadeTarget);
        else if (m_pFadeSource && m_pFadeSource != m_pCurrentPage)
            PopPage();
        // Makes both pages equal to the current one, so further calls in the second half of the
        // fade do nothing.
        m_pFadeTarget = m_pFadeSource = m_pCurrentPage;
    };
    float f = 1.0f - m_fFadeCounter / static_cast<float>(m_iFadeSteps);
    m_fFadeCounter -= 20.0f * m_fFrameTime;
    if (f < 0.5f) {
        f *= 2.0f;
        // A frame long enough to run past the midpoint still switches the page before the fade ends.
        if (m_fFadeCounter <= 0.0f)
            switchPage();
    } else {
        switchPage();
        f = 1.0f - 2.0f * (f - 0.5f);
    }
    return f;
}

// Shows a popup in place of the current one, without remembering it, and restarts the opening
// animation. PushPopup is the call that keeps the old one.
void Menu::ShowPopup(MenuPage* popup)
{
    m_iPopupAnswer = PopupAnswer_None;
    // SetState runs only when coming from another state. A second call from within a popup would
    // store the popup state in m_prevState and lose the state to return to.
    if (m_state != MenuState_PopUp)
        SetState(MenuState_PopUp);
    else if (m_pCurrentPopup)
        m_pCurrentPopup->active = false;
    m_pCurrentPopup = popup;
    popup->active = true;
    popup->selected = 0;
    // A yes/no question starts on No, which is value 1.
    if (popup->HasItems() && popup->GetItem(0).type == MenuItem_YesNo)
        popup->SetItemValue(0, 1);
    m_fOpenTimer = m_fOpenDuration;
}

void Menu::PushPopup(MenuPage* popup)
{
    if (m_state == MenuState_PopUp && m_pCurrentPopup)
        m_popupStack.Append(m_pCurrentPopup);
    ShowPopup(popup);
}

// Returns to the popup stacked last, which opens again from the start with its answer cleared, or,
// when none is left, to the state under the popups.
void Menu::ClosePopup()
{
    if (!m_popupStack.IsEmpty()) {
        MenuPage* under = m_popupStack[m_popupStack.Size() - 1];
        m_popupStack.Remove(m_popupStack.Size() - 1);
        ShowPopup(under);
    } else if (m_state == MenuState_PopUp) {
        if (m_pCurrentPopup)
            m_pCurrentPopup->active = false;
        SetState(m_prevState);
    }
}

void Menu::CloseAllPopups()
{
    // Each pass closes one popup; the bound only matters if the state under the popups is a popup
    // state itself.
    for (int n = m_popupStack.Size() + 1; m_state == MenuState_PopUp && n > 0; --n)
        ClosePopup();
}

void Menu::ShowKeyPrompt(const lString& text)
{
    g_keyPromptPage.title = text;
    ShowPopup(&g_keyPromptPage);
}

// Starts the fade-out but closes nothing itself. SaveLoadCycle reads m_bCloseAll to go on while
// the last popup is still fading.
void Menu::StartPopupClose(bool closeAll)
{
    m_fAnswerDelay = m_fAnswerDuration;
    m_bCloseAll = closeAll;
}

bool Menu::PopupTimersRunning() const
{
    return m_fOpenTimer != 0.0f || m_fShownTimer != 0.0f || m_fCloseTimer != 0.0f || m_fAnswerDelay != 0.0f;
}

// Puts the notice over any popup already up, which returns when the notice closes. The flag makes
// the next drawn frame skip the opening animation.
void Menu::ShowDisconnected()
{
    if (g_disconnectedPage.active)
        return;
    if (m_state == MenuState_PopUp && m_pCurrentPopup)
        m_popupStack.Append(m_pCurrentPopup);
    ShowPopup(&g_disconnectedPage);
    m_bDisconnectedShown = true;
}

void Menu::HideDisconnected()
{
    // A notice covered by a later popup is no longer active, so ClosePopup is not called and the
    // popup on top stays.
    if (g_disconnectedPage.active)
        ClosePopup();
}

} // namespace Kelvane_lib
