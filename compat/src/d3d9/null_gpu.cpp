// The recording device's back end: surfaces and textures without pixels (a lockable texture's copy is
// the device's), clears, presents and draws that only succeed. Buffers keep their bytes so that what
// the engine writes can be read back by tests.
#include "gpu.h"

#include <memory>
#include <new>

namespace compat::d3d9 {

namespace {

// Sizes, formats and buffer bytes are all that is kept here. The plain Gpu structs serve for
// storage, shaders and textures, and their virtual destructors let each Destroy method delete
// through the base pointer.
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
    // False tells the caller that there are no pixels; the output is left untouched.
    bool ReadPixel(GpuStorage*, UINT, UINT, D3DCOLOR*) override { return false; }
    bool ReadColour(GpuStorage*, std::vector<D3DCOLOR>*) override { return false; }

    GpuBuffer* CreateBuffer(UINT size, bool index, bool) override
    {
        auto* b = new NullBuffer;
        // The nothrow form turns a failed allocation into the null result that Gpu promises, and
        // the half-made buffer is deleted first. The bytes start uninitialised.
        b->bytes.reset(new (std::nothrow) BYTE[size]);
        if (!b->bytes) {
            delete b;
            return nullptr;
        }
        b->size = size;
        b->index = index;
        return b;
    }
    void DestroyBuffer(GpuBuffer* buffer) override { delete buffer; }
    void* MapBuffer(GpuBuffer* buffer, UINT offset, UINT, DWORD) override
    {
        // Gives a pointer straight into the kept bytes, so unmapping has nothing to copy back.
        // Flags are ignored: a discarding lock still sees the earlier contents. The offset is not
        // checked here; Buffer::Lock does that before it maps.
        return static_cast<NullBuffer*>(buffer)->bytes.get() + offset;
    }
    void UnmapBuffer(GpuBuffer*) override {}

    GpuShader* CreateShader(bool pixel, const char*, std::string*) override
    {
        // The GLSL is never looked at, so this reports no compile error and leaves the error
        // string alone.
        auto* s = new GpuShader;
        s->pixel = pixel;
        return s;
    }
    void DestroyShader(GpuShader* shader) override { delete shader; }

    HRESULT DrawIndexed(const GpuDrawState&, const GpuDraw&) override { return D3D_OK; }

    GpuTexture* CreateTexture(UINT width, UINT height, UINT levels, D3DFORMAT format) override
    {
        auto* t = new GpuTexture;
        t->width = width;
        t->height = height;
        t->levels = levels;
        t->format = format;
        return t;
    }
    GpuTexture* ColourTexture(GpuStorage* colour) override
    {
        // The texture copies the surface's size and format and keeps no link to it, so the two can
        // be destroyed in either order.
        return CreateTexture(colour->width, colour->height, 1, colour->format);
    }
    void DestroyTexture(GpuTexture* texture) override { delete texture; }
    void UploadTexture(GpuTexture*, UINT, const void*) override {}

private:
    struct NullBuffer final : GpuBuffer {
        // Freed with the buffer; a mapped pointer is valid only until DestroyBuffer.
        std::unique_ptr<BYTE[]> bytes;
    };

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
