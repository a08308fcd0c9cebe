/*
 * Converts rows of packed pixels to separate float channels and back, driven by the shifts and bit
 * counts in a format descriptor. ActiveSlots first boils the descriptor down to the slots that
 * take part; DecodeRows then loads a pixel, cuts out its fields and scales them, while EncodeRows
 * scales, masks and merges them before storing. The pixel width is a template argument, and a
 * macro at the end wraps the templates in plain functions. Both directions move the view's value
 * pointers forward as they go, so the view carries the position from one call to the next.
 */
#include "limagepixels.h"

#include <cmath>

namespace Kelvane_lib {

// The largest code maps to 1, so 5 bits give 1/31. Zero bits would divide by zero; ActiveSlots
// drops such channels before it asks for a factor.
float lImagePixels_DecodeFactor(uint32_t bits)
{
    if (bits >= 32)
        return 2.3283064e-10f; // 2^-32: a 32-bit channel never reaches 1
    return static_cast<float>(1.0 / static_cast<double>((1u << bits) - 1u));
}

float lImagePixels_EncodeFactor(uint32_t bits)
{
    // Shifting a 32-bit value by 32 is undefined, so full-width channels need a case of their own.
    if (bits >= 32)
        return 4294967296.0f;
    return static_cast<float>((1u << bits) - 1u);
}

namespace {

// Descriptor values for one slot, looked up once per call and not per pixel. The factor is held as
// a double, so products are formed in double precision.
struct ActiveSlot {
    uint32_t slot;
    uint32_t shift;
    uint32_t mask;
    double factor;
};

// The slots whose channel kind has bits in this format; the others are neither read, written nor advanced.
int ActiveSlots(const lImageFormatDesc* desc, ActiveSlot out[4], bool decode)
{
    int n = 0;
    for (uint32_t s = 0; s < desc->m_uSlotCount && s < 4; ++s) {
        const uint32_t kind = desc->m_uSlotKind[s];
        if (kind >= lImageChannel_Count)
            continue;
        const uint32_t bits = desc->m_uChannelBits[kind];
        if (bits == 0)
            continue;
        out[n].slot = s;
        out[n].shift = desc->m_uChannelShift[kind];
        out[n].mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
        out[n].factor = decode ? lImagePixels_DecodeFactor(bits) : lImagePixels_EncodeFactor(bits);
        ++n;
    }
    return n;
}

// Sub-byte pixels sit in little-endian 32-bit groups, least significant field first, which is the same
// as filling each byte from its low bits: reading byte by byte never touches bytes past the row.
template <uint32_t Bits>
inline uint32_t LoadPixel(const uint8_t* row, uint32_t i)
{
    // For 4 bits and i = 3 the bit offset is 12: byte 1, shifted right by 4, its high nibble.
    if constexpr (Bits == 1 || Bits == 4) {
        const uint32_t bit = i * Bits;
        return (row[bit >> 3] >> (bit & 7)) & ((1u << Bits) - 1u);
    } else if constexpr (Bits == 8) {
        return row[i];
    } else {
        const uint8_t* p = row + i * (Bits / 8);
        uint32_t v = 0;
        for (uint32_t b = 0; b < Bits / 8; ++b)
            v |= static_cast<uint32_t>(p[b]) << (8 * b);
        return v;
    }
}

template <uint32_t Bits>
inline void StorePixel(uint8_t* row, uint32_t i, uint32_t v)
{
    if constexpr (Bits == 1 || Bits == 4) {
        const uint32_t bit = i * Bits;
        // Neighbouring pixels share the byte, so the mask limits the write to this pixel's field.
        const uint32_t mask = ((1u << Bits) - 1u) << (bit & 7);
        uint8_t& byte = row[bit >> 3];
        byte = static_cast<uint8_t>((byte & ~mask) | ((v << (bit & 7)) & mask));
    } else if constexpr (Bits == 8) {
        row[i] = static_cast<uint8_t>(v);
    } else {
        uint8_t* p = row + i * (Bits / 8);
        for (uint32_t b = 0; b < Bits / 8; ++b)
            p[b] = static_cast<uint8_t>(v >> (8 * b));
    }
}

// floor(x * factor) truncated to an integer; out-of-range and NaN inputs store 0 rather than overflow.
inline uint32_t Quantise(float x, double factor)
{
    const double q = std::floor(static_cast<double>(x) * factor);
    // Written as a negated test so that NaN, which fails both comparisons, is caught too.
    // Converting a double beyond the int64 range would be undefined.
    if (!(q > -9.0e18 && q < 9.0e18))
        return 0;
    // Inputs outside 0 to 1 are wrapped, not clamped: 1.5 in 8 bits gives 382, which the caller's
    // mask cuts to 126.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(q)));
}

template <uint32_t Bits>
void DecodeRows(const lImageFormatDesc* desc, const uint8_t* source, lImageChannelView* view, uint32_t width,
                uint32_t rows, uint32_t pitch)
{
    ActiveSlot active[4];
    const int n = ActiveSlots(desc, active, true);
    if (n == 0)
        return;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = source + static_cast<size_t>(r) * pitch;
        for (uint32_t i = 0; i < width; ++i) {
            const uint32_t p = LoadPixel<Bits>(row, i);
            for (int a = 0; a < n; ++a) {
                // A reference, not a copy: the pointers in the view move on by one stride per
                // pixel with no extra step between rows, so they end past width * rows values.
                lImageChannelView::Slot& slot = view->m_slot[active[a].slot];
                const uint32_t v = (p >> active[a].shift) & active[a].mask;
                *slot.m_pValue = static_cast<float>(static_cast<double>(v) * active[a].factor);
                slot.m_pValue += slot.m_iStride;
            }
        }
    }
}

template <uint32_t Bits>
void EncodeRows(const lImageFormatDesc* desc, lImageChannelView* view, uint8_t* destination, uint32_t width,
                uint32_t rows, uint32_t pitch)
{
    ActiveSlot active[4];
    const int n = ActiveSlots(desc, active, false);
    if (n == 0)
        return;
    for (uint32_t r = 0; r < rows; ++r) {
        uint8_t* row = destination + static_cast<size_t>(r) * pitch;
        for (uint32_t i = 0; i < width; ++i) {
            // Starts from zero, so bits of the pixel that belong to no active slot are stored as
            // 0.
            uint32_t p = 0;
            for (int a = 0; a < n; ++a) {
                lImageChannelView::Slot& slot = view->m_slot[active[a].slot];
                const uint32_t q = Quantise(*slot.m_pValue, active[a].factor);
                slot.m_pValue += slot.m_iStride;
                p |= (q & active[a].mask) << active[a].shift;
            }
            StorePixel<Bits>(row, i, p);
        }
    }
}

} // namespace

