// The race world as the game object sees it (GameWorld over World), and its registration: the game
// object's world factory and the racers' pickups.
#pragma once

#include "data/gamelinks.h"
#include "race/world.h"

namespace Kelvane_lib {

class WorldLink final : public GameWorld {
public:
    // The world keeps the real menu behind the game's menu link, for the Time Trial results.
    void Init(const RaceSettings& settings, GameMenu* menu) override;
    void BeginPlay() override { m_world.BeginPlay(); }
    void Update(float dt) override { m_world.Update(dt); }
    void Render() override { m_world.Render(); }
    void Restart() override { m_world.Restart(); }
    void PausePlay() override { m_world.PausePlay(); }
    void ContinuePlay() override { m_world.ContinuePlay(); }
    bool IsPaused() override { return m_world.IsPaused(); }
    bool IsRaceOver() override { return m_world.IsRaceOver(); }
    float GetTimeSinceEnd() override { return m_world.GetTimeSinceEnd(); }
    int32_t GetMode() override { return m_world.GetMode(); }
    int32_t GetTrackIndex() override { return m_world.GetTrackIndex(); }
    float GetRecordTime() override { return m_world.GetRecordTime(); }
    void SetRecordTime(float seconds) override { m_world.SetRecordTime(seconds); }
    void ResetRiderAnimations() override { m_world.ResetRiderAnimations(); }
    uint32_t GetClearColour() override { return m_world.GetClearColour(); }

    int32_t GetPlayerCount() override { return m_world.GetPlayerCount(); }
    int32_t GetPlayerVehicleIndex(int32_t player) override;
    bool PlayerHasFinished(int32_t player) override;
    float GetPlayerFinishTime(int32_t player) override;
    float GetPlayerBestRaceTime(int32_t player) override;
    float GetPlayerBestLapTime(int32_t player) override;

    World& GetWorld() { return m_world; }

private:
    // Null for an index outside the players (a race that could not be set up has none).
    const Player* Racer(int32_t player) const;

    World m_world;
};

// Makes the game object build a WorldLink, gives the racers the pickups and the view its HUD, and puts
// the mesh colliders the track needs into the collision start-up. Other links are kept.
void RegisterWorldLink();

} // namespace Kelvane_lib
