// The GL back end's textures: one GL texture object per Direct3D texture, every level allocated at
// creation and replaced whole at each upload. Formats that GL orders differently from Direct3D are read
// with GL's reversed packed types or a swizzle, so no texel is converted on the way.
#include "gl_gpu.h"
#include "texel_layout.h"

namespace compat::d3d9 {

namespace {

// What GL needs to store one Direct3D format and sample it. CreateTexture uses all of it;
// UploadTexture looks it up again from the texture's format and leaves the swizzle alone, since GL
// keeps that with the texture object. For a compressed format the format and type fields are not
// read.
struct GLTexelFormat {
    GLenum internal, format, type;
    bool compressed;
    GLint swizzle[4];
};

constexpr GLint kRGBA[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
// For the X formats: the unused bits are still uploaded, but sampling returns 1 for alpha whatever
// they hold.
constexpr GLint kRGB1[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};

// The array reference makes the compiler insist on exactly four swizzle entries, whether a named
// constant or a braced list is passed.
GLTexelFormat Plain(GLenum internal, GLenum format, GLenum type, const GLint (&swizzle)[4])
{
    return {internal, format, type, false, {swizzle[0], swizzle[1], swizzle[2], swizzle[3]}};
}

GLTexelFormat Blocks(GLenum internal) { return {internal, 0, 0, true, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}}; }

// Direct3D names packed formats from the most significant bit down; its 32-bit ones lie in memory as
// B, G, R, A bytes.
bool GLFormat(D3DFORMAT format, GLTexelFormat* out)
{
    // A format without a case returns false and leaves *out unset, so callers must test the result
    // before they read it.
    switch (format) {
    // On a little-endian machine the colour 0x80FF4020 lies in memory as 20 40 FF 80, which
    // GL_BGRA reads as B = 0x20, G = 0x40, R = 0xFF, A = 0x80.
    case D3DFMT_A8R8G8B8: *out = Plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, kRGBA); return true;
    case D3DFMT_X8R8G8B8: *out = Plain(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, kRGB1); return true;
    case D3DFMT_A8B8G8R8: *out = Plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, kRGBA); return true;
    case D3DFMT_X8B8G8R8: *out = Plain(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, kRGB1); return true;
    // GL_RGB8 has no alpha channel and GL samples a missing alpha as 1, so the plain swizzle is
    // enough here.
    case D3DFMT_R8G8B8: *out = Plain(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, kRGBA); return true;
    case D3DFMT_R5G6B5: *out = Plain(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kRGBA); return true;
    // The reversed type puts the first component of GL_BGRA in the lowest bits: blue in 0-4, green
    // in 5-9, red in 10-14, alpha in 15. So 0xFC00 reads as full red with alpha 1.
    case D3DFMT_A1R5G5B5: *out = Plain(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, kRGBA); return true;
    case D3DFMT_X1R5G5B5: *out = Plain(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, kRGB1); return true;
    case D3DFMT_A4R4G4B4: *out = Plain(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, kRGBA); return true;
    case D3DFMT_X4R4G4B4: *out = Plain(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, kRGB1); return true;
    // Direct3D samples these as (0, 0, 0, a), (l, l, l, 1) and (u, v, 1, 1).
    case D3DFMT_A8: *out = Plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}); return true;
    case D3DFMT_L8: *out = Plain(GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}); return true;
    // U is the low byte and V the high one, both signed: 0x817F gives u = 127/127 = 1 and v =
    // -127/127 = -1.
    case D3DFMT_V8U8: *out = Plain(GL_RG8_SNORM, GL_RG, GL_BYTE, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}); return true;
    // The premultiplied forms decode as their plain twins; what the colour means is the program's affair.
    case D3DFMT_DXT1: *out = Blocks(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT); return true;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: *out = Blocks(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT); return true;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: *out = Blocks(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT); return true;
    default: return false;
    }
}

} // namespace

// GL may hand out a deleted name again, so an entry left in m_boundTextures would then stand for a
// different texture. DestroyTexture calls this before it deletes the name.
void GLGpu::ForgetTexture(GLuint name)
{
    for (GLuint& bound : m_boundTextures)
        if (bound == name)
            bound = 0;
}

