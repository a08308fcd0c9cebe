// What Select, Back and the directions do on each page, the race choice, the unlocks after a cup, the
// name entry with its cheat name, and the key rebinding.
#include "menu/menu.h"

#include "menudescs.h"
#include "data/cupdesc.h"
#include "data/options.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"
#include "menu/menuservices.h"

#include <strings.h>

namespace Kelvane_lib {

namespace {

const char kCheatName[] = "PLUMFIZZ";

// The pages answer input in these four states only. A popup is not among them, because Select and
// MoveSideways deal with MenuState_PopUp before they ask here, and MoveVertically then ignores it,
// so the page under a popup stays still.
bool StateTakesPageInput(MenuState state)
{
    return state == MenuState_FrontEnd || state == MenuState_Paused || state == MenuState_QuitConfirm ||
           state == MenuState_TimeTrialRetry;
}

// The save slots a config row rebinds: key and pad (-1: the steering rows take keys only).
struct Rebinding {
    int key;
    int pad;
};
// Indexed by the selected row of the config page, so the entries must keep the order of
// ConfigItemIndex. The slots themselves are ControlBinding values, the order of the save data,
// which has a spare pair the page does not offer.
constexpr Rebinding kRebindings[ConfigItem_Count] = {
    {Binding_KeySteerLeft, -1},
    {Binding_KeySteerRight, -1},
    {Binding_KeyAccelerate, Binding_PadAccelerate},
    {Binding_KeyBrake, Binding_PadBrake},
    {Binding_KeyReverseView, Binding_PadReverseView},
    {Binding_KeyCameraMode, Binding_PadCameraMode},
    {Binding_KeyResetVehicle, Binding_PadResetVehicle},
};

// Without a registered function Caps Lock counts as off.
bool CapsLock()
{
    const MenuServices& services = GetMenuServices();
    return services.capsLock && services.capsLock();
}

} // namespace

// Copies the start values of the game data over the current locks, so progress and cheat unlocks
// are both lost. Each loop runs until its lookup gives null, and only vehicles carry a hidden flag
// as well.
void Menu::ResetLocks()
{
    for (int i = 0; VehicleDesc* vehicle = MenuDescs::Vehicle(i); ++i) {
        vehicle->unlocked = vehicle->unlockedAtStart;
        vehicle->hidden = vehicle->hiddenAtStart;
    }
    for (int i = 0; LevelDesc* track = MenuDescs::Track(i); ++i)
        track->unlocked = track->unlockedAtStart;
    for (int i = 0; TournamentDesc* cup = MenuDescs::Cup(i); ++i)
        cup->unlocked = cup->unlockedAtStart;
}

namespace {

// The first reward of the list that is still locked and earned by the place (a threshold of -1, or
// one not below the place) is unlocked; its index, or -1 when there is none.
template <class Desc>
int UnlockFirst(const lArray<int32_t>& rewards, const lArray<int32_t>& places, Desc* (*entry)(int), int place)
{
    // At most one reward is unlocked per call, in list order. Since unlocked entries are passed
    // over, calling again with the same lists moves on to the next reward.
    for (int i = 0; i < rewards.Size(); ++i) {
        Desc* reward = entry(rewards[i]);
        // The places list may be shorter than the rewards; a reward without a place gets -1 and is
        // earned at any place.
        const int threshold = i < places.Size() ? places[i] : -1;
        // Lower places are better: a threshold of 2 is met by places 0, 1 and 2 but not by 3. A
        // reward index that finds no entry is skipped.
        if (reward && !reward->unlocked && (threshold == -1 || threshold >= place)) {
            MenuDescs::Unlock(*reward);
            return rewards[i];
        }
    }
    return -1;
}

} // namespace

// Goes through MenuDescs::Unlock as the cup rewards do, so the cheat and an earned reward have the
// same effect on an entry.
void Menu::UnlockAll()
{
    for (int i = 0; VehicleDesc* vehicle = MenuDescs::Vehicle(i); ++i)
        MenuDescs::Unlock(*vehicle);
    for (int i = 0; LevelDesc* track = MenuDescs::Track(i); ++i)
        MenuDescs::Unlock(*track);
    for (int i = 0; TournamentDesc* cup = MenuDescs::Cup(i); ++i)
        MenuDescs::Unlock(*cup);
}

// Grants one reward per call, trying cups first, then tracks, then vehicles. At most one of the
// three indexes is 0 or more afterwards; SelectDisplayPage reads them to learn whether anything
// was unlocked.
void Menu::UnlockStep()
{
    // Cleared before the cup is looked up, so a call without a valid cup does not leave the reward
    // of an earlier call standing.
    m_iUnlockedVehicle = m_iUnlockedTrack = m_iUnlockedCup = -1;
    const TournamentDesc* cup = MenuDescs::Cup(m_iCup);
    if (!cup)
        return;
    // A negative standing is taken as place 0, which meets any threshold of 0 or more.
    const int place = FindPlayerStanding() < 0 ? 0 : FindPlayerStanding();
    m_iUnlockedCup = UnlockFirst(cup->unlockedCups, cup->unlockedCupPlaces, &MenuDescs::Cup, place);
    if (m_iUnlockedCup < 0)
        m_iUnlockedTrack = UnlockFirst(cup->unlockedTracks, cup->unlockedTrackPlaces, &MenuDescs::Track, place);
    if (m_iUnlockedCup < 0 && m_iUnlockedTrack < 0)
        m_iUnlockedVehicle =
            UnlockFirst(cup->unlockedVehicles, cup->unlockedVehiclePlaces, &MenuDescs::Vehicle, place);
    // SelectDisplayPage also reads this count when it decides whether the results call for a save.
    if (m_iUnlockedCup >= 0 || m_iUnlockedTrack >= 0 || m_iUnlockedVehicle >= 0)
        ++m_iUnlockCount;
}

void Menu::ResetName()
{
    m_playerName = "";
    m_iCursor = 0;
    m_iCurrentLetter = 0;
    m_letterChoices.Clear();
    const int32_t none = -1;
    m_letterChoices.Append(&none, m_iEnterNameMaxSize);
    if (m_iCursor < m_letterChoices.Size())
        m_letterChoices[m_iCursor] = m_iCurrentLetter;
}

// A popup takes the press before the page below it can. Here the popup only has its answer
// recorded in m_iPopupAnswer; it is neither closed nor acted on in this method.
void Menu::Select()
{
    if (m_state == MenuState_PopUp) {
        // A popup without items has nothing to answer, so the press is swallowed without a sound.
        if (!m_pCurrentPopup || !m_pCurrentPopup->HasItems())
            return;
        const MenuItem item = m_pCurrentPopup->GetItem(0);
        if (item.type == MenuItem_Action) {
            PlaySound(MenuSound_Select);
            m_iPopupAnswer = PopupAnswer_Ok;
        } else if (item.type == MenuItem_YesNo) {
            PlaySound(MenuSound_Change);
            // Value 0 is Yes and 1 is No, the same sides that MoveSideways sets with Left and
            // Right.
            m_iPopupAnswer = item.value == 0 ? PopupAnswer_Yes : PopupAnswer_No;
        }
        return;
    }
    if (!StateTakesPageInput(m_state) || !m_pCurrentPage)
        return;
    switch (m_pCurrentPage->kind) {
    case MenuPage_Display: SelectDisplayPage(); break;
    case MenuPage_List: SelectListPage(); break;
    case MenuPage_Carousel: SelectCarouselPage(); break;
    default: break;
    }
}

// Decides by the active flags of the pages rather than by m_pCurrentPage. The name page is
// finished first and returns; the remaining pages share the code that picks the next step from
// m_bContinue, the mode and the depth of the page stack.
void Menu::SelectDisplayPage()
{
    if (g_enterNamePage.active) {
        PlaySound(MenuSound_Select);
        // An empty name is refused after the sound, and the page stays open.
        if (m_playerName.IsEmpty())
            return;
        GoToPage(&g_newGamePage);
        // There is now a player to continue with, so the main page offers Continue and has it
        // selected for the next visit.
        g_mainPage.SetItemHidden(MainItem_Continue, false);
        g_mainPage.selected = MainItem_Continue;
        // A new player starts from the initial locks and rankings. The reset has to come before
        // the cheat is applied, or it would take the unlocks away again.
        ResetLocks();
        ResetRankings();
        // The comparison ignores case, so the cheat name works however it is typed.
        const bool cheat = strcasecmp(m_playerName.CStr(), kCheatName) == 0;
        if (cheat)
            UnlockAll();
        // Marks a save once the new name, the reset tables and any cheat unlocks are in place.
        PushPopup(&g_saveFlowPage);
        if (cheat) {
            // This popup has no section in the configuration, so its title and line are filled in
            // here.
            g_cheatActivatedPage.title = "Cheat Activated";
            MenuItem line = g_cheatActivatedPage.GetItem(0);
            line.itemName = "All cups, tracks and vehicles unlocked";
            g_cheatActivatedPage.SetItem(0, line);
            PushPopup(&g_cheatActivatedPage);
        }
        return;
    }

    bool unlocked = false;
    if (g_wonPage.active || g_unlockedPage.active) {
        // Each press on these pages grants the next reward, which is why the unlocked page can
        // stay open over several presses.
        UnlockStep();
        unlocked = m_iUnlockedVehicle >= 0 || m_iUnlockedTrack >= 0 || m_iUnlockedCup >= 0;
        PlaySound(unlocked ? MenuSound_Unlocked : MenuSound_Select);
        if (g_wonPage.active) {
            const MenuServices& services = GetMenuServices();
            for (Confetti* shower : m_pConfetti)
                if (shower && services.clearConfetti)
                    services.clearConfetti(shower);
            m_iUnlockCount = 0;
            // With no reward to show, one page more is taken off the stack than on the path with a
            // reward. The depth test further down sees the stack after this.
            if (!unlocked && m_iStackTop > 0)
                PopPage();
        }
    } else if (g_completePage.active) {
        const MenuServices& services = GetMenuServices();
        for (Confetti* shower : m_pConfetti)
            if (shower && services.clearConfetti)
                services.clearConfetti(shower);
        PlaySound(MenuSound_Select);
    } else {
        PlaySound(MenuSound_Select);
    }

    // True when a press on the unlocked page has just found another reward: the page then remains
    // to show it. The press that finds none leaves the page.
    const bool staysToShowUnlock = g_unlockedPage.active && unlocked;
    if (m_bContinue) {
        // Outside a tournament the next race starts from whichever display page is open. In a
        // tournament only the standings page starts it, and the pages before it just step back.
        if (m_mode != GameMode_Tournament || g_standingsPage.active) {
            SetState(MenuState_StartRace);
            SetupLoadingScreen();
        } else {
            GoBack();
        }
    } else if (m_iStackTop == 1) {
        // One entry left on the stack means the results are about to be left, so this is where
        // records are entered and a save is marked.
        if (staysToShowUnlock)
            return;
        if (m_mode == GameMode_QuickRace) {
            // UpdateRecords stands first in the condition so that it runs even when an unlock
            // alone would already call for the save. A quick race skips both.
            GoBack();
        } else if (UpdateRecords() || m_iUnlockCount > 0) {
            PopPage();
            PushPopup(&g_saveFlowPage);
        } else {
            GoBack();
        }
    } else if (!staysToShowUnlock) {
        GoBack();
    }
}

// Toggles are handled before the page is looked at, so they flip the same way on any list.
// Otherwise the branch of the page runs, and acted says whether the select sound is played.
void Menu::SelectListPage()
{
    MenuPage* page = m_pCurrentPage;
    const int index = page->selected;
    if (!page->HasItems() || index < 0 || index >= page->itemCount)
        return;
    MenuItem item = page->GetItem(index);
    if (item.IsToggle()) {
        // GetItem gives a copy, so the new value counts only once SetItem has written it back.
        item.value = item.value == 0 ? 1 : 0;
        page->SetItem(index, item);
        PlaySound(MenuSound_Change);
        return;
    }

    const MenuServices& services = GetMenuServices();
    if (page == &g_configPage) {
        if (item.type != MenuItem_Action)
            return;
        PlaySound(MenuSound_Select);
        ShowKeyPrompt(g_pressKeyPage.title + lString(" ") + item.itemName);
        // While this flag is set a key is awaited; UpdateKeyPrompt clears it when it has taken
        // one. The title of the same page begins the prompt text.
        g_pressKeyPage.active = true;
        return;
    }
    // The volume rows change with Left and Right only, so Select on them is silent.
    if (page == &g_optionsPage && (index == OptionsItem_MusicVolume || index == OptionsItem_SoundVolume))
        return;

    bool acted = true;
    if (page == &g_mainPage) {
        switch (index) {
        case MainItem_Continue: GoToPage(&g_newGamePage); break;
        case MainItem_NewGame:
            // A name means there is progress to lose, so the player is asked first. Without one
            // the name entry opens at once.
            if (!m_playerName.IsEmpty()) {
                PushPopup(&g_confirmNewPage);
            } else {
                ResetName();
                GoToPage(&g_enterNamePage);
            }
            break;
        case MainItem_Rankings: GoToPage(&g_rankingsPage); break;
        case MainItem_Options:
            // The pause menu hides the credits row of this shared page, so it is shown again here
            // unless the game hides credits altogether.
            if (!m_bHideCreditsMenu)
                g_optionsPage.SetItemHidden(OptionsItem_Credits, false);
            GoToPage(&g_optionsPage);
            break;
        case MainItem_Quit: SetState(MenuState_Exit); break;
        default: acted = false;
        }
    } else if (page == &g_newGamePage) {
        switch (index) {
        case NewGameItem_Tournament:
            m_iCup = 0;
            // The last unlocked cup wins: with cups 0 and 1 unlocked and 2 locked, m_iCup becomes
            // 1. With none unlocked it stays 0.
            for (int c = 0; TournamentDesc* cup = MenuDescs::Cup(c); ++c)
                if (cup->unlocked)
                    m_iCup = c;
            GoToPage(&g_tournamentPage);
            m_mode = GameMode_Tournament;
            break;
        case NewGameItem_TimeTrial:
            m_iCup = 0;
            GoToPage(&g_trackPage);
            m_mode = GameMode_TimeTrial;
            break;
        case NewGameItem_QuickRace:
            m_iCup = 0;
            GoToPage(&g_trackPage);
            m_mode = GameMode_QuickRace;
            break;
        default: acted = false;
        }
    } else if (page == &g_rankingsPage) {
        if (index == RankingsItem_Tournament)
            GoToPage(&g_tournamentRankingsPage);
        else if (index == RankingsItem_TimeTrial)
            GoToPage(&g_timeTrialRankingsPage);
        else
            acted = false;
    } else if (page == &g_optionsPage) {
        if (index == OptionsItem_ControlConfig) {
            GoToPage(&g_configPage);
        } else if (index == OptionsItem_Credits) {
            m_fCreditsScroll = 1.0f;
            GoToPage(&g_creditsPage);
        } else {
            acted = false;
        }
    } else if (page == &g_numLapsPage) {
        // In a quick race the pages run from track to CPU players, laps and vehicle; each Select
        // stores its value before the next page opens.
        m_iLaps = item.value;
        GoToPage(&g_vehiclePage);
    } else if (page == &g_cpuPlayersPage) {
        m_iCpuPlayers = item.value;
        GoToPage(&g_numLapsPage);
    } else if (page == &g_pausePage) {
        switch (index) {
        case PauseItem_Continue:
            if (services.musicPlay)
                services.musicPlay();
            SetState(MenuState_Racing);
            break;
        case PauseItem_Restart:
            if (services.musicPlay)
                services.musicPlay();
            // The next pause then starts on Continue instead of on Restart.
            g_pausePage.selected = PauseItem_Continue;
            SetState(MenuState_RestartRace);
            break;
        case PauseItem_Quit:
            SetState(MenuState_QuitConfirm);
            // Consumes the press, so that the button still held does not also act on the
            // confirmation page that has just opened.
            if (float* controls = services.controls ? services.controls() : nullptr)
                controls[MenuControl_Button3] = 0.0f;
            break;
        case PauseItem_Options:
            // During a race the options page is offered without credits, load and save.
            g_optionsPage.SetItemHidden(OptionsItem_Credits, true);
            g_optionsPage.SetItemHidden(OptionsItem_Load, true);
            g_optionsPage.SetItemHidden(OptionsItem_Save, true);
            GoToPage(&g_optionsPage);
            break;
        default: acted = false;
        }
    } else if (page == &g_retryPage) {
        if (index == RetryItem_Retry)
            SetState(MenuState_RestartRace);
        else if (index == RetryItem_ReturnToMenu)
            SetState(MenuState_QuitRace);
        else
            acted = false;
    } else if (page == &g_quitGameConfirmPage) {
        if (index == QuitConfirmItem_Yes)
            SetState(MenuState_QuitRace);
        else if (index == QuitConfirmItem_No)
            SetState(m_prevState);
        else
            acted = false;
    } else {
        acted = false;
    }
    if (acted)
        PlaySound(MenuSound_Select);
}

// A locked or absent entry ignores the press without a sound. Otherwise the entry is stored for
// the race and the next page opens; the vehicle is the last choice and starts the race.
void Menu::SelectCarouselPage()
{
    MenuPage* page = m_pCurrentPage;
    const int shown = page->selected;
    if (page == &g_tournamentPage) {
        TournamentDesc* cup = MenuDescs::Cup(shown);
        // A cup without tracks has no race to start.
        if (!cup || !cup->unlocked || MenuDescs::CupFirstTrack(shown) < 0)
            return;
        m_iCup = shown;
        // A tournament begins on the first track of its cup, and that track sets the number of
        // opponents.
        m_iTrack = MenuDescs::CupFirstTrack(shown);
        const LevelDesc* track = MenuDescs::Track(m_iTrack);
        m_iCpuPlayers = track ? track->maxCpuPlayers : 0;
        GoToPage(&g_vehiclePage);
        PlaySound(MenuSound_Select);
    } else if (page == &g_trackPage) {
        const LevelDesc* track = MenuDescs::Track(shown);
        if (!track || !track->unlocked)
            return;
        PlaySound(MenuSound_Select);
        m_iTrack = shown;
        m_iCpuPlayers = track->maxCpuPlayers;
        if (m_mode == GameMode_TimeTrial) {
            // A time trial is driven alone, whatever the track allows.
            m_iCpuPlayers = 0;
            GoToPage(&g_vehiclePage);
        } else if (m_mode == GameMode_QuickRace) {
            GoToPage(&g_cpuPlayersPage);
            MenuItem cpu = g_cpuPlayersPage.GetItem(0);
            // The track's limit becomes both the upper bound and the starting value: with a limit
            // of 5 the row opens at 5 and can only be lowered.
            cpu.max = cpu.value = track->maxCpuPlayers;
            g_cpuPlayersPage.SetItem(0, cpu);
            // The member and the row are set together so that the laps page opens on the value in
            // force; Select there copies the row back into m_iLaps.
            m_iLaps = 3;
            g_numLapsPage.SetItemValue(0, 3);
        } else {
            GoToPage(&g_vehiclePage);
        }
    } else if (page == &g_vehiclePage) {
        const VehicleDesc* vehicle = MenuDescs::Vehicle(shown);
        if (!vehicle || !vehicle->unlocked)
            return;
        SetPlayerName(m_playerName);
        // Must be stored before SetupLoadingScreen, which reads the vehicle, track, cup and mode
        // from the members.
        m_iVehicle = shown;
        SetupLoadingScreen();
        SetState(MenuState_StartRace);
        // From here on SelectDisplayPage takes its continue path, which leads to the next race.
        m_bContinue = true;
        PlaySound(MenuSound_Select);
    }
}

void Menu::Back()
{
    const MenuServices& services = GetMenuServices();
    switch (m_state) {
    // These states need an explicit answer, so Back does nothing; returning also skips the save
    // check at the end.
    case MenuState_QuitConfirm:
    case MenuState_TimeTrialRetry:
    case MenuState_PopUp: return;
    case MenuState_Paused:
        // With options or key configuration open over the pause page, Back steps back one page. On
        // the pause page itself it resumes the race and the music.
        if (!g_optionsPage.active && !g_configPage.active) {
            g_pausePage.active = false;
            PlaySound(MenuSound_Back);
            SetState(MenuState_Racing);
            if (services.musicPlay)
                services.musicPlay();
        } else {
            GoBack();
            PlaySound(MenuSound_Back);
        }
        break;
    default:
        // These pages are left with Select, which carries the records, unlocks and next race
        // along; Back would bypass them.
        if (g_resultsPage.active || g_standingsPage.active || g_cupResultsPage.active || g_wonPage.active ||
            g_unlockedPage.active || g_completePage.active || g_creditsPage.active)
            break;
        GoBack();
        // Tested after GoBack, so no back sound is played when the main page is active by then.
        if (!g_mainPage.active)
            PlaySound(MenuSound_Back);
        break;
    }
    // Changed options are saved through this mark. The flag is read after the step back, so the
    // result depends on what GoBack leaves active.
    if (g_optionsPage.active)
        PushPopup(&g_saveFlowPage);
}

void Menu::MoveUp() { MoveVertically(-1); }
void Menu::MoveDown() { MoveVertically(+1); }
void Menu::MoveLeft() { MoveSideways(-1); }
void Menu::MoveRight() { MoveSideways(+1); }

// Up (-1) or down (+1) a list, past hidden items; no wrap, and no move when only hidden items lie
// that way.
void Menu::MoveVertically(int direction)
{
    if (!StateTakesPageInput(m_state) || !m_pCurrentPage || m_pCurrentPage->kind != MenuPage_List)
        return;
    MenuPage& page = *m_pCurrentPage;
    const int start = page.selected;
    int at = start + direction;
    // With rows 4 and 5 hidden, Down from row 3 of 7 lands on 6. If 6 is hidden too, the search
    // runs to 7 and the selection stays at 3.
    while (at >= 0 && at < page.itemCount && page.IsItemHidden(at))
        at += direction;
    if (at < 0 || at >= page.itemCount || start < 0 || start >= page.itemCount)
        return;
    page.selected = at;
    // The selection has already moved; the old row and the timer describe only the slide from it
    // to the new one.
    m_iSlideFrom = start;
    m_fSlideTimer = m_fSlideDuration;
    PlaySound(MenuSound_Change);
}

namespace {

// Left (-1) or right (+1) on a list item: toggles take the side, ranges step within their bounds.
bool StepListItem(MenuPage& page, int direction)
{
    const int index = page.selected;
    if (!page.HasItems() || index < 0 || index >= page.itemCount)
        return false;
    MenuItem item = page.GetItem(index);
    if (item.IsToggle()) {
        // Left stands for 0 and Right for 1. Pressing towards the side already set changes
        // nothing, and returning false keeps MoveSideways silent.
        const int side = direction < 0 ? 0 : 1;
        if (item.value == side)
            return false;
        item.value = side;
    } else if (item.type == MenuItem_Range) {
        // At a bound the value stays: a row at 10 with a maximum of 10 refuses Right.
        if (direction < 0 ? item.value <= item.min : item.value >= item.max)
            return false;
        item.value += direction;
        // Volumes are applied at each step so the change is heard at once, while the lap and CPU
        // player rows wait for Select.
        if (&page == &g_optionsPage && index == OptionsItem_MusicVolume)
            SetMusicVolume(item.value);
        else if (&page == &g_optionsPage && index == OptionsItem_SoundVolume)
            SetSoundVolume(item.value);
    } else {
        return false;
    }
    page.SetItem(index, item);
    return true;
}

} // namespace

// Left (-1) or right (+1): the answer of a question popup, a toggle or range on a list, or the next
// entry of a carousel (the three model carousels spin there; no carousel wraps).
void Menu::MoveSideways(int direction)
{
    if (m_state == MenuState_PopUp) {
        if (m_pCurrentPopup && m_pCurrentPopup->HasItems()) {
            const MenuItem item = m_pCurrentPopup->GetItem(0);
            const int answer = direction < 0 ? 0 : 1;
            if (item.type == MenuItem_YesNo && item.value != answer) {
                m_pCurrentPopup->SetItemValue(0, answer);
                PlaySound(MenuSound_Change);
            }
        }
        return;
    }
    if (!StateTakesPageInput(m_state) || !m_pCurrentPage)
        return;
    MenuPage& page = *m_pCurrentPage;
    if (page.kind == MenuPage_List) {
        if (StepListItem(page, direction))
            PlaySound(MenuSound_Change);
        return;
    }
    if (page.kind != MenuPage_Carousel)
        return;
    // A carousel not listed below keeps a count of 0, which blocks Right.
    int count = 0;
    if (&page == &g_vehiclePage)
        count = m_iVehicleCount;
    else if (&page == &g_trackPage || &page == &g_timeTrialRankingsPage)
        count = m_iTrackCount;
    else if (&page == &g_tournamentPage || &page == &g_tournamentRankingsPage)
        count = m_iCupCount;
    // With 4 entries the selection runs from 0 to 3, so Right stops at 3 and Left at 0.
    if (direction < 0 ? page.selected <= 0 : page.selected >= count - 1)
        return;
    if (&page == &g_vehiclePage || &page == &g_trackPage || &page == &g_tournamentPage) {
        // Only the spin is started here; the selection is not changed in this method. A press
        // during a running spin is ignored, so spins cannot pile up.
        if (m_fCarouselSpin == 0.0f) {
            m_fCarouselSpin = static_cast<float>(direction);
            PlaySound(MenuSound_Swoosh);
        }
    } else {
        // The rankings carousels have no models to turn, so their selection changes at once.
        page.selected += direction;
        PlaySound(MenuSound_Change);
    }
}

// Applies the typed characters in order: at the end of the name they are appended, inside it they
// overwrite. The name never grows past m_iEnterNameMaxSize here.
void Menu::EnterNameInput()
{
    const MenuServices& services = GetMenuServices();
    int32_t count = 0;
    const uint8_t* typed = services.typedChars ? services.typedChars(&count) : nullptr;
    if (!typed)
        return;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t c = typed[i];
        // Backspace steps the cursor back and removes the character it then stands on: with ABC
        // and the cursor at 3, the cursor goes to 2 and AB remains. At position 0 it does nothing.
        if (c == 8) {
            if (m_iCursor > 0) {
                PlaySound(MenuSound_Back);
                --m_iCursor;
                if (m_iCursor < m_playerName.Length())
                    m_playerName = m_playerName.Left(m_iCursor) +
                                   m_playerName.SubString(m_iCursor + 1, m_playerName.Length());
            }
            continue;
        }
        // Tab, Return, Escape and zero are no part of a name; they are skipped and the rest of the
        // input is still read.
        if (c == 9 || c == 13 || c == 27 || c == 0)
            continue;
        // Unlike the skipped characters above, these two end the loop and drop whatever was typed
        // after them.
        if (c == 0xC0 || c == 0x80)
            break;
        char ch = static_cast<char>(c);
        // Case is swapped both ways, so a becomes A and A becomes a; other characters pass
        // unchanged.
        if (CapsLock()) {
            if (ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 'a' + 'A');
            else if (ch >= 'A' && ch <= 'Z')
                ch = static_cast<char>(ch - 'A' + 'a');
        }
        const int length = m_playerName.Length();
        // A cursor beyond the end is pulled back to it, so the write below cannot leave a gap or
        // land outside the text.
        if (m_iCursor > length)
            m_iCursor = length;
        if (m_iCursor == length) {
            if (length < m_iEnterNameMaxSize) {
                m_playerName += lString(ch);
                PlaySound(MenuSound_Change);
            } else {
                PlaySound(MenuSound_Back);
            }
        } else if (m_iCursor < m_iEnterNameMaxSize) {
            // Overwrites in place, so the length stays the same.
            m_playerName.Data()[m_iCursor] = ch;
            PlaySound(MenuSound_Change);
        } else {
            PlaySound(MenuSound_Back);
        }
        // On a full name the cursor stops at the maximum, where a further character is refused and
        // Backspace removes the last one.
        if (m_iCursor < m_iEnterNameMaxSize)
            ++m_iCursor;
    }
}

