// Pixel formats: the one table that says, for each of the 44 formats, how many bits a pixel takes,
// where each channel sits, and which pair of row converters turns its rows into floats and back.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

enum class lImageFormat : uint32_t {
    UNKNOWN = 0,
    PAL_1, PAL_4, PAL_8,
    RGB_565, BGR_565,
    RGBX_4444, BGRX_4444, RGBA_4444, BGRA_4444, XRGB_4444, XBGR_4444, ARGB_4444, ABGR_4444,
    RGBX_5551, BGRX_5551, RGBA_5551, BGRA_5551, XRGB_1555, XBGR_1555, ARGB_1555, ABGR_1555,
    RGB_888, BGR_888,
    RGBX_8888, BGRX_8888, RGBA_8888, BGRA_8888, XRGB_8888, XBGR_8888, ARGB_8888, ABGR_8888,
    A_8, Z_16, Z_32,
    COMP_DXT1, COMP_DXT2, COMP_DXT3, COMP_DXT4, COMP_DXT5,
    UV_88, VU_88, Z_24_S_8, RGBE_8888,
};
constexpr uint32_t lImageFormat_Count = 44;

// Channel kinds; "X" is filler bits that carry no value, "PAL" a palette index.
enum class lImageChannel : uint32_t {
    UNKNOWN = 0, X, PAL, R, G, B, A, U, V, W, Z, STENCIL, LUMINANCE, EXPONENT,
};
constexpr uint32_t lImageChannel_Count = 14;

enum class lImageComponent : uint32_t { UNKNOWN = 0, UINT, SINT, FLOAT };

enum : uint32_t { lImageFormatFlag_Compressed = 1u << 0 };

extern const char* const lImageChannel_Names[lImageChannel_Count];
extern const char* const lImageComponent_Names[4];

// Four slots in the descriptor's slot order: where the current pixel's channel is read or written, and
// how many floats to step after each pixel (0 for a constant or a discarded channel). The converters
// leave the pointers one pixel past the last pixel processed.
struct lImageChannelView {
    struct Slot {
        float* m_pValue;
        int32_t m_iStride;
    };
    Slot m_slot[4];
};

struct lImageFormatDesc {
    using DecodeFunction = void (*)(const lImageFormatDesc* desc, const uint8_t* source, lImageChannelView* view,
                                    uint32_t width, uint32_t rows, uint32_t sourcePitch);
    using EncodeFunction = void (*)(const lImageFormatDesc* desc, lImageChannelView* view, uint8_t* destination,
                                    uint32_t width, uint32_t rows, uint32_t destinationPitch);

    uint32_t m_uSlotCount;
    uint32_t m_uSlotKind[4];
    uint32_t m_uBitsPerPixel;
    uint32_t m_uChannelBits[lImageChannel_Count];
    uint32_t m_uChannelShift[lImageChannel_Count];
    uint32_t m_uComponentType[lImageChannel_Count];
    uint32_t m_uFlags;
    DecodeFunction Decode;
    EncodeFunction Encode;
};

// The descriptor of a format; the "UNKNOWN" one for an index outside 0-43.
const lImageFormatDesc* lImageFormat_GetDesc(lImageFormat format);

// Each answers 0 (or "UNKNOWN") for a format outside 0-43 and 0 for a channel kind outside 0-13.
const char* lImageFormat_GetName(lImageFormat format);
uint32_t lImageFormat_GetBitsPerPixel(lImageFormat format);
uint32_t lImageFormat_GetChannelBits(lImageFormat format, lImageChannel channel);
uint32_t lImageFormat_GetChannelShift(lImageFormat format, lImageChannel channel);
uint32_t lImageFormat_GetFlags(lImageFormat format);

// Matching a file's channel layout to the table (DDS and bit-field BMP readers).
struct lImageFormatMatchEntry {
    lImageChannel m_eKind;
    uint32_t m_uBits;
    uint32_t m_uShift;
};

struct lImageFormatMatchResult {
    lImageFormat m_eExact;   // UNKNOWN when no format matches exactly
    lImageFormat m_eClosest;
    int32_t m_iLostChannels;
    int32_t m_iLostBits;
    int32_t m_iGainedBits;
};

// The exact format, else the closest; UNKNOWN when the entries carry no bits.
lImageFormat lImageFormat_Match(int count, const lImageFormatMatchEntry* entries, lImageFormatMatchResult* result);
// Four (kind, mask) pairs; an empty mask contributes nothing. Filler bits outside the masks become "X".
lImageFormat lImageFormat_MatchMasks(uint32_t bitsPerPixel, const lImageChannel kinds[4], const uint32_t masks[4],
                                     lImageFormatMatchResult* result);
// Logs the closest-match line when there was no exact match.
void lImageFormat_ReportMatch(const char* prefix, const lImageFormatMatchResult* result);

} // namespace Kelvane_lib
