/*
 * Converts images between pixel formats, sizes and mip counts, and flips them in place.
 * ConvertLevel does the work for one level: it decodes the source into interleaved floats,
 * rescales if the sizes differ, optionally dithers, and encodes to the target. Palettised and
 * block-compressed sources, and palettised targets, pass through a temporary ARGB_8888 copy.
 * Convert runs this over matching levels and FilterLevels derives further ones from the level
 * above. All levels of an image share one palette, so level 0 must be converted first.
 */
#include "kelvane/image/limage.h"
#include "kelvane/image/limagefilter.h"
#include "kelvane/image/limagequantise.h"

#include "limagedxt.h"

#include "kelvane/platform/lassert.h"
#include "kelvane/platform/lmemory.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib {

const char* const lImageDither_Names[2] = {"None", "Floyd-Steinberg"};

// Maps each channel to itself. The fill values stand in for channels the source lacks: 0, except
// alpha at 1, so a source without alpha becomes opaque. The map is built once and shared, so
// callers must not free it.
const lImageChannelMap* lImageChannelMap_GetDefault()
{
    static const lImageChannelMap s_map = [] {
        lImageChannelMap map{};
        for (uint32_t k = 0; k < lImageChannel_Count; ++k) {
            map.m_iSourceKind[k] = static_cast<int32_t>(k);
            map.m_fFill[k] = 0.0f;
        }
        map.m_fFill[static_cast<uint32_t>(lImageChannel::A)] = 1.0f;
        return map;
    }();
    return &s_map;
}

