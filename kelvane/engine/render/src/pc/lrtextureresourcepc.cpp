// The texture resource: its packed format word, the sizes that follow from it and the one data block.
#include "kelvane/render/lrtextureresourcepc.h"

#include "kelvane/platform/lmemory.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

// Indexed by the lImageFormat value, so the order must follow that enum. D3DFMT_UNKNOWN marks
// formats with no Direct3D counterpart here. Entries 31 and 43 both give D3DFMT_A8B8G8R8, so the
// mapping cannot be reversed uniquely.
constexpr D3DFORMAT kD3DFormats[lImageFormat_Count] = {
    D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_R5G6B5,   D3DFMT_UNKNOWN,
    D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_X4R4G4B4, D3DFMT_UNKNOWN,
    D3DFMT_A4R4G4B4, D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,
    D3DFMT_X1R5G5B5, D3DFMT_UNKNOWN,  D3DFMT_A1R5G5B5, D3DFMT_UNKNOWN,  D3DFMT_R8G8B8,   D3DFMT_UNKNOWN,
    D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_UNKNOWN,  D3DFMT_X8R8G8B8, D3DFMT_X8B8G8R8,
    D3DFMT_A8R8G8B8, D3DFMT_A8B8G8R8, D3DFMT_A8,       D3DFMT_D16,      D3DFMT_D32,      D3DFMT_DXT1,
    D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5,     D3DFMT_UNKNOWN,  D3DFMT_V8U8,
    D3DFMT_D24S8,    D3DFMT_A8B8G8R8,
};

// Times a side can be halved while above 1.
uint32_t Log2(uint32_t side)
{
    uint32_t n = 0;
    while (side > 1) {
        side >>= 1;
        ++n;
    }
    return n;
}

} // namespace

lrTextureResourcePC::lrTextureResourcePC() { m_uFlags = 7; }

lrTextureResourcePC::~lrTextureResourcePC()
{
    // The flag governs the data block and the Direct3D texture; m_pOwnedBlock below is freed
    // whatever the flag says.
    if (m_uFlags & lRcFlag_DeleteOnLastRelease) {
        lPlatform_MemFree(m_pData);
        m_pData = nullptr;
        if (m_pD3DTexture)
            m_pD3DTexture->Release();
        m_pD3DTexture = nullptr;
    }
    lPlatform_MemFree(m_pOwnedBlock);
    m_pOwnedBlock = nullptr;
}

D3DFORMAT lrTextureResourcePC::GetD3DFormat(uint32_t format)
{
    // The range check keeps a number outside the enum from reading past the table.
    return format < lImageFormat_Count ? kD3DFormats[format] : D3DFMT_UNKNOWN;
}

// Checks everything before it changes anything, so a refused call leaves the object as it was. The
// data pointer is stored, not copied.
bool lrTextureResourcePC::Init(uint32_t width, uint32_t height, uint32_t mipCount, uint32_t format, void* data,
                               bool dynamic)
{
    const uint32_t log2Width = Log2(width), log2Height = Log2(height);
    // Log2 rounds down, so shifting back exposes other sides: 100 gives 6, and 1 << 6 is 64. Zero
    // needs its own test.
    if (width == 0 || height == 0 || (1ull << log2Width) != width || (1ull << log2Height) != height)
        return false;
    // A value its field cannot hold would wrap into another size or count.
    if (log2Width > kMaxLog2Side || log2Height > kMaxLog2Side || mipCount > kMaxMipCount || format > 0xFF)
        return false;
    // Format takes bits 0 to 7, mip count starts at 8, log2 width at 12 and log2 height at 16.
    // Format 35 with 5 levels at 256 by 128 packs to 0x78523.
    m_uFormat = format | mipCount << 8 | log2Width << 12 | log2Height << 16 | (dynamic ? kDynamic : 0u);
    m_pData = static_cast<uint8_t*>(data);
    // A texture made from the previous contents no longer matches the new format word.
    if (m_pD3DTexture)
        m_pD3DTexture->Release();
    m_pD3DTexture = nullptr;
    m_pDevice = nullptr;
    return true;
}

