// The thread's message queue. PeekMessageA first lets the platform pump turn pending events into
// messages, then hands out one message per call, as the game's one-message-per-frame loop expects.
#include "window_table.h"

#include <deque>

namespace compat {

namespace {

// Posted messages wait in one process-wide queue, and the two fetching calls take them from its
// front. GetMessageA is a loop around PeekMessageA, so the event pump runs the same way for both.
// A quit request is a flag kept outside the queue. DispatchMessageA and SendMessageA call the
// window's procedure directly and never touch the queue. Key states live in their own table,
// written by the setters and read by the two key queries. Nothing here takes a lock, so all of it
// belongs on one thread.
std::deque<MSG> g_queue;
bool g_quitPosted = false;
int g_quitCode = 0;
void (*g_pump)() = nullptr;
bool g_inPump = false;
SHORT g_keyState[256];

} // namespace

void SetEventPump(void (*pump)()) { g_pump = pump; }

void SetKeyDown(int virtKey, bool down)
{
    if (virtKey < 0 || virtKey > 255)
        return;
    SHORT& s = g_keyState[virtKey];
    // Only a change from up to down flips the bit, so auto-repeat of a held key leaves it alone.
    if (down && !(s & 0x8000))
        s ^= 1; // a press flips the toggle bit, as Caps Lock does
    // Down sets the high bits and keeps bit 0; up keeps bit 0 alone. From 0, a press gives 0xFF81,
    // the release 1, the next press 0xFF80.
    s = static_cast<SHORT>(down ? (s | static_cast<SHORT>(0xFF80)) : (s & 1));
}

void SetKeyToggled(int virtKey, bool toggled)
{
    if (virtKey < 0 || virtKey > 255)
        return;
    g_keyState[virtKey] = static_cast<SHORT>((g_keyState[virtKey] & ~1) | (toggled ? 1 : 0));
}

void PostCoalesced(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The match is updated where it stands, so it keeps its place in the order while carrying the
    // newest data.
    for (MSG& queued : g_queue) {
        if (queued.hwnd == hwnd && queued.message == message) {
            queued.wParam = wParam;
            queued.lParam = lParam;
            queued.time = GetTickCount();
            return;
        }
    }
    PostMessageA(hwnd, message, wParam, lParam);
}

} // namespace compat

using namespace compat;

extern "C" {

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg = {hwnd, message, wParam, lParam, GetTickCount(), {0, 0}};
    g_queue.push_back(msg);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    g_quitPosted = true;
    g_quitCode = exitCode;
}

static bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd && msg.hwnd != hwnd)
        return false;
    // Two zeros mean no range; otherwise both ends are included.
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    // The pump may reach code that peeks again. The flag makes that inner call read the queue
    // without starting the pump a second time.
    if (g_pump && !g_inPump) {
        g_inPump = true;
        g_pump();
        g_inPump = false;
    }
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (!Matches(*it, hwnd, filterMin, filterMax))
            continue;
        if (msg)
            *msg = *it;
        // Erasing invalidates the iterator, so the message is copied out first and the loop is
        // left at once.
        if (removeMsg & PM_REMOVE)
            g_queue.erase(it);
        return TRUE;
    }
    // The quit message comes after everything already posted.
    if (g_quitPosted && (filterMin == 0 && filterMax == 0)) {
        if (msg)
            *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0, GetTickCount(), {0, 0}};
        if (removeMsg & PM_REMOVE)
            g_quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // A local copy lets the quit test work even when the caller passes null.
    MSG m;
    while (!PeekMessageA(&m, hwnd, filterMin, filterMax, PM_REMOVE))
        Sleep(1);
    if (msg)
        *msg = m;
    return m.message != WM_QUIT;
}

BOOL TranslateMessage(const MSG* msg)
{
    // Typed characters come from the input device layer, not from WM_CHAR.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN);
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    Window* w = FindWindow(msg->hwnd);
    if (!w)
        return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = FindWindow(hwnd);
    if (!w)
        return 0;
    return w->proc(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_GETMINMAXINFO: return 0;
    case WM_SETCURSOR: return FALSE;
    case WM_SETICON: return 0;
    default: (void)lParam; return 0;
    }
}

SHORT GetKeyState(int virtKey) { return (virtKey >= 0 && virtKey < 256) ? g_keyState[virtKey] : 0; }
SHORT GetAsyncKeyState(int virtKey)
{
    // Just the down bit is reported; the toggle bit is left to GetKeyState.
    return (virtKey >= 0 && virtKey < 256 && (g_keyState[virtKey] & 0x8000)) ? static_cast<SHORT>(0x8000) : 0;
}

} // extern "C"
