// The recording device's back end: surfaces without pixels, clears and presents that only succeed.
#include "gpu.h"

namespace compat::d3d9 {

namespace {

class NullGpu final : public Gpu {
public:
    HRESULT Open(HWND) override { return D3D_OK; }
    GpuStorage* CreateColour(UINT width, UINT height, D3DFORMAT format) override
    {
        return Make(width, height, format);
    }
    GpuStorage* CreateDepthStencil(UINT width, UINT height, D3DFORMAT format) override
    {
        return Make(width, height, format);
    }
    void Destroy(GpuStorage* storage) override { delete storage; }
    HRESULT Clear(const GpuTarget&, DWORD, const RECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
    HRESULT Present(GpuStorage*, HWND, bool, UINT) override { return D3D_OK; }
    void SetFullScreen(HWND, bool) override {}
    bool ReadPixel(GpuStorage*, UINT, UINT, D3DCOLOR*) override { return false; }

private:
    static GpuStorage* Make(UINT width, UINT height, D3DFORMAT format)
    {
        auto* s = new GpuStorage;
        s->width = width;
        s->height = height;
        s->format = format;
        return s;
    }
};

} // namespace

std::unique_ptr<Gpu> MakeNullGpu() { return std::make_unique<NullGpu>(); }

} // namespace compat::d3d9
