// XInput as a module the program loads at run time.
#pragma once

namespace compat::dinput {

// Names XInputGetState, XInputSetState and XInputGetCapabilities as exports of "xinput9_1_0.dll", once.
void RegisterXInputModule();

// Follows the game controllers: those attached now and every one that comes later.
void StartPads();

} // namespace compat::dinput
