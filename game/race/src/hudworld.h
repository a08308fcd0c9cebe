// The HUD on the race world: the world read through the HUD's race link, and the view's HUD made,
// reset, stepped, drawn and deleted through the world's hooks.
#pragma once

#include "hud/hud.h"
#include "hud/hudrace.h"

namespace Kelvane_lib {

class Player;
class World;

// What the HUD shows of a racer of the world.
HudRacer DescribeRacer(const Player& player);

class WorldHudRace final : public HudRace {
public:
    explicit WorldHudRace(const World& world) : m_world(world) {}

    int32_t GetMode() const override;
    int32_t GetLapCount() const override;
    float GetRaceTime() const override;
    float GetRecordTime() const override;
    float GetRecordLapTime() const override;
    int GetPlayerCount() const override;
    HudRacer GetRacer(int player) const override;
    bool IsRaceStarted() const override;
    bool IsRaceOver() const override;
    float GetCountdownLength() const override;
    float GetCountdownLeft() const override;
    float GetRaceStart() const override;
    float GetRaceEnd() const override;
    int GetCheckpointCount() const override;
    float GetCheckpoint(int i) const override;
    const LevelDesc* GetTrackDesc() const override;
    lSharedPtr<TrackSplines> GetTrackSplines() const override;

    // The player's index in the world, -1 for one that is not racing (a view without a racer).
    int32_t IndexOf(const Player* player) const;

private:
    const World& m_world;
};

// A view's HUD: the world's race link and the HUD over it, for the viewed player.
class RaceHud {
public:
    RaceHud(const World& world, const Player* player);

    Hud& GetHud() { return m_hud; }

private:
    WorldHudRace m_race; // before the HUD, which reads it from its constructor on
    Hud m_hud;
};

// Gives the world's views their HUD; the world's other hooks are kept.
void RegisterHudHooks();

} // namespace Kelvane_lib
