/*
 * Samples the player's controls into one snapshot, then derives a steering value from -1 (left) to
 * 1 (right) from the snapshot alone.
 */
#include "data/playerbindings.h"

#include "data/bindings.h"
#include "data/controls.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

bool Either(int32_t key, int32_t pad) { return Controls::IsPressed(key) || Controls::IsPressed(pad); }

} // namespace

PlayerBindings ReadPlayerBindings()
{
    PlayerBindings b;
    b.m_bBrake = Either(GetKeyBrake(), GetPadBrake());
    b.m_bAccelerate = Either(GetKeyAccelerate(), GetPadAccelerate());
    b.m_bSteerLeftKey = Controls::IsPressed(GetKeySteerLeft());
    b.m_bSteerRightKey = Controls::IsPressed(GetKeySteerRight());
    // Equal bindings mean one control steers both ways, so its signed value is used instead of two
    // presses.
    b.m_bPadSteerShared = GetPadSteerLeft() == GetPadSteerRight();
    b.m_fPadSteerValue = Controls::GetValue(GetPadSteerLeft());
    b.m_bPadSteerLeft = Controls::IsPressed(GetPadSteerLeft());
    b.m_bPadSteerRight = Controls::IsPressed(GetPadSteerRight());
    b.m_bExtraSteerLeft = Controls::IsPressed(GetExtraSteerLeft());
    b.m_bExtraSteerRight = Controls::IsPressed(GetExtraSteerRight());
    b.m_bUsePickup = Either(GetKeyUsePickup(), GetPadUsePickup());
    return b;
}

float SteerFromBindings(const PlayerBindings& b, bool mirrored)
{
    float s = 0.0f;
    if (b.m_bPadSteerShared) {
        const float v = b.m_fPadSteerValue;
        // Values under 0.2 are ignored and the rest is stretched to start at 0 and still reach 1:
        // 0.6 gives (0.6 - 0.2) * 1.25 = 0.5.
        if (std::fabs(v) >= 0.2f)
            s = (v > 0.0f ? v - 0.2f : v + 0.2f) * 1.25f;
        if (b.m_bExtraSteerLeft)
            s = -1.0f;
        if (b.m_bExtraSteerRight)
            s = 1.0f;
    } else if (b.m_bPadSteerLeft || b.m_bExtraSteerLeft) {
        s = -1.0f;
    } else if (b.m_bPadSteerRight || b.m_bExtraSteerRight) {
        s = 1.0f;
    }
    // Keys come last and override the pad; with both held, left wins.
    if (b.m_bSteerLeftKey)
        s = -1.0f;
    else if (b.m_bSteerRightKey)
        s = 1.0f;
    return mirrored ? -s : s;
}

} // namespace Kelvane_lib
