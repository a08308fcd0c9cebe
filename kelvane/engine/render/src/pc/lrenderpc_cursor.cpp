// The device cursor made from a Windows cursor: the cursor's mask and colour bitmaps become one ARGB
// image, transparent where the AND mask is set and opaque elsewhere.
#include "lrenderpc_state.h"

namespace Kelvane_lib {

namespace {

// What GetIconInfo hands out and the steps borrow; everything is released when it goes.
struct CursorParts {
    ICONINFO info = {};
    HDC screen = nullptr, memory = nullptr;
    IDirect3DSurface9* surface = nullptr;
    ~CursorParts()
    {
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (memory)
            DeleteDC(memory);
        if (screen)
            ReleaseDC(nullptr, screen);
        if (surface)
            surface->Release();
    }
};

// The rows of a bitmap as 32-bit pixels, bottom row first; false when they cannot all be read.
bool ReadRows(HDC dc, HBITMAP bitmap, LONG width, LONG height, lArray<uint32_t>& rows)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    rows.Reset();
    if (rows.AddDefault(width * height) < 0)
        return false;
    return GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), rows.Data(), &info, DIB_RGB_COLORS) == height;
}

} // namespace

HRESULT lRender::SetCursorImage(HCURSOR cursor, IDirect3DDevice9* device)
{
    CursorParts parts;
    BITMAP mask = {};
    if (!device || !GetIconInfo(cursor, &parts.info) || !parts.info.hbmMask ||
        !GetObjectA(parts.info.hbmMask, sizeof mask, &mask))
        return E_FAIL;
    // A monochrome cursor keeps its AND mask above its XOR mask in one bitmap of twice the height.
    const bool colour = parts.info.hbmColor != nullptr;
    const LONG width = mask.bmWidth;
    const LONG height = colour ? mask.bmHeight : mask.bmHeight / 2;
    if (width <= 0 || height <= 0)
        return E_FAIL;

    HRESULT hr = device->CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(height),
                                                     D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &parts.surface, nullptr);
    if (FAILED(hr))
        return hr;

    parts.screen = GetDC(nullptr);
    parts.memory = CreateCompatibleDC(parts.screen);
    lArray<uint32_t> maskRows, colourRows;
    if (!ReadRows(parts.memory, parts.info.hbmMask, width, mask.bmHeight, maskRows) ||
        (colour && !ReadRows(parts.memory, parts.info.hbmColor, width, height, colourRows)))
        return E_FAIL;

    D3DLOCKED_RECT locked = {};
    hr = parts.surface->LockRect(&locked, nullptr, 0);
    if (FAILED(hr))
        return hr;
    for (LONG y = 0; y < height; ++y) {
        // Row y from the top; the rows read run from the bottom, and the XOR mask starts at row height.
        const uint32_t* andRow = &maskRows[(mask.bmHeight - 1 - y) * width];
        const uint32_t* colourRow =
            colour ? &colourRows[(height - 1 - y) * width] : &maskRows[(mask.bmHeight - 1 - height - y) * width];
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (LONG x = 0; x < width; ++x)
            out[x] = andRow[x] ? 0u : colourRow[x] | 0xFF000000u;
    }
    parts.surface->UnlockRect();
    return device->SetCursorProperties(parts.info.xHotspot, parts.info.yHotspot, parts.surface);
}

} // namespace Kelvane_lib
