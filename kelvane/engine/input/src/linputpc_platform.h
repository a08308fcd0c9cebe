// What lInputPC takes from the platform, in one place so tests can put fakes in without any device:
// the DirectInput factory, the XInput pad test, the tick clock; and the module-wide XInput state.
#pragma once

#include "kelvane/input/linput.h"

#include "compat/dinput.h"
#include "compat/xinput.h"

#include <cstdint>

namespace Kelvane_lib {

struct lInputPCPlatform {
    HRESULT (*directInput8Create)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN) = DirectInput8Create;
    BOOL (*isXInputDevice)(LPCDIDEVICEINSTANCEA) = compat_IsXInputDevice;
    DWORD (*tickCount)() = GetTickCount;
};

// The hooks in use; tests replace members and put the defaults back with lInputPCPlatform{}.
lInputPCPlatform& lInputPC_Platform();

// Loads XInput the first time (later calls give the first result); true when it is usable.
bool lInputPC_LoadXInput();
bool lInputPC_XInputLoaded();
// Reads pads 0-3 into slots 0-3 of the controls; a pad that does not answer keeps its values.
void lInputPC_ReadPads(float (*controls)[lInput::kNumControls]);
// Whether some pad answered at the last read.
bool lInputPC_PadAnswered();
void lInputPC_XInputVibrate(uint16_t leftMotor, uint16_t rightMotor);
// Tests: forget the loaded XInput, so the next load tries again.
void lInputPC_ForgetXInput();

} // namespace Kelvane_lib
