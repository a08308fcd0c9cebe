/*
 * Gives the HUD its view of the race: a plain snapshot of a racer's state, and textures and fonts
 * fetched through the registered g_assets functions. Before SetHudAssets is called, both fetches
 * return empty pointers.
 */
#include "hudlinks.h"

#include "player.h"
#include "vehicle.h"

#include "kelvane/render/lrfont.h"

namespace Kelvane_lib {

namespace {

HudAssets g_assets;

} // namespace

HudRace::~HudRace() = default;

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
    // A racer without a vehicle keeps the default speed, revs and gear of HudRacer.
    if (const Vehicle* vehicle = player.GetVehicle()) {
        r.m_fSpeed = vehicle->GetSpeed();
        r.m_fRevs = vehicle->GetRevs();
        r.m_iGear = vehicle->GetGear();
    }
    r.m_vTrackPoint = player.GetTrackSample().centrePoint;
    return r;
}

void SetHudAssets(const HudAssets& assets) { g_assets = assets; }

RcPtr<lrTextureResourcePC> GetHudTexture(const char* name)
{
    // An empty result is a normal answer here, so callers have to check it.
    return g_assets.getTexture ? g_assets.getTexture(name) : RcPtr<lrTextureResourcePC>();
}

lSharedPtr<lrFont> LoadHudFont(const char* name)
{
    return g_assets.loadFont ? g_assets.loadFont(name) : lSharedPtr<lrFont>();
}

} // namespace Kelvane_lib
