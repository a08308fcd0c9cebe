// Cursor calls. The back end shows or hides the real cursor; positions are kept here, and so are the
// cursors made of bitmaps, with the stock arrow.
#include "bitmap_table.h"
#include "window_table.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>

namespace {
POINT g_cursor = {0, 0};
int g_showCount = 0;
HCURSOR g_current = nullptr;

// A cursor or icon owns its own copies of the bitmaps it was made of; DestroyIcon deletes them (at exit
// the bitmap table goes with them).
struct Icon {
    BOOL icon = FALSE;
    DWORD hotX = 0, hotY = 0;
    HBITMAP mask = nullptr, colour = nullptr;
};
std::unordered_map<const void*, std::unique_ptr<Icon>> g_icons;

// The stock arrow, a monochrome cursor with its hot spot at the tip: X black, . white, blank clear.
const char* const kArrow[] = {
    "X",
    "XX",
    "X.X",
    "X..X",
    "X...X",
    "X....X",
    "X.....X",
    "X......X",
    "X.......X",
    "X........X",
    "X.....XXXXX",
    "X..X..X",
    "X.X X..X",
    "XX  X..X",
    "X    X..X",
    "     X..X",
    "      X..X",
    "      X..X",
    "       XX",
};
constexpr int kArrowSide = 32;

const Icon* StockArrow()
{
    static const Icon arrow = [] {
        // The AND mask above the XOR mask, four bytes a row; clear everywhere but on the arrow.
        BYTE bits[2 * kArrowSide][kArrowSide / 8] = {};
        std::memset(bits, 0xFF, sizeof bits / 2);
        for (size_t y = 0; y < std::size(kArrow); ++y) {
            for (int x = 0; kArrow[y][x]; ++x) {
                const auto bit = BYTE(0x80 >> (x & 7));
                if (kArrow[y][x] == ' ')
                    continue;
                bits[y][x / 8] &= BYTE(~bit);
                if (kArrow[y][x] == '.')
                    bits[kArrowSide + y][x / 8] |= bit;
            }
        }
        Icon made;
        made.mask = CreateBitmap(kArrowSide, 2 * kArrowSide, 1, 1, bits);
        return made;
    }();
    return &arrow;
}

const Icon* FindIcon(HICON icon)
{
    if (icon == reinterpret_cast<HICON>(const_cast<char*>(IDC_ARROW)))
        return StockArrow();
    const auto found = g_icons.find(icon);
    return found == g_icons.end() ? nullptr : found->second.get();
}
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

HICON CreateIconIndirect(ICONINFO* info)
{
    const compat::Bitmap* mask = info ? compat::FindBitmap(info->hbmMask) : nullptr;
    if (!mask)
        return nullptr;
    if (info->hbmColor) {
        const compat::Bitmap* colour = compat::FindBitmap(info->hbmColor);
        if (!colour || colour->width != mask->width || colour->height != mask->height)
            return nullptr;
    }
    auto made = std::make_unique<Icon>();
    made->icon = info->fIcon;
    // An icon's hot spot is its centre.
    const int height = info->hbmColor ? mask->height : mask->height / 2;
    made->hotX = info->fIcon ? DWORD(mask->width / 2) : info->xHotspot;
    made->hotY = info->fIcon ? DWORD(height / 2) : info->yHotspot;
    made->mask = compat::CopyBitmap(info->hbmMask);
    made->colour = info->hbmColor ? compat::CopyBitmap(info->hbmColor) : nullptr;
    auto* handle = reinterpret_cast<HICON>(made.get());
    g_icons[handle] = std::move(made);
    return handle;
}

BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    const Icon* found = FindIcon(icon);
    if (!found || !info)
        return FALSE;
    *info = {found->icon, found->hotX, found->hotY, compat::CopyBitmap(found->mask),
             found->colour ? compat::CopyBitmap(found->colour) : nullptr};
    return TRUE;
}

BOOL DestroyIcon(HICON icon)
{
    const auto found = g_icons.find(icon);
    if (found == g_icons.end())
        return FALSE;
    DeleteObject(found->second->mask);
    DeleteObject(found->second->colour);
    g_icons.erase(found);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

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
