// Window classes and windows: a table of records, with a pluggable back end for the real window.
#include "window_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <strings.h>
#include <vector>

namespace compat {

namespace {

// Keeps registered window classes and created windows as in-memory records and answers the Win32
// window calls from them. A window copies what it needs from its class when it is created, and
// later calls find its record by handle. Creating, showing, moving, retitling or destroying a
// window also notifies the back end if one is set; without one the records alone still answer.
// Creation, showing, focus and destruction share one foreground handle. Nothing here takes a lock,
// so callers must not use the tables from several threads at once.
struct WindowClass {
    std::string name;
    WNDCLASSEXA wc;
};

// Classes are stored by value, so a pointer from FindClass can dangle once a class is added or
// removed; finish with it before running a callback.
std::vector<WindowClass> g_classes;
// Each record has its own heap block, so a Window pointer survives growth of the vector when a
// window procedure creates more windows. The order is creation order, which GetForegroundWindow
// relies on.
std::vector<std::unique_ptr<Window>> g_windows;
// Only counts up, so the handle of a destroyed window does not come to name a newer one. It starts
// above the desktop's 0x1000.
uintptr_t g_nextHandle = 0x10000;
WindowBackend* g_backend = nullptr;
bool (*g_installMessageBoxBackend)() = nullptr;
HWND g_foreground = nullptr;
// Read once at program start; setting the variable to any value, even an empty one, turns the
// override on.
bool g_foregroundForced = std::getenv("COMPAT_FORCE_FOREGROUND") != nullptr;

// The desktop is a window of its own so it can be a parent; it is never in the table.
HWND const kDesktop = reinterpret_cast<HWND>(uintptr_t(0x1000));

WindowClass* FindClass(const char* name)
{
    if (!name)
        return nullptr;
    for (WindowClass& c : g_classes)
        if (strcasecmp(c.name.c_str(), name) == 0)
            return &c;
    return nullptr;
}

// Frame sizes of the caption and borders; the numbers only need to be consistent with each other.
constexpr LONG kCaption = 23, kBorder = 4;

// Gives the frame's thickness on each side. A caption with a thick frame yields left 4, top 4 + 23
// = 27, right 4, bottom 4; a style with neither yields zeros.
void FrameOf(DWORD style, LONG* left, LONG* top, LONG* right, LONG* bottom)
{
    *left = *top = *right = *bottom = 0;
    if (style & WS_THICKFRAME)
        *left = *top = *right = *bottom = kBorder;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so both must be set; a plain nonzero
    // test would give a merely bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        *top += kCaption;
}

} // namespace

void SetWindowBackend(WindowBackend* backend) { g_backend = backend; }
WindowBackend* GetWindowBackend() { return g_backend; }
void SetMessageBoxFallback(bool (*installBackend)()) { g_installMessageBoxBackend = installBackend; }

Window* FindWindow(HWND hwnd)
{
    for (auto& w : g_windows)
        if (w->handle == hwnd)
            return w.get();
    return nullptr;
}

Window* FindWindowByNative(void* native)
{
    for (auto& w : g_windows)
        if (w->native == native)
            return w.get();
    return nullptr;
}

// Subtracts the frame from the outer rectangle: 640x480 with caption and thick frame leaves
// 632x449. A window smaller than its frame gives 0, not a negative size.
void ClientSizeOf(const Window& window, LONG* width, LONG* height)
{
    LONG l, t, r, b;
    FrameOf(window.frameStyle, &l, &t, &r, &b);
    *width = std::max<LONG>(0, window.rect.right - window.rect.left - l - r);
    *height = std::max<LONG>(0, window.rect.bottom - window.rect.top - t - b);
}

void SetForeground(HWND hwnd) { g_foreground = hwnd; }

} // namespace compat

using namespace compat;

extern "C" {

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    // Names are unique without regard to case, so registering "Main" after "MAIN" fails and leaves
    // the first class in place.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || FindClass(wc->lpszClassName))
        return 0;
    // The name is copied into a string of its own because the caller's pointer in the structure
    // may not outlive this call; lookups use the copy.
    g_classes.push_back({wc->lpszClassName, *wc});
    return static_cast<ATOM>(g_classes.size());
}

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc)
        return 0;
    WNDCLASSEXA ex = {sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra,
                      wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName,
                      wc->lpszClassName, nullptr};
    return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    for (auto it = g_classes.begin(); it != g_classes.end(); ++it) {
        if (strcasecmp(it->name.c_str(), className ? className : "") == 0) {
            // Erasing invalidates the iterator, hence the immediate return. Existing windows are
            // unaffected, as they hold their own copy of the procedure and cursor.
            g_classes.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID)
{
    const WindowClass* wc = FindClass(className);
    // Taken out of the class now; wc is not touched again once the back end and the window
    // procedure run.
    WNDPROC proc = wc ? wc->wc.lpfnWndProc : nullptr;
    // "STATIC" is a system class: a window that only answers with the default procedure.
    if (!wc && !(className && strcasecmp(className, "STATIC") == 0)) {
        SetLastErrorCode(1407); // class does not exist
        return nullptr;
    }
    auto window = std::make_unique<Window>();
    window->handle = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 0x10;
    window->className = className;
    window->title = windowName ? windowName : "";
    window->proc = proc ? proc : DefWindowProcA;
    window->style = style;
    window->frameStyle = style;
    window->exStyle = exStyle;
    window->cursor = wc ? wc->wc.hCursor : nullptr;
    // CW_USEDEFAULT in x makes y irrelevant, and in width makes height irrelevant: the window then
    // starts at 0,0 or with zero size.
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
        width = height = 0;
    window->rect = {x, y, x + width, y + height};
    window->visible = (style & WS_VISIBLE) != 0;
    Window& w = *window;
    // The record enters the table before the back end and WM_CREATE see the window, so both can
    // already look it up by handle.
    g_windows.push_back(std::move(window));
    if (g_backend)
        g_backend->Created(w);
    if (!g_foreground && w.visible)
        g_foreground = w.handle;
    w.proc(w.handle, WM_CREATE, 0, 0);
    return w.handle;
}

BOOL DestroyWindow(HWND hwnd)
{
    Window* w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    // WM_DESTROY goes out while the record is still in the table, so the handler can still query
    // the window; the back end is told next, and the record goes last.
    w->proc(hwnd, WM_DESTROY, 0, 0);
    if (g_backend)
        g_backend->Destroyed(*w);
    if (g_foreground == hwnd)
        g_foreground = nullptr;
    // Searched afresh, since the WM_DESTROY handler may have created windows and a position found
    // earlier could be stale.
    g_windows.erase(std::find_if(g_windows.begin(), g_windows.end(), [&](auto& p) { return p->handle == hwnd; }));
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindow(hwnd) != nullptr; }

HWND GetDesktopWindow() { return kDesktop; }

BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    Window* w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    // The result is the visibility before the call, not success, so showing a hidden window
    // returns FALSE.
    const BOOL wasVisible = w->visible;
    w->visible = cmdShow != SW_HIDE;
    // The style bit follows the flag, so GWL_STYLE reports the same visibility.
    if (w->visible)
        w->style |= WS_VISIBLE;
    else
        w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (g_backend)
        g_backend->Shown(*w, w->visible);
    if (w->visible && !g_foreground)
        g_foreground = hwnd;
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) { return FindWindow(hwnd) ? TRUE : FALSE; }

