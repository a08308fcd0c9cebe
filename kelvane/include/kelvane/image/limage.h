// lImage: an image of one pixel format with a chain of mip levels and, for palettised formats, a palette,
// all in one owned block (palette first, then the levels, largest first). Codecs make them, conversion
// and resampling work on them level by level, textures are created from them.
#pragma once

#include "kelvane/image/limageformat.h"

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

struct lIFFContext;

enum class lImageDither : int32_t { None = 0, FloydSteinberg = 1 };
extern const char* const lImageDither_Names[2];

// How target channels are fed in a conversion: for each target channel kind the source kind that feeds
// it, and the constant used when nothing does (indexed by the source kind that was asked for).
struct lImageChannelMap {
    int32_t m_iSourceKind[lImageChannel_Count];
    float m_fFill[lImageChannel_Count];
};
// Every kind feeds itself; fill 0, except alpha 1.0.
const lImageChannelMap* lImageChannelMap_GetDefault();

class lImage {
public:
    struct LevelInfo {
        uint8_t* m_pData;
        size_t m_uSize;
        uint32_t* m_pPalette;
        uint32_t m_uPaletteSize; // bytes
        lImageFormat m_eFormat;
        uint32_t m_uWidth;
        uint32_t m_uHeight;
        uint32_t m_uPitch; // 0 for block-compressed formats
    };

    // Limits every producer of images applies to what it is asked to make (files are hostile).
    static constexpr uint32_t kMaxSide = 16384;
    static constexpr uint64_t kMaxPixels = uint64_t(1) << 26;
    static constexpr uint64_t kMaxDataSize = 0x7FFFFFFF;

    lImage();
    // Pixels are left for the caller; the data pointer stays null when the block cannot be allocated.
    lImage(uint32_t width, uint32_t height, uint32_t mipCount, lImageFormat format);
    ~lImage();
    lImage(const lImage&) = delete;
    lImage& operator=(const lImage&) = delete;

    // Takes ownership of data, a block from lPlatform_MemAlloc holding palette and levels.
    void Set(uint32_t width, uint32_t height, uint32_t mipCount, lImageFormat format, void* data);

    lImageFormat GetFormat() const { return static_cast<lImageFormat>(m_uDescriptor & 0xFF); }
    uint32_t GetMipCount() const { return (m_uDescriptor >> 8) & 0x3F; }
    uint32_t GetWidth() const { return m_uWidth; }
    uint32_t GetHeight() const { return m_uHeight; }
    uint32_t GetDepth() const { return m_uDepth; }
    const char* GetFormatName() const { return lImageFormat_GetName(GetFormat()); }
    uint32_t GetBitsPerPixel() const { return lImageFormat_GetBitsPerPixel(GetFormat()); }
    uint32_t GetChannelBits(lImageChannel channel) const { return lImageFormat_GetChannelBits(GetFormat(), channel); }

    uint32_t GetPaletteSize() const { return PaletteSize(GetFormat()); }
    size_t GetLevelSize(uint32_t level) const;
    size_t GetDataSize() const;
    uint32_t* GetPalette() const;
    uint8_t* GetLevelData(uint32_t level) const;
    bool GetLevel(uint32_t level, LevelInfo* info) const;

    // Sizes by the image's own rules, in 64 bits so that no file can make them wrap. Sides of level L are
    // max(1, side >> L); shifts of 32 or more give 1.
    static uint32_t LevelSide(uint32_t side, uint32_t level) { return level >= 32 ? 1 : (side >> level ? side >> level : 1); }
    static uint32_t PaletteSize(lImageFormat format);
    static uint32_t RowPitch(lImageFormat format, uint32_t width);
    static uint64_t LevelSize(lImageFormat format, uint32_t width, uint32_t height, uint32_t depth, uint32_t level);
    static uint64_t DataSize(lImageFormat format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mipCount);

    // Conversion and mip building. Callers in the engine pass filter 2, window 0, dither 1 and no map.
    lImage* Convert(uint32_t width, uint32_t height, uint32_t mipCount, lImageFormat format, int32_t filter,
                    int32_t window, int32_t dither, const lImageChannelMap* map) const;
    lImage* Convert(lImageFormat format, const lImageChannelMap* map) const;
    lImage* Convert(lImageFormat format) const { return Convert(format, nullptr); }
    bool FilterLevels(uint32_t level, int32_t filter, int32_t window, int32_t dither);
    static void ConvertLevel(const LevelInfo& target, const LevelInfo& source, int32_t filter, int32_t window,
                             int32_t dither, bool keepPalette, const lImageChannelMap* map);
    // 0 nothing, 1 upside down, 2 left to right, 3 both; images below 8 bits per pixel and block formats
    // are left as they are.
    void Flip(int32_t mode);

    // The native file: a "FORM" of type "LIMG" holding the block as it lies in memory. Chunk-layer errors
    // are thrown as lIFFException; LoadIFF returns null for a chunk that is not such an image.
    int32_t SaveIFF(lIFFContext* parent) const;
    static lImage* LoadIFF(lIFFContext* parent);

    // Import and export by file name; the codec is chosen by the extension.
    static lImage* Import(const char* fileName);
    bool Export(const char* fileName) const;

private:
    uint32_t m_uDescriptor;
    uint32_t m_uWidth;
    uint32_t m_uHeight;
    uint32_t m_uDepth;
    uint8_t* m_pData;
};

} // namespace Kelvane_lib
