// Internal state of the Win32 stand-in shared by its sources and by the SDL layer: the window table,
// the message queue's event pump hook, key states and the window back end.
#pragma once

#include "compat/win32.h"

#include <string>

namespace compat {

struct Window {
    HWND handle = nullptr;
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD frameStyle = 0; // the style the frame was laid out for; as on Windows, SetWindowPos lays it out again
    DWORD exStyle = 0;
    RECT rect = {0, 0, 0, 0}; // window rectangle in screen coordinates
    LONG_PTR userData = 0;
    HCURSOR cursor = nullptr;
    bool visible = false;
    bool minimized = false;
    void* native = nullptr; // the back end's window (an SDL_Window for the SDL back end)
};

// The back end that gives windows a real presence on screen. Without one, windows exist only in the
// table (headless tests).
struct WindowBackend {
    virtual ~WindowBackend() = default;
    virtual void Created(Window& window) = 0;
    virtual void Destroyed(Window& window) = 0;
    virtual void Shown(Window& window, bool visible) = 0;
    virtual void Moved(Window& window) = 0; // rect or style changed
    virtual void TitleChanged(Window& window) = 0;
    virtual int MessageBox(HWND hwnd, const char* text, const char* caption, UINT type) = 0;
    virtual void CursorChanged(HCURSOR /*cursor*/) {} // SetCursor; null hides the pointer
    virtual void CursorClipped(const RECT* /*screenRect*/) {} // ClipCursor; null frees the pointer
    // The device's hardware cursor: its image (ARGB, top row first) with the hot spot, and whether the
    // device shows it. The pointer is one: SetCursor and the device's ShowCursor take it in turn.
    virtual void DeviceCursorImage(const DWORD* /*argb*/, UINT /*width*/, UINT /*height*/, UINT /*hotX*/,
                                   UINT /*hotY*/)
    {
    }
    virtual void DeviceCursorShown(bool /*shown*/) {}
};

void SetWindowBackend(WindowBackend* backend);
WindowBackend* GetWindowBackend();
// A program that opens no window (the launcher) still shows its message boxes: the first one without a
// back end calls this, which installs one when it can.
void SetMessageBoxFallback(bool (*installBackend)());

Window* FindWindow(HWND hwnd);
Window* FindWindowByNative(void* native);
// Client size of a window from its style (no menu) and window rectangle.
void ClientSizeOf(const Window& window, LONG* width, LONG* height);

// Posts a message, replacing one of the same window and number that is still queued (mouse moves).
void PostCoalesced(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Where the pointer is, in screen coordinates, as the platform reports it.
void SetCursorScreenPos(POINT point);

// Called by PeekMessageA before it looks at the queue, so pending platform events become messages.
void SetEventPump(void (*pump)());

// Key state for GetKeyState / GetAsyncKeyState, fed by the input router.
void SetKeyDown(int virtKey, bool down);
void SetKeyToggled(int virtKey, bool toggled);

// Which window has the focus; null when the application is in the background.
void SetForeground(HWND hwnd);

// Names a compat module's exported function so LoadLibraryA / GetProcAddress can find it.
void RegisterModuleExport(const char* module, const char* name, FARPROC function);

// Removes a module and its exports from the table (tests of a missing module).
void UnregisterModule(const char* module);

// Replaces a text value of the registry table; a null text removes the value (tests of other systems).
void OverrideRegistryText(const char* key, const char* name, const char* text);
void ClearRegistryOverrides();

void SetLastErrorCode(DWORD error);

} // namespace compat
