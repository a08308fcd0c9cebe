// Two Windows cursors of one picture, a monochrome one (its AND mask above its XOR mask) and a colour
// one, and the device cursor both must become: clear outside a 6 x 6 square, white and black inside.
#pragma once

#include "compat/d3d9.h"
#include "compat/win32.h"

#include <vector>

namespace render_test {

struct TestCursors {
    static constexpr int kSide = 8, kHotX = 3, kHotY = 2;

    static bool Inside(int x, int y) { return x >= 1 && x <= 6 && y >= 1 && y <= 6; }
    static bool White(int x, int y) { return (x + y) % 2 == 0; }

    TestCursors()
    {
        BYTE mono[2 * kSide][2] = {}; // rows of one byte, padded to 16 bits
        std::vector<DWORD> colourBits(kSide * kSide, 0);
        BYTE andMask[kSide][2] = {};
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const auto bit = BYTE(0x80 >> x);
                if (!Inside(x, y)) {
                    mono[y][0] |= bit;
                    andMask[y][0] |= bit;
                    expected.push_back(0);
                } else if (White(x, y)) {
                    mono[kSide + y][0] |= bit;
                    colourBits[size_t(y * kSide + x)] = 0x00FFFFFF;
                    expected.push_back(0xFFFFFFFF);
                } else {
                    expected.push_back(0xFF000000);
                }
            }
        }
        HBITMAP monoMask = CreateBitmap(kSide, 2 * kSide, 1, 1, mono);
        HBITMAP colourMask = CreateBitmap(kSide, kSide, 1, 1, andMask);
        HBITMAP colourImage = CreateBitmap(kSide, kSide, 1, 32, colourBits.data());
        ICONINFO monoInfo = {FALSE, kHotX, kHotY, monoMask, nullptr};
        ICONINFO colourInfo = {FALSE, kHotX, kHotY, colourMask, colourImage};
        monochrome = CreateIconIndirect(&monoInfo);
        colour = CreateIconIndirect(&colourInfo);
        DeleteObject(monoMask);
        DeleteObject(colourMask);
        DeleteObject(colourImage);
    }
    ~TestCursors()
    {
        DestroyCursor(monochrome);
        DestroyCursor(colour);
    }

    HCURSOR monochrome = nullptr, colour = nullptr;
    std::vector<D3DCOLOR> expected; // ARGB, top row first
};

} // namespace render_test
