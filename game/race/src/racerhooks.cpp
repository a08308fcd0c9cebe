/*
 * Holds the one table of racer hooks and fills its pickup entries with thin wrappers around
 * Pickup, so code that calls through the table needs no definition of that class.
 */
#include "race/racerhooks.h"

#include "effects/pickup.h"

#include <new>

namespace Kelvane_lib {

namespace {

RacerHooks g_racerHooks;

} // namespace

void SetRacerHooks(const RacerHooks& hooks) { g_racerHooks = hooks; }
// Gives a reference to the live table, so a later SetRacerHooks shows through it.
const RacerHooks& GetRacerHooks() { return g_racerHooks; }

void RegisterPickupHooks()
{
    // Works on a copy of the current table, which keeps the entries not set below.
    RacerHooks hooks = GetRacerHooks();
    hooks.createPickup = [](const lmVector3& position, int type) -> Pickup* {
        // Gives null when memory runs out, so a caller must test the result. The pickup is freed
        // through destroyPickup.
        return new (std::nothrow) Pickup(position, type);
    };
    hooks.destroyPickup = [](Pickup* pickup) { delete pickup; };
    hooks.activatePickup = [](Pickup* pickup, bool force) { return int(pickup->Activate(force)); };
    hooks.triggerPickup = [](Pickup* pickup) { pickup->Trigger(); };
    hooks.updatePickup = [](Pickup* pickup, float dt) { pickup->Update(dt); };
    hooks.isPickupActive = [](const Pickup* pickup) { return pickup->IsActive(); };
    hooks.getPickupType = [](const Pickup* pickup) { return int(pickup->GetType()); };
    hooks.getPickupTimeLeft = [](const Pickup* pickup) { return pickup->GetTimeLeft(); };
    hooks.launchPickup = [](Pickup* pickup, const lmVector3& position, const lmVector3& heading) {
        pickup->Launch(position, heading);
    };
    SetRacerHooks(hooks);
}

} // namespace Kelvane_lib
