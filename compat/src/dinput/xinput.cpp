// XInput over SDL's game controller API: every joystick SDL knows as a game controller (its built-in
// database, SDL_GAMECONTROLLERCONFIG and the other SDL variables included) takes the lowest free of the
// four user indices while it is attached. The state follows the controller's events, so injected
// events drive it as real ones do.
#include "compat/xinput.h"

#include "hub.h"
#include "router.h"
#include "window_table.h"
#include "xinput_module.h"

#include <algorithm>

namespace compat::dinput {

namespace {

// Vibration lasts until the program changes it; SDL wants a duration, so the longest it takes.
constexpr Uint32 kRumbleDuration = 0xFFFF;

// One slot per user index. A null controller marks the slot free, and the other fields mean
// something only while controller is set; ClosePad puts the whole slot back to these defaults.
struct Pad {
    SDL_GameController* controller = nullptr;
    // The instance id, which stays with the controller while it is attached; a device index can
    // shift when another joystick comes or goes.
    SDL_JoystickID id = -1;
    XINPUT_GAMEPAD state = {};
    // Starts at 1 when the pad is opened and rises by one for each event that really changed the
    // state, so a caller may skip its work while the number stays the same.
    DWORD packet = 0;
};

// The array position is the XInput user index. Pads are not moved when one leaves, so the others
// keep their index and the gap goes to the next pad opened.
Pad g_pads[XUSER_MAX_COUNT];

Pad* PadOf(SDL_JoystickID id)
{
    for (Pad& p : g_pads)
        if (p.controller && p.id == id)
            return &p;
    return nullptr;
}

// Buttons without an XInput counterpart give 0, which sets or clears nothing when the callers
// combine it with wButtons.
WORD ButtonBit(Uint8 button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return XINPUT_GAMEPAD_A;
    case SDL_CONTROLLER_BUTTON_B: return XINPUT_GAMEPAD_B;
    case SDL_CONTROLLER_BUTTON_X: return XINPUT_GAMEPAD_X;
    case SDL_CONTROLLER_BUTTON_Y: return XINPUT_GAMEPAD_Y;
    case SDL_CONTROLLER_BUTTON_BACK: return XINPUT_GAMEPAD_BACK;
    case SDL_CONTROLLER_BUTTON_START: return XINPUT_GAMEPAD_START;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return XINPUT_GAMEPAD_LEFT_THUMB;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return XINPUT_GAMEPAD_RIGHT_THUMB;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return XINPUT_GAMEPAD_LEFT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return XINPUT_GAMEPAD_RIGHT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return XINPUT_GAMEPAD_DPAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return XINPUT_GAMEPAD_DPAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return XINPUT_GAMEPAD_DPAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return XINPUT_GAMEPAD_DPAD_RIGHT;
    default: return 0;
    }
}

// SDL's sticks point down for positive y, XInput's up.
SHORT Upward(Sint16 value) { return value == -32768 ? SHORT(32767) : static_cast<SHORT>(-value); }

// Scales 0..32767 to 0..255, rounded to nearest: 16384 gives (4177920 + 16383) / 32767 = 128, and
// 32767 gives 255. Values of 64 and below round to 0, and negative ones are cut to 0 before the
// cast to BYTE could wrap them.
BYTE TriggerOf(Sint16 value) { return value <= 0 ? 0 : static_cast<BYTE>((value * 255 + 16383) / 32767); }

// Applies one axis or button; true when the state changed.
bool Apply(XINPUT_GAMEPAD& s, const SDL_Event& event)
{
    // Kept for the comparison at the end, so that a repeated value, or an axis or button XInput
    // does not know, leaves the packet number alone.
    const XINPUT_GAMEPAD before = s;
    if (event.type == SDL_CONTROLLERAXISMOTION) {
        const Sint16 v = event.caxis.value;
        switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: s.sThumbLX = v; break;
        case SDL_CONTROLLER_AXIS_LEFTY: s.sThumbLY = Upward(v); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: s.sThumbRX = v; break;
        case SDL_CONTROLLER_AXIS_RIGHTY: s.sThumbRY = Upward(v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: s.bLeftTrigger = TriggerOf(v); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: s.bRightTrigger = TriggerOf(v); break;
        default: break;
        }
    } else {
        // Whatever is not an axis event is taken for a button event here, so the caller must pass
        // only those two kinds, as PadSink does.
        const WORD bit = ButtonBit(event.cbutton.button);
        s.wButtons = static_cast<WORD>(event.type == SDL_CONTROLLERBUTTONDOWN ? (s.wButtons | bit) : (s.wButtons & ~bit));
    }
    return before.wButtons != s.wButtons || before.bLeftTrigger != s.bLeftTrigger ||
           before.bRightTrigger != s.bRightTrigger || before.sThumbLX != s.sThumbLX || before.sThumbLY != s.sThumbLY ||
           before.sThumbRX != s.sThumbRX || before.sThumbRY != s.sThumbRY;
}

// Gives a newly seen controller the lowest free slot and fills it with the current state. It
// returns quietly when the index is out of range, the joystick is no game controller, the pad is
// already open, no slot is free or SDL cannot open it.
void OpenPad(int deviceIndex)
{
    if (deviceIndex < 0 || deviceIndex >= SDL_NumJoysticks() || !SDL_IsGameController(deviceIndex))
        return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // The same pad can arrive twice, from the scan in StartPads and from its added event; without
    // this check it would take two user indices.
    if (PadOf(id))
        return;
    Pad* pad = std::find_if(std::begin(g_pads), std::end(g_pads), [](const Pad& p) { return !p.controller; });
    if (pad == std::end(g_pads))
        return; // a fifth pad waits for a free index
    // The slot is written only once the open has succeeded, so a failure leaves it free.
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller)
        return;
    *pad = Pad{controller, id, {}, 1};
    XINPUT_GAMEPAD& s = pad->state;
    // A button already held or a stick already tilted may send no further event, so the starting
    // state is read from the controller instead of being assumed neutral.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)))
            s.wButtons |= ButtonBit(static_cast<Uint8>(b));
    auto axis = [&](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(controller, a); };
    s.sThumbLX = axis(SDL_CONTROLLER_AXIS_LEFTX);
    s.sThumbLY = Upward(axis(SDL_CONTROLLER_AXIS_LEFTY));
    s.sThumbRX = axis(SDL_CONTROLLER_AXIS_RIGHTX);
    s.sThumbRY = Upward(axis(SDL_CONTROLLER_AXIS_RIGHTY));
    s.bLeftTrigger = TriggerOf(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    s.bRightTrigger = TriggerOf(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
}

// An id that holds no slot, such as that of a pad which found all four taken, is ignored.
void ClosePad(SDL_JoystickID id)
{
    if (Pad* pad = PadOf(id)) {
        SDL_GameControllerClose(pad->controller);
        *pad = Pad{};
    }
}

void PadSink(const SDL_Event& event, void*)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: OpenPad(event.cdevice.which); break; // a device index
    // Here which is an instance id, as it is in the axis and button events, so it can be matched
    // against Pad::id.
    case SDL_CONTROLLERDEVICEREMOVED: ClosePad(event.cdevice.which); break;
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // Axis and button events keep their id in different members of the SDL_Event union, hence
        // the choice by type. Events from a pad without a slot are dropped.
        if (Pad* pad = PadOf(event.type == SDL_CONTROLLERAXISMOTION ? event.caxis.which : event.cbutton.which))
            if (Apply(pad->state, event))
                ++pad->packet;
        break;
    default: break;
    }
}

