// The object model of the Direct3D 9 stand-in: counted objects, surfaces and swap chains.
#pragma once

#include "compat/d3d9.h"
#include "gpu.h"

#include <vector>

namespace compat::d3d9 {

class Device;

// A counted object. External references come from AddRef and Release; holds come from the device
// (bindings such as the current render target, which Direct3D counts apart). Objects that the device
// owns (the implicit swap chain, its back buffer and the automatic depth-stencil surface) outlive their
// references and go with the device or at a Reset. Every object keeps its device alive.
class Object {
public:
    Object(Device* device, D3DPOOL pool);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ULONG AddRefExternal();
    ULONG ReleaseExternal();
    void Hold();
    void Drop();
    // The device gives up ownership; the object goes when its last reference goes.
    void Disown();

    Device* device() const { return m_pDevice; }
    int id() const { return m_iId; }
    D3DPOOL pool() const { return m_ePool; }
    ULONG externalRefs() const { return m_uExternal; }
    bool owned() const { return m_bOwned; }
    void SetOwned() { m_bOwned = true; }

    // The object behind an interface pointer of this stand-in, or null.
    static Object* From(IUnknown* object);

private:
    void FreeIfUnused();

    Device* m_pDevice;
    D3DPOOL m_ePool;
    int m_iId;
    ULONG m_uExternal = 0;
    ULONG m_uHolds = 0;
    bool m_bOwned = false;
};

// IUnknown for one interface, with the ids it answers to.
template <class Interface>
class Counted : public Interface, public Object {
public:
    Counted(Device* device, D3DPOOL pool, std::initializer_list<const IID*> ids) : Object(device, pool), m_ids(ids) {}
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        for (const IID* id : m_ids) {
            if (*id == riid) {
                *object = static_cast<Interface*>(this);
                AddRefExternal();
                return S_OK;
            }
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return AddRefExternal(); }
    ULONG Release() override { return ReleaseExternal(); }

private:
    std::vector<const IID*> m_ids;
};

// TextureLevel: a level of a texture that is no render target, locked through its texture.
enum class SurfaceKind { RenderTarget, DepthStencil, Plain, TextureLevel };

class Texture;

class Surface final : public Counted<IDirect3DSurface9> {
public:
    Surface(Device* device, SurfaceKind kind, const D3DSURFACE_DESC& desc, GpuStorage* storage);
    // A level of a texture, which the surface keeps alive; the storage stays the texture's.
    Surface(Texture* container, UINT level, SurfaceKind kind, const D3DSURFACE_DESC& desc, GpuStorage* storage);
    ~Surface() override;

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    SurfaceKind kind() const { return m_eKind; }
    const D3DSURFACE_DESC& desc() const { return m_desc; }
    GpuStorage* storage() const { return m_pStorage; }
    const std::vector<BYTE>& pixels() const { return m_pixels; } // plain surfaces only
    bool HasStencil() const;

private:
    SurfaceKind m_eKind;
    D3DSURFACE_DESC m_desc;
    GpuStorage* m_pStorage; // render targets and depth-stencil surfaces
    std::vector<BYTE> m_pixels; // plain surfaces live in system memory
    bool m_bLocked = false;
    Texture* m_pContainer = nullptr;
    UINT m_uLevel = 0;
};

class SwapChain final : public Counted<IDirect3DSwapChain9> {
public:
    SwapChain(Device* device, const D3DPRESENT_PARAMETERS& params, Surface* backBuffer);
    ~SwapChain() override;

    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const RGNDATA* dirty,
                    DWORD flags) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* params) override;
    HRESULT GetDevice(IDirect3DDevice9** device) override;

    const D3DPRESENT_PARAMETERS& params() const { return m_params; }
    Surface* backBuffer() const { return m_pBackBuffer; }

private:
    D3DPRESENT_PARAMETERS m_params;
    Surface* m_pBackBuffer; // owned with the swap chain
};

// Bytes per pixel of the formats a surface can hold in system memory; 0 for the others.
UINT BytesPerPixel(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool HasStencilBits(D3DFORMAT format);
bool HasAlphaBits(D3DFORMAT format);

} // namespace compat::d3d9
