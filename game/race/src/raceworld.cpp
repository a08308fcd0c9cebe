/*
 * Handles what concerns the whole field of racers: effects that hit everyone but one player,
 * distances compared across the lap line, and view shakes passed on to a hook. The constructor
 * also makes the human racer's transform the viewed frame.
 */
#include "race/raceworld.h"

#include "level/tracksplines.h"
#include "race/player.h"
#include "race/vehicle.h"

namespace Kelvane_lib {

namespace {

// The race view follows the human racer, player 0.
const lmMatrix4* HumanFrame(const EffectsWorld& effects)
{
    // The cast holds because the RaceWorld constructor is what installs this function.
    const RaceWorld& race = static_cast<const RaceWorld&>(effects);
    const Player* human = race.GetPlayerCount() > 0 ? race.GetPlayer(0) : nullptr;
    return human && human->GetVehicle() ? &human->GetVehicle()->GetTransform() : nullptr;
}

} // namespace

RaceWorld::RaceWorld() { m_pfnViewedFrame = &HumanFrame; }

void RaceWorld::ShakeView(float strength, float seconds) const
{
    // The hook is optional; without it a shake is dropped.
    if (m_hooks.shakeView)
        m_hooks.shakeView(m_hooks.m_pUser, strength, seconds);
}

// Shifts x by one lap when that brings it nearer to reference. On a 1000 lap, x 10 seen from 990
// becomes 1010. The result may lie outside the lap, so it is for comparing, not for sampling.
float RaceWorld::UnwrapDistance(float x, float reference) const
{
    if (!m_pTrackSplines || !m_pTrackSplines->IsLooped())
        return x;
    const float length = m_pTrackSplines->GetLength();
    if (x < reference && reference - x > length * 0.5f)
        return x + length;
    if (x >= reference && x - reference > length * 0.5f)
        return x - length;
    return x;
}

void RaceWorld::ShrinkOthers(int except) const
{
    for (int i = 0; i < m_players.Size(); ++i) {
        // An index that matches no player, such as -1, spares nobody.
        if (i == except)
            continue;
        m_players[i]->GetVehicle()->Shrink();
        m_players[i]->SetScale(0.75f);
    }
}

void RaceWorld::UnshrinkOthers(int except) const
{
    for (int i = 0; i < m_players.Size(); ++i) {
        if (i == except)
            continue;
        m_players[i]->GetVehicle()->Unshrink();
        m_players[i]->SetScale(1.0f);
    }
}

void RaceWorld::SetMirrorOthers(bool on, int except) const
{
    for (int i = 0; i < m_players.Size(); ++i)
        if (i != except)
            m_players[i]->SetMirrored(on);
}

void RaceWorld::BombBlast(const lmVector3& position, int except) const
{
    for (int i = 0; i < m_players.Size(); ++i) {
        if (i == except)
            continue;
        Vehicle* vehicle = m_players[i]->GetVehicle();
        // Compares squares to avoid a root: vehicles closer than 10 are knocked for three seconds.
        if (lmVector3::DistanceSquared(vehicle->GetPosition(), position) < 10.0f * 10.0f)
            vehicle->Knock(3.0f);
    }
}

} // namespace Kelvane_lib
