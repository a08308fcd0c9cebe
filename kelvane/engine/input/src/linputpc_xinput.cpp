// XInput, loaded at run time from the system folder, and the pads it reads into slots 0-3.
#include "linputpc_platform.h"

#include "kelvane/platform/llog.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

// Shared by the whole module, not kept per lInputPC. s_bLoaded is set only when all three function
// pointers are, and the code that calls them relies on that.
bool s_bTried = false;
bool s_bLoaded = false;
bool s_bPadAnswered = false;
PFN_XInputGetState s_pfnGetState = nullptr;
PFN_XInputGetCapabilities s_pfnGetCapabilities = nullptr;
PFN_XInputSetState s_pfnSetState = nullptr;

template <class F>
F Entry(HMODULE module, const char* name)
{
    // Null when the DLL lacks the name; the caller has to check before using the result.
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

float Button(WORD buttons, WORD bit) { return (buttons & bit) ? 1.0f : 0.0f; }

} // namespace

bool lInputPC_LoadXInput()
{
    if (s_bTried)
        return s_bLoaded;
    // Set before the attempt, so a failed load is remembered too and not repeated by every Init.
    s_bTried = true;
    // The folder may take up to MAX_PATH characters; the extra 32 leave room for the backslash and
    // the DLL name.
    char path[MAX_PATH + 32];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        path[0] = '\0';
    std::strcat(path, "\\" XINPUT_DLL_A);
    HMODULE module = LoadLibraryA(path);
    if (!module) {
        lPrintfChannel("INPUT", "Couldn't load XInput DLL\n");
        return false;
    }
    s_pfnGetState = Entry<PFN_XInputGetState>(module, "XInputGetState");
    s_pfnGetCapabilities = Entry<PFN_XInputGetCapabilities>(module, "XInputGetCapabilities");
    s_pfnSetState = Entry<PFN_XInputSetState>(module, "XInputSetState");
    // All or nothing: with one function missing, s_bLoaded stays false and the pointers that were
    // found are not called.
    if (!s_pfnGetState || !s_pfnGetCapabilities || !s_pfnSetState) {
        lPrintfChannel("INPUT", "Couldn't load all functions from XInput DLL\n");
        return false;
    }
    lPrintfChannel("INPUT", "Loaded XInput DLL\n");
    s_bLoaded = true;
    return true;
}

bool lInputPC_XInputLoaded() { return s_bLoaded; }
bool lInputPC_PadAnswered() { return s_bPadAnswered; }

// Call only while XInput is loaded, as s_pfnGetState is used without a check; Update tests this
// first.
void lInputPC_ReadPads(float (*controls)[lInput::kNumControls])
{
    // Cleared on each read, so the flag drops again when the last pad is unplugged.
    s_bPadAnswered = false;
    for (DWORD pad = 0; pad < XUSER_MAX_COUNT; ++pad) {
        XINPUT_STATE state;
        if (s_pfnGetState(pad, &state) != ERROR_SUCCESS)
            continue;
        s_bPadAnswered = true;
        float* c = controls[pad];
        const XINPUT_GAMEPAD& g = state.Gamepad;
        // Maps -32768..32767 to -1.0 up to just under 1.0.
        c[lInput::kControlAxis0] = g.sThumbLX / 32768.0f;
        // XInput counts up as positive, while the table has up as negative like the DirectInput
        // axes. Negating as int lets -32768 become 32768, exactly 1.0, which 16 bits can't hold.
        c[lInput::kControlAxis0 + 1] = -static_cast<int>(g.sThumbLY) / 32768.0f;
        c[lInput::kControlRightStickX] = g.sThumbRX / 32768.0f;
        c[lInput::kControlRightStickX + 1] = -static_cast<int>(g.sThumbRY) / 32768.0f;
        const WORD dpad[4] = {XINPUT_GAMEPAD_DPAD_UP, XINPUT_GAMEPAD_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_LEFT,
                              XINPUT_GAMEPAD_DPAD_RIGHT};
        // Each direction goes to two places in the table, in the order up, down, left, right that
        // the joystick hats use as well.
        for (int d = 0; d < 4; ++d)
            c[lInput::kControlDpadUp + d] = c[lInput::kControlDpadUp2 + d] = Button(g.wButtons, dpad[d]);
        // The position here is the button number: A is button 0, the right shoulder is 9.
        const WORD buttons[10] = {XINPUT_GAMEPAD_A, XINPUT_GAMEPAD_B, XINPUT_GAMEPAD_X, XINPUT_GAMEPAD_Y,
                                  XINPUT_GAMEPAD_START, XINPUT_GAMEPAD_BACK, XINPUT_GAMEPAD_LEFT_THUMB,
                                  XINPUT_GAMEPAD_RIGHT_THUMB, XINPUT_GAMEPAD_LEFT_SHOULDER,
                                  XINPUT_GAMEPAD_RIGHT_SHOULDER};
        // Written at every read, unlike joystick buttons, which change the table only when their
        // state does.
        for (int b = 0; b < 10; ++b)
            c[lInput::kControlButton0 + b] = Button(g.wButtons, buttons[b]);
        c[lInput::kControlLeftTrigger] = g.bLeftTrigger / 255.0f;
        c[lInput::kControlLeftTrigger + 1] = g.bRightTrigger / 255.0f;
    }
}

void lInputPC_XInputVibrate(uint16_t leftMotor, uint16_t rightMotor)
{
    // Shutdown calls this through Rumble whether or not XInput was loaded, so the missing pointer
    // must be caught here.
    if (!s_bLoaded)
        return;
    XINPUT_VIBRATION vibration = {leftMotor, rightMotor};
    // Only pad 0 vibrates, and the result is ignored, so an absent pad goes unnoticed.
    s_pfnSetState(0, &vibration);
}

void lInputPC_ForgetXInput()
{
    // The loaded flag has to fall together with the pointers, since it is what permits calling
    // them.
    s_bTried = s_bLoaded = s_bPadAnswered = false;
    s_pfnGetState = nullptr;
    s_pfnGetCapabilities = nullptr;
    s_pfnSetState = nullptr;
}

} // namespace Kelvane_lib
