// The GL back end: one OpenGL 3.3 core context per device, made on a hidden window of its own so that
// application windows can come and go; after a present it stays current on the presented window.
// Surfaces are textures (colour) and renderbuffers (depth), drawn through one framebuffer object;
// Present blits the back buffer into the window, upside down because surfaces keep Direct3D's top row
// first. The draw path (gl_draw.cpp, gl_program.cpp) shadows the GL state it sets, so that a draw
// sends only what changed: code that binds textures or buffers elsewhere puts the old binding back.
#pragma once

#include "gpu.h"

#include "compat/glsl_interface.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <map>
#include <utility>

namespace compat::d3d9 {

// Counts one GL call of the draw path (compat::d3d9::GLCallCount).
extern unsigned long long g_glCalls;
#define KGL(call) (++::compat::d3d9::g_glCalls, (call))

struct GLStorage final : GpuStorage {
    GLuint texture = 0;
    GLuint renderbuffer = 0;
    bool stencil = false;
};

struct GLBuffer final : GpuBuffer {
    GLuint name = 0;
};

struct GLShader final : GpuShader {
    GLuint name = 0;
};

// A texture's GL object (gl_texture.cpp). A render-target texture's object is its colour storage's,
// which the storage owns.
struct GLTexture : GpuTexture {
    GLuint name = 0;
    bool owned = true;
};

// Puts the active unit's texture binding back when it goes: the draw path's shadow of the bindings
// stays true while textures are made and filled.
class KeepTextureBinding {
public:
    KeepTextureBinding() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_bound); }
    ~KeepTextureBinding() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_bound)); }
    KeepTextureBinding(const KeepTextureBinding&) = delete;
    KeepTextureBinding& operator=(const KeepTextureBinding&) = delete;

private:
    GLint m_bound = 0;
};

class GLGpu final : public Gpu {
public:
    ~GLGpu() override;
    HRESULT Open(HWND) override;
    GpuStorage* CreateColour(UINT width, UINT height, D3DFORMAT format) override;
    GpuStorage* CreateDepthStencil(UINT width, UINT height, D3DFORMAT format) override;
    void Destroy(GpuStorage* storage) override;
    HRESULT Clear(const GpuTarget& target, DWORD count, const RECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil) override;
    HRESULT Present(GpuStorage* colour, HWND window, bool windowed, UINT interval) override;
    void SetFullScreen(HWND window, bool fullScreen) override;
    bool ReadPixel(GpuStorage* colour, UINT x, UINT y, D3DCOLOR* argb) override;
    bool ReadColour(GpuStorage* colour, std::vector<D3DCOLOR>* argb) override;

    GpuBuffer* CreateBuffer(UINT size, bool index, bool dynamic) override;
    void DestroyBuffer(GpuBuffer* buffer) override;
    void* MapBuffer(GpuBuffer* buffer, UINT offset, UINT size, DWORD flags) override;
    void UnmapBuffer(GpuBuffer* buffer) override;
    GpuShader* CreateShader(bool pixel, const char* glsl, std::string* error) override;
    void DestroyShader(GpuShader* shader) override;
    HRESULT DrawIndexed(const GpuDrawState& state, const GpuDraw& draw) override;
    GpuTexture* CreateTexture(UINT width, UINT height, UINT levels, D3DFORMAT format) override;
    GpuTexture* ColourTexture(GpuStorage* colour) override;
    void DestroyTexture(GpuTexture* texture) override;
    void UploadTexture(GpuTexture* texture, UINT level, const void* data) override;

private:
    void MakeCurrent();
    // A rectangle of a colour surface as BGRA bytes, rows top first.
    bool ReadBack(GpuStorage* colour, GLint x, GLint y, GLsizei width, GLsizei height, void* bgra);
    static GLStorage* Describe(GLStorage* s, UINT width, UINT height, D3DFORMAT format);
    GpuStorage* Checked(GLStorage* s);
    bool Attach(GLStorage* colour, GLStorage* depth);

