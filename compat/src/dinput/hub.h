// The input side of the SDL event router: one sink that keeps the keyboard and mouse button state,
// feeds GetKeyState, and hands every input event to the live DirectInput devices.
#pragma once

#include "compat/win32.h"

#include <SDL2/SDL.h>

namespace compat::dinput {

class Device;

// Starts SDL's event, joystick and game controller subsystems and the input sinks (DirectInput devices,
// XInput pads), once. Joystick events count while the window is in the background, as on Windows.
void StartInput();

void AddDevice(Device* device);
void RemoveDevice(Device* device);

// 0x80 for each DirectInput scan code that is down, from every key event seen.
const BYTE* KeyStates();
// 0x80 for each of the four mouse buttons that is down.
const BYTE* MouseButtons();

// The device index of an attached joystick; -1 when it is gone.
int JoystickIndexOf(SDL_JoystickID id);

// An event's time on the GetTickCount clock, never later than now (key repeat subtracts the two).
DWORD EventTime(Uint32 sdlTimestamp);

} // namespace compat::dinput