void lImagePixels_DecodeNone(const lImageFormatDesc*, const uint8_t*, lImageChannelView*, uint32_t, uint32_t, uint32_t)
{
}

void lImagePixels_EncodeNone(const lImageFormatDesc*, lImageChannelView*, uint8_t*, uint32_t, uint32_t, uint32_t)
{
}

// The templates have internal linkage, so these wrappers are what other sources can call; a unit
// yields one decode and one encode function.
#define L_IMAGE_PIXELS_DEFINE(unit)                                                                        \
    void lImagePixels_Decode##unit(const lImageFormatDesc* desc, const uint8_t* source, lImageChannelView* view, \
                                   uint32_t width, uint32_t rows, uint32_t sourcePitch)                     \
    {                                                                                                       \
        DecodeRows<unit>(desc, source, view, width, rows, sourcePitch);                                     \
    }                                                                                                       \
    void lImagePixels_Encode##unit(const lImageFormatDesc* desc, lImageChannelView* view, uint8_t* destination, \
                                   uint32_t width, uint32_t rows, uint32_t destinationPitch)                \
    {                                                                                                       \
        EncodeRows<unit>(desc, view, destination, width, rows, destinationPitch);                           \
    }
L_IMAGE_PIXELS_DEFINE(1)
L_IMAGE_PIXELS_DEFINE(4)
L_IMAGE_PIXELS_DEFINE(8)
L_IMAGE_PIXELS_DEFINE(16)
L_IMAGE_PIXELS_DEFINE(24)
L_IMAGE_PIXELS_DEFINE(32)
#undef L_IMAGE_PIXELS_DEFINE

} // namespace Kelvane_lib
