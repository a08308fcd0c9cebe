/*
 * Adapts the race world to the GameWorld interface and puts its factory into the game's link
 * table. Queries about a racer pass through one range check, so an index outside the field gives
 * -1, false or 0.0f instead of reaching the world. Registration copies each shared table, changes
 * its own entry and stores the table back, so entries set by others survive.
 */
#include "race/worldlink.h"

#include "hudworld.h"
#include "data/appframehooks.h"
#include "effects/pickup.h"
#include "race/player.h"
#include "race/racerhooks.h"

#include "kelvane/mesh/lmeshgeom.h"

namespace Kelvane_lib {

namespace {

GameWorld* CreateWorld() { return new WorldLink(); }

} // namespace

void WorldLink::Init(const RaceSettings& settings, GameMenu* menu)
{
    m_world.Init(settings, menu);
}

const Player* WorldLink::Racer(int32_t player) const
{
    return player >= 0 && player < m_world.GetPlayerCount() ? m_world.GetPlayer(player) : nullptr;
}

int32_t WorldLink::GetPlayerVehicleIndex(int32_t player)
{
    const Player* p = Racer(player);
    return p ? p->GetVehicleIndex() : -1;
}

bool WorldLink::PlayerHasFinished(int32_t player)
{
    const Player* p = Racer(player);
    return p && p->HasFinished();
}

float WorldLink::GetPlayerFinishTime(int32_t player)
{
    const Player* p = Racer(player);
    return p ? p->GetFinishTime() : 0.0f;
}

float WorldLink::GetPlayerBestRaceTime(int32_t player)
{
    const Player* p = Racer(player);
    return p ? p->GetBestRaceTime() : 0.0f;
}

float WorldLink::GetPlayerBestLapTime(int32_t player)
{
    const Player* p = Racer(player);
    return p ? p->GetBestLapTime() : 0.0f;
}

void RegisterWorldLink()
{
    GameLinks links = GetGameLinks();
    links.createWorld = &CreateWorld;
    SetGameLinks(links);

    // The track's collision mesh needs its colliders in the dispatch table.
    AppFrameHooks frame = AppFrame::GetHooks();
    // An entry that is already set is kept, so a collider registration installed earlier takes
    // precedence over this one.
    if (!frame.registerMeshColliders)
        frame.registerMeshColliders = &lMeshGeom::RegisterColliders;
    AppFrame::SetHooks(frame);

    RegisterPickupHooks();
    RegisterHudHooks();
}

} // namespace Kelvane_lib
