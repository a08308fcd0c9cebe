/*
 * Sizes and holds an image as one memory block: the palette first if the format has one, then the
 * mip levels from the largest down, with no gaps. The static size functions define that layout,
 * and both allocation and the level accessors go through them, so a change to one moves the data
 * for all. Sizes are computed in 64 bits or more and saturate, so a huge claim becomes a huge
 * number and not a small wrapped one.
 */
#include "kelvane/image/limage.h"

#include "kelvane/platform/lmemory.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

inline uint64_t Saturate(unsigned __int128 v) { return v > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(v); }

inline uint64_t AddSaturate(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

} // namespace

lImage::lImage() : m_uDescriptor(0), m_uWidth(0), m_uHeight(0), m_uDepth(0), m_pData(nullptr) {}

lImage::lImage(uint32_t width, uint32_t height, uint32_t mipCount, lImageFormat format) : lImage()
{
    Set(width, height, mipCount, format, nullptr);
    // The mip count is read back because Set keeps just its low six bits. A size above
    // kMaxDataSize leaves the data pointer null, which callers have to test.
    const uint64_t size = DataSize(GetFormat(), width, height, 0, GetMipCount());
    if (size <= kMaxDataSize)
        m_pData = static_cast<uint8_t*>(lPlatform_MemAlloc(static_cast<size_t>(size)));
}

lImage::~lImage()
{
    lPlatform_MemFree(m_pData);
    m_pData = nullptr;
    m_uDescriptor = m_uWidth = m_uHeight = m_uDepth = 0;
}

// Takes ownership of data, which the destructor later gives to lPlatform_MemFree, so it must come
// from the matching allocator.
void lImage::Set(uint32_t width, uint32_t height, uint32_t mipCount, lImageFormat format, void* data)
{
    lPlatform_MemFree(m_pData);
    m_uDescriptor = (static_cast<uint32_t>(format) & 0xFF) | ((mipCount & 0x3F) << 8);
    m_uWidth = width;
    m_uHeight = height;
    m_uDepth = 0;
    m_pData = static_cast<uint8_t*>(data);
}

uint32_t lImage::PaletteSize(lImageFormat format)
{
    const uint32_t bits = lImageFormat_GetChannelBits(format, lImageChannel::PAL);
    return bits ? 4u << bits : 0;
}

uint32_t lImage::RowPitch(lImageFormat format, uint32_t width)
{
    if (lImageFormat_GetFlags(format) & lImageFormatFlag_Compressed)
        return 0;
    // Rounds up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2.
    const uint64_t pitch = (static_cast<uint64_t>(width) * lImageFormat_GetBitsPerPixel(format) + 7) / 8;
    return pitch > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(pitch);
}

uint64_t lImage::LevelSize(lImageFormat format, uint32_t width, uint32_t height, uint32_t depth, uint32_t level)
{
    const uint64_t w = LevelSide(width, level), h = LevelSide(height, level), d = LevelSide(depth, level);
    switch (format) {
    case lImageFormat::COMP_DXT1:
        return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case lImageFormat::COMP_DXT2:
    case lImageFormat::COMP_DXT3:
    case lImageFormat::COMP_DXT4:
    case lImageFormat::COMP_DXT5:
        return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    default: {
        // The bits of the whole level, brought up to whole bytes once.
        const unsigned __int128 bits =
            static_cast<unsigned __int128>(w * h) * d * lImageFormat_GetBitsPerPixel(format);
        // Rows are not rounded one by one, so 10 x 3 at 1 bit takes 30 bits, or 4 bytes, although
        // three rows at the pitch of 2 would span 6. Code that steps by pitch must check against
        // this size.
        return Saturate((bits + 7) / 8);
    }
    }
}

uint64_t lImage::DataSize(lImageFormat format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mipCount)
{
    uint64_t size = PaletteSize(format);
    for (uint32_t level = 0; level < mipCount; ++level)
        size = AddSaturate(size, LevelSize(format, width, height, depth, level));
    return size;
}

size_t lImage::GetLevelSize(uint32_t level) const
{
    return static_cast<size_t>(LevelSize(GetFormat(), m_uWidth, m_uHeight, m_uDepth, level));
}

size_t lImage::GetDataSize() const
{
    return static_cast<size_t>(DataSize(GetFormat(), m_uWidth, m_uHeight, m_uDepth, GetMipCount()));
}

uint32_t* lImage::GetPalette() const
{
    return GetPaletteSize() ? reinterpret_cast<uint32_t*>(m_pData) : nullptr;
}

uint8_t* lImage::GetLevelData(uint32_t level) const
{
    if (!m_pData || level >= GetMipCount())
        return nullptr;
    // Summing the palette and the levels before this one gives its offset, so level 0 starts right
    // after the palette.
    const uint64_t offset = DataSize(GetFormat(), m_uWidth, m_uHeight, m_uDepth, level);
    return m_pData + offset;
}

bool lImage::GetLevel(uint32_t level, LevelInfo* info) const
{
    uint8_t* data = GetLevelData(level);
    if (!data) {
        std::memset(info, 0, sizeof(*info));
        return false;
    }
    const lImageFormat format = GetFormat();
    info->m_pData = data;
    info->m_uSize = GetLevelSize(level);
    info->m_pPalette = GetPalette();
    info->m_uPaletteSize = GetPaletteSize();
    info->m_eFormat = format;
    info->m_uWidth = LevelSide(m_uWidth, level);
    info->m_uHeight = LevelSide(m_uHeight, level);
    info->m_uPitch = RowPitch(format, info->m_uWidth);
    return true;
}

} // namespace Kelvane_lib