namespace {

constexpr uint32_t kX = static_cast<uint32_t>(lImageChannel::X);

inline bool IsPalettised(lImageFormat f) { return lImageFormat_GetChannelBits(f, lImageChannel::PAL) != 0; }
inline bool IsCompressed(lImageFormat f) { return (lImageFormat_GetFlags(f) & lImageFormatFlag_Compressed) != 0; }

// Stores the value lowest byte first whatever the host's byte order: 0xFF302010 becomes 10 20 30
// FF.
inline void StoreArgb(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Palette indices, most significant bits first; bytes past the level (short sub-byte rows) read as 0,
// indices past the palette take its last entry.
void ExpandPalette(const lImage::LevelInfo& source, uint8_t* argb)
{
    const uint32_t bits = lImageFormat_GetBitsPerPixel(source.m_eFormat);
    const uint32_t entries = source.m_pPalette ? source.m_uPaletteSize / 4 : 0;
    const uint32_t perByte = 8 / bits;
    for (uint32_t y = 0; y < source.m_uHeight; ++y) {
        uint8_t* out = argb + static_cast<size_t>(y) * source.m_uWidth * 4;
        for (uint32_t x = 0; x < source.m_uWidth; ++x) {
            uint32_t colour = 0;
            if (entries) {
                const size_t at = static_cast<size_t>(y) * source.m_uPitch + x / perByte;
                const uint32_t byte = at < source.m_uSize ? source.m_pData[at] : 0;
                // Picks out the index from the top of the byte down. At 4 bits, x = 2 shifts by 4
                // for the high half and x = 3 by 0 for the low half.
                const uint32_t index = (byte >> (8 - bits * (x % perByte + 1))) & ((1u << bits) - 1u);
                colour = source.m_pPalette[index < entries ? index : entries - 1];
            }
            StoreArgb(out + 4 * static_cast<size_t>(x), colour);
        }
    }
}

// Floyd-Steinberg error diffusion, in place, on interleaved channels. Each value is moved to a
// level the target can store, and the difference is spread over neighbours not yet visited. It has
// to run at the target's size, right before encoding.
void Dither(float* buffer, uint32_t width, uint32_t height, uint32_t channels, const uint32_t* kinds,
            lImageFormat targetFormat, lImageFormat sourceFormat)
{
    float levels[4];
    bool active[4];
    bool any = false;
    for (uint32_t j = 0; j < channels; ++j) {
        const lImageChannel kind = static_cast<lImageChannel>(kinds[j]);
        const uint32_t t = lImageFormat_GetChannelBits(targetFormat, kind);
        const uint32_t u = lImageFormat_GetChannelBits(sourceFormat, kind);
        active[j] = t > 0 && t < u; // a channel the target lacks has no levels to round to
        // A shift by 32 or more would be undefined, so such widths get a constant instead.
        levels[j] = t >= 32 ? 4294967296.0f : static_cast<float>((1u << t) - 1u);
        any = any || active[j];
    }
    if (!any)
        return;
    const size_t line = static_cast<size_t>(width) * channels;
    for (uint32_t y = 0; y < height; ++y) {
        // Odd rows run from right to left, and "ahead" and "behind" swap sides with them, so the
        // error does not drift one way down the image.
        const int dir = (y & 1) ? -1 : 1;
        float* row = buffer + y * line;
        float* below = y + 1 < height ? row + line : nullptr;
        for (uint32_t n = 0; n < width; ++n) {
            const int64_t x = dir > 0 ? n : static_cast<int64_t>(width) - 1 - n;
            const int64_t ahead = x + dir, behind = x - dir;
            const bool hasAhead = ahead >= 0 && ahead < width, hasBehind = behind >= 0 && behind < width;
            for (uint32_t j = 0; j < channels; ++j) {
                if (!active[j])
                    continue;
                const float m = levels[j];
                float& v = row[x * channels + j];
                // With 5 bits m is 31, so 0.52 gives floor(16.12) = 16. The error is 0.52 - 16 /
                // 31, about 0.0039, and the stored value is 16.5 / 31, which the encoder floors
                // back to 16.
                float q = std::floor(v * m);
                if (q > m)
                    q = m;
                // The error is taken against q / m, but q / m as a single often lies just below the level
                // and the encoder's floor would then store q - 1: keep the value half a step up instead.
                const float e = v - q / m;
                v = (q + 0.5f) / m;
                // The weights are 7/16 ahead, then 3/16, 5/16 and 1/16 in the row below, 16/16 in
                // all. Shares that would fall outside the image are dropped.
                if (hasAhead)
                    row[ahead * channels + j] += e * 0.4375f;
                if (below) {
                    if (hasBehind)
                        below[behind * channels + j] += e * 0.1875f;
                    below[x * channels + j] += e * 0.3125f;
                    if (hasAhead)
                        below[ahead * channels + j] += e * 0.0625f;
                }
            }
        }
    }
}

// Sub-byte levels whose rows do not fill whole bytes hold fewer bytes than their rows at the pitch: such
// levels are written through a scratch copy of full rows, and only the level's own bytes are kept.
void WriteIndices(const lImage::LevelInfo& target, const uint8_t* argb, bool keepPalette)
{
    const uint32_t bits = lImageFormat_GetBitsPerPixel(target.m_eFormat);
    // The palette must have room for every index the format can express, 1024 bytes at 8 bits;
    // otherwise the target is left as it was.
    if (!target.m_pPalette || target.m_uPaletteSize < (4u << bits))
        return;
    const size_t rows = static_cast<size_t>(target.m_uPitch) * target.m_uHeight;
    uint8_t* out = target.m_pData;
    // For 10 x 3 at 1 bit, rows at the pitch span 6 bytes and the level holds 4, so writing
    // straight into it would run over the next level or the end of the block.
    if (rows > target.m_uSize) {
        out = static_cast<uint8_t*>(lPlatform_MemAlloc(rows));
        if (!out)
            return;
    }
    const uint32_t pitch = target.m_uWidth * 4;
    // Levels after the first are matched to the palette that already exists. Quantising them again
    // would replace it and spoil the indices already written for level 0.
    if (keepPalette)
        lImage_Palettise(argb, target.m_uHeight, bits, out, target.m_uPitch, target.m_pPalette, pitch,
                         target.m_uWidth);
    else
        lImage_Quantise(bits, out, target.m_uPitch, target.m_pPalette, target.m_uPaletteSize, argb, pitch,
                        target.m_uWidth, target.m_uHeight);
    if (out != target.m_pData) {
        std::memcpy(target.m_pData, out, target.m_uSize);
        lPlatform_MemFree(out);
    }
}

inline uint8_t* AllocArgb(uint32_t width, uint32_t height)
{
    return static_cast<uint8_t*>(lPlatform_MemAlloc(static_cast<size_t>(width) * height * 4));
}

} // namespace

// Converts one level into memory the caller has already laid out. It returns nothing: on an empty
// level or a failed allocation the target keeps its old contents, which is why Convert clears the
// block beforehand.
void lImage::ConvertLevel(const LevelInfo& target, const LevelInfo& source, int32_t filter, int32_t window,
                          int32_t dither, bool keepPalette, const lImageChannelMap* map)
{
    if (!target.m_pData || !source.m_pData || !target.m_uWidth || !target.m_uHeight || !source.m_uWidth ||
        !source.m_uHeight)
        return;
    // Palettised and block-compressed sources are expanded to ARGB_8888 first.
    LevelInfo src = source;
    uint8_t* expanded = nullptr;
    // From here on src describes the expanded copy, so the later steps need no special case for
    // these formats.
    if (IsPalettised(source.m_eFormat) || IsCompressed(source.m_eFormat)) {
        expanded = AllocArgb(source.m_uWidth, source.m_uHeight);
        if (!expanded)
            return;
        if (IsPalettised(source.m_eFormat))
            ExpandPalette(source, expanded);
        else
            lImageDXT_Decode(source.m_eFormat, source.m_pData, source.m_uSize, source.m_uWidth, source.m_uHeight,
                             expanded, source.m_uWidth * 4);
        src.m_pData = expanded;
        src.m_eFormat = lImageFormat::ARGB_8888;
        src.m_uPitch = source.m_uWidth * 4;
        src.m_uSize = static_cast<size_t>(src.m_uPitch) * source.m_uHeight;
    }
    // Palettised targets are converted to ARGB_8888 and then mapped to a palette.
    LevelInfo dst = target;
    uint8_t* argbTarget = nullptr;
    // dst is redirected to a temporary, while target still describes the real level and palette
    // that WriteIndices fills at the end.
    if (IsPalettised(target.m_eFormat)) {
        argbTarget = AllocArgb(target.m_uWidth, target.m_uHeight);
        if (!argbTarget) {
            lPlatform_MemFree(expanded);
            return;
        }
        dst.m_pData = argbTarget;
        dst.m_eFormat = lImageFormat::ARGB_8888;
        dst.m_uPitch = target.m_uWidth * 4;
    }
    if (!map)
        map = lImageChannelMap_GetDefault();

    // The working channels: source kinds that feed a target channel with bits, each once.
    const lImageFormatDesc* srcDesc = lImageFormat_GetDesc(src.m_eFormat);
    const lImageFormatDesc* dstDesc = lImageFormat_GetDesc(dst.m_eFormat);
    uint32_t kinds[4];
    uint32_t channels = 0;
    int32_t position[lImageChannel_Count];
    for (int32_t& p : position)
        p = -1;
    // Collects the source channels worth decoding. One that feeds several target channels is
    // stored once: if R, G and B all map to source R, position[R] is 0, channels is 1, and three
    // encoder slots later read the same floats.
    for (uint32_t k = 0; k < lImageChannel_Count && channels < 4; ++k) {
        if (k == kX)
            continue;
        const int32_t mapped = map->m_iSourceKind[k];
        const uint32_t s = mapped >= 0 && mapped < static_cast<int32_t>(lImageChannel_Count) ? mapped : kX;
        if (s == kX || !dstDesc->m_uChannelBits[k] || !srcDesc->m_uChannelBits[s] || position[s] >= 0)
            continue;
        position[s] = static_cast<int32_t>(channels);
        kinds[channels++] = s;
    }

    float scratch = 0.0f;
    float fill[lImageChannel_Count];
    std::memcpy(fill, map->m_fFill, sizeof(fill));
    float* buffer = nullptr;
    bool ok = true;
    const uint32_t sw = src.m_uWidth, sh = src.m_uHeight, tw = dst.m_uWidth, th = dst.m_uHeight;
    if (channels) {
        buffer = static_cast<float*>(lPlatform_MemAlloc(sizeof(float) * channels * static_cast<size_t>(sw) * sh));
        ok = buffer != nullptr;
        if (ok) {
            lImageChannelView view;
            // Channels nobody needs are decoded into a single scratch float. Its stride of 0 makes
            // each pixel overwrite the last, so the decoder can run unchanged.
            for (uint32_t s = 0; s < 4; ++s) {
                const uint32_t kind = srcDesc->m_uSlotKind[s];
                const int32_t p = kind < lImageChannel_Count ? position[kind] : -1;
                view.m_slot[s] = p >= 0 ? lImageChannelView::Slot{buffer + p, static_cast<int32_t>(channels)}
                                        : lImageChannelView::Slot{&scratch, 0};
            }
            srcDesc->Decode(srcDesc, src.m_pData, &view, sw, sh, src.m_uPitch);
        }
        // Rescaling works on the decoded floats, whose rows are packed: the pitch is width times
        // channels times 4 bytes. When the sizes match, the decoded buffer is used as it is.
        if (ok && (tw != sw || th != sh)) {
            float* resized =
                static_cast<float*>(lPlatform_MemAlloc(sizeof(float) * channels * static_cast<size_t>(tw) * th));
            ok = resized != nullptr;
            if (ok)
                lImage_Rescale(channels, filter, resized, tw, th, tw * channels * 4, buffer, sw, sh, sw * channels * 4,
                               window, 1.0f);
            lPlatform_MemFree(buffer);
            buffer = resized;
        }
    }
    if (ok) {
        lImageChannelView view;
        // Gives each encoder slot its input. A slot without a usable mapping reads the fill of X,
        // one whose source channel is missing reads that source channel's fill, and the others
        // read the buffer. Constants have stride 0, so RGB_888 to ARGB_8888 with the default map
        // reads alpha 1 for all pixels.
        for (uint32_t s = 0; s < 4; ++s) {
            const uint32_t kind = dstDesc->m_uSlotKind[s];
            const int32_t mapped = kind < lImageChannel_Count ? map->m_iSourceKind[kind] : -1;
            if (kind == kX || mapped < 0 || mapped >= static_cast<int32_t>(lImageChannel_Count) ||
                static_cast<uint32_t>(mapped) == kX)
                view.m_slot[s] = {&fill[kX], 0};
            else if (position[mapped] < 0)
                view.m_slot[s] = {&fill[mapped], 0};
            else
                view.m_slot[s] = {buffer + position[mapped], static_cast<int32_t>(channels)};
        }
        // Both formats are the working ones, so a palettised or compressed source counts as
        // ARGB_8888 here. With no decoded channels there is nothing to dither.
        if (dither == static_cast<int32_t>(lImageDither::FloydSteinberg) && buffer)
            Dither(buffer, tw, th, channels, kinds, dst.m_eFormat, src.m_eFormat);
        dstDesc->Encode(dstDesc, &view, dst.m_pData, tw, th, dst.m_uPitch);
        if (argbTarget)
            WriteIndices(target, argbTarget, keepPalette);
    }
    lPlatform_MemFree(buffer);
    lPlatform_MemFree(expanded);
    lPlatform_MemFree(argbTarget);
}

// Builds a new image that the caller owns, or returns null if its block could not be allocated.
// Source levels are converted one to one as far as both images have them.
lImage* lImage::Convert(uint32_t width, uint32_t height, uint32_t mipCount, lImageFormat format, int32_t filter,
                        int32_t window, int32_t dither, const lImageChannelMap* map) const
{
    lImage* image = new lImage(width, height, mipCount, format);
    if (!image->m_pData) {
        delete image;
        return nullptr;
    }
    // ConvertLevel can give up without writing, so clearing first leaves such levels zero and not
    // undefined.
    std::memset(image->m_pData, 0, image->GetDataSize());
    const uint32_t requested = image->GetMipCount();
    const uint32_t levels = requested < GetMipCount() ? requested : GetMipCount();
    for (uint32_t level = 0; level < levels; ++level) {
        LevelInfo srcLevelInfo, dstLevelInfo;
        if (!L_ASSERT(GetLevel(level, &srcLevelInfo), "GetLevel( level, srcLevelInfo )"))
            continue;
        if (!L_ASSERT(image->GetLevel(level, &dstLevelInfo), "newImage->GetLevel( level, dstLevelInfo )"))
            continue;
        // The flag is false for level 0, which creates the palette, and true for later levels,
        // which reuse it.
        ConvertLevel(dstLevelInfo, srcLevelInfo, filter, window, dither, level != 0, map);
    }
    // If 5 levels are wanted and the source has 3, levels 0 to 2 are converted and FilterLevels(2)
    // makes 3 and 4 from them.
    if (requested > levels && levels > 0)
        image->FilterLevels(levels - 1, filter, window, dither);
    return image;
}

// Changes the format alone. The sizes stay equal level by level, so no rescaling takes place and
// the filter passed has no effect.
lImage* lImage::Convert(lImageFormat format, const lImageChannelMap* map) const
{
    return Convert(m_uWidth, m_uHeight, GetMipCount(), format, static_cast<int32_t>(lImageFilterType::Point),
                   static_cast<int32_t>(lImageWindowType::None), static_cast<int32_t>(lImageDither::None), map);
}

// Rebuilds the levels below the given one, which is itself left alone. Each is made from the one
// just before it, so they must be done in ascending order. An existing palette is kept. True means
// the starting level was accepted, not that each level was written.
bool lImage::FilterLevels(uint32_t level, int32_t filter, int32_t window, int32_t dither)
{
    const uint32_t mips = GetMipCount();
    if (level > mips)
        return false;
    for (uint32_t next = level + 1; next < mips; ++next) {
        LevelInfo srcLevelInfo, dstLevelInfo;
        if (!L_ASSERT(GetLevel(next - 1, &srcLevelInfo), "GetLevel( level-1, srcLevelInfo )"))
            continue;
        if (!L_ASSERT(GetLevel(next, &dstLevelInfo), "GetLevel( level, dstLevelInfo )"))
            continue;
        ConvertLevel(dstLevelInfo, srcLevelInfo, filter, window, dither, true, nullptr);
    }
    return true;
}

// Mirrors all levels in place. Bit 0 of mode reverses the rows and bit 1 the columns, so 3 does
// both, a half turn. Other modes are ignored.
void lImage::Flip(int32_t mode)
{
    if (mode < 1 || mode > 3)
        return;
    const uint32_t bpp = GetBitsPerPixel();
    // Pixels are moved as whole bytes, which sub-byte and block-compressed formats do not allow.
    // An 8-bit palettised image works, since its indices move and the palette stays.
    if (bpp < 8 || (lImageFormat_GetFlags(GetFormat()) & lImageFormatFlag_Compressed))
        return;
    LevelInfo levelInfo;
    if (!L_ASSERT(GetLevel(0, &levelInfo), "GetLevel( 0, levelInfo )"))
        return;
    // Level 0 is the largest, so one scratch buffer of its size serves the smaller levels too.
    uint8_t* scratch = static_cast<uint8_t*>(lPlatform_MemAlloc(levelInfo.m_uSize));
    if (!scratch)
        return;
    const uint32_t bytes = bpp / 8;
    for (uint32_t level = 0; level < GetMipCount(); ++level) {
        if (!L_ASSERT(GetLevel(level, &levelInfo), "GetLevel( level, levelInfo )"))
            continue;
        // Reading from a copy is needed because writing a mirrored row in place would destroy its
        // counterpart before that was read.
        std::memcpy(scratch, levelInfo.m_pData, levelInfo.m_uSize);
        const uint32_t w = levelInfo.m_uWidth, h = levelInfo.m_uHeight, pitch = levelInfo.m_uPitch;
        for (uint32_t r = 0; r < h; ++r) {
            const uint8_t* in = scratch + static_cast<size_t>((mode & 1) ? h - 1 - r : r) * pitch;
            uint8_t* out = levelInfo.m_pData + static_cast<size_t>(r) * pitch;
            if (mode & 2) {
                for (uint32_t c = 0; c < w; ++c)
                    std::memcpy(out + static_cast<size_t>(c) * bytes, in + static_cast<size_t>(w - 1 - c) * bytes,
                                bytes);
            } else {
                std::memcpy(out, in, pitch);
            }
        }
    }
    lPlatform_MemFree(scratch);
}

} // namespace Kelvane_lib
