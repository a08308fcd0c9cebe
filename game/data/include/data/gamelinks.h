// What the game object asks of the front-end menu and of a race world, as two narrow interfaces. The
// menu and the race world are plain classes; each registers a small adapter over itself through
// SetGameLinks, and the game object makes them through the factories. Without a factory the game runs
// without that part: no menu means nothing is drawn or stepped by state, no world means no race.
#pragma once

#include "data/racesettings.h"
#include "data/ranking.h"

#include <cstdint>

namespace Kelvane_lib {

class GameMenu {
public:
    virtual ~GameMenu();

    virtual MenuState GetState() = 0;
    // The state under a pop-up page.
    virtual MenuState GetPrevState() = 0;
    virtual void SetState(MenuState state) = 0;
    virtual void Update(float dt) = 0;
    virtual void Render() = 0;

    virtual void ShowDisconnected() = 0;
    virtual void HideDisconnected() = 0;
    virtual void ShowRestartItem() = 0;
    virtual void HideRestartItem() = 0;

    // The race choice.
    virtual int32_t GetMode() = 0;
    virtual int32_t GetTrack() = 0;
    virtual int32_t GetVehicle() = 0;
    virtual int32_t GetCup() = 0;
    virtual int32_t GetCpuPlayers() = 0;
    virtual int32_t GetLaps() = 0;
    // The records of the chosen track.
    virtual float GetRecordTime() = 0;
    virtual int32_t GetRecordPlace() = 0;
    virtual float GetRecordLap() = 0;
    virtual bool GetEnablePauseHack() = 0;

    virtual void RaceStarted() = 0;
    virtual void RaceOver(const RankingArray& rows) = 0;
    virtual void ReturnToMainMenu() = 0;

    // What a race reads and gives back: a finished Time Trial's row, and row r of the record tables
    // (best times and best laps, five rows a track), null past their end.
    virtual void AddTimeTrialResult(const Ranking& row) = 0;
    virtual const Ranking* GetBestTime(int32_t r) = 0;
    virtual const Ranking* GetBestLap(int32_t r) = 0;
};

class GameWorld {
public:
    virtual ~GameWorld();

    virtual void Init(const RaceSettings& settings, GameMenu* menu) = 0;
    virtual void BeginPlay() = 0;
    virtual void Update(float dt) = 0;
    virtual void Render() = 0;
    virtual void Restart() = 0;
    virtual void PausePlay() = 0;
    virtual void ContinuePlay() = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsRaceOver() = 0;
    virtual float GetTimeSinceEnd() = 0;
    virtual int32_t GetMode() = 0;
    virtual int32_t GetTrackIndex() = 0;
    virtual float GetRecordTime() = 0;
    virtual void SetRecordTime(float seconds) = 0;
    virtual void ResetRiderAnimations() = 0;
    virtual uint32_t GetClearColour() = 0;

    // The racers; player 0 is the human.
    virtual int32_t GetPlayerCount() = 0;
    virtual int32_t GetPlayerVehicleIndex(int32_t player) = 0;
    virtual bool PlayerHasFinished(int32_t player) = 0;
    virtual float GetPlayerFinishTime(int32_t player) = 0;
    virtual float GetPlayerBestRaceTime(int32_t player) = 0;
    virtual float GetPlayerBestLapTime(int32_t player) = 0;
};

struct GameLinks {
    // Made with the global allocator; the game object deletes them.
    GameMenu* (*createMenu)() = nullptr;
    GameWorld* (*createWorld)() = nullptr;
    // "-nomenu": the race the menu starts at once when it is made.
    void (*setMenuOverride)(int32_t track, int32_t cpuPlayers) = nullptr;
};

void SetGameLinks(const GameLinks& links);
const GameLinks& GetGameLinks();

} // namespace Kelvane_lib
