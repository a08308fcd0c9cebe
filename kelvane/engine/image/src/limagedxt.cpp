/*
 * Unpacks DXT1 to DXT5 blocks into 32-bit pixels stored as B, G, R, A bytes. lImageDXT_Decode
 * walks the 4x4 blocks row by row, has ColourBlock fill sixteen pixels, and for the 16-byte
 * formats lets an alpha function replace the top byte. Colour has to come first, because the alpha
 * functions keep the low 24 bits already there. DXT2 and DXT4 take the same paths as DXT3 and
 * DXT5, so premultiplied colours stay premultiplied.
 */
#include "limagedxt.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

// Repeats the top bits of each channel in its low bits so that the full range is reached: red 31
// gives 248 | 7 = 255, and red 16 gives 128 | 4 = 132.
inline uint32_t Expand565(uint32_t c)
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// The weights must add up to div; each result then fits in 8 bits and cannot spill into the next
// channel. Division truncates: 255 and 0 with weights 2 and 1 over 3 give 170.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t div)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * wa + cb * wb) / div) << shift;
    }
    return out;
}

// The colour half of a block; DXT1 blocks whose first colour is not above the second have three colours
// and transparent black.
void ColourBlock(const uint8_t* p, bool dxt1, uint32_t out[16])
{
    const uint32_t c0 = p[0] | p[1] << 8, c1 = p[2] | p[3] << 8;
    uint32_t colour[4];
    colour[0] = Expand565(c0);
    colour[1] = Expand565(c1);
    // The order of the two colours selects a mode only in DXT1; the other formats carry alpha
    // separately and take four colours.
    if (c0 > c1 || !dxt1) {
        colour[2] = Mix(colour[0], colour[1], 2, 1, 3);
        colour[3] = Mix(colour[0], colour[1], 1, 2, 3);
    } else {
        colour[2] = Mix(colour[0], colour[1], 1, 1, 2);
        colour[3] = 0;
    }
    // Two bits per pixel, first pixel lowest. The cast keeps the top byte from being shifted into
    // the sign bit of an int.
    const uint32_t bits = p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24;
    for (int i = 0; i < 16; ++i)
        out[i] = colour[(bits >> (2 * i)) & 3];
}

// Even pixels use the low nibble of a byte. Repeating the nibble scales 0..15 to 0..255, so 8
// becomes 136.
void ExplicitAlpha(const uint8_t* p, uint32_t out[16])
{
    for (int i = 0; i < 16; ++i) {
        const uint32_t a = (p[i / 2] >> (4 * (i & 1))) & 15;
        out[i] = (out[i] & 0x00FFFFFFu) | ((a << 4 | a) << 24);
    }
}

void InterpolatedAlpha(const uint8_t* p, uint32_t out[16])
{
    uint32_t alpha[8];
    alpha[0] = p[0];
    alpha[1] = p[1];
    // A larger first value selects six steps in between: 70 and 0 give 60, 50, 40, 30, 20, 10.
    // Otherwise there are four steps, plus fixed 0 and 255.
    if (alpha[0] > alpha[1]) {
        for (uint32_t i = 1; i < 7; ++i)
            alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1]) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i)
            alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1]) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The sixteen 3-bit indices cross byte boundaries, so all 48 bits are gathered first.
    uint64_t bits = 0;
    for (int b = 0; b < 6; ++b)
        bits |= static_cast<uint64_t>(p[2 + b]) << (8 * b);
    for (int i = 0; i < 16; ++i)
        out[i] = (out[i] & 0x00FFFFFFu) | (alpha[(bits >> (3 * i)) & 7] << 24);
}

} // namespace

void lImageDXT_Decode(lImageFormat format, const uint8_t* blocks, size_t size, uint32_t width, uint32_t height,
                      uint8_t* target, uint32_t targetPitch)
{
    const bool dxt1 = format == lImageFormat::COMP_DXT1;
    const size_t blockBytes = dxt1 ? 8 : 16;
    // Partial blocks count as whole ones: a width of 5 needs 2 blocks. The pixel loops below cut
    // off the part outside the image.
    const uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
    for (uint32_t by = 0; by < down; ++by) {
        for (uint32_t bx = 0; bx < across; ++bx) {
            const size_t offset = (static_cast<size_t>(by) * across + bx) * blockBytes;
            uint32_t pixels[16] = {};
            if (offset + blockBytes <= size) {
                const uint8_t* p = blocks + offset;
                if (dxt1) {
                    ColourBlock(p, true, pixels);
                } else {
                    ColourBlock(p + 8, false, pixels);
                    if (format == lImageFormat::COMP_DXT2 || format == lImageFormat::COMP_DXT3)
                        ExplicitAlpha(p, pixels);
                    else
                        InterpolatedAlpha(p, pixels);
                }
            }
            for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y) {
                uint8_t* row = target + static_cast<size_t>(by * 4 + y) * targetPitch;
                for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x) {
                    const uint32_t v = pixels[y * 4 + x];
                    uint8_t* q = row + 4 * static_cast<size_t>(bx * 4 + x);
                    q[0] = static_cast<uint8_t>(v);
                    q[1] = static_cast<uint8_t>(v >> 8);
                    q[2] = static_cast<uint8_t>(v >> 16);
                    q[3] = static_cast<uint8_t>(v >> 24);
                }
            }
        }
    }
}

} // namespace Kelvane_lib