// The reverse of ClientSizeOf: a 640x480 client area at 0,0 with caption and thick frame becomes
// -4,-27 to 644,484, which is 648x511 outside.
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL)
{
    if (!rect)
        return FALSE;
    LONG l, t, r, b;
    FrameOf(style, &l, &t, &r, &b);
    rect->left -= l;
    rect->top -= t;
    rect->right += r;
    rect->bottom += b;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    Window* w = FindWindow(hwnd);
    if (!w || !rect)
        return FALSE;
    LONG width, height;
    ClientSizeOf(*w, &width, &height);
    *rect = {0, 0, width, height};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    Window* w = FindWindow(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = w->rect;
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    // The move comes first because the size step measures from the new left and top; a move alone
    // keeps the old width and height.
    if (!(flags & SWP_NOMOVE)) {
        const LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
        w->rect = {x, y, x + width, y + height};
    }
    if (!(flags & SWP_NOSIZE)) {
        w->rect.right = w->rect.left + cx;
        w->rect.bottom = w->rect.top + cy;
    }
    if (flags & SWP_SHOWWINDOW)
        w->visible = true;
    // A style set through SetWindowLongPtrA changes the client size only from here on: the frame
    // in force is a separate field, refreshed by each SetWindowPos, even one that neither moves
    // nor sizes.
    w->frameStyle = w->style;
    if (g_backend)
        g_backend->Moved(*w);
    return TRUE;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    Window* w = FindWindow(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = FindWindow(hwnd);
    if (!w)
        return 0;
    // Read before the switch overwrites it. An unknown handle or index also returns 0, which looks
    // the same as an old value of 0.
    const LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWL_STYLE:
        w->style = static_cast<DWORD>(value);
        w->visible = (w->style & WS_VISIBLE) != 0;
        if (g_backend)
            g_backend->Moved(*w);
        break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    default: return 0;
    }
    return old;
}

LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }
LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    // Style words are unsigned on Windows: keep the top bit without sign extension.
    const LONG_PTR v = (index == GWL_STYLE || index == GWL_EXSTYLE) ? static_cast<LONG_PTR>(static_cast<DWORD>(value))
                                                                      : static_cast<LONG_PTR>(value);
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, v));
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index)
{
    Window* w = FindWindow(hwnd);
    if (!w || index != GCLP_HCURSOR)
        return 0;
    return reinterpret_cast<ULONG_PTR>(w->cursor);
}

DWORD GetClassLongA(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtrA(hwnd, index)); }

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    Window* w = FindWindow(hwnd);
    if (!w)
        return FALSE;
    w->title = text ? text : "";
    if (g_backend)
        g_backend->TitleChanged(*w);
    return TRUE;
}

HWND GetForegroundWindow()
{
    if (g_foregroundForced && !g_windows.empty()) {
        // Test machines have no window manager to give focus: the last visible window counts as foreground.
        for (auto it = g_windows.rbegin(); it != g_windows.rend(); ++it)
            if ((*it)->visible)
                return (*it)->handle;
    }
    return g_foreground;
}

// Focus and foreground are one value here. An unknown or null handle changes nothing, but the
// current holder is still returned.
HWND SetFocus(HWND hwnd)
{
    HWND old = g_foreground;
    if (FindWindow(hwnd))
        g_foreground = hwnd;
    return old;
}

int MessageBoxA(HWND hwnd, LPCSTR text, LPCSTR caption, UINT type)
{
    // The installer's result is not consulted; the test of g_backend below decides whether it
    // provided a back end.
    if (!g_backend && g_installMessageBoxBackend)
        g_installMessageBoxBackend();
    if (g_backend)
        return g_backend->MessageBox(hwnd, text, caption, type);
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    // The low four bits hold the button set, so icon flags must be masked off: MB_OKCANCEL with
    // MB_ICONERROR is 0x11, and 0x11 & 0xF is 1, giving IDCANCEL.
    return (type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
}

} // extern "C"
