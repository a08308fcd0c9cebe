// What the racers ask of services that sit beside them: the human's control bindings and the pickup
// objects. Those register their functions here; an empty hook answers "nothing pressed" or "no
// pickup", so racers run, and are tested, on their own.
#pragma once

#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

class Pickup;

// The human's driving bindings as pressed this frame.
struct PlayerBindings {
    bool m_bBrake = false;      // key or pad binding
    bool m_bAccelerate = false; // key or pad binding
    bool m_bSteerLeftKey = false;
    bool m_bSteerRightKey = false;
    // The pad bindings of Steer Left and Steer Right are one entry (an analog axis, the default).
    bool m_bPadSteerShared = false;
    float m_fPadSteerValue = 0.0f; // that entry's value
    bool m_bPadSteerLeft = false;
    bool m_bPadSteerRight = false;
    bool m_bExtraSteerLeft = false; // the third bindings
    bool m_bExtraSteerRight = false;
    bool m_bUsePickup = false; // key or pad binding
};

struct RacerHooks {
    void (*readBindings)(PlayerBindings& out) = nullptr;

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

} // namespace Kelvane_lib
