#include "hub.h"

#include "device.h"
#include "keymap.h"
#include "router.h"
#include "window_table.h"
#include "xinput_module.h"

#include <algorithm>
#include <vector>

namespace compat::dinput {

namespace {

std::vector<Device*>& Devices()
{
    static std::vector<Device*> devices;
    return devices;
}

BYTE g_keys[256];
BYTE g_mouseButtons[4];
DWORD g_sequence = 0;

// DirectInput's mouse buttons 0-3 are left, right, middle and the first extra button.
int MouseButtonIndex(Uint8 sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

void FeedKeyState(BYTE scanCode, bool down)
{
    if (const BYTE vk = VirtualKeyOf(scanCode))
        SetKeyDown(vk, down);
    SetKeyDown(VK_SHIFT, g_keys[0x2A] || g_keys[0x36]);
    SetKeyDown(VK_CONTROL, g_keys[0x1D] || g_keys[0x9D]);
    SetKeyDown(VK_MENU, g_keys[0x38] || g_keys[0xB8]);
}

// Keeps the shared state; false for events that change nothing (key repeats, unknown keys).
bool Track(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const BYTE scan = ScanCodeOf(event.key.keysym.scancode);
        const BYTE state = event.type == SDL_KEYDOWN ? 0x80 : 0;
        if (!scan || g_keys[scan] == state)
            return false;
        g_keys[scan] = state;
        FeedKeyState(scan, state != 0);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int b = MouseButtonIndex(event.button.button);
        if (b < 0)
            return false;
        g_mouseButtons[b] = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
        return true;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_JOYAXISMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYDEVICEREMOVED: return true;
    default: return false;
    }
}

void InputSink(const SDL_Event& event, void*)
{
    if (!Track(event))
        return;
    const DWORD time = EventTime(event.common.timestamp);
    const DWORD sequence = ++g_sequence;
    // Copy: a device may be released by code that runs while it handles the event.
    const std::vector<Device*> devices = Devices();
    for (Device* d : devices)
        d->OnEvent(event, time, sequence);
}

} // namespace

void StartInput()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    // An environment variable of the same name still wins over this default.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    sdl::EnsureSubsystem(SDL_INIT_EVENTS);
    sdl::EnsureSubsystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    sdl::AddEventSink(InputSink, nullptr);
    StartPads();
    SetKeyToggled(VK_CAPITAL, (SDL_GetModState() & KMOD_CAPS) != 0);
}

void AddDevice(Device* device) { Devices().push_back(device); }

void RemoveDevice(Device* device)
{
    auto& d = Devices();
    d.erase(std::remove(d.begin(), d.end(), device), d.end());
}

const BYTE* KeyStates() { return g_keys; }
const BYTE* MouseButtons() { return g_mouseButtons; }

int JoystickIndexOf(SDL_JoystickID id)
{
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            return i;
    return -1;
}

DWORD EventTime(Uint32 sdlTimestamp)
{
    const DWORD now = GetTickCount();
    const Uint32 sdlNow = SDL_GetTicks();
    // Injected events may carry no time, or one from SDL's future: they happen now.
    if (sdlTimestamp == 0 || sdlTimestamp > sdlNow)
        return now;
    return now - (sdlNow - sdlTimestamp);
}

} // namespace compat::dinput
