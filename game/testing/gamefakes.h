// A menu, a race world and an input device that record what the game object asks of them, for the
// tests of the game object and the main loop.
#pragma once

#include "data/gamelinks.h"

#include "kelvane/input/linput.h"

#include <string>
#include <vector>

namespace gamefakes {

using namespace Kelvane_lib;

// Every call on the fakes, in order: "menu.Update", "world.PausePlay", ...
std::vector<std::string>& Events();
// The events joined with blanks, for comparing with a table.
std::string EventText();
bool HasEvent(const std::string& event);

class FakeMenu final : public GameMenu {
public:
    ~FakeMenu() override;

    MenuState GetState() override { return m_state; }
    MenuState GetPrevState() override { return m_prevState; }
    void SetState(MenuState state) override;
    void Update(float dt) override;
    void Render() override;
    void ShowDisconnected() override;
    void HideDisconnected() override;
    void ShowRestartItem() override;
    void HideRestartItem() override;
    int32_t GetMode() override { return m_settings.m_mode; }
    int32_t GetTrack() override { return m_settings.m_trackIndex; }
    int32_t GetVehicle() override { return m_settings.m_vehicleIndex; }
    int32_t GetCup() override { return m_settings.m_cupIndex; }
    int32_t GetCpuPlayers() override { return m_settings.m_numCpuPlayers; }
    int32_t GetLaps() override { return m_settings.m_numLaps; }
    float GetRecordTime() override { return m_settings.m_recordTime; }
    int32_t GetRecordPlace() override { return m_settings.m_recordPlace; }
    float GetRecordLap() override { return m_settings.m_recordLapTime; }
    bool GetEnablePauseHack() override { return m_bPauseHack; }
    void RaceStarted() override;
    void RaceOver(const RankingArray& rows) override;
    void ReturnToMainMenu() override;
    void AddTimeTrialResult(const Ranking& row) override { m_timeTrialRows.Append(row); }
    const Ranking* GetBestTime(int32_t r) override { return r >= 0 && r < m_bestTimes.Size() ? &m_bestTimes[r] : nullptr; }
    const Ranking* GetBestLap(int32_t r) override { return r >= 0 && r < m_bestLaps.Size() ? &m_bestLaps[r] : nullptr; }

    MenuState m_state = MenuState_FrontEnd;
    MenuState m_prevState = MenuState_FrontEnd;
    RaceSettings m_settings; // the race choice handed out
    bool m_bPauseHack = false;
    RankingArray m_results;
    RankingArray m_timeTrialRows; // handed over by a race
    RankingArray m_bestTimes;     // the record tables a race reads
    RankingArray m_bestLaps;
    float m_fLastDt = -1.0f;
};

class FakeWorld final : public GameWorld {
public:
    ~FakeWorld() override;

    void Init(const RaceSettings& settings, GameMenu* menu) override;
    void BeginPlay() override;
    void Update(float dt) override;
    void Render() override;
    void Restart() override;
    void PausePlay() override;
    void ContinuePlay() override;
    bool IsPaused() override { return m_bPaused; }
    bool IsRaceOver() override { return m_bRaceOver; }
    float GetTimeSinceEnd() override { return m_fTimeSinceEnd; }
    int32_t GetMode() override { return m_settings.m_mode; }
    int32_t GetTrackIndex() override { return m_settings.m_trackIndex; }
    float GetRecordTime() override { return m_fRecordTime; }
    void SetRecordTime(float seconds) override;
    void ResetRiderAnimations() override;
    uint32_t GetClearColour() override { return m_uClearColour; }
    int32_t GetPlayerCount() override { return static_cast<int32_t>(m_players.size()); }
    int32_t GetPlayerVehicleIndex(int32_t p) override { return m_players.at(p).vehicle; }
    bool PlayerHasFinished(int32_t p) override { return m_players.at(p).finished; }
    float GetPlayerFinishTime(int32_t p) override { return m_players.at(p).finishTime; }
    float GetPlayerBestRaceTime(int32_t p) override { return m_players.at(p).bestRace; }
    float GetPlayerBestLapTime(int32_t p) override { return m_players.at(p).bestLap; }

    struct Player {
        int32_t vehicle = 0;
        bool finished = false;
        float finishTime = 0.0f;
        float bestRace = 0.0f;
        float bestLap = 0.0f;
    };

    RaceSettings m_settings;
    GameMenu* m_pMenu = nullptr;
    bool m_bPaused = false;
    bool m_bRaceOver = false;
    float m_fTimeSinceEnd = 0.0f;
    float m_fRecordTime = 0.0f;
    uint32_t m_uClearColour = 0xFF102030u;
    std::vector<Player> m_players = {Player()};
    float m_fLastDt = -1.0f;
};

// What the next created world starts with (Init keeps the settings it is given).
extern FakeWorld::Player g_nextHuman;

// Registers factories for the fakes; `withWorld` false leaves the game without a race world.
void InstallFakes(bool withWorld = true);
void RemoveFakes();

// The music fades run on a clock that ends them after one pass; Restore gives back the system's.
void UseQuickMusicFades();
void RestoreMusicFades();

class FakeInput final : public lInput {
public:
    bool Init(HWND) override { return true; }
    void Shutdown() override {}
    void Update() override { ++m_iUpdates; }
    int32_t GetPadStatus(int32_t) override { return m_iPadStatus; }
    int32_t GetDeviceType(int32_t) override { return m_iDeviceType; }

    int32_t m_iPadStatus = 0;
    int32_t m_iDeviceType = 6;
    int m_iUpdates = 0;
};

} // namespace gamefakes
