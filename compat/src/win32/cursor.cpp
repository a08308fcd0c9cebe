// Cursor calls. The back end shows or hides the real cursor; positions are kept here.
#include "window_table.h"

namespace {
POINT g_cursor = {0, 0};
int g_showCount = 0;
HCURSOR g_current = nullptr;
} // namespace

void compat::SetCursorScreenPos(POINT point) { g_cursor = point; }

extern "C" {

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = g_current;
    g_current = cursor;
    if (compat::WindowBackend* backend = compat::GetWindowBackend())
        backend->CursorChanged(cursor);
    return old;
}

int ShowCursor(BOOL show) { return show ? ++g_showCount : --g_showCount; }

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    *point = g_cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    g_cursor = {x, y};
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    if (compat::WindowBackend* backend = compat::GetWindowBackend())
        backend->CursorClipped(rect);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    RECT r;
    if (!point || !GetWindowRect(hwnd, &r))
        return FALSE;
    point->x -= r.left;
    point->y -= r.top;
    return TRUE;
}

} // extern "C"
