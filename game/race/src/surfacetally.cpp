/*
 * Counts race frames per racer in g_tally, and those with the wheels on the named material.
 * TallyRaceSurfaces adds to the counts, and ReportRaceSurfaces logs and clears them. Both do
 * nothing when RoadSurface gives null.
 */
#include "surfacetally.h"

#include "level/level.h"
#include "race/player.h"
#include "race/vehicle.h"
#include "race/vehiclephysics.h"
#include "race/world.h"

#include "kelvane/platform/llog.h"
#include "kelvane/scene/lscenemesh.h"

#include <cstdlib>
#include <cstring>

namespace Kelvane_lib {

namespace {

constexpr int kMostRacers = 16;

struct Tally {
    // One past the highest player index counted, which bounds the report's loop.
    int racers = 0;
    int frames[kMostRacers] = {};
    int onSurface[kMostRacers] = {};
};

Tally g_tally;

const char* RoadSurface()
{
    // The environment is read once, at the first call; an empty value counts as unset.
    static const char* name = std::getenv("SKARN_ROAD_SURFACE");
    return name && *name ? name : nullptr;
}

bool WheelsOn(const Level& level, const Vehicle& vehicle, const char* surface)
{
    const VehiclePhysics* physics = vehicle.GetPhysics();
    // Without this test a vehicle with no wheels would pass the loop and count as on the surface.
    if (!physics || physics->GetWheelCount() == 0)
        return false;
    for (int i = 0; i < physics->GetWheelCount(); ++i) {
        lmVector3 wheel;
        // The wheel centre is relative to the vehicle, while the level is asked at a world
        // position.
        lmMatrix4::TransformPoint(wheel, physics->GetWheel(i).m_vCentre, physics->GetTransform());
        const lSceneMeshMaterial* material = level.GetSurfaceBelow(wheel);
        if (!material || std::strcmp(material->m_name.CStr(), surface) != 0)
            return false;
    }
    return true;
}

} // namespace

void TallyRaceSurfaces(const World& world)
{
    const char* surface = RoadSurface();
    const Level* level = world.GetLevel();
    if (!surface || !level || !world.IsRaceStarted())
        return;
    // The arrays have a fixed size, so players from index 16 on are left out.
    for (int i = 0; i < world.GetPlayerCount() && i < kMostRacers; ++i) {
        const Player* player = world.GetPlayer(i);
        if (player->HasFinished())
            continue;
        // Counted before the wheel test, as this is the total the surface count is reported
        // against.
        ++g_tally.frames[i];
        if (WheelsOn(*level, *player->GetVehicle(), surface))
            ++g_tally.onSurface[i];
        if (i >= g_tally.racers)
            g_tally.racers = i + 1;
    }
}

void ReportRaceSurfaces()
{
    const char* surface = RoadSurface();
    if (!surface)
        return;
    for (int i = 0; i < g_tally.racers; ++i)
        lPrintf("Surface : player %d had both wheels on %s in %d of %d race frames\n", i, surface,
                g_tally.onSurface[i], g_tally.frames[i]);
    g_tally = Tally();
}

} // namespace Kelvane_lib
