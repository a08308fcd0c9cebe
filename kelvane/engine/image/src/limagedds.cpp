/*
 * Loads a DirectDraw Surface stream into a newly allocated lImage. The 128-byte header is checked
 * field by field, its pixel format becomes an lImageFormat through either the DXT digit or the
 * channel masks, and the sizes are checked before anything is allocated. The pixel data then goes
 * into the image in a single read that starts at level 0. A failure at any stage returns nullptr,
 * so the caller gets a completely read image, which it owns, or nothing.
 */
#include "kelvane/image/limagecodecs.h"

#include "limagecodec.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace {

constexpr const char* kLoad = "lImage_DDSLoad";

// The values from kHeight to kMipCount are tested against the word at h + 8, kAlpha to kBump
// against the pixel format flags at h + 80, and kMipmapCaps against the word at h + 108. This is
// why kWidth and kFourCC can share the value 4.
enum : uint32_t {
    kHeight = 0x2,
    kWidth = 0x4,
    kPitch = 0x8,
    kPixelFormat = 0x1000,
    kMipCount = 0x20000,
    kAlpha = 0x1,
    kFourCC = 0x4,
    kRgb = 0x40,
    kBump = 0x80000,
    kMipmapCaps = 0x400000,
};

} // namespace

lImage* lImage_DDSLoad(lIOStreamSeekable* stream, const char* /*fileName*/)
{
    // The header is a 4-byte magic plus a 124-byte description, so the description's own field
    // offsets appear here with 4 added.
    uint8_t h[128];
    if (!stream || !stream->CanRead() || !lImageCodec_Read(stream, h, 128))
        return nullptr;
    if (h[0] != 'D' || h[1] != 'D' || h[2] != 'S' || h[3] != ' ') {
        lPrintf("lImage_DDSLoad: Not a DDS file\n");
        return nullptr;
    }
    if (lImageCodec_U32(h + 4) != 124) {
        lPrintf("lImage_DDSLoad: Incorrect surface desc size\n");
        return nullptr;
    }
    const uint32_t flags = lImageCodec_U32(h + 8);
    if (!(flags & kPixelFormat)) {
        lPrintf("lImage_DDSLoad: No pixel format field\n");
        return nullptr;
    }
    if (lImageCodec_U32(h + 76) != 32) {
        lPrintf("lImage_DDSLoad: Incorrect pixel format size\n");
        return nullptr;
    }
    uint32_t levels = 1;
    if ((flags & kPitch) && (flags & kMipCount) && (lImageCodec_U32(h + 108) & kMipmapCaps))
        levels = lImageCodec_U32(h + 28);
    if (levels == 0)
        levels = 1; // a mip count of 0 still has its top level
    if (!(flags & kWidth) || !(flags & kHeight)) {
        lPrintf("lImage_DDSLoad: No width or height field\n");
        return nullptr;
    }
    const uint32_t pfFlags = lImageCodec_U32(h + 80);
    lImageFormat format;
    if (pfFlags & kFourCC) {
        const uint8_t* cc = h + 84;
        if (cc[0] == 'D' && cc[1] == 'X' && cc[2] == 'T' && cc[3] >= '1' && cc[3] <= '5') {
            // This relies on the DXT formats being consecutive in lImageFormat: '3' - '1' is 2,
            // the second entry after COMP_DXT1.
            format = static_cast<lImageFormat>(static_cast<uint32_t>(lImageFormat::COMP_DXT1) + (cc[3] - '1'));
        } else {
            lPrintf("lImage_DDSLoad: Unknown FOURCC code %c%c%c%c\n", cc[3], cc[2], cc[1], cc[0]);
            return nullptr;
        }
    } else {
        const uint32_t bits = lImageCodec_U32(h + 88);
        // Without kAlpha the fourth mask is forced to 0, so leftover bits at h + 104 cannot
        // influence the match.
        const uint32_t masks[4] = {lImageCodec_U32(h + 92), lImageCodec_U32(h + 96), lImageCodec_U32(h + 100),
                                   (pfFlags & kAlpha) ? lImageCodec_U32(h + 104) : 0};
        lImageFormatMatchResult match;
        if (pfFlags & kBump) {
            const lImageChannel kinds[4] = {lImageChannel::U, lImageChannel::V, lImageChannel::LUMINANCE,
                                            lImageChannel::UNKNOWN};
            // Bump formats match on three channels, so the fourth mask is dropped even when kAlpha
            // is set, in step with its UNKNOWN kind.
            const uint32_t bump[4] = {masks[0], masks[1], masks[2], 0};
            format = lImageFormat_MatchMasks(bits, kinds, bump, &match);
        } else if (pfFlags & kRgb) {
            const lImageChannel kinds[4] = {lImageChannel::R, lImageChannel::G, lImageChannel::B,
                                            (pfFlags & kAlpha) ? lImageChannel::A : lImageChannel::UNKNOWN};
            format = lImageFormat_MatchMasks(bits, kinds, masks, &match);
        } else {
            lPrintf("lImage_DDSLoad: Unknown pixel format, flags = %X\n", pfFlags);
            return nullptr;
        }
        if (format == lImageFormat::UNKNOWN) {
            lPrintf("lImage_DDSLoad: Failed to match pixel format\n");
            return nullptr;
        }
        // A merely similar format is not enough, because the pixel bytes are read into the image
        // without conversion.
        if (match.m_eExact == lImageFormat::UNKNOWN) {
            lImageFormat_ReportMatch(kLoad, &match);
            return nullptr;
        }
    }
    const uint32_t width = lImageCodec_U32(h + 16), height = lImageCodec_U32(h + 12);
    if (!lImageCodec_CheckSize(kLoad, width, height, levels, format))
        return nullptr;
    // Levels are packed at the image's own sizes, largest first.
    const uint64_t size = lImage::DataSize(format, width, height, 0, levels);
    // Comparing with the bytes left in the stream before allocating stops a short file with large
    // header sizes from claiming memory.
    if (!lImageCodec_CheckBytes(kLoad, size, lImageCodec_Remaining(stream)))
        return nullptr;
    lImage* image = lImageCodec_NewImage(width, height, levels, format);
    if (!image)
        return nullptr;
    // One read fills all levels, which needs the image to hold them contiguously from level 0 in
    // file order.
    if (!lImageCodec_Read(stream, image->GetLevelData(0), static_cast<size_t>(size))) {
        delete image;
        return nullptr;
    }
    return image;
}

} // namespace Kelvane_lib
