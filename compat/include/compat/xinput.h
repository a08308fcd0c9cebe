// Our own declarations of the XInput subset: the state, vibration and capabilities of up to four game
// pads. Implemented over SDL2's game controller API in compat/src/dinput; the program reaches the
// functions through LoadLibraryA("...\\xinput9_1_0.dll") and GetProcAddress, as on Windows.
#pragma once

#include "compat/win32.h"

#define XUSER_MAX_COUNT 4

#define XINPUT_GAMEPAD_DPAD_UP 0x0001
#define XINPUT_GAMEPAD_DPAD_DOWN 0x0002
#define XINPUT_GAMEPAD_DPAD_LEFT 0x0004
#define XINPUT_GAMEPAD_DPAD_RIGHT 0x0008
#define XINPUT_GAMEPAD_START 0x0010
#define XINPUT_GAMEPAD_BACK 0x0020
#define XINPUT_GAMEPAD_LEFT_THUMB 0x0040
#define XINPUT_GAMEPAD_RIGHT_THUMB 0x0080
#define XINPUT_GAMEPAD_LEFT_SHOULDER 0x0100
#define XINPUT_GAMEPAD_RIGHT_SHOULDER 0x0200
#define XINPUT_GAMEPAD_A 0x1000
#define XINPUT_GAMEPAD_B 0x2000
#define XINPUT_GAMEPAD_X 0x4000
#define XINPUT_GAMEPAD_Y 0x8000

#define XINPUT_DEVTYPE_GAMEPAD 0x01
#define XINPUT_DEVSUBTYPE_GAMEPAD 0x01
#define XINPUT_FLAG_GAMEPAD 0x00000001

struct XINPUT_GAMEPAD {
    WORD wButtons;
    BYTE bLeftTrigger; // 0 to 255
    BYTE bRightTrigger;
    SHORT sThumbLX; // -32768 to 32767, up and right positive
    SHORT sThumbLY;
    SHORT sThumbRX;
    SHORT sThumbRY;
};
struct XINPUT_STATE {
    DWORD dwPacketNumber; // changes whenever the state changes
    XINPUT_GAMEPAD Gamepad;
};
struct XINPUT_VIBRATION {
    WORD wLeftMotorSpeed; // the low-frequency motor
    WORD wRightMotorSpeed; // the high-frequency motor
};
struct XINPUT_CAPABILITIES {
    BYTE Type;
    BYTE SubType;
    WORD Flags;
    XINPUT_GAMEPAD Gamepad; // the controls the pad has, at their full values
    XINPUT_VIBRATION Vibration;
};

// The module's name and its exports, for run-time loading.
#define XINPUT_DLL_A "xinput9_1_0.dll"
typedef DWORD(WINAPI* PFN_XInputGetState)(DWORD userIndex, XINPUT_STATE* state);
typedef DWORD(WINAPI* PFN_XInputSetState)(DWORD userIndex, XINPUT_VIBRATION* vibration);
typedef DWORD(WINAPI* PFN_XInputGetCapabilities)(DWORD userIndex, DWORD flags, XINPUT_CAPABILITIES* caps);

extern "C" {

// ERROR_SUCCESS, ERROR_DEVICE_NOT_CONNECTED for a free user index, ERROR_BAD_ARGUMENTS for a bad one.
DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state);
DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration);
DWORD XInputGetCapabilities(DWORD userIndex, DWORD flags, XINPUT_CAPABILITIES* caps);

} // extern "C"
