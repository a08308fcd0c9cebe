// The GL back end's surfaces, clears and presents (the draw path is in gl_draw.cpp and gl_program.cpp).
#include "gl_gpu.h"

#include "sdl_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

namespace compat::d3d9 {

namespace {

// Maps a Direct3D colour format to a sized GL internal format, or 0 for one with no mapping, which
// CreateColour turns into a null result. Component order is not kept here: the ARGB and ABGR
// layouts share GL_RGBA8, and ReadBack asks for BGRA whatever the storage holds. The X formats get
// a real alpha channel too.
GLenum ColourFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: return GL_RGBA8;
    case D3DFMT_A2R10G10B10: return GL_RGB10_A2;
    case D3DFMT_R5G6B5: return GL_RGB565;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return GL_RGB5_A1;
    case D3DFMT_A4R4G4B4: return GL_RGBA4;
    case D3DFMT_A16B16G16R16F: return GL_RGBA16F;
    case D3DFMT_A32B32G32R32F: return GL_RGBA32F;
    default: return 0;
    }
}

// Sets *stencil in every case, including the unsupported one that returns 0. Attach later uses
// that flag to pick the attachment point and Clear to drop stencil clears.
GLenum DepthFormat(D3DFORMAT format, bool* stencil)
{
    *stencil = false;
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    // The small stencil formats are widened to 24 depth and 8 stencil bits, so each has at least
    // the precision asked for.
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4: *stencil = true; return GL_DEPTH24_STENCIL8;
    default: return 0;
    }
}

// Write masks and scissor as they were, put back after a clear that must ignore them.
class SavedClearState {
public:
    // glClear obeys the write masks, so a draw that left, say, depth writes off would turn a depth
    // clear into nothing. The old values are read first, then all masks are opened. Scissoring is
    // only recorded; the user of this class sets it as needed.
    SavedClearState()
    {
        glGetBooleanv(GL_COLOR_WRITEMASK, m_colour);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &m_depth);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &m_stencil);
        m_scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, m_box);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFFFFFFFFu);
    }
    // Putting the state back keeps the draw path's record of what GL holds true. The clear values
    // are not restored, since Clear and Present set their own before clearing.
    ~SavedClearState()
    {
        glColorMask(m_colour[0], m_colour[1], m_colour[2], m_colour[3]);
        glDepthMask(m_depth);
        glStencilMask(static_cast<GLuint>(m_stencil));
        if (m_scissor)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        glScissor(m_box[0], m_box[1], m_box[2], m_box[3]);
    }

private:
    GLboolean m_colour[4];
    GLboolean m_depth;
    GLint m_stencil;
    GLboolean m_scissor;
    GLint m_box[4];
};

} // namespace

GLGpu::~GLGpu()
{
    // Without a context there is nothing to free: Open has already destroyed the window if the
    // context could not be made. If Open failed later, in OpenDrawPath, the context is still set
    // and is cleaned up here.
    if (!m_context)
        return;
    // GL deletes names in the current context, so this one must be current before the objects go,
    // and it is released before being deleted itself.
    MakeCurrent();
    CloseDrawPath();
    glDeleteFramebuffers(1, &m_drawFbo);
    glDeleteFramebuffers(1, &m_readFbo);
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(m_context);
    SDL_DestroyWindow(m_anchor);
}

