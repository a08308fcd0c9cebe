// The SDL display back end of the Win32 window table: every window gets an SDL window that can hold a
// GL context, and SDL's window events come back as the Win32 messages a window procedure expects.
#pragma once

#include "compat/win32.h"

#include <SDL2/SDL.h>

#include <vector>

namespace compat::sdl {

// Starts video, sets the GL attributes of every window to come, installs the back end and its event
// sink. Safe to call often; false when no display opens.
bool InstallWindowBackend();

// The SDL window of a Win32 window, made on demand; null for unknown windows or without a display.
SDL_Window* NativeWindow(HWND hwnd);

// Desktop full screen (the picture is scaled by the presenter) or back to a window.
void SetFullScreen(HWND hwnd, bool fullScreen);

// Turns one SDL event into Win32 messages; the router calls it for every event.
void TranslateWindowEvent(const SDL_Event& event, void* user);

// What the back end was last given of the device's hardware cursor (for tests), and whether SDL made a
// colour cursor of it: video drivers without cursors (offscreen) refuse, and the system pointer stays.
struct DeviceCursor {
    std::vector<Uint32> argb; // top row first
    int width = 0, height = 0, hotX = 0, hotY = 0;
    bool made = false;
    bool shown = false;
};
const DeviceCursor& GetDeviceCursor();

} // namespace compat::sdl
