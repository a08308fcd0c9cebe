/*
 * Drives the race from the menu's state, which picks what Render draws and whether the world is
 * stepped. Update answers the menu's own states itself and lets the others through to UpdateRace,
 * which steps the world or ends the race. Results are copied into ranking rows before the world is
 * deleted, and only then handed to the menu. StartRaceSequence, QuitRace and QuitWithoutTimeTrial
 * use the menu unchecked, because Update calls them only after testing it.
 */
#include "app/game.h"

#include "data/appframehooks.h"
#include "data/descriptions.h"
#include "data/music.h"
#include "data/options.h"

#include "kelvane/input/linput.h"
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

#include <cstdio>
#include <initializer_list>

namespace Kelvane_lib {

namespace {


constexpr int kKeyEscape = 1;
constexpr int kKeyM = 50;
constexpr int kPadStart = 542;
constexpr int32_t kPadDisconnected = 3;
constexpr float kResultsDelay = 5.0f;
constexpr float kMusicFade = 2.0f;

const char kClearWorldLine[] = "GAME CLEAR WORLD END---------------------------------------------\n";

// Gives a pointer into the live control array rather than a copy, so a caller can write 0 to use
// up a press. Null when there is no current input; the index is not checked.
float* KeyboardControl(int control)
{
    lInput* input = lInput::GetCurrent();
    return input ? &input->m_controls[0][control] : nullptr;
}

bool IsOneOf(MenuState state, std::initializer_list<MenuState> states)
{
    for (MenuState s : states)
        if (state == s)
            return true;
    return false;
}

// Must follow the delete: while the world exists, textures it holds are still in use, and the
// memory dump would count the world too.
void AfterWorldDeleted()
{
    AppFrame::ReleaseUnusedTextures();
    lPrintf("%s", kClearWorldLine);
    lPlatform_MemStatsDump();
}

void PlayFrontEndMusic()
{
    Music::Change(Music::kFrontEndCue);
    Music::Play();
}

} // namespace

Game::Game() : m_pWorld(nullptr), m_pMenu(nullptr), m_iPeakMemory(0)
{
    // Without a menu factory the menu stays null; Update then goes straight to UpdateRace and
    // Render draws no scene.
    m_pMenu = GetGameLinks().createMenu ? GetGameLinks().createMenu() : nullptr;
    m_font = AppFrame::LoadFont("fonts/font30.fnt");
}

Game::~Game()
{
    // The world keeps a pointer to the menu and hands it results as it goes, so it goes first.
    if (m_pWorld) {
        DeleteWorld();
        AfterWorldDeleted();
    }
    delete m_pMenu;
    m_pMenu = nullptr;
    m_font = lSharedPtr<lrFont>();
}

void Game::DeleteWorld()
{
    delete m_pWorld;
    m_pWorld = nullptr;
}

// The menu is updated with a zero step so it takes up the paused state at once, without time
// passing in it.
void Game::Pause()
{
    if (!m_pMenu || m_pMenu->GetState() != MenuState_Racing || !m_pWorld)
        return;
    m_pWorld->PausePlay();
    m_pMenu->SetState(MenuState_Paused);
    m_pMenu->Update(0.0f);
}

// The clean-up and its log line run even when there was no world, unlike in StartRace.
void Game::ClearWorld()
{
    if (m_pWorld)
        DeleteWorld();
    AfterWorldDeleted();
}

// Replaces any world still there. On return m_pWorld is null if none could be created, so the
// caller has to test it.
void Game::StartRace(const RaceSettings& settings)
{
    if (m_pWorld) {
        DeleteWorld();
        AfterWorldDeleted();
    }
    m_pWorld = GetGameLinks().createWorld ? GetGameLinks().createWorld() : nullptr;
    if (!m_pWorld)
        return;
    m_pWorld->Init(settings, m_pMenu);
    m_pWorld->BeginPlay();
}

void Game::Render()
{
    if (m_pMenu) {
        MenuState state = m_pMenu->GetState();
        // A pop-up has no scene of its own, so the state it was opened from decides: over a paused
        // race it draws the world and the menu, over the front end the menu alone.
        if (state == MenuState_PopUp)
            state = IsOneOf(m_pMenu->GetPrevState(), {MenuState_Racing, MenuState_Paused, MenuState_TimeTrialRetry})
                        ? MenuState_Paused
                        : MenuState_FrontEnd;
        switch (state) {
        case MenuState_Initial:
        case MenuState_FrontEnd: m_pMenu->Render(); break;
        case MenuState_Paused:
        case MenuState_QuitConfirm:
        case MenuState_QuitRace:
        case MenuState_TimeTrialRetry:
            // The world is drawn first so that the menu lies on top of it.
            if (m_pWorld)
                m_pWorld->Render();
            m_pMenu->Render();
            break;
        default:
            if (m_pWorld)
                m_pWorld->Render();
            break;
        }
    }
    if (GetMemStats())
        RenderMemoryOverlay();
}

void Game::RenderMemoryOverlay()
{
    lMemStats stats = {};
    lPlatform_MemStatsGet(&stats);
    // The peak is sampled only here, so it covers just the frames in which the overlay was drawn.
    // The k figures are thousands of bytes: 2500000 shows as 2500k.
    if (stats.totalBytes > m_iPeakMemory)
        m_iPeakMemory = stats.totalBytes;
    char line[64];
    std::snprintf(line, sizeof line, "TOTAL %i (%dk)", stats.totalBytes, stats.totalBytes / 1000);
    AppFrame::PrintText(m_font.Get(), 0.05f, 0.1f, 0.5f, line);
    std::snprintf(line, sizeof line, "PEAK %i (%dk)", m_iPeakMemory, m_iPeakMemory / 1000);
    AppFrame::PrintText(m_font.Get(), 0.05f, 0.15f, 0.5f, line);
    std::snprintf(line, sizeof line, "ALLOC %i", stats.liveAllocs);
    AppFrame::PrintText(m_font.Get(), 0.05f, 0.2f, 0.5f, line);
}

bool Game::Update(float dt)
{
    if (float* m = KeyboardControl(kKeyM); m && *m != 0.0f) {
        *m = 0.0f;
        lPrintf("MEMORY LOG OUT---------------------------------------------\n");
        lPlatform_MemStatsDump();
    }

    lInput* input = lInput::GetCurrent();
    const int32_t padStatus = input ? input->GetPadStatus(0) : 0;
    if (m_pMenu) {
        // A lost pad pauses a running race and returns early; going on to UpdateRace would resume
        // the world in this same frame. States not named here, such as starting or quitting a
        // race, carry on as usual.
        if (padStatus == kPadDisconnected) {
            const MenuState state = m_pMenu->GetState();
            if (state == MenuState_Racing && m_pWorld) {
                m_pWorld->PausePlay();
                m_pMenu->SetState(MenuState_Paused);
                m_pMenu->Update(dt);
                m_pMenu->ShowDisconnected();
                return true;
            }
            if (IsOneOf(state, {MenuState_FrontEnd, MenuState_PopUp, MenuState_Paused, MenuState_QuitConfirm,
                                MenuState_TimeTrialRetry})) {
                m_pMenu->ShowDisconnected();
                m_pMenu->Update(dt);
                return true;
            }
        } else {
            m_pMenu->HideDisconnected();
        }
    }

    if (m_pMenu) {
        switch (m_pMenu->GetState()) {
        case MenuState_Initial:
        case MenuState_FrontEnd:
        case MenuState_PopUp:
            // A pop-up may lie over a race, so only the other two states report a world that is
            // still there.
            if (m_pWorld && m_pMenu->GetState() != MenuState_PopUp)
                lPrintf("Game World Not Cleared!\n");
            m_pMenu->Update(dt);
            return true;
        case MenuState_Paused:
            if (m_pWorld) {
                // Catches a world still running although the menu is already paused, whichever way
                // the menu got there.
                if (!m_pWorld->IsPaused())
                    m_pWorld->PausePlay();
                // Checked on each paused frame: once player 0 has finished, restarting is no
                // longer offered.
                if (m_pWorld->PlayerHasFinished(0))
                    m_pMenu->HideRestartItem();
                else
                    m_pMenu->ShowRestartItem();
            }
            m_pMenu->Update(dt);
            return true;
        // Leaves the switch instead of returning, so a new race gets its first step in this frame.
        case MenuState_StartRace:
            StartRaceSequence();
            break;
        // The one path that returns false, as UpdateRace returns true in every case.
        case MenuState_Exit: return false;
        case MenuState_RestartRace:
            if (m_pWorld)
                m_pWorld->Restart();
            m_pMenu->RaceStarted();
            return true;
        case MenuState_QuitRace: QuitRace(); break;
        case MenuState_QuitConfirm:
        case MenuState_TimeTrialRetry: m_pMenu->Update(dt); return true;
        default: break;
        }
    }
    return UpdateRace(dt);
}

void Game::StartRaceSequence()
{
    // The loading screen is drawn before StartRace because creating and setting up the world
    // happens inside that one call, with no frame rendered meanwhile.
    AppFrame::LoadingSetProgress(0);
    AppFrame::LoadingSetRaceLoading(true);
    AppFrame::LoadingRender(true);
    Music::FadeStop(kMusicFade);

    RaceSettings settings;
    settings.m_mode = m_pMenu->GetMode();
    settings.m_trackIndex = m_pMenu->GetTrack();
    settings.m_vehicleIndex = m_pMenu->GetVehicle();
    settings.m_cupIndex = m_pMenu->GetCup();
    settings.m_numCpuPlayers = m_pMenu->GetCpuPlayers();
    settings.m_recordTime = m_pMenu->GetRecordTime();
    settings.m_recordPlace = m_pMenu->GetRecordPlace();
    settings.m_recordLapTime = m_pMenu->GetRecordLap();
    settings.m_numLaps = m_pMenu->GetLaps();
    StartRace(settings);

    if (!m_pWorld) {
        // Without a race world the menu would wait in the racing state for ever.
        lPrintf("Game::StartRace: no race world, back to the front end\n");
        AppFrame::LoadingSetRaceLoading(false);
        m_pMenu->ReturnToMainMenu();
        PlayFrontEndMusic();
        return;
    }

    AppFrame::LoadingSetProgress(100);
    AppFrame::LoadingRender(true);
    m_pMenu->RaceStarted();
    Music::FadePlay(Music::kRaceCue, kMusicFade);
    AppFrame::LoadingSetRaceLoading(false);
    m_pWorld->ResetRiderAnimations();
}

void Game::QuitRace()
{
    lPrintf("Quitting game\n");
    Music::Stop();
    if (!m_pWorld) {
        lPrintf("QUITGAME: Game world NULL\n");
        QuitWithoutTimeTrial();
    } else if (m_pWorld->GetMode() == GameMode_TimeTrial) {
        lPrintf("Time Trial Quit Game, getting results\n");
        // Both times are read before ClearWorld deletes the world that holds them. A best race
        // time of 0 or less counts as no result and leads to the main menu instead of the results.
        const float bestRace = m_pWorld->GetPlayerBestRaceTime(0);
        const float bestLap = m_pWorld->GetPlayerBestLapTime(0);
        RankingArray rows;
        if (bestRace > 0.0f)
            rows.Append(Ranking(m_pWorld->GetPlayerVehicleIndex(0), bestRace, bestLap, m_pWorld->GetTrackIndex()));
        ClearWorld();
        if (bestRace > 0.0f)
            m_pMenu->RaceOver(rows);
        else
            m_pMenu->ReturnToMainMenu();
    } else {
        QuitWithoutTimeTrial();
    }
    PlayFrontEndMusic();
}

void Game::QuitWithoutTimeTrial()
{
    // With the pause hack off, quitting drops the race without results. With it on, the menu gets
    // made-up rows, one per vehicle in index order: vehicle 0 has time 100, vehicle 1 has 200, and
    // so on up to the array's capacity.
    if (!m_pMenu->GetEnablePauseHack()) {
        ClearWorld();
        m_pMenu->ReturnToMainMenu();
        return;
    }
    RankingArray rows;
    const int vehicles = GameData::GetVehicleCount();
    if (vehicles > RankingArray::kCapacity)
        lPrintfChannel("WARN", "Game: %d vehicles, results for the first %d\n", vehicles, RankingArray::kCapacity);
    for (int i = 0; i < vehicles && i < RankingArray::kCapacity; ++i)
        rows.Append(Ranking(i, static_cast<float>(i + 1) * 100.0f, -1));
    ClearWorld();
    m_pMenu->RaceOver(rows);
}

bool Game::UpdateRace(float dt)
{
    if (!m_pWorld)
        return true;
    // Reaching this point means the menu has left its paused states, so a world still paused is
    // resumed here; no separate resume call is needed.
    if (m_pWorld->IsPaused())
        m_pWorld->ContinuePlay();

    const bool timeTrial = m_pWorld->GetMode() == GameMode_TimeTrial;
    // A time trial ends at once, while other modes keep stepping the world until more than five
    // seconds have passed since the end: at 4.9 the race runs on, at 5.1 the results are taken.
    if (m_pWorld->IsRaceOver() && (m_pWorld->GetTimeSinceEnd() > kResultsDelay || timeTrial)) {
        if (timeTrial) {
            // The retry question is asked once; a menu already in one of these states keeps its
            // choice.
            if (!m_pMenu || IsOneOf(m_pMenu->GetState(), {MenuState_TimeTrialRetry, MenuState_RestartRace,
                                                           MenuState_QuitConfirm, MenuState_QuitRace}))
                return true;
            const float finish = m_pWorld->GetPlayerFinishTime(0);
            m_pMenu->SetState(MenuState_TimeTrialRetry);
            // A record of 0 means none is set, so any finish becomes the record. Otherwise only a
            // faster one does: 60 replaces 62.5, but an equal time does not.
            const float record = m_pWorld->GetRecordTime();
            if (record == 0.0f || record > finish) {
                m_pWorld->SetRecordTime(finish);
                lPrintf("New world record time = %f\n", static_cast<double>(m_pWorld->GetRecordTime()));
            }
            return true;
        }
        lPrintf("Race over (%ds), getting results\n", static_cast<int>(m_pWorld->GetTimeSinceEnd()));
        RankingArray rows;
        // The count is cut to the array's capacity, then AddDefault creates that many rows so that
        // the indexed writes below hit existing elements. With no players the menu gets an empty
        // array.
        int players = m_pWorld->GetPlayerCount();
        if (players > RankingArray::kCapacity)
            players = RankingArray::kCapacity;
        if (players > 0)
            rows.AddDefault(players);
        for (int i = 0; i < players; ++i)
            rows[i] = Ranking(m_pWorld->GetPlayerVehicleIndex(i), m_pWorld->GetPlayerFinishTime(i),
                              m_pWorld->GetTrackIndex());
        lPrintf("Clearing world\n");
        ClearWorld();
        lPrintf("Calling Menu::RaceOver\n");
        if (m_pMenu)
            m_pMenu->RaceOver(rows);
        PlayFrontEndMusic();
        return true;
    }

    m_pWorld->Update(dt);
    float* escape = KeyboardControl(kKeyEscape);
    // Escape pauses only while the race is on. Both controls are zeroed before the menu's update,
    // so nothing that reads them later in this frame sees the same press again.
    if (escape && *escape != 0.0f && !m_pWorld->IsRaceOver()) {
        *escape = 0.0f;
        *KeyboardControl(kPadStart) = 0.0f;
        m_pWorld->PausePlay();
        if (m_pMenu) {
            m_pMenu->SetState(MenuState_Paused);
            m_pMenu->Update(0.0f);
        }
    }
    return true;
}

} // namespace Kelvane_lib