HRESULT GLGpu::Open(HWND)
{
    if (!sdl::InstallWindowBackend())
        return D3DERR_NOTAVAILABLE;
    m_anchor = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!m_anchor) {
        std::fprintf(stderr, "d3d9: no GL window: %s\n", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    m_context = SDL_GL_CreateContext(m_anchor);
    if (!m_context) {
        std::fprintf(stderr, "d3d9: no OpenGL 3.3 core context: %s\n", SDL_GetError());
        SDL_DestroyWindow(m_anchor);
        m_anchor = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    glGenFramebuffers(1, &m_drawFbo);
    glGenFramebuffers(1, &m_readFbo);
    // Rows are packed without padding. With GL's default alignment of 4, a row of three 16-bit
    // pixels would be taken as 8 bytes instead of 6.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Extension queries need a current context; SDL_GL_CreateContext has just made this one
    // current.
    m_bS3TC = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    if (!OpenDrawPath())
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

GpuStorage* GLGpu::CreateColour(UINT width, UINT height, D3DFORMAT format)
{
    const GLenum internal = ColourFormat(format);
    if (!internal)
        return nullptr;
    MakeCurrent();
    auto* s = Describe(new GLStorage, width, height, format);
    glGenTextures(1, &s->texture);
    {
        // The scope ends before Checked runs, so the previous binding is back before a failed
        // texture is destroyed.
        KeepTextureBinding keep;
        glBindTexture(GL_TEXTURE_2D, s->texture);
        // The storage has a single level. Without this limit GL would expect a full mipmap chain
        // and treat the texture as incomplete under a mipmapping filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // No pixels are passed, so the format and type arguments only have to be a valid pair; the
        // internal format decides the storage.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    return Checked(s);
}

GpuStorage* GLGpu::CreateDepthStencil(UINT width, UINT height, D3DFORMAT format)
{
    bool stencil;
    const GLenum internal = DepthFormat(format, &stencil);
    if (!internal)
        return nullptr;
    MakeCurrent();
    auto* s = Describe(new GLStorage, width, height, format);
    s->stencil = stencil;
    glGenRenderbuffers(1, &s->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, internal, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return Checked(s);
}

void GLGpu::Destroy(GpuStorage* storage)
{
    auto* s = static_cast<GLStorage*>(storage);
    MakeCurrent();
    // Attach compares pointers to decide whether anything changed. Dropping the record here stops
    // a later storage allocated at the same address from being taken for this one, and detaches
    // the GL objects before they are deleted.
    if (s == m_colour || s == m_depth) {
        Attach(nullptr, nullptr);
    }
    if (s->texture) {
        ForgetTexture(s->texture); // a render-target texture may have been sampled
        glDeleteTextures(1, &s->texture);
    }
    if (s->renderbuffer)
        glDeleteRenderbuffers(1, &s->renderbuffer);
    delete s;
}

HRESULT GLGpu::Present(GpuStorage* colour, HWND window, bool windowed, UINT interval)
{
    SDL_Window* native = sdl::NativeWindow(window);
    if (!native)
        return D3D_OK; // a window without a screen presence shows nothing
    auto* c = static_cast<GLStorage*>(colour);
    // The default framebuffer belongs to the current window, so the context must move to the
    // target window before the blit.
    if (SDL_GL_MakeCurrent(native, m_context) != 0) {
        std::fprintf(stderr, "d3d9: cannot present: %s\n", SDL_GetError());
        return D3DERR_DRIVERINTERNALERROR;
    }
    // Every interval other than immediate becomes a swap interval of 1.
    const int wanted = interval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
    // The interval is sent again only when the window or the value changes. m_lastInterval starts
    // at -1, so the first present sends it.
    if (native != m_lastWindow || wanted != m_lastInterval) {
        SDL_GL_SetSwapInterval(wanted);
        m_lastWindow = native;
        m_lastInterval = wanted;
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(native, &dw, &dh);
    const int w = static_cast<int>(c->width), h = static_cast<int>(c->height);
    int x0 = 0, y0 = 0, vw = dw, vh = dh;
    if (!windowed && dw > 0 && dh > 0) {
        // Full screen: the largest picture of the back buffer's shape, centred.
        if (static_cast<long long>(dw) * h > static_cast<long long>(dh) * w) {
            // The window is wider than the picture, so the height is filled: 640x480 on 1920x1080
            // gives vw = 1080 * 640 / 480 = 1440 and x0 = 240. The 64-bit product avoids overflow.
            vw = static_cast<int>(static_cast<long long>(dh) * w / h);
        } else {
            // The window is taller or the same shape, so the width is filled: 1920x1080 on
            // 1280x1024 gives vh = 720 and y0 = 152.
            vh = static_cast<int>(static_cast<long long>(dw) * h / w);
        }
        x0 = (dw - vw) / 2;
        y0 = (dh - vh) / 2;
    }
    // Reading goes through a framebuffer of its own, so the attachments recorded for m_drawFbo are
    // left alone.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c->texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    // The picture leaves bars, which would otherwise show old back buffer contents. A windowed
    // present stretches over the whole drawable and skips this.
    if (vw != dw || vh != dh) {
        SavedClearState saved;
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The destination's vertical edges are swapped: source row 0, the top, lands at y0 + vh, which
    // is the top in GL's upward window coordinates. An unscaled copy needs no filtering.
    glBlitFramebuffer(0, 0, w, h, x0, y0 + vh, x0 + vw, y0, GL_COLOR_BUFFER_BIT,
                      (vw == w && vh == h) ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(native);
    m_attachedFbo = false; // the context stays current on this window: switching back costs a frame's worth

    return D3D_OK;
}

bool GLGpu::ReadPixel(GpuStorage* colour, UINT x, UINT y, D3DCOLOR* argb)
{
    GLuint pixel = 0;
    if (!ReadBack(colour, static_cast<GLint>(x), static_cast<GLint>(y), 1, 1, &pixel))
        return false;
    *argb = pixel; // BGRA bytes read as a little-endian word are ARGB
    return true;
}

bool GLGpu::ReadColour(GpuStorage* colour, std::vector<D3DCOLOR>* argb)
{
    // The vector is sized before the read, so it has width * height entries even when ReadBack
    // fails.
    argb->assign(size_t(colour->width) * colour->height, 0);
    return ReadBack(colour, 0, 0, static_cast<GLsizei>(colour->width), static_cast<GLsizei>(colour->height),
                    argb->data());
}

// No row flip is needed, because y counts from the surface's top row. The caller's buffer must
// hold width * height * 4 bytes.
bool GLGpu::ReadBack(GpuStorage* colour, GLint x, GLint y, GLsizei width, GLsizei height, void* bgra)
{
    auto* c = static_cast<GLStorage*>(colour);
    if (!c->texture)
        return false;
    MakeCurrent();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c->texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    return glGetError() == GL_NO_ERROR;
}

void GLGpu::MakeCurrent()
{
    // Any window of ours will do for drawing into framebuffer objects; a destroyed one has let go.
    if (SDL_GL_GetCurrentContext() != m_context || SDL_GL_GetCurrentWindow() == nullptr)
        SDL_GL_MakeCurrent(m_anchor, m_context);
}

GLStorage* GLGpu::Describe(GLStorage* s, UINT width, UINT height, D3DFORMAT format)
{
    s->width = width;
    s->height = height;
    s->format = format;
    return s;
}

// Ends both create methods: a GL error, such as running out of memory, frees the half-made storage
// through Destroy and gives the caller null.
GpuStorage* GLGpu::Checked(GLStorage* s)
{
    if (glGetError() == GL_NO_ERROR)
        return s;
    Destroy(s);
    return nullptr;
}

bool GLGpu::Attach(GLStorage* colour, GLStorage* depth)
{
    // Binding comes before the early return because Present leaves the window's framebuffer bound
    // for drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    if (m_attachedFbo && colour == m_colour && depth == m_depth)
        return m_complete;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour ? colour->texture : 0, 0);
    // Both depth and stencil are detached first. Otherwise, going from a depth-stencil buffer to a
    // depth-only one would leave the old stencil attached.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depth)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depth->renderbuffer);
    glDrawBuffer(colour ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    m_colour = colour;
    m_depth = depth;
    m_attachedFbo = true;
    // An empty framebuffer counts as complete here, since GL would report a missing attachment
    // when Destroy detaches everything.
    m_complete = !(colour || depth) || glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return m_complete;
}

HRESULT GLGpu::Clear(const GpuTarget& target, DWORD count, const RECT* rects, DWORD flags, D3DCOLOR colour, float z,
                     DWORD stencil)
{
    MakeCurrent();
    auto* c = static_cast<GLStorage*>(target.colour);
    auto* d = static_cast<GLStorage*>(target.depth);
    if (!Attach(c, d))
        return D3DERR_INVALIDCALL;
    // Flags for a buffer the target lacks are dropped, not refused; if none remain, the call
    // succeeds without clearing.
    GLbitfield mask = 0;
    if ((flags & D3DCLEAR_TARGET) && c)
        mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & D3DCLEAR_ZBUFFER) && d)
        mask |= GL_DEPTH_BUFFER_BIT;
    if ((flags & D3DCLEAR_STENCIL) && d && d->stencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (!mask)
        return D3D_OK;
    SavedClearState saved;
    // D3DCOLOR is packed as ARGB: 0x80FF0000 gives red 1.0, green and blue 0, and alpha 128 / 255,
    // about 0.5.
    glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                 ((colour >> 24) & 0xFF) / 255.0f);
    glClearDepth(z);
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
    glEnable(GL_SCISSOR_TEST);
    // Only the listed rectangles are cleared, so a count of 0 clears nothing and a full clear
    // needs a rectangle covering the surface. Left 10, top 20, right 110, bottom 70 becomes an
    // origin of 10, 20 and a size of 100 by 50.
    for (DWORD i = 0; i < count; ++i) {
        // Rows count from the top in the surface, as in Direct3D, so the rectangle needs no turning.
        glScissor(rects[i].left, rects[i].top, rects[i].right - rects[i].left, rects[i].bottom - rects[i].top);
        glClear(mask);
    }
    return D3D_OK;
}

void GLGpu::SetFullScreen(HWND window, bool fullScreen) { sdl::SetFullScreen(window, fullScreen); }

std::unique_ptr<Gpu> MakeGLGpu() { return std::make_unique<GLGpu>(); }

// Answers from a cache after the first success. A failure is not remembered, so a later call tries
// again.
bool QueryGLIdentity(GLIdentity* identity)
{
    static GLIdentity cached;
    static bool known = false;
    if (!known) {
        if (!sdl::InstallWindowBackend())
            return false;
        SDL_Window* window = nullptr;
        SDL_GLContext context = nullptr;
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        // A context that is already current is queried as it is; a temporary hidden window and
        // context are made only when there is none.
        if (!previous) {
            window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            context = window ? SDL_GL_CreateContext(window) : nullptr;
            if (!context) {
                if (window)
                    SDL_DestroyWindow(window);
                return false;
            }
        }
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // glGetString can return null, which is kept as an empty text.
        cached.renderer = renderer ? renderer : "";
        cached.version = version ? version : "";
        glGetIntegerv(GL_MAJOR_VERSION, &cached.major);
        glGetIntegerv(GL_MINOR_VERSION, &cached.minor);
        if (context) {
            SDL_GL_MakeCurrent(nullptr, nullptr);
            SDL_GL_DeleteContext(context);
            SDL_DestroyWindow(window);
        } else {
            SDL_GL_MakeCurrent(previousWindow, previous);
        }
        known = true;
    }
    *identity = cached;
    return true;
}

} // namespace compat::d3d9
