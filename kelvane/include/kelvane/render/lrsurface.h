// Render surfaces: a window with a swap chain, back buffer and depth-stencil surface, described by
// lrSurfaceDesc. lRender::SurfaceCreate hands out the lrSurfaceInternal pointer as the caller's handle.
#pragma once

#include "compat/d3d9.h"

#include <cstdint>

namespace Kelvane_lib {

class lrSurfaceDesc {
public:
    enum : uint32_t {
        kWindowed = 0x10000,      // a window, not full screen
        kImmediate = 0x40000,     // present without waiting for the vertical retrace
        kHardwareCursor = 0x80000 // in full screen, the class cursor becomes the device cursor
    };

    lrSurfaceDesc();
    float GetAspect() const;

    uint32_t m_uWidth;
    uint32_t m_uHeight;
    uint32_t m_uColourBits;
    uint32_t m_uAlphaBits;
    uint32_t m_uDepthBits;
    uint32_t m_uStencilBits;
    uint32_t m_uFlags;
    HWND m_hWindow;       // null: the module makes (or reuses) its own window
    HICON m_hBigIcon;
    HICON m_hSmallIcon;
    const char* m_pTitle; // null: "DirectX 9"
};

namespace lRenderPC_Private {

class lrSurfaceInternal {
public:
    const lrSurfaceDesc& GetDesc() const { return m_Desc; }
    HWND GetWindow() const { return m_Params.hDeviceWindow; }

    lrSurfaceDesc m_Desc; // the caller's, with the bits of the chosen formats
    uint32_t m_uCreationFlags = 0;
    D3DPRESENT_PARAMETERS m_Params = {};
    IDirect3DSwapChain9* m_pSwapChain = nullptr;
    IDirect3DSurface9* m_pBackBuffer = nullptr;
    IDirect3DSurface9* m_pDepthStencil = nullptr;
    bool m_bActive = false;
    bool m_bDestroyable = true;
    bool m_bInSizeMove = false;
    bool m_bMinimised = false;
    bool m_bMaximised = false;
    bool m_bDeactivatedFullScreen = false;
    bool m_bAppActive = true;
};

// A render-to-texture surface; the module keeps the list, though nothing in the program adds to it.
struct lrSurfaceTexture {
    IDirect3DTexture9* m_pColourTexture = nullptr;
    IDirect3DTexture9* m_pDepthTexture = nullptr;
    lrSurfaceInternal m_Surface;
    bool m_bDepthAsTexture = false;
};

} // namespace lRenderPC_Private

} // namespace Kelvane_lib
