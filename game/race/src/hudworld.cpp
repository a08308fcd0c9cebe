/*
 * Lets the HUD read a race world and lets the world run the HUD without knowing its type. The
 * HUD's questions go through WorldHudRace to the World at each call, and a racer is handed over as
 * a HudRacer filled on the spot. RaceHud holds that link together with the Hud built on it.
 * RegisterHudHooks has to run before a view asks for its HUD, since an empty hook is skipped.
 */
#include "hudworld.h"

#include "level/level.h"
#include "race/player.h"
#include "race/vehicle.h"
#include "race/world.h"
#include "race/worldhooks.h"

namespace Kelvane_lib {

namespace {

// The caller owns the result and gives it back through DestroyHud.
RaceHud* CreateHud(World& world, Player* player) { return new RaceHud(world, player); }
void DestroyHud(RaceHud* hud) { delete hud; }
void ResetHud(RaceHud* hud) { hud->GetHud().Reset(); }
void UpdateHud(RaceHud* hud, float dt) { hud->GetHud().Update(dt); }
void RenderHud(RaceHud* hud) { hud->GetHud().Render(); }

} // namespace

HudRacer DescribeRacer(const Player& player)
{
    HudRacer r;
    r.m_bFinished = player.HasFinished();
    r.m_bComputer = player.IsCPU();
    r.m_iLaps = player.GetLapCount();
    r.m_iPlace = player.GetPlace();
    r.m_fFinishTime = player.GetFinishTime();
    r.m_fLastLapEndTime = player.GetLastLapEndTime();
    r.m_fBestLapTime = player.CalcBestLapTime();
    // Without a vehicle the speed, revs and gear stay as HudRacer initialises them.
    if (const Vehicle* vehicle = player.GetVehicle()) {
        r.m_fSpeed = vehicle->GetSpeed();
        r.m_fRevs = vehicle->GetRevs();
        r.m_iGear = vehicle->GetGear();
    }
    r.m_vTrackPoint = player.GetTrackSample().centrePoint;
    return r;
}

int32_t WorldHudRace::GetMode() const { return m_world.GetMode(); }
int32_t WorldHudRace::GetLapCount() const { return m_world.GetLapCount(); }
float WorldHudRace::GetRaceTime() const { return m_world.GetRaceTime(); }
float WorldHudRace::GetRecordTime() const { return m_world.GetRecordTime(); }
float WorldHudRace::GetRecordLapTime() const { return m_world.GetRecordLapTime(); }
int WorldHudRace::GetPlayerCount() const { return m_world.GetPlayerCount(); }
// The index must lie from 0 to GetPlayerCount() - 1, as the racer is dereferenced at once.
HudRacer WorldHudRace::GetRacer(int player) const { return DescribeRacer(*m_world.GetPlayer(player)); }
bool WorldHudRace::IsRaceStarted() const { return m_world.IsRaceStarted(); }
bool WorldHudRace::IsRaceOver() const { return m_world.IsRaceOver(); }
float WorldHudRace::GetCountdownLength() const { return m_world.GetCountdownLength(); }
float WorldHudRace::GetCountdownLeft() const { return m_world.GetCountdownLeft(); }
float WorldHudRace::GetRaceStart() const { return m_world.GetRaceStart(); }
float WorldHudRace::GetRaceEnd() const { return m_world.GetRaceEnd(); }
int WorldHudRace::GetCheckpointCount() const { return m_world.GetCheckpointCount(); }
float WorldHudRace::GetCheckpoint(int i) const { return m_world.GetCheckpoint(i); }

const LevelDesc* WorldHudRace::GetTrackDesc() const
{
    const Level* level = m_world.GetLevel();
    return level ? level->GetDesc() : nullptr;
}

lSharedPtr<TrackSplines> WorldHudRace::GetTrackSplines() const
{
    const Level* level = m_world.GetLevel();
    return level ? level->GetTrackSplines() : lSharedPtr<TrackSplines>();
}

int32_t WorldHudRace::IndexOf(const Player* player) const
{
    // A null player ends the loop before its first pass and so gives -1.
    for (int i = 0; player && i < m_world.GetPlayerCount(); ++i)
        if (m_world.GetPlayer(i) == player)
            return i;
    return -1;
}

// The racer's index is looked up once, here. The link keeps a reference to the world, which must
// therefore outlive the HUD.
RaceHud::RaceHud(const World& world, const Player* player) : m_race(world), m_hud(m_race, m_race.IndexOf(player)) {}

void RegisterHudHooks()
{
    // Starts from the registered set because SetWorldHooks takes a whole one; a fresh WorldHooks
    // would drop the drawing and shadow functions.
    WorldHooks hooks = GetWorldHooks();
    hooks.createHud = &CreateHud;
    hooks.destroyHud = &DestroyHud;
    hooks.resetHud = &ResetHud;
    hooks.updateHud = &UpdateHud;
    hooks.renderHud = &RenderHud;
    SetWorldHooks(hooks);
}

} // namespace Kelvane_lib
