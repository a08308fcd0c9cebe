/*
 * Keeps SDL windows and the Win32 window table in step, in both directions. Changes to a table
 * entry reach SDL through the back end object, which stores the SDL window in the entry's native
 * pointer; SDL events are traced back to their entry through that same pointer and mostly posted
 * as messages. InstallWindowBackend must succeed before either direction works. Size changes
 * travel both ways, so each side compares sizes first and stops when nothing differs.
 */
#include "sdl_window.h"

#include "router.h"
#include "window_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace compat::sdl {

namespace {

// In the lParam of a key message bit 30 says the key was down before and bit 31 that it is being
// released; a key-up message carries both.
constexpr UINT kSysKeyUpBits = (1u << 30) | (1u << 31);
constexpr UINT kAltDownBit = 1u << 29;

// The state last announced with WM_ACTIVATEAPP, shared by all windows, so that repeated focus
// events do not announce it again.
bool g_appActive = false;

// Message boxes block until clicked: only where someone can see them.
bool CanShowMessageBoxes()
{
    // The variable only has to exist; its value is not looked at.
    if (std::getenv("COMPAT_NO_MESSAGEBOX"))
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

// Grows an empty client rectangle by the frame, so the result is the borders of both sides
// together: a rectangle of -3, -22, 3, 3 gives 6 by 25.
void FrameSize(DWORD style, LONG* width, LONG* height)
{
    RECT r = {0, 0, 0, 0};
    AdjustWindowRect(&r, style, FALSE);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

// SDL's desktop full screen flag includes this bit, so the test holds for both kinds of full
// screen.
bool IsFullScreen(SDL_Window* native) { return (SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN) != 0; }

class SdlWindowBackend final : public WindowBackend {
public:
    void Created(Window& w) override
    {
        if (w.style & WS_CHILD)
            return; // controls are drawn by their top-level window
        LONG width, height;
        ClientSizeOf(w, &width, &height);
        Uint32 flags = SDL_WINDOW_OPENGL | (w.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
        if (w.style & WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
        // WS_CAPTION is made of two bits, and a window with only one of them has no title bar;
        // hence the comparison with the whole mask.
        if ((w.style & WS_CAPTION) != WS_CAPTION)
            flags |= SDL_WINDOW_BORDERLESS;
        // SDL needs a size above zero, so an empty client area becomes 1 pixel.
        SDL_Window* native = SDL_CreateWindow(w.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                              width > 0 ? width : 1, height > 0 ? height : 1, flags);
        if (!native) {
            std::fprintf(stderr, "SDL: cannot create window \"%s\": %s\n", w.title.c_str(), SDL_GetError());
            return;
        }
        // Stored before the window procedure is called below: a NativeWindow call from inside it
        // then finds this window instead of making a second one.
        w.native = native;
        // The class's smallest tracking size becomes SDL's smallest client size.
        MINMAXINFO info = {};
        w.proc(w.handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        LONG fw, fh;
        FrameSize(w.style, &fw, &fh);
        // The structure starts zeroed, so a procedure that leaves it alone sets no minimum. With a
        // frame of 6 by 25, a tracking size of 646 by 505 becomes a client minimum of 640 by 480.
        if (info.ptMinTrackSize.x > fw && info.ptMinTrackSize.y > fh)
            SDL_SetWindowMinimumSize(native, info.ptMinTrackSize.x - fw, info.ptMinTrackSize.y - fh);
        if (w.visible)
            SDL_RaiseWindow(native); // ask for the focus a new game window has on Windows
    }

    // Does nothing for entries that never got an SDL window, such as child controls.
    void Destroyed(Window& w) override
    {
        auto* native = static_cast<SDL_Window*>(w.native);
        if (!native)
            return;
        // A context still current on the window must let go of it first.
        if (SDL_GL_GetCurrentWindow() == native)
            SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_DestroyWindow(native);
        w.native = nullptr;
    }

    void Shown(Window& w, bool visible) override
    {
        if (auto* native = static_cast<SDL_Window*>(w.native)) {
            if (visible)
                SDL_ShowWindow(native);
            else
                SDL_HideWindow(native);
        }
    }

    // Brings the SDL window in line with the table entry: visibility, border, resizability and
    // client size. Visibility is settled even in full screen; the rest waits until SetFullScreen
    // calls this again on the way back.
    void Moved(Window& w) override
    {
        auto* native = static_cast<SDL_Window*>(w.native);
        if (!native)
            return;
        if (w.visible != ((SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN) != 0))
            Shown(w, w.visible);
        if (IsFullScreen(native))
            return; // the presenter owns the size until the window is a window again
        SDL_SetWindowBordered(native, (w.frameStyle & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(native, (w.frameStyle & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
        LONG width, height;
        ClientSizeOf(w, &width, &height);
        int cw = 0, ch = 0;
        SDL_GetWindowSize(native, &cw, &ch);
        // The resize comes back as a size event, which TranslateWindow drops because the entry
        // already has that size.
        if (width > 0 && height > 0 && (cw != width || ch != height))
            SDL_SetWindowSize(native, width, height);
    }

    void TitleChanged(Window& w) override
    {
        if (auto* native = static_cast<SDL_Window*>(w.native))
            SDL_SetWindowTitle(native, w.title.c_str());
    }

    // The text goes to stderr in every case. Where no box can be shown the answer is Cancel if the
    // box offers it, otherwise OK, so the caller never waits for a click.
    int MessageBox(HWND hwnd, const char* text, const char* caption, UINT type) override
    {
        // The low four bits of the type choose the buttons and the next four the icon.
        const bool okCancel = (type & 0xF) == MB_OKCANCEL;
        std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
        if (!CanShowMessageBoxes())
            return okCancel ? IDCANCEL : IDOK;
        const Window* w = FindWindow(hwnd);
        SDL_MessageBoxButtonData buttons[2] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"},
        };
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        if ((type & 0xF0) == MB_ICONERROR)
            flags = SDL_MESSAGEBOX_ERROR;
        else if ((type & 0xF0) == MB_ICONWARNING)
            flags = SDL_MESSAGEBOX_WARNING;
        // The buttons array always holds both entries; the count of 1 or 2 decides whether Cancel
        // is offered.
        const SDL_MessageBoxData data = {flags, w ? static_cast<SDL_Window*>(w->native) : nullptr,
                                         caption ? caption : "", text ? text : "", okCancel ? 2 : 1, buttons,
                                         nullptr};
        int pressed = 0;
        if (SDL_ShowMessageBox(&data, &pressed) != 0) {
            SetLastErrorCode(1400); // no window to show it in
            return 0;
        }
        return pressed == IDCANCEL && okCancel ? IDCANCEL : IDOK;
    }

    // The handle serves only to tell shown from hidden; its picture is not passed to SDL.
    void CursorChanged(HCURSOR cursor) override
    {
        // A window's own pointer takes the place of the device's.
        if (cursor && m_pDeviceCursor && SDL_GetCursor() == m_pDeviceCursor)
            SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_ShowCursor(cursor ? SDL_ENABLE : SDL_DISABLE);
    }

    // Copies the pixels, then replaces the SDL cursor made from the previous image. Rows must
    // follow each other without padding, width * 4 bytes apart.
    void DeviceCursorImage(const DWORD* argb, UINT width, UINT height, UINT hotX, UINT hotY) override
    {
        DeviceCursor& c = m_deviceCursor;
        c.argb.assign(argb, argb + size_t(width) * height);
        c.width = int(width);
        c.height = int(height);
        c.hotX = int(hotX);
        c.hotY = int(hotY);
        SDL_Cursor* previous = m_pDeviceCursor;
        // The surface borrows the pixels in c.argb rather than copying them, so it is freed here,
        // before the next call can reassign the vector.
        SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(c.argb.data(), c.width, c.height, 32, c.width * 4,
                                                                SDL_PIXELFORMAT_ARGB8888);
        m_pDeviceCursor = image ? SDL_CreateColorCursor(image, c.hotX, c.hotY) : nullptr;
        SDL_FreeSurface(image);
        c.made = m_pDeviceCursor != nullptr;
        if (!c.made && !m_bWarnedCursor) {
            std::fprintf(stderr, "SDL: no colour cursor, the system pointer stays: %s\n", SDL_GetError());
            m_bWarnedCursor = true;
        }
        if (m_pDeviceCursor && c.shown)
            SDL_SetCursor(m_pDeviceCursor);
        // Freed last, once the new cursor has taken its place on screen.
        if (previous)
            SDL_FreeCursor(previous);
    }

    // The shown flag is remembered even without an image, so a cursor that arrives later is put on
    // screen at once by DeviceCursorImage.
    void DeviceCursorShown(bool shown) override
    {
        m_deviceCursor.shown = shown;
        if (shown && m_pDeviceCursor)
            SDL_SetCursor(m_pDeviceCursor);
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    }

    const DeviceCursor& deviceCursor() const { return m_deviceCursor; }

    // A rectangle holds the pointer inside the whole foreground window; its coordinates are not
    // used. Null releases whichever window holds the grab.
    void CursorClipped(const RECT* rect) override
    {
        if (!rect) {
            if (SDL_Window* grabbed = SDL_GetGrabbedWindow())
                SDL_SetWindowGrab(grabbed, SDL_FALSE);
            return;
        }
        if (Window* w = FindWindow(GetForegroundWindow()))
            if (auto* native = static_cast<SDL_Window*>(w->native))
                SDL_SetWindowGrab(native, SDL_TRUE);
    }

private:
    DeviceCursor m_deviceCursor;
    // Owned here; null until an image arrives and again whenever SDL refuses one.
    SDL_Cursor* m_pDeviceCursor = nullptr;
    bool m_bWarnedCursor = false;
};

SdlWindowBackend g_backend;

// Null when the SDL window is gone or is not in the table; the translators then drop the event.
Window* WindowOfId(Uint32 id)
{
    SDL_Window* native = SDL_GetWindowFromID(id);
    return native ? FindWindowByNative(native) : nullptr;
}

// SDL's letter codes are lower-case ASCII and the virtual keys upper-case, so each run is shifted
// as a block: SDLK_F4 is three past SDLK_F1 and gives VK_F4. Left and right modifiers share one
// code, and 0 means the key has no translation.
WPARAM VirtualKeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<WPARAM>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<WPARAM>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<WPARAM>(VK_F1 + (key - SDLK_F1));
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    default: return 0;
    }
}

// Posts system key messages only. Alt+F4 becomes WM_SYSKEYDOWN with VK_F4 and the Alt bit, while
// F10 alone goes out without that bit.
void TranslateKey(const SDL_KeyboardEvent& key)
{
    Window* w = WindowOfId(key.windowID);
    if (!w)
        return;
    const SDL_Keycode code = key.keysym.sym;
    const bool altKey = code == SDLK_LALT || code == SDLK_RALT;
    // The press of Alt itself counts as held, whatever the modifier state in the event says.
    const bool altHeld = (key.keysym.mod & KMOD_ALT) != 0 || (altKey && key.type == SDL_KEYDOWN);
    // Keys pressed with Alt (and F10) are system keys; the rest belong to the input devices.
    if (!altHeld && !altKey && code != SDLK_F10)
        return;
    const WPARAM vk = VirtualKeyOf(code);
    if (!vk)
        return;
    // The low word is a repeat count of 1; bits 16 to 23 take the low byte of SDL's scancode.
    LPARAM bits = 1 | ((key.keysym.scancode & 0xFF) << 16);
    if (altHeld)
        bits |= kAltDownBit;
    if (key.type == SDL_KEYUP)
        bits |= kSysKeyUpBits;
    else if (key.repeat)
        bits |= 1u << 30;
    PostMessageA(w->handle, key.type == SDL_KEYUP ? WM_SYSKEYUP : WM_SYSKEYDOWN, vk, bits);
}

void TranslateMotion(const SDL_MouseMotionEvent& motion)
{
    Window* w = WindowOfId(motion.windowID);
    if (!w)
        return;
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRect(&frame, w->frameStyle, FALSE);
    // frame.left and frame.top are zero or negative, so subtracting them moves from the window's
    // corner to its client area: a window at 100 with a border of 3 and the pointer at 10 gives
    // 113.
    SetCursorScreenPos({w->rect.left - frame.left + motion.x, w->rect.top - frame.top + motion.y});
    // As on Windows, the window picks the pointer it wants; the default procedure takes the class's.
    if (!SendMessageA(w->handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(w->handle), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)))
        SetCursor(w->cursor);
    PostCoalesced(w->handle, WM_MOUSEMOVE, 0, MAKELPARAM(motion.x, motion.y));
}

// Updates the table entry first and then posts the message, so the procedure finds the new state
// when it handles it.
void TranslateWindow(const SDL_WindowEvent& event)
{
    Window* w = WindowOfId(event.windowID);
    if (!w)
        return;
    auto* native = static_cast<SDL_Window*>(w->native);
    LONG width, height;
    ClientSizeOf(*w, &width, &height);
    switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        w->minimized = true;
        PostMessageA(w->handle, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        w->minimized = false;
        PostMessageA(w->handle, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(width, height));
        break;
    case SDL_WINDOWEVENT_RESTORED:
        w->minimized = false;
        PostMessageA(w->handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        if (IsFullScreen(native) || w->minimized)
            break; // in full screen the window keeps the mode's size, as Direct3D set it
        // An equal size is the echo of a resize made by Moved, or no change at all; posting it
        // would send a needless WM_SIZE.
        if (event.data1 == width && event.data2 == height)
            break;
        LONG fw, fh;
        FrameSize(w->frameStyle, &fw, &fh);
        // SDL reports the client size but the entry stores the outer rectangle, so the frame is
        // added: left 100, client width 640 and frame width 6 put the right edge at 746.
        w->rect.right = w->rect.left + event.data1 + fw;
        w->rect.bottom = w->rect.top + event.data2 + fh;
        PostMessageA(w->handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(event.data1, event.data2));
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetForeground(w->handle);
        if (!g_appActive) {
            g_appActive = true;
            PostMessageA(w->handle, WM_ACTIVATEAPP, TRUE, 0);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        SetForeground(nullptr);
        if (g_appActive) {
            g_appActive = false;
            PostMessageA(w->handle, WM_ACTIVATEAPP, FALSE, 0);
        }
        break;
    // Only a request: the SDL window stays until the window procedure acts on the message and the
    // table reports the window destroyed.
    case SDL_WINDOWEVENT_CLOSE: PostMessageA(w->handle, WM_CLOSE, 0, 0); break;
    default: break;
    }
}

} // namespace

void TranslateWindowEvent(const SDL_Event& event, void*)
{
    switch (event.type) {
    case SDL_WINDOWEVENT: TranslateWindow(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKey(event.key); break;
    case SDL_MOUSEMOTION: TranslateMotion(event.motion); break;
    case SDL_QUIT: PostQuitMessage(0); break; // a signal or the desktop asked the program to end
    default: break;
    }
}

bool InstallWindowBackend()
{
    // Returning early also keeps the event sink from being added twice, which would translate each
    // event twice.
    if (GetWindowBackend() == &g_backend)
        return true;
    // Windows closing one by one must not end the program behind the window procedure's back.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Nothing is installed before video opens, so a call that fails here can be repeated later.
    if (!EnsureVideo())
        return false;
    // Every window and context must agree on these, so they are set before the first window exists.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // No depth or stencil buffer is requested for the windows themselves.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // Loaded once for the program: SDL would unload the GL driver with the last GL window and load it
    // again with the next, which is slow and leaves the driver's own allocations without a name.
    if (SDL_GL_LoadLibrary(nullptr) != 0)
        std::fprintf(stderr, "SDL: no GL library: %s\n", SDL_GetError());
    SetWindowBackend(&g_backend);
    AddEventSink(TranslateWindowEvent, nullptr);
    return true;
}

const DeviceCursor& GetDeviceCursor() { return g_backend.deviceCursor(); }

// Still null for a child window, or when SDL cannot create one; in both cases the next call tries
// again.
SDL_Window* NativeWindow(HWND hwnd)
{
    Window* w = FindWindow(hwnd);
    if (!w || GetWindowBackend() != &g_backend)
        return nullptr;
    if (!w->native)
        g_backend.Created(*w); // a window made before the display back end came
    return static_cast<SDL_Window*>(w->native);
}

void SetFullScreen(HWND hwnd, bool fullScreen)
{
    SDL_Window* native = NativeWindow(hwnd);
    if (!native || IsFullScreen(native) == fullScreen)
        return;
    SDL_SetWindowFullscreen(native, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Border and size changes made during full screen were skipped by Moved, so they are applied
    // now. The lookup cannot fail, since NativeWindow has just found the same handle.
    if (!fullScreen)
        g_backend.Moved(*FindWindow(hwnd));
}

} // namespace compat::sdl
