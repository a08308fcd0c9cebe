// Texture bindings: the Direct3D texture of a texture resource made at its first bind on a device and
// filled level by level, the stages served, and the white default texture.
#include "lrenderpc_state.h"

#include "kelvane/platform/llog.h"

#include <algorithm>
#include <cstring>

namespace Kelvane_lib {

namespace lRenderPC_Private {

namespace {

// Copies every level into the Direct3D texture; a level that cannot be locked releases it.
bool Upload(lrTextureResourcePC& texture)
{
    const bool blocks = lImageFormat_GetFlags(texture.GetFormat()) & lImageFormatFlag_Compressed;
    for (uint32_t i = 0; i < texture.GetMipCount(); ++i) {
        lImage::LevelInfo level;
        texture.GetLevel(i, level);
        D3DLOCKED_RECT locked;
        if (FAILED(texture.m_pD3DTexture->LockRect(i, &locked, nullptr, 0))) {
            lPrintf("Fail setting mipmap images\n");
            ReleaseAndClear(texture.m_pD3DTexture);
            return false;
        }
        if (blocks) {
            std::memcpy(locked.pBits, level.m_pData, level.m_uSize);
        } else {
            const uint8_t* from = level.m_pData;
            auto* to = static_cast<uint8_t*>(locked.pBits);
            for (uint32_t row = 0; row < level.m_uHeight; ++row, from += level.m_uPitch, to += locked.Pitch)
                std::memcpy(to, from, level.m_uPitch);
        }
        texture.m_pD3DTexture->UnlockRect(i);
    }
    return true;
}

// The Direct3D texture of a resource on the device, made or filled again when needed; null when it
// cannot be had (tried again at the next bind).
IDirect3DTexture9* Prepare(lrTextureResourcePC& texture, IDirect3DDevice9* device)
{
    if (texture.IsRenderTarget())
        return texture.m_pD3DTexture;
    if (texture.m_pD3DTexture && texture.m_pDevice != device)
        ReleaseAndClear(texture.m_pD3DTexture);
    const bool refill = texture.IsDynamic() && texture.m_bDirty;
    if (!texture.m_pD3DTexture) {
        lImage::LevelInfo level0;
        if (!texture.GetLevel(0, level0))
            return nullptr;
        const D3DFORMAT format = lrTextureResourcePC::GetD3DFormat(static_cast<uint32_t>(level0.m_eFormat));
        if (FAILED(device->CreateTexture(level0.m_uWidth, level0.m_uHeight, texture.GetMipCount(), 0, format,
                                         D3DPOOL_MANAGED, &texture.m_pD3DTexture, nullptr))) {
            texture.m_pD3DTexture = nullptr;
            return nullptr;
        }
        texture.m_pDevice = device;
        Upload(texture);
    } else if (refill) {
        Upload(texture);
    }
    if (refill)
        texture.m_bDirty = false;
    return texture.m_pD3DTexture;
}

} // namespace

void DropStageTextures()
{
    lrRenderModule& m = Module();
    for (int stage = 0; stage < kTextureStages; ++stage) {
        m.m_Context.m_BoundTextures[stage] = RcPtr<lrTextureResourcePC>();
        m.m_pStageTextures[stage] = nullptr;
    }
}

void BindDefaultTextures(int stages)
{
    for (int stage = 0; stage < stages; ++stage)
        lRender::SetTexture(stage, RcPtr<lrTextureResourcePC>());
}

void CreateDefaultTexture()
{
    lrRenderModule& m = Module();
    if (m.m_DefaultTexture)
        return;
    lrTextureResourcePC* white = lrTextureResourcePC::Create(4, 4, 1, static_cast<uint32_t>(lImageFormat::ARGB_8888));
    if (!white)
        return;
    std::memset(white->m_pData, 0xFF, white->GetDataSize());
    m.m_DefaultTexture = RcPtr<lrTextureResourcePC>(white);
}

void ReleaseDefaultTexture() { Module().m_DefaultTexture = RcPtr<lrTextureResourcePC>(); }

} // namespace lRenderPC_Private

using namespace lRenderPC_Private;

void lRender::SetTexture(int32_t stage, const RcPtr<lrTextureResourcePC>& texture)
{
    lrRenderModule& m = Module();
    lrRenderContext& c = m.m_Context;
    if (stage < 0 || stage >= std::min<int32_t>(m.m_iTexturePipes, kTextureStages) || !c.m_pDevice)
        return;
    const RcPtr<lrTextureResourcePC> held = texture ? texture : m.m_DefaultTexture;
    IDirect3DTexture9* d3d = held ? Prepare(*held.Get(), c.m_pDevice) : nullptr;
    // The same object again costs nothing, unless its Direct3D texture is another than the stage has
    // (made at last after a failure, or again after a lost upload).
    if (c.m_BoundTextures[stage].Get() == held.Get() && m.m_pStageTextures[stage] == d3d)
        return;
    c.m_BoundTextures[stage] = held;
    m.m_pStageTextures[stage] = d3d;
    c.m_pDevice->SetTexture(static_cast<DWORD>(stage), d3d);
}

} // namespace Kelvane_lib
