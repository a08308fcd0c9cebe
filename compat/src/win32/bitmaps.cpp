// Bitmaps of 1 or 32 bits per pixel and the device contexts GetDIBits reads them through. There is no
// drawing into them: they exist for the cursors, which are made of them and read back from them.
#include "bitmap_table.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int kMaxSide = 8192;

std::unordered_map<const void*, std::unique_ptr<compat::Bitmap>> g_bitmaps;
struct Dc {};
std::unordered_map<const void*, std::unique_ptr<Dc>> g_dcs;

HBITMAP Add(std::unique_ptr<compat::Bitmap> bitmap)
{
    auto* handle = reinterpret_cast<HBITMAP>(bitmap.get());
    g_bitmaps[handle] = std::move(bitmap);
    return handle;
}

HDC NewDc()
{
    auto dc = std::make_unique<Dc>();
    auto* handle = reinterpret_cast<HDC>(dc.get());
    g_dcs[handle] = std::move(dc);
    return handle;
}

// Pixel x of a row as a 32-bit colour: a monochrome bit is black or white.
DWORD Pixel(const compat::Bitmap& b, const BYTE* row, int x)
{
    if (b.bitsPixel == 1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0x00FFFFFFu : 0u;
    const BYTE* p = row + 4 * x;
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

} // namespace

const compat::Bitmap* compat::FindBitmap(HGDIOBJ handle)
{
    const auto found = g_bitmaps.find(handle);
    return found == g_bitmaps.end() ? nullptr : found->second.get();
}

HBITMAP compat::CopyBitmap(HBITMAP bitmap)
{
    const Bitmap* b = FindBitmap(bitmap);
    return b ? Add(std::make_unique<Bitmap>(*b)) : nullptr;
}

extern "C" {

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || planes != 1 ||
        (bitsPerPixel != 1 && bitsPerPixel != 32))
        return nullptr;
    auto b = std::make_unique<compat::Bitmap>();
    b->width = width;
    b->height = height;
    b->bitsPixel = int(bitsPerPixel);
    b->widthBytes = (width * b->bitsPixel + 15) / 16 * 2;
    b->bits.assign(size_t(b->widthBytes) * size_t(height), 0);
    if (bits)
        std::memcpy(b->bits.data(), bits, b->bits.size());
    return Add(std::move(b));
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out)
{
    const compat::Bitmap* b = compat::FindBitmap(object);
    if (!b)
        return 0;
    if (!out)
        return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP)))
        return 0;
    BITMAP info = {0, b->width, b->height, b->widthBytes, 1, WORD(b->bitsPixel), nullptr};
    std::memcpy(out, &info, sizeof info);
    return int(sizeof info);
}

BOOL DeleteObject(HGDIOBJ object) { return g_bitmaps.erase(object) ? TRUE : FALSE; }

HDC GetDC(HWND) { return NewDc(); }
int ReleaseDC(HWND, HDC dc) { return g_dcs.erase(dc) ? 1 : 0; }
HDC CreateCompatibleDC(HDC dc) { return !dc || g_dcs.count(dc) ? NewDc() : nullptr; }
BOOL DeleteDC(HDC dc) { return g_dcs.erase(dc) ? TRUE : FALSE; }

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage)
{
    const compat::Bitmap* b = compat::FindBitmap(bitmap);
    if (!b || !g_dcs.count(dc) || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
        usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (!bits) {
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = WORD(b->bitsPixel);
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(b->bits.size());
        return b->height;
    }
    // Only what the cursors need: 32-bit rows of the bitmap's own size.
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biPlanes != 1 || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth != b->width ||
        height != b->height || start >= UINT(b->height))
        return 0;
    if (lines > UINT(b->height) - start)
        lines = UINT(b->height) - start;
    auto* out = static_cast<DWORD*>(bits);
    for (UINT i = 0; i < lines; ++i) {
        // Scan line start + i counts from the bottom unless the rows run top first.
        const int row = h.biHeight < 0 ? int(start + i) : b->height - 1 - int(start + i);
        const BYTE* source = b->bits.data() + size_t(row) * size_t(b->widthBytes);
        for (int x = 0; x < b->width; ++x)
            out[size_t(i) * size_t(b->width) + size_t(x)] = Pixel(*b, source, x);
    }
    return int(lines);
}

} // extern "C"