GpuTexture* GLGpu::CreateTexture(UINT width, UINT height, UINT levels, D3DFORMAT format)
{
    GLTexelFormat f;
    TexelLayout layout;
    // The order matters: f is set only once GLFormat has succeeded, so f.compressed is read after
    // it. Zero levels must be refused because levels - 1 below would wrap around.
    if (!GLFormat(format, &f) || !TextureLayout(format, &layout) || (f.compressed && !m_bS3TC) || levels == 0)
        return nullptr;
    MakeCurrent();
    auto* t = new GLTexture;
    t->width = width;
    t->height = height;
    t->levels = levels;
    t->format = format;
    glGenTextures(1, &t->name);
    KeepTextureBinding keep;
    glBindTexture(GL_TEXTURE_2D, t->name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL treats a texture as incomplete if its mipmap chain stops before the maximum level. With 3
    // levels the maximum is 2, so a chain that ends before 1 x 1 can still be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    for (UINT level = 0; level < levels; ++level) {
        // UploadTexture works out its sizes with the same Side calls, so each upload covers
        // exactly the level allocated here.
        const UINT w = layout.Side(width, level), h = layout.Side(height, level);
        if (f.compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), f.internal, static_cast<GLsizei>(w),
                                   static_cast<GLsizei>(h), 0, static_cast<GLsizei>(layout.LevelBytes(w, h)),
                                   nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(f.internal),
                         static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, f.format, f.type, nullptr);
    }
    // GL keeps an error flag set until it is read, so one check after the loop catches a failed
    // allocation at any level. DestroyTexture then frees both the GL name and the object.
    if (glGetError() != GL_NO_ERROR) {
        DestroyTexture(t);
        return nullptr;
    }
    return t;
}

GpuTexture* GLGpu::ColourTexture(GpuStorage* colour)
{
    // The cast is unchecked: the storage must come from this back end. Only its texture name is
    // copied, so the storage has to outlive the returned object.
    auto* s = static_cast<GLStorage*>(colour);
    auto* t = new GLTexture;
    t->width = s->width;
    t->height = s->height;
    t->levels = 1;
    t->format = s->format;
    t->name = s->texture;
    // Makes DestroyTexture delete just the wrapper and UploadTexture do nothing, since the GL
    // texture belongs to the storage.
    t->owned = false;
    // The alpha of a target without alpha bits reads 1, whatever drawing left in the storage.
    if (s->format == D3DFMT_X8R8G8B8 || s->format == D3DFMT_X8B8G8R8 || s->format == D3DFMT_X1R5G5B5) {
        MakeCurrent();
        KeepTextureBinding keep;
        glBindTexture(GL_TEXTURE_2D, t->name);
        // The swizzle is state of the texture object and applies to sampling only; drawing into
        // the texture is not affected.
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, kRGB1);
    }
    return t;
}

void GLGpu::DestroyTexture(GpuTexture* texture)
{
    auto* t = static_cast<GLTexture*>(texture);
    if (t->owned && t->name) {
        MakeCurrent();
        ForgetTexture(t->name);
        glDeleteTextures(1, &t->name);
    }
    delete t;
}

void GLGpu::UploadTexture(GpuTexture* texture, UINT level, const void* data)
{
    auto* t = static_cast<GLTexture*>(texture);
    GLTexelFormat f;
    TexelLayout layout;
    // Borrowed colour textures, levels out of range and formats without a table entry are dropped
    // silently; the caller gets no sign of it.
    if (!t->owned || level >= t->levels || !GLFormat(t->format, &f) || !TextureLayout(t->format, &layout))
        return;
    MakeCurrent();
    KeepTextureBinding keep;
    glBindTexture(GL_TEXTURE_2D, t->name);
    const UINT w = layout.Side(t->width, level), h = layout.Side(t->height, level);
    if (f.compressed)
        glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(w),
                                  static_cast<GLsizei>(h), f.internal, static_cast<GLsizei>(layout.LevelBytes(w, h)),
                                  data);
    else
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(w),
                        static_cast<GLsizei>(h), f.format, f.type, data);
}

} // namespace compat::d3d9
