// IDirect3D9: one adapter with frozen caps, its display modes, and device creation on the chosen back end.
#pragma once

#include "compat/d3d9hooks.h"

#include <vector>

namespace compat::d3d9 {

// Lives on the heap under its reference count: the private destructor leaves Release as the way to
// destroy it.
class Direct3D final : public IDirect3D9 {
public:
    explicit Direct3D(Backend backend);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

    // Follows the back end given at construction, not the current global choice.
    bool recording() const { return m_eBackend == Backend::Recording; }
    static void FillCaps(D3DCAPS9* caps);

private:
    ~Direct3D() = default;
    // Has to run before m_desktop or m_modes is read; the mode queries call it themselves, and
    // repeated calls return at once.
    void LoadModes();

    // Starts at one, the reference owned by whoever created the object.
    ULONG m_uRefs = 1;
    Backend m_eBackend;
    bool m_bModesLoaded = false;
    // All zero until LoadModes has run.
    D3DDISPLAYMODE m_desktop = {};
    std::vector<D3DDISPLAYMODE> m_modes;
};

} // namespace compat::d3d9
