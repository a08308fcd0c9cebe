// Textures of the Direct3D 9 stand-in: a chain of levels with its store in the Gpu back end. Textures
// that can be locked keep a copy of every level in system memory, as the managed pool does; unlocking a
// level sends it to the store. A render-target texture's level 0 is a colour surface that can be set as
// the render target and sampled.
#pragma once

#include "objects.h"
#include "texel_layout.h"

#include <vector>

namespace compat::d3d9 {

class Texture final : public Counted<IDirect3DTexture9> {
public:
    // level0: format, usage, pool and size of level 0; colour: the render target's surface storage.
    Texture(Device* device, const D3DSURFACE_DESC& level0, UINT levels, GpuTexture* store, GpuStorage* colour);
    ~Texture() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    GpuTexture* store() const { return m_pStore; }
    // A level's surface went with its last reference.
    void SurfaceGone(UINT level);

private:
    struct Level {
        UINT width = 0, height = 0;
        std::vector<BYTE> bytes; // lockable textures only
        bool locked = false;
        bool readOnly = false;
        Surface* surface = nullptr; // handed out by GetSurfaceLevel, alive while referenced
    };
    bool Lockable() const;
    D3DSURFACE_DESC LevelDesc(UINT level) const;

    D3DSURFACE_DESC m_desc;
    TexelLayout m_layout;
    std::vector<Level> m_levels;
    GpuTexture* m_pStore;
    GpuStorage* m_pColour;
};

} // namespace compat::d3d9
