// The human racer's driving bindings as pressed this frame, and the steering they ask for.
#pragma once

namespace Kelvane_lib {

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

// The bindings on the current input device.
PlayerBindings ReadPlayerBindings();

// The steering: an analog pad axis with its dead zone, pad buttons, the third bindings, and the keys
// over all of them; reversed while mirrored.
float SteerFromBindings(const PlayerBindings& bindings, bool mirrored);

} // namespace Kelvane_lib
