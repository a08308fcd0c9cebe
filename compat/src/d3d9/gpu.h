// What a device asks of the machine that draws: storage for surfaces, clears, presents and read-back.
// The GL back end does it with OpenGL 3.3 core; the null back end keeps no pixels (recording device).
// Colour storage keeps Direct3D's row order: row 0 is the top row, and Present turns it the right way up.
#pragma once

#include "compat/d3d9.h"

#include <memory>
#include <string>

namespace compat::d3d9 {

// One back end's pixels of a surface; each back end derives its own.
struct GpuStorage {
    virtual ~GpuStorage() = default;
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

struct GpuTarget {
    GpuStorage* colour = nullptr;
    GpuStorage* depth = nullptr;
};

class Gpu {
public:
    virtual ~Gpu() = default;
    // Prepares drawing for a device whose focus window is given; a failure code refuses the device.
    virtual HRESULT Open(HWND focusWindow) = 0;
    // Null when the format has no storage or memory ran out.
    virtual GpuStorage* CreateColour(UINT width, UINT height, D3DFORMAT format) = 0;
    virtual GpuStorage* CreateDepthStencil(UINT width, UINT height, D3DFORMAT format) = 0;
    virtual void Destroy(GpuStorage* storage) = 0;
    // Clears the given rectangles (already cut to the viewport and the target) of the target.
    virtual HRESULT Clear(const GpuTarget& target, DWORD count, const RECT* rects, DWORD flags, D3DCOLOR colour,
                          float z, DWORD stencil) = 0;
    // Shows a colour surface in a window: stretched to the client area when windowed, fitted with its
    // aspect kept (black bars) in full screen.
    virtual HRESULT Present(GpuStorage* colour, HWND window, bool windowed, UINT interval) = 0;
    // Puts the device window in desktop full screen or back into a window.
    virtual void SetFullScreen(HWND window, bool fullScreen) = 0;
    virtual bool ReadPixel(GpuStorage* colour, UINT x, UINT y, D3DCOLOR* argb) = 0;
};

std::unique_ptr<Gpu> MakeGLGpu();
// What the GL driver says of itself, for the adapter identifier; false when no GL context opens.
struct GLIdentity {
    std::string renderer, version;
    int major = 0, minor = 0;
};
bool QueryGLIdentity(GLIdentity* identity);
std::unique_ptr<Gpu> MakeNullGpu();

} // namespace compat::d3d9