uint32_t lrTextureResourcePC::GetPaletteSize() const { return lImage::PaletteSize(GetFormat()); }

size_t lrTextureResourcePC::GetLevelSize(int32_t level) const
{
    // Cast to unsigned, a level of -1 would become a huge number.
    if (level < 0)
        return 0;
    return static_cast<size_t>(
        lImage::LevelSize(GetFormat(), GetWidth(), GetHeight(), 0, static_cast<uint32_t>(level)));
}

// Counts the levels alone; the library's total includes the palette, so it is taken off here and
// Create adds it back.
size_t lrTextureResourcePC::GetDataSize() const
{
    return static_cast<size_t>(lImage::DataSize(GetFormat(), GetWidth(), GetHeight(), 0, GetMipCount()) -
                               GetPaletteSize());
}

lrTextureResourcePC* lrTextureResourcePC::Create(uint32_t width, uint32_t height, uint32_t mipCount, uint32_t format)
{
    auto* texture = new lrTextureResourcePC;
    // Sides no power of two leave the word 0: format "UNKNOWN" with no levels, which never binds.
    texture->Init(width, height, mipCount, format, nullptr, false);
    const uint64_t size = static_cast<uint64_t>(texture->GetPaletteSize()) + texture->GetDataSize();
    // The sum is made in 64 bits and checked before it is narrowed to size_t. A size of 0 still
    // asks for 1 byte, so that null means failure alone.
    void* block = size <= lImage::kMaxDataSize ? lPlatform_MemAlloc(size ? static_cast<size_t>(size) : 1) : nullptr;
    if (!block) {
        delete texture;
        return nullptr;
    }
    texture->m_pData = static_cast<uint8_t*>(block);
    return texture;
}

lrTextureResourcePC* lrTextureResourcePC::CreateFromImage(const lImage& image)
{
    lrTextureResourcePC* texture = Create(image.GetWidth(), image.GetHeight(), image.GetMipCount(),
                                          static_cast<uint32_t>(image.GetFormat()));
    if (!texture)
        return nullptr;
    const uint32_t palette = texture->GetPaletteSize();
    // The palette sits at the start of the block, ahead of level 0, where GetLevel looks for it.
    if (palette && image.GetPalette())
        std::memcpy(texture->m_pData, image.GetPalette(), palette);
    // Both sides size their levels by the same rule; only levels both have are copied.
    for (uint32_t i = 0; i < image.GetMipCount(); ++i) {
        lImage::LevelInfo level;
        const uint8_t* source = image.GetLevelData(i);
        // Stops at the first level either side lacks. If Init refused the sides, the mip count is
        // 0 and nothing is copied.
        if (!source || !texture->GetLevel(i, level))
            break;
        std::memcpy(level.m_pData, source, level.m_uSize);
    }
    return texture;
}

// Fills in pointers into the texture's own block, so they are good only as long as that block is.
bool lrTextureResourcePC::GetLevel(uint32_t level, lImage::LevelInfo& info) const
{
    if (level >= GetMipCount())
        return false;
    const lImageFormat format = GetFormat();
    const uint32_t palette = GetPaletteSize();
    // The size of a chain of "level" levels is the offset of the next one: for level 2 it covers
    // the palette and levels 0 and 1.
    info.m_pData = m_pData + lImage::DataSize(format, GetWidth(), GetHeight(), 0, level);
    info.m_uSize = GetLevelSize(static_cast<int32_t>(level));
    info.m_uPaletteSize = palette;
    info.m_pPalette = palette ? reinterpret_cast<uint32_t*>(m_pData) : nullptr;
    info.m_eFormat = format;
    info.m_uWidth = lImage::LevelSide(GetWidth(), level);
    info.m_uHeight = lImage::LevelSide(GetHeight(), level);
    // Bits per row turned into bytes: 64 pixels of 16 bits give 128.
    info.m_uPitch = lImageFormat_GetBitsPerPixel(format) * info.m_uWidth / 8;
    return true;
}

} // namespace Kelvane_lib
