/*
 * Holds one constant table that describes the pixel formats, and the getters that read it. Make
 * builds a row from a format's name, bits per pixel, slot order and channel positions, together
 * with the decode and encode functions for its unit size. The getters go through Row, which turns
 * a format value into a table index and falls back to the first row when the value is out of
 * range. The table is constant, so the getters need no set-up call and share only read-only data.
 */
#include "kelvane/image/limageformat.h"

#include "limagepixels.h"

#include <initializer_list>

namespace Kelvane_lib {

// The array takes its length from lImageChannel_Count: one name too many fails to compile, while a
// missing one leaves a null pointer at the end.
const char* const lImageChannel_Names[lImageChannel_Count] = {
    "UNKNOWN", "X", "PAL", "R", "G", "B", "A", "U", "V", "W", "Z", "STENCIL", "LUMINANCE", "EXPONENT",
};

const char* const lImageComponent_Names[4] = {"UNKNOWN", "UINT", "SINT", "FLOAT"};

namespace {

using C = lImageChannel;

// Place of one channel inside a pixel, where shift counts up from the lowest bit: {C::G, 6, 5}
// covers bits 5 to 10.
struct ChannelSpec {
    C kind;
    uint32_t bits;
    uint32_t shift;
};

struct FormatRow {
    const char* name;
    lImageFormatDesc desc;
};

constexpr uint32_t K(C c) { return static_cast<uint32_t>(c); }

// One descriptor: its slots in order, the channels that have bits, and the converter pair of its unit.
constexpr FormatRow Make(const char* name, uint32_t bpp, C s0, C s1, C s2, C s3,
                         std::initializer_list<ChannelSpec> channels, uint32_t flags,
                         lImageFormatDesc::DecodeFunction decode, lImageFormatDesc::EncodeFunction encode)
{
    // The empty braces value-initialise the descriptor, and the loop below writes only the
    // channels it is given. RGB_565 names X as a slot but gives it no bits, so its X entries stay
    // as they are set here.
    FormatRow row{name, {}};
    lImageFormatDesc& d = row.desc;
    d.m_uSlotCount = 4;
    d.m_uSlotKind[0] = K(s0);
    d.m_uSlotKind[1] = K(s1);
    d.m_uSlotKind[2] = K(s2);
    d.m_uSlotKind[3] = K(s3);
    d.m_uBitsPerPixel = bpp;
    for (const ChannelSpec& c : channels) {
        d.m_uChannelBits[K(c.kind)] = c.bits;
        d.m_uChannelShift[K(c.kind)] = c.shift;
        // Filler bits hold no number, so X gets UNKNOWN while the other listed channels are UINT.
        d.m_uComponentType[K(c.kind)] =
            c.kind == C::X ? K(C::UNKNOWN) : static_cast<uint32_t>(lImageComponent::UINT);
    }
    d.m_uFlags = flags;
    d.Decode = decode;
    d.Encode = encode;
    return row;
}

// Expands to two arguments, decoder then encoder, to match the last two parameters of Make. The
// text is pasted into both names, so both functions must exist for a unit size used in the table.
#define UNIT(n) lImagePixels_Decode##n, lImagePixels_Encode##n
constexpr C _ = C::UNKNOWN;

// Row uses the format's numeric value as the index, so the rows must keep the order of
// lImageFormat. In the uncompressed rows the channel bits add up to the bits per pixel and the
// slots run from the highest bits down: XRGB_8888 has X at 24, R at 16, G at 8 and B at 0. In the
// compressed rows they do not add up, as bits per pixel is an average over a block (4 for
// COMP_DXT1), and the shifts are 0 because no channel has a fixed place.
constexpr FormatRow s_formats[lImageFormat_Count] = {
    Make("UNKNOWN", 0, _, _, _, _, {}, 0, UNIT(None)),
    Make("PAL_1", 1, C::PAL, _, _, _, {{C::PAL, 1, 0}}, 0, UNIT(1)),
    Make("PAL_4", 4, C::PAL, _, _, _, {{C::PAL, 4, 0}}, 0, UNIT(4)),
    Make("PAL_8", 8, C::PAL, _, _, _, {{C::PAL, 8, 0}}, 0, UNIT(8)),
    Make("RGB_565", 16, C::X, C::R, C::G, C::B, {{C::R, 5, 11}, {C::G, 6, 5}, {C::B, 5, 0}}, 0, UNIT(16)),
    Make("BGR_565", 16, C::X, C::B, C::G, C::R, {{C::R, 5, 0}, {C::G, 6, 5}, {C::B, 5, 11}}, 0, UNIT(16)),
    Make("RGBX_4444", 16, C::R, C::G, C::B, C::X, {{C::X, 4, 0}, {C::R, 4, 12}, {C::G, 4, 8}, {C::B, 4, 4}}, 0,
         UNIT(16)),
    Make("BGRX_4444", 16, C::B, C::G, C::R, C::X, {{C::X, 4, 0}, {C::R, 4, 4}, {C::G, 4, 8}, {C::B, 4, 12}}, 0,
         UNIT(16)),
    Make("RGBA_4444", 16, C::R, C::G, C::B, C::A, {{C::R, 4, 12}, {C::G, 4, 8}, {C::B, 4, 4}, {C::A, 4, 0}}, 0,
         UNIT(16)),
    Make("BGRA_4444", 16, C::B, C::G, C::R, C::A, {{C::R, 4, 4}, {C::G, 4, 8}, {C::B, 4, 12}, {C::A, 4, 0}}, 0,
         UNIT(16)),
    Make("XRGB_4444", 16, C::X, C::R, C::G, C::B, {{C::X, 4, 12}, {C::R, 4, 8}, {C::G, 4, 4}, {C::B, 4, 0}}, 0,
         UNIT(16)),
    Make("XBGR_4444", 16, C::X, C::B, C::G, C::R, {{C::X, 4, 12}, {C::R, 4, 0}, {C::G, 4, 4}, {C::B, 4, 8}}, 0,
         UNIT(16)),
    Make("ARGB_4444", 16, C::A, C::R, C::G, C::B, {{C::R, 4, 8}, {C::G, 4, 4}, {C::B, 4, 0}, {C::A, 4, 12}}, 0,
         UNIT(16)),
    Make("ABGR_4444", 16, C::A, C::B, C::G, C::R, {{C::R, 4, 0}, {C::G, 4, 4}, {C::B, 4, 8}, {C::A, 4, 12}}, 0,
         UNIT(16)),
    Make("RGBX_5551", 16, C::R, C::G, C::B, C::X, {{C::X, 1, 0}, {C::R, 5, 11}, {C::G, 5, 6}, {C::B, 5, 1}}, 0,
         UNIT(16)),
    Make("BGRX_5551", 16, C::B, C::G, C::R, C::X, {{C::X, 1, 0}, {C::R, 5, 1}, {C::G, 5, 6}, {C::B, 5, 11}}, 0,
         UNIT(16)),
    Make("RGBA_5551", 16, C::R, C::G, C::B, C::A, {{C::R, 5, 11}, {C::G, 5, 6}, {C::B, 5, 1}, {C::A, 1, 0}}, 0,
         UNIT(16)),
    Make("BGRA_5551", 16, C::B, C::G, C::R, C::A, {{C::R, 5, 1}, {C::G, 5, 6}, {C::B, 5, 11}, {C::A, 1, 0}}, 0,
         UNIT(16)),
    Make("XRGB_1555", 16, C::X, C::R, C::G, C::B, {{C::X, 1, 15}, {C::R, 5, 10}, {C::G, 5, 5}, {C::B, 5, 0}}, 0,
         UNIT(16)),
    Make("XBGR_1555", 16, C::X, C::B, C::G, C::R, {{C::X, 1, 15}, {C::R, 5, 0}, {C::G, 5, 5}, {C::B, 5, 10}}, 0,
         UNIT(16)),
    Make("ARGB_1555", 16, C::A, C::R, C::G, C::B, {{C::R, 5, 10}, {C::G, 5, 5}, {C::B, 5, 0}, {C::A, 1, 15}}, 0,
         UNIT(16)),
    Make("ABGR_1555", 16, C::A, C::B, C::G, C::R, {{C::R, 5, 0}, {C::G, 5, 5}, {C::B, 5, 10}, {C::A, 1, 15}}, 0,
         UNIT(16)),
    Make("RGB_888", 24, C::X, C::R, C::G, C::B, {{C::R, 8, 16}, {C::G, 8, 8}, {C::B, 8, 0}}, 0, UNIT(24)),
    Make("BGR_888", 24, C::X, C::B, C::G, C::R, {{C::R, 8, 0}, {C::G, 8, 8}, {C::B, 8, 16}}, 0, UNIT(24)),
    Make("RGBX_8888", 32, C::R, C::G, C::B, C::X, {{C::X, 8, 0}, {C::R, 8, 24}, {C::G, 8, 16}, {C::B, 8, 8}}, 0,
         UNIT(32)),
    Make("BGRX_8888", 32, C::B, C::G, C::R, C::X, {{C::X, 8, 0}, {C::R, 8, 8}, {C::G, 8, 16}, {C::B, 8, 24}}, 0,
         UNIT(32)),
    Make("RGBA_8888", 32, C::R, C::G, C::B, C::A, {{C::R, 8, 24}, {C::G, 8, 16}, {C::B, 8, 8}, {C::A, 8, 0}}, 0,
         UNIT(32)),
    Make("BGRA_8888", 32, C::B, C::G, C::R, C::A, {{C::R, 8, 8}, {C::G, 8, 16}, {C::B, 8, 24}, {C::A, 8, 0}}, 0,
         UNIT(32)),
    Make("XRGB_8888", 32, C::X, C::R, C::G, C::B, {{C::X, 8, 24}, {C::R, 8, 16}, {C::G, 8, 8}, {C::B, 8, 0}}, 0,
         UNIT(32)),
    Make("XBGR_8888", 32, C::X, C::B, C::G, C::R, {{C::X, 8, 24}, {C::R, 8, 0}, {C::G, 8, 8}, {C::B, 8, 16}}, 0,
         UNIT(32)),
    Make("ARGB_8888", 32, C::A, C::R, C::G, C::B, {{C::R, 8, 16}, {C::G, 8, 8}, {C::B, 8, 0}, {C::A, 8, 24}}, 0,
         UNIT(32)),
    Make("ABGR_8888", 32, C::A, C::B, C::G, C::R, {{C::R, 8, 0}, {C::G, 8, 8}, {C::B, 8, 16}, {C::A, 8, 24}}, 0,
         UNIT(32)),
    Make("A_8", 8, C::A, _, _, _, {{C::A, 8, 0}}, 0, UNIT(8)),
    Make("Z_16", 16, C::Z, _, _, _, {{C::Z, 16, 0}}, 0, UNIT(16)),
    Make("Z_32", 32, C::Z, _, _, _, {{C::Z, 32, 0}}, 0, UNIT(32)),
    Make("COMP_DXT1", 4, C::R, C::G, C::B, C::A, {{C::R, 5, 0}, {C::G, 5, 0}, {C::B, 5, 0}, {C::A, 1, 0}},
         lImageFormatFlag_Compressed, UNIT(4)),
    Make("COMP_DXT2", 8, C::R, C::G, C::B, C::A, {{C::R, 5, 0}, {C::G, 5, 0}, {C::B, 5, 0}, {C::A, 4, 0}},
         lImageFormatFlag_Compressed, UNIT(8)),
    Make("COMP_DXT3", 8, C::R, C::G, C::B, C::A, {{C::R, 5, 0}, {C::G, 5, 0}, {C::B, 5, 0}, {C::A, 4, 0}},
         lImageFormatFlag_Compressed, UNIT(8)),
    Make("COMP_DXT4", 8, C::R, C::G, C::B, C::A, {{C::R, 5, 0}, {C::G, 5, 0}, {C::B, 5, 0}, {C::A, 8, 0}},
         lImageFormatFlag_Compressed, UNIT(8)),
    Make("COMP_DXT5", 8, C::R, C::G, C::B, C::A, {{C::R, 5, 0}, {C::G, 5, 0}, {C::B, 5, 0}, {C::A, 8, 0}},
         lImageFormatFlag_Compressed, UNIT(8)),
    Make("UV_88", 16, C::U, C::V, _, _, {{C::U, 8, 8}, {C::V, 8, 0}}, 0, UNIT(16)),
    Make("VU_88", 16, C::V, C::U, _, _, {{C::U, 8, 0}, {C::V, 8, 8}}, 0, UNIT(16)),
    Make("Z_24_S_8", 32, C::Z, C::STENCIL, _, _, {{C::Z, 24, 8}, {C::STENCIL, 8, 0}}, 0, UNIT(32)),
    Make("RGBE_8888", 32, C::R, C::G, C::B, C::EXPONENT,
         {{C::R, 8, 24}, {C::G, 8, 16}, {C::B, 8, 8}, {C::EXPONENT, 8, 0}}, 0, UNIT(32)),
};
#undef UNIT

// An unknown value gets the UNKNOWN row, so the getters have a row to read and need no null check.
inline const FormatRow& Row(lImageFormat format)
{
    // As an unsigned number a negative value becomes a huge one, so the single comparison below
    // covers both ends of the range.
    const uint32_t i = static_cast<uint32_t>(format);
    return s_formats[i < lImageFormat_Count ? i : 0];
}

} // namespace

// The pointer refers to the constant table, so it stays valid for the whole run and is not for the
// caller to free.
const lImageFormatDesc* lImageFormat_GetDesc(lImageFormat format) { return &Row(format).desc; }

const char* lImageFormat_GetName(lImageFormat format) { return Row(format).name; }

// UNKNOWN and out-of-range values give 0, so a caller that divides by the result has to test it
// first.
uint32_t lImageFormat_GetBitsPerPixel(lImageFormat format) { return Row(format).desc.m_uBitsPerPixel; }

// A channel the format lacks and a channel value out of range both give 0; lImageFormat_Match
// counts a channel as lost on that answer.
uint32_t lImageFormat_GetChannelBits(lImageFormat format, lImageChannel channel)
{
    const uint32_t c = static_cast<uint32_t>(channel);
    return c < lImageChannel_Count ? Row(format).desc.m_uChannelBits[c] : 0;
}

// A result of 0 has two meanings: B in ARGB_8888 really starts at bit 0, while A in RGB_888 is
// absent. lImageFormat_GetChannelBits tells the two apart.
uint32_t lImageFormat_GetChannelShift(lImageFormat format, lImageChannel channel)
{
    const uint32_t c = static_cast<uint32_t>(channel);
    return c < lImageChannel_Count ? Row(format).desc.m_uChannelShift[c] : 0;
}

// lImageFormat_Match reads the compressed flag here to skip formats whose channels have no fixed
// place.
uint32_t lImageFormat_GetFlags(lImageFormat format) { return Row(format).desc.m_uFlags; }

} // namespace Kelvane_lib