// Brings the pads up to date; null when no pad has this index.
Pad* Poll(DWORD userIndex)
{
    StartInput();
    sdl::PumpEvents();
    // The slot is looked at only after the pump, so a pad whose removal was just delivered counts
    // as missing. The index is not checked here: callers must have rejected values from
    // XUSER_MAX_COUNT up.
    return g_pads[userIndex].controller ? &g_pads[userIndex] : nullptr;
}

} // namespace

void StartPads()
{
    // The sink goes in before the scan, so a pad attached in between is not missed; one seen by
    // both is dropped by the PadOf check in OpenPad.
    sdl::AddEventSink(PadSink, nullptr);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        OpenPad(i);
}

void RegisterXInputModule()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterModuleExport(XINPUT_DLL_A, "XInputGetState", reinterpret_cast<FARPROC>(&XInputGetState));
    RegisterModuleExport(XINPUT_DLL_A, "XInputSetState", reinterpret_cast<FARPROC>(&XInputSetState));
    RegisterModuleExport(XINPUT_DLL_A, "XInputGetCapabilities", reinterpret_cast<FARPROC>(&XInputGetCapabilities));
}

} // namespace compat::dinput

using namespace compat::dinput;

extern "C" {

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state)
{
    // This has to come before Poll, which uses userIndex as an array index unchecked.
    if (userIndex >= XUSER_MAX_COUNT || !state)
        return ERROR_BAD_ARGUMENTS;
    const Pad* pad = Poll(userIndex);
    if (!pad)
        return ERROR_DEVICE_NOT_CONNECTED;
    state->dwPacketNumber = pad->packet;
    state->Gamepad = pad->state;
    return ERROR_SUCCESS;
}

// Two zero speeds ask for a duration of 0, which stops the motors; if either speed is nonzero,
// both run for kRumbleDuration.
DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration)
{
    if (userIndex >= XUSER_MAX_COUNT || !vibration)
        return ERROR_BAD_ARGUMENTS;
    const Pad* pad = Poll(userIndex);
    if (!pad)
        return ERROR_DEVICE_NOT_CONNECTED;
    // A pad without motors takes the call as a pad with them would.
    SDL_GameControllerRumble(pad->controller, vibration->wLeftMotorSpeed, vibration->wRightMotorSpeed,
                             vibration->wLeftMotorSpeed || vibration->wRightMotorSpeed ? kRumbleDuration : 0);
    return ERROR_SUCCESS;
}

DWORD XInputGetCapabilities(DWORD userIndex, DWORD flags, XINPUT_CAPABILITIES* caps)
{
    // Flags may be 0 or XINPUT_FLAG_GAMEPAD; any other bit is refused.
    if (userIndex >= XUSER_MAX_COUNT || !caps || (flags & ~DWORD(XINPUT_FLAG_GAMEPAD)))
        return ERROR_BAD_ARGUMENTS;
    const Pad* pad = Poll(userIndex);
    if (!pad)
        return ERROR_DEVICE_NOT_CONNECTED;
    *caps = {};
    caps->Type = XINPUT_DEVTYPE_GAMEPAD;
    caps->SubType = XINPUT_DEVSUBTYPE_GAMEPAD;
    caps->Gamepad.wButtons = 0xF3FF;
    caps->Gamepad.bLeftTrigger = caps->Gamepad.bRightTrigger = 0xFF;
    caps->Gamepad.sThumbLX = caps->Gamepad.sThumbLY = caps->Gamepad.sThumbRX = caps->Gamepad.sThumbRY =
        static_cast<SHORT>(0xFFC0);
    // Without motors the speeds stay at the zeros set above, although XInputSetState still
    // succeeds for such a pad.
    if (SDL_GameControllerHasRumble(pad->controller))
        caps->Vibration = {0xFFFF, 0xFFFF};
    return ERROR_SUCCESS;
}

} // extern "C"