    // Draw path.
    bool OpenDrawPath();
    void CloseDrawPath();
    void BindCopyBuffer(GLuint name);
    void ApplyRenderStates(const GpuDrawState& state);
    void ApplyFixup(const GpuDrawState& state);
    void ApplySamplers(const GpuDrawState& state);
    void ApplyTextures(const GpuDrawState& state);
    void ApplyVertexInput(const GpuDrawState& state);
    void ApplyConstants(const GpuDrawState& state);
    // GL unbinds a deleted texture; so does the shadow, or a new texture given the same name would be
    // taken for bound.
    void ForgetTexture(GLuint name);
    // Writes into one of the uniform blocks: 0 vertex constants, 1 pixel constants, 2 fixup.
    void UploadUniforms(int block, UINT offset, UINT size, const void* data);
    // The linked program of a vertex and pixel stage (the fallback pixel stage for none); 0 if it fails.
    GLuint Program(GLShader* vertex, GLShader* pixel);

    SDL_Window* m_anchor = nullptr;
    SDL_GLContext m_context = nullptr;
    GLuint m_drawFbo = 0, m_readFbo = 0;
    GLStorage* m_colour = nullptr;
    GLStorage* m_depth = nullptr;
    bool m_attachedFbo = false;
    bool m_complete = false;
    SDL_Window* m_lastWindow = nullptr;
    int m_lastInterval = -1;

    // What GL holds, so that only differences are sent. Unknown until the first draw sets it all.
    struct Raster {
        bool depthTest, blend, cull, stencil;
        GLboolean depthMask;
        GLenum depthFunc, cullFace, polygonMode;
        GLenum srcRGB, dstRGB, srcAlpha, dstAlpha, equationRGB, equationAlpha;
        GLboolean colourMask[4];
        GLenum stencilFunc, stencilFail, stencilDepthFail, stencilPass;
        GLint stencilRef;
        GLuint stencilMask, stencilWriteMask;
        bool operator==(const Raster&) const = default;
    };
    Raster m_raster = {};
    bool m_bRasterKnown = false;
    glsl::Fixup m_fixup = {};
    bool m_bFixupKnown = false;
    struct Sampler {
        GLint wrapS, wrapT, wrapR, mag, min;
        float lodBias, minLod;
        float border[4]; // red, green, blue, alpha
        bool operator==(const Sampler&) const = default;
    };
    Sampler m_samplerValues[glsl::kSamplers] = {};
    bool m_bSamplersKnown = false;
    GLuint m_samplers[glsl::kSamplers] = {};
    GLuint m_boundTextures[glsl::kSamplers] = {};
    struct Attribute {
        bool enabled;
        GLuint buffer;
        GLint size;
        GLenum type;
        GLboolean normalised;
        GLsizei stride;
        uintptr_t offset;
        GLuint divisor;
        bool operator==(const Attribute&) const = default;
    };
    Attribute m_attributes[glsl::kAttributeLocations] = {};
    INT m_streamVertexShift = 0; // vertices the stream offsets are ahead of the attribute pointers
    GLuint m_vao = 0;
    GLuint m_arrayBuffer = 0, m_elementBuffer = 0, m_copyBuffer = 0;
    GLuint m_uniformBuffers[3] = {}; // vertex constants, pixel constants, fixup
    GLuint m_uniformTarget = 0;      // what GL_UNIFORM_BUFFER is bound to
    GLuint m_whiteTexture = 0;
    GLShader m_fallbackPixel;
    std::map<std::pair<GLShader*, GLShader*>, GLuint> m_programs;
    GLuint m_currentProgram = 0;
    D3DVIEWPORT9 m_viewport = {};
    bool m_bViewportKnown = false;
    bool m_bWarnedLink = false;
    bool m_bS3TC = false; // DXT textures
};

} // namespace compat::d3d9
