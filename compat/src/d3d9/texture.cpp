/*
 * Sizes a texture's mip chain, keeps the system-memory copies that locking needs and passes them
 * to the Gpu store. The constructor works out each level's size and gives the levels of a lockable
 * texture a zeroed copy. LockRect hands out a pointer into that copy and marks the level locked;
 * UnlockRect clears the mark and, unless the lock was read-only, uploads the copy. GetSurfaceLevel
 * keeps one Surface per level as a plain pointer, which SurfaceGone must clear when that surface
 * goes.
 */
#include "texture.h"

#include "device.h"

#include <cstring>

namespace compat::d3d9 {

// The pairs are blockBytes and blockSide. A DXT1 level 10 texels wide takes (10 + 3) / 4 = 3
// blocks a row, so its pitch is 24 bytes. An unlisted format leaves the layout untouched.
bool TextureLayout(D3DFORMAT format, TexelLayout* layout)
{
    switch (format) {
    case D3DFMT_DXT1: *layout = {8, 4}; return true;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: *layout = {16, 4}; return true;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: *layout = {4, 1}; return true;
    case D3DFMT_R8G8B8: *layout = {3, 1}; return true;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_V8U8: *layout = {2, 1}; return true;
    case D3DFMT_A8:
    case D3DFMT_L8: *layout = {1, 1}; return true;
    default: return false;
    }
}

Texture::Texture(Device* device, const D3DSURFACE_DESC& level0, UINT levels, GpuTexture* store, GpuStorage* colour)
    : Counted(device, level0.Pool, {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9,
                                    &IID_IDirect3DTexture9}),
      m_desc(level0), m_levels(levels), m_pStore(store), m_pColour(colour)
{
    // Has to precede the loop, where LevelBytes reads the layout.
    TextureLayout(m_desc.Format, &m_layout);
    for (UINT i = 0; i < levels; ++i) {
        Level& l = m_levels[i];
        // Sides halve per level but stop at 1: level 5 of a 64 x 16 texture is 2 x 1.
        l.width = m_layout.Side(m_desc.Width, i);
        l.height = m_layout.Side(m_desc.Height, i);
        if (Lockable())
            l.bytes.assign(m_layout.LevelBytes(l.width, l.height), 0);
    }
}

Texture::~Texture()
{
    Gpu& gpu = device()->gpu();
    gpu.DestroyTexture(m_pStore);
    if (m_pColour)
        gpu.Destroy(m_pColour);
}

bool Texture::Lockable() const
{
    // Direct3D locks managed textures and dynamic ones in the default pool; render targets never.
    if (m_desc.Usage & D3DUSAGE_RENDERTARGET)
        return false;
    return m_desc.Pool != D3DPOOL_DEFAULT || (m_desc.Usage & D3DUSAGE_DYNAMIC);
}

D3DSURFACE_DESC Texture::LevelDesc(UINT level) const
{
    D3DSURFACE_DESC d = m_desc;
    d.Width = m_levels[level].width;
    d.Height = m_levels[level].height;
    return d;
}

HRESULT Texture::GetDevice(IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    device()->AddRef();
    *out = device();
    return D3D_OK;
}

DWORD Texture::GetLevelCount() { return static_cast<DWORD>(m_levels.size()); }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (!desc || level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    *desc = LevelDesc(level);
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface)
{
    device()->Note("Texture::GetSurfaceLevel", this, level);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    Level& l = m_levels[level];
    // Made on first request; later calls return the same object until SurfaceGone resets the
    // pointer.
    if (!l.surface) {
        // Only level 0 of a render target is drawn into; the others are locked through the texture.
        const bool target = m_pColour && level == 0;
        l.surface = new Surface(this, level, target ? SurfaceKind::RenderTarget : SurfaceKind::TextureLevel,
                                LevelDesc(level), target ? m_pColour : nullptr);
    }
    l.surface->AddRef();
    *surface = l.surface;
    return D3D_OK;
}

void Texture::SurfaceGone(UINT level)
{
    if (level < m_levels.size())
        m_levels[level].surface = nullptr;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    device()->Note("Texture::LockRect", this, level, flags);
    if (!locked)
        return D3DERR_INVALIDCALL;
    // Cleared before the checks, so a refused lock leaves the caller a null pointer and no pitch.
    locked->pBits = nullptr;
    locked->Pitch = 0;
    // TakeLockFailure stands last: a call that is refused anyway never reaches it.
    if (level >= m_levels.size() || !Lockable() || m_levels[level].locked || device()->TakeLockFailure())
        return D3DERR_INVALIDCALL;
    Level& l = m_levels[level];
    RECT r = {0, 0, static_cast<LONG>(l.width), static_cast<LONG>(l.height)};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // Blocks are locked whole: a rectangle of a block format starts and ends on block edges.
        const auto side = static_cast<LONG>(m_layout.blockSide);
        // The right and bottom edges may also lie on the level's own border: in a DXT level 10
        // texels wide, right = 10 is accepted although 10 is no multiple of 4.
        if (rect->left % side || rect->top % side || (rect->right % side && rect->right != r.right) ||
            (rect->bottom % side && rect->bottom != r.bottom))
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    const UINT pitch = m_layout.Pitch(l.width);
    locked->Pitch = static_cast<INT>(pitch);
    // Offsets count in blocks. In a DXT1 level 64 wide the pitch is 128, so left 8, top 4 gives 1
    // * 128 + 2 * 8 = 144 bytes.
    locked->pBits = l.bytes.data() + static_cast<size_t>(r.top / m_layout.blockSide) * pitch +
                    static_cast<size_t>(r.left / m_layout.blockSide) * m_layout.blockBytes;
    l.locked = true;
    l.readOnly = (flags & D3DLOCK_READONLY) != 0;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level)
{
    device()->Note("Texture::UnlockRect", this, level);
    if (level >= m_levels.size() || !m_levels[level].locked)
        return D3DERR_INVALIDCALL;
    Level& l = m_levels[level];
    l.locked = false;
    // The pointer passed is the start of the level, even when only a rectangle was locked.
    if (!l.readOnly)
        device()->gpu().UploadTexture(m_pStore, level, l.bytes.data());
    return D3D_OK;
}

} // namespace compat::d3d9
