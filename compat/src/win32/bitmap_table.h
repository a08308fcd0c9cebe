// The bitmaps of the Win32 stand-in, shared by the bitmap calls and the cursors made of them.
#pragma once

#include "compat/win32.h"

#include <vector>

namespace compat {

struct Bitmap {
    int width = 0;
    int height = 0;
    int bitsPixel = 0;  // 1 or 32
    int widthBytes = 0; // rows padded to 16 bits
    std::vector<BYTE> bits; // rows top first
};

// The bitmap behind a handle; null for anything else.
const Bitmap* FindBitmap(HGDIOBJ handle);
// A new bitmap with the same bits; null for an unknown handle.
HBITMAP CopyBitmap(HBITMAP bitmap);

} // namespace compat
