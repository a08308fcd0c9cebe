/*
 * Implements the lifetime rules of the Direct3D objects, and the surfaces and swap chains built on
 * them. An object has external references, device holds and an ownership flag; ReleaseExternal,
 * Drop and Disown each end one of these and then let FreeIfUnused delete the object when none is
 * left. A surface works in one of two ways: on its own, with its storage or system-memory pixels,
 * or as a level of a texture, which it holds and to which a TextureLevel surface passes its locks.
 * A swap chain keeps its back buffer through the ownership flag.
 */
#include "objects.h"

#include "device.h"
#include "texture.h"

#include <cstring>

namespace compat::d3d9 {

// A new object has no references, holds or owner, and nothing deletes it until one of them is
// given up. Whoever creates it must therefore take one.
Object::Object(Device* device, D3DPOOL pool) : m_pDevice(device), m_ePool(pool), m_iId(device->NextObjectId())
{
    // Only the base part is built at this point, so virtual calls on the object would not yet
    // reach the derived class.
    m_pDevice->ObjectCreated(this);
}

// Runs after the derived destructors, which is why ~Surface can still use device().
Object::~Object() { m_pDevice->ObjectDestroyed(this); }

ULONG Object::AddRefExternal() { return ++m_uExternal; }

ULONG Object::ReleaseExternal()
{
    if (m_uExternal == 0)
        return 0; // one Release too many: ignored rather than freeing what the device still uses
    // Copied first because FreeIfUnused may delete this object, after which m_uExternal is gone.
    const ULONG refs = --m_uExternal;
    FreeIfUnused();
    return refs;
}

void Object::Hold() { ++m_uHolds; }

void Object::Drop()
{
    // The count is unsigned, so a Drop too many must not take it below 0, where it would wrap and
    // keep the object forever.
    if (m_uHolds > 0)
        --m_uHolds;
    FreeIfUnused();
}

void Object::Disown()
{
    m_bOwned = false;
    FreeIfUnused();
}

void Object::FreeIfUnused()
{
    // May delete the object, so callers must not touch a member afterwards. A back buffer with one
    // external reference survives Disown and goes here at the Release that takes the count from 1
    // to 0.
    if (m_uExternal == 0 && m_uHolds == 0 && !m_bOwned)
        delete this;
}

// A cross cast from the interface side to the Object side of Counted; an IUnknown implemented by
// some other class gives null.
Object* Object::From(IUnknown* object) { return object ? dynamic_cast<Object*>(object) : nullptr; }

UINT BytesPerPixel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: return 2;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8:
    case D3DFMT_L8: return 1;
    case D3DFMT_A16B16G16R16F: return 8;
    case D3DFMT_A32B32G32R32F: return 16;
    default: return 0;
    }
}

bool IsDepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D16: return true;
    default: return false;
    }
}

bool HasStencilBits(D3DFORMAT format)
{
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4;
}

bool HasAlphaBits(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_A32B32G32R32F: return true;
    default: return false;
    }
}

Surface::Surface(Device* device, SurfaceKind kind, const D3DSURFACE_DESC& desc, GpuStorage* storage)
    : Counted(device, desc.Pool, {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DSurface9}),
      m_eKind(kind), m_desc(desc), m_pStorage(storage)
{
    // Widened to size_t before multiplying so that large sizes do not overflow 32 bits in a 64-bit
    // build. A 640 x 480 surface at 4 bytes per pixel takes 1,228,800 zeroed bytes.
    if (kind == SurfaceKind::Plain)
        m_pixels.assign(static_cast<size_t>(desc.Width) * desc.Height * BytesPerPixel(desc.Format), 0);
}

Surface::Surface(Texture* container, UINT level, SurfaceKind kind, const D3DSURFACE_DESC& desc, GpuStorage* storage)
    : Counted(container->device(), desc.Pool, {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DSurface9}),
      m_eKind(kind), m_desc(desc), m_pStorage(storage), m_pContainer(container), m_uLevel(level)
{
    m_pContainer->Hold();
}

Surface::~Surface()
{
    if (m_pContainer) {
        // SurfaceGone must come before Drop, which may delete the texture. The storage is left
        // alone here because it is the texture's.
        m_pContainer->SurfaceGone(m_uLevel);
        m_pContainer->Drop();
    } else if (m_pStorage) {
        device()->gpu().Destroy(m_pStorage);
    }
}

HRESULT Surface::GetDevice(IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    device()->AddRef();
    *out = device();
    return D3D_OK;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = m_desc;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    device()->Note("Surface::LockRect", this, flags);
    if (m_eKind == SurfaceKind::TextureLevel)
        return m_pContainer->LockRect(m_uLevel, locked, rect, flags);
    // Render targets and depth buffers without a lockable flag cannot be locked in Direct3D either.
    if (!locked || m_bLocked || m_eKind != SurfaceKind::Plain)
        return D3DERR_INVALIDCALL;
    RECT r = {0, 0, static_cast<LONG>(m_desc.Width), static_cast<LONG>(m_desc.Height)};
    if (rect) {
        // Empty and inverted rectangles are refused as well as those that reach outside the
        // surface.
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    const UINT bpp = BytesPerPixel(m_desc.Format);
    locked->Pitch = static_cast<INT>(m_desc.Width * bpp);
    // The pitch is that of the whole surface even for a partial lock. With 64 pixels of 2 bytes it
    // is 128, so a rectangle at left 8, top 2 starts at byte 2 * 128 + 8 * 2 = 272.
    locked->pBits = m_pixels.data() + static_cast<size_t>(r.top) * locked->Pitch + static_cast<size_t>(r.left) * bpp;
    m_bLocked = true;
    return D3D_OK;
}

HRESULT Surface::UnlockRect()
{
    device()->Note("Surface::UnlockRect", this);
    if (m_eKind == SurfaceKind::TextureLevel)
        return m_pContainer->UnlockRect(m_uLevel);
    if (!m_bLocked)
        return D3DERR_INVALIDCALL;
    m_bLocked = false;
    return D3D_OK;
}

bool Surface::HasStencil() const { return HasStencilBits(m_desc.Format); }

SwapChain::SwapChain(Device* device, const D3DPRESENT_PARAMETERS& params, Surface* backBuffer)
    : Counted(device, D3DPOOL_DEFAULT, {&IID_IUnknown, &IID_IDirect3DSwapChain9}), m_params(params),
      m_pBackBuffer(backBuffer)
{
    m_pBackBuffer->SetOwned();
}

// Gives up ownership instead of deleting: a program that still has a reference to the back buffer
// keeps it until its last Release.
SwapChain::~SwapChain() { m_pBackBuffer->Disown(); }

HRESULT SwapChain::Present(const RECT*, const RECT*, HWND destWindow, const RGNDATA*, DWORD flags)
{
    device()->Note("SwapChain::Present", this, flags);
    return device()->PresentChain(this, destWindow);
}

HRESULT SwapChain::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface)
{
    device()->Note("SwapChain::GetBackBuffer", this, index);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The chain has a single back buffer, so only index 0 is valid; *surface is already null when
    // this fails.
    if (index != 0 || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    m_pBackBuffer->AddRef();
    *surface = m_pBackBuffer;
    return D3D_OK;
}

HRESULT SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* params)
{
    if (!params)
        return D3DERR_INVALIDCALL;
    *params = m_params;
    return D3D_OK;
}

HRESULT SwapChain::GetDevice(IDirect3DDevice9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    device()->AddRef();
    *out = device();
    return D3D_OK;
}

} // namespace compat::d3d9
