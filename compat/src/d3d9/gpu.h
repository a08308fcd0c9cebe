// What a device asks of the machine that draws: storage for surfaces, clears, presents and read-back.
// The GL back end does it with OpenGL 3.3 core; the null back end keeps no pixels (recording device).
// Colour storage keeps Direct3D's row order: row 0 is the top row, and Present turns it the right way up.
#pragma once

#include "compat/d3d9.h"

#include <memory>
#include <string>
#include <vector>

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

// A vertex or index buffer's store.
struct GpuBuffer {
    virtual ~GpuBuffer() = default;
    UINT size = 0;
    bool index = false;
};

// One compiled program stage (vertex or pixel) from a translated shader text.
struct GpuShader {
    virtual ~GpuShader() = default;
    bool pixel = false;
};

// A texture's store: every level of one format, sampled by draws.
struct GpuTexture {
    virtual ~GpuTexture() = default;
    UINT width = 0, height = 0, levels = 0; // of level 0
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

// What changed in GpuDrawState since the last draw; the back end looks only at what a bit names.
enum GpuChange : DWORD {
    kChangeTarget = 1u << 0,
    kChangeViewport = 1u << 1,
    kChangeRenderStates = 1u << 2,
    kChangeSamplers = 1u << 3,
    kChangeTextures = 1u << 4,
    kChangeVertexInput = 1u << 5,
    kChangeIndices = 1u << 6,
    kChangeProgram = 1u << 7,
    kChangeVertexConstants = 1u << 8,
    kChangePixelConstants = 1u << 9,
    kChangeAll = ~0u,
};

constexpr UINT kMaxStreams = 16;
constexpr UINT kVertexConstantCount = 256;
constexpr UINT kPixelConstantCount = 32;

// Everything a draw depends on, kept by the device as its setters run. The back end applies only what
// the change bits name and the device clears them after each draw.
struct GpuDrawState {
    DWORD changes = kChangeAll;
    GpuTarget target;
    D3DVIEWPORT9 viewport = {};
    const DWORD* renderStates = nullptr;                          // D3D_RENDERSTATE_COUNT values
    const DWORD (*samplerStates)[D3D_SAMPLERSTATE_COUNT] = nullptr; // D3D_SAMPLER_COUNT rows
    DWORD changedSamplers = 0xFFFF;                               // one bit per sampler
    GpuTexture* textures[D3D_SAMPLER_COUNT] = {};
    int declaration = 0; // object id of the declaration; 0: none
    const D3DVERTEXELEMENT9* elements = nullptr;
    UINT elementCount = 0;
    struct Stream {
        GpuBuffer* buffer = nullptr;
        UINT offset = 0, stride = 0;
    } streams[kMaxStreams];
    GpuBuffer* indices = nullptr;
    UINT indexSize = 2;
    GpuShader* vertexShader = nullptr;
    GpuShader* pixelShader = nullptr;
    const float* vertexConstants = nullptr; // four floats per register
    const float* pixelConstants = nullptr;
    UINT vertexFirst = 0, vertexEnd = kVertexConstantCount; // changed registers [first, end)
    UINT pixelFirst = 0, pixelEnd = kPixelConstantCount;
};

struct GpuDraw {
    D3DPRIMITIVETYPE type;
    INT baseVertex;
    UINT minIndex, numVertices; // the range of index values the draw reads
    UINT startIndex;
    UINT indexCount;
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
    // Every pixel of a colour surface as ARGB, top row first; false without pixels to read.
    virtual bool ReadColour(GpuStorage* colour, std::vector<D3DCOLOR>* argb) = 0;

    // Buffers: null when out of memory. Map gives the bytes [offset, offset + size) to write with
    // Direct3D's lock flags (D3DLOCK_DISCARD orphans the store, D3DLOCK_NOOVERWRITE writes without waiting).
    virtual GpuBuffer* CreateBuffer(UINT size, bool index, bool dynamic) = 0;
    virtual void DestroyBuffer(GpuBuffer* buffer) = 0;
    virtual void* MapBuffer(GpuBuffer* buffer, UINT offset, UINT size, DWORD flags) = 0;
    virtual void UnmapBuffer(GpuBuffer* buffer) = 0;

    // Compiles one stage from GLSL; null with the compiler's words in error.
    virtual GpuShader* CreateShader(bool pixel, const char* glsl, std::string* error) = 0;
    virtual void DestroyShader(GpuShader* shader) = 0;

    virtual HRESULT DrawIndexed(const GpuDrawState& state, const GpuDraw& draw) = 0;

    // Textures: null when the format has no storage here or memory ran out. A render-target texture's
    // store is its colour surface, drawn into and sampled alike. Upload replaces one level with bytes in
    // Direct3D's layout: rows top first at the level's tight pitch, blocks of 4 x 4 texels in rows of
    // blocks for the DXT formats.
    virtual GpuTexture* CreateTexture(UINT width, UINT height, UINT levels, D3DFORMAT format) = 0;
    virtual GpuTexture* ColourTexture(GpuStorage* colour) = 0;
    virtual void DestroyTexture(GpuTexture* texture) = 0;
    virtual void UploadTexture(GpuTexture* texture, UINT level, const void* data) = 0;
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