// Polled while a key is awaited: it returns with the prompt still open until a usable control has
// been pressed and released.
void Menu::UpdateKeyPrompt()
{
    const MenuServices& services = GetMenuServices();
    const int32_t entry = services.takeReleased ? services.takeReleased() : -1;
    // The analog axes, entries 60 to 62, are refused and the prompt keeps waiting; entry 63 is the
    // first pad control accepted.
    if (entry < 0 || entry >= kInputNameCount || (entry >= kFirstPadInputName && entry <= kLastAnalogInputName))
        return;
    const int row = g_configPage.selected;
    if (row >= 0 && row < ConfigItem_Count) {
        // The entry's number tells key from pad. A pad control on a steering row finds slot -1, so
        // nothing is bound, yet the prompt still closes.
        const int slot = entry >= kFirstPadInputName ? kRebindings[row].pad : kRebindings[row].key;
        if (slot >= 0 && services.setBinding)
            services.setBinding(slot, entry);
    }
    g_pressKeyPage.active = false;
    StartPopupClose(false);
}

void Menu::SetupLoadingScreen()
{
    const MenuServices& services = GetMenuServices();
    if (!services.setupLoadingScreen)
        return;
    LoadingScreenChoice choice;
    choice.track = m_iTrack;
    choice.vehicle = m_iVehicle;
    // Outside a tournament, or with a cup index that finds nothing, the choice keeps cup -1 and
    // lists just the chosen track at position 0.
    const TournamentDesc* cup = m_mode == GameMode_Tournament ? MenuDescs::Cup(m_iCup) : nullptr;
    if (cup) {
        choice.cup = m_iCup;
        bool found = false;
        for (int i = 0; i < cup->tracks.Size(); ++i) {
            const LevelDesc* track = MenuDescs::Track(cup->tracks[i]);
            // A track that is not found still adds an empty name, so positions in trackNames match
            // those in the cup's track list.
            choice.trackNames.Append(track ? track->name : lString());
            // The first match counts: for tracks 4, 2, 4 and chosen track 4, currentTrack is 0.
            if (!found && cup->tracks[i] == m_iTrack) {
                choice.currentTrack = i;
                found = true;
            }
        }
    } else {
        const LevelDesc* track = MenuDescs::Track(m_iTrack);
        choice.trackNames.Append(track ? track->name : lString());
    }
    services.setupLoadingScreen(*this, choice);
}

} // namespace Kelvane_lib
