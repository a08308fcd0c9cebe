// What the racers ask of the pickup objects, which sit beside them. The pickups register their
// functions here; an empty hook answers "no pickup", so racers run, and are tested, on their own.
#pragma once

#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

class Pickup;

struct RacerHooks {
    // A new pickup of the type at the position, and the operations on one.
    Pickup* (*createPickup)(const lmVector3& position, int type) = nullptr;
    void (*destroyPickup)(Pickup* pickup) = nullptr;
    int (*activatePickup)(Pickup* pickup, bool force) = nullptr;
    void (*triggerPickup)(Pickup* pickup) = nullptr;
    void (*updatePickup)(Pickup* pickup, float dt) = nullptr;
    bool (*isPickupActive)(const Pickup* pickup) = nullptr;
    int (*getPickupType)(const Pickup* pickup) = nullptr;
    float (*getPickupTimeLeft)(const Pickup* pickup) = nullptr;
    void (*launchPickup)(Pickup* pickup, const lmVector3& position, const lmVector3& heading) = nullptr;
};

void SetRacerHooks(const RacerHooks& hooks);
const RacerHooks& GetRacerHooks();

// Makes the racers' pickup calls reach Pickup.
void RegisterPickupHooks();

} // namespace Kelvane_lib
