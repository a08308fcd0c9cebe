// Key numbering between SDL and the platform: SDL scancodes (USB usages) to DirectInput scan codes
// (set-1 codes, extended keys with bit 7 set), and scan codes to virtual keys of the US layout.
#pragma once

#include "compat/win32.h"

#include <SDL2/SDL_scancode.h>

namespace compat::dinput {

// The DirectInput scan code of an SDL scancode; 0 for keys the platform has no code for.
BYTE ScanCodeOf(SDL_Scancode scancode);
// The SDL scancode of a DirectInput scan code; SDL_SCANCODE_UNKNOWN when none.
SDL_Scancode SdlScancodeOf(BYTE scanCode);
// The virtual key of a scan code, telling left from right (VK_LSHIFT, VK_RCONTROL, ...); 0 when none.
BYTE VirtualKeyOf(BYTE scanCode);

} // namespace compat::dinput
