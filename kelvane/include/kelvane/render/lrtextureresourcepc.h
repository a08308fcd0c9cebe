// lrTextureResourcePC: the engine's texture. Pixel data for a chain of levels in one of lImage's
// formats stays in system memory for the texture's life; the Direct3D texture is made from it at the
// first bind, and again on a new device, so no device change or loss loses content. Shared through
// RcPtr; lRender::SetTexture binds it.
#pragma once

#include "kelvane/containers/rcptr.h"
#include "kelvane/image/limage.h"

#include "compat/d3d9.h"

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

class lrTextureResourcePC : public lRcCounted {
public:
    // The format word: pixel format in bits 0-7, mip count 8-11, log2 width 12-15, log2 height 16-19,
    // log2 depth 20-23 (0), then these two.
    enum : uint32_t {
        kRenderTarget = 1u << 24, // the Direct3D texture is made and owned elsewhere and bound as it is
        kDynamic = 1u << 25,      // the data may change; m_bDirty asks for a new upload
    };
    static constexpr uint32_t kMaxLog2Side = 15; // what the 4-bit fields hold
    static constexpr uint32_t kMaxMipCount = 15;

    lrTextureResourcePC();
    ~lrTextureResourcePC();
    lrTextureResourcePC(const lrTextureResourcePC&) = delete;
    lrTextureResourcePC& operator=(const lrTextureResourcePC&) = delete;

    // False, and nothing changed, unless the sides are powers of two that the format word can hold
    // and the mip count and format fit their fields.
    bool Init(uint32_t width, uint32_t height, uint32_t mipCount, uint32_t format, void* data, bool dynamic);
    // A static texture whose data block the caller fills; null when the block cannot be had.
    static lrTextureResourcePC* Create(uint32_t width, uint32_t height, uint32_t mipCount, uint32_t format);
    // The image's palette and levels copied; null when the block cannot be had.
    static lrTextureResourcePC* CreateFromImage(const lImage& image);

    // False for a level at or past the mip count, and the description is left as it was.
    bool GetLevel(uint32_t level, lImage::LevelInfo& info) const;
    uint32_t GetMipCount() const { return (m_uFormat >> 8) & 0xF; }
    lImageFormat GetFormat() const { return static_cast<lImageFormat>(m_uFormat & 0xFF); }
    uint32_t GetWidth() const { return 1u << ((m_uFormat >> 12) & 0xF); }
    uint32_t GetHeight() const { return 1u << ((m_uFormat >> 16) & 0xF); }
    // Level sizes follow lImage's rule: sides halve down to one pixel, blocks are whole.
    size_t GetLevelSize(int32_t level) const;
    size_t GetDataSize() const;
    uint32_t GetPaletteSize() const;
    bool IsRenderTarget() const { return (m_uFormat & kRenderTarget) != 0; }
    bool IsDynamic() const { return (m_uFormat & kDynamic) != 0; }

    // The Direct3D format of a pixel format index; D3DFMT_UNKNOWN for those without one.
    static D3DFORMAT GetD3DFormat(uint32_t format);

    void* m_pOwnedBlock = nullptr;
    uint32_t m_aReserved[6] = {};
    uint32_t m_uFormat = 0;
    uint8_t* m_pData = nullptr; // the palette, then every level, largest first
    bool m_bDirty = false;
    IDirect3DTexture9* m_pD3DTexture = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr; // the one the Direct3D texture was made on
};

} // namespace Kelvane_lib
