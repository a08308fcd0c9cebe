// The GL back end's draw path: buffers, the render, sampler and texture state of a draw, vertex input
// from the declaration and streams, shader constants, and the draw itself. Each piece of GL state is
// shadowed here and sent only when the Direct3D state behind it changed to a different GL value.
#include "gl_gpu.h"

#include <cstdio>
#include <cstring>

namespace compat::d3d9 {

unsigned long long g_glCalls = 0;

unsigned long long GLCallCount() { return g_glCalls; }

namespace {

// Serves both depth and stencil tests. D3DCMP_ALWAYS and unknown values share the default, which
// lets everything pass.
GLenum CompareFunc(DWORD f)
{
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// D3DBLEND_ONE and values without a case share the default of GL_ONE.
GLenum BlendFactor(DWORD b)
{
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE; // D3DBLEND_SRCALPHASAT
    case 14: return GL_CONSTANT_COLOR;     // D3DBLEND_BLENDFACTOR
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// D3DBLENDOP_ADD and unset or unknown values fall to the default, plain addition.
GLenum BlendEquation(DWORD op)
{
    switch (op) {
    case 2: return GL_FUNC_SUBTRACT; // D3DBLENDOP_SUBTRACT
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Operations 4 and 5 stop at the ends of the stencil range, while 7 and 8 wrap round.
// D3DSTENCILOP_KEEP falls to the default.
GLenum StencilOp(DWORD op)
{
    switch (op) {
    case 2: return GL_ZERO;
    case 3: return GL_REPLACE;
    case 4: return GL_INCR;
    case 5: return GL_DECR;
    case 6: return GL_INVERT;
    case 7: return GL_INCR_WRAP;
    case 8: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLint Wrap(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case 5: return GL_CLAMP_TO_EDGE; // D3DTADDRESS_MIRRORONCE: no GL 3.3 counterpart
    default: return GL_REPEAT;
    }
}

// GL packs Direct3D's separate minification and mip filters into one value: linear with point mips
// becomes GL_LINEAR_MIPMAP_NEAREST. With D3DTEXF_NONE for mips, the result is a filter that reads
// the base level only.
GLint MinFilter(DWORD min, DWORD mip)
{
    // Anisotropic filtering ranks above linear in Direct3D's numbering, so it is treated as linear
    // here.
    const bool linear = min >= D3DTEXF_LINEAR;
    switch (mip) {
    case D3DTEXF_NONE: return linear ? GL_LINEAR : GL_NEAREST;
    case D3DTEXF_POINT: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    default: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
}

GLenum Primitive(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Component count, type and normalisation of a declaration type in GL.
struct AttributeFormat {
    // Holds a count from 1 to 4, or GL_BGRA, which GL accepts in place of a count to read four
    // bytes in swapped order.
    GLint size;
    GLenum type;
    GLboolean normalised;
};
// D3DDECLTYPE_FLOAT4 and types without a case are read as four floats. Integer types other than
// the colour stay unscaled, so a byte of 255 reaches the shader as 255.0, not 1.0.
AttributeFormat Format(BYTE type)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}; // ARGB in a word: B, G, R, A bytes
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    default: return {4, GL_FLOAT, GL_FALSE};
    }
}

// Direct3D passes float-valued states as raw bits in a DWORD, so 0x3F800000 means 1.0; a numeric
// cast would give about a thousand million. Copying the bytes avoids reading the DWORD through a
// pointer of another type.
float AsFloat(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void Enable(GLenum cap, bool on) { on ? KGL(glEnable(cap)) : KGL(glDisable(cap)); }

} // namespace

// Needs a current GL context. Makes the objects that later draws rely on and puts the texture
// units into the state that the shadow records. Returns false if the fallback pixel program fails
// or GL has an error pending at the end.
bool GLGpu::OpenDrawPath()
{
    glGenVertexArrays(1, &m_vao);
    // Left bound for the draws, since the attribute set-up and the index buffer binding are stored
    // in it.
    glBindVertexArray(m_vao);
    // Direct3D's front faces are clockwise on screen; with y turned over in the vertex programs they
    // arrive in GL counter-clockwise, which is GL's own front.
    glFrontFace(GL_CCW);
    glGenSamplers(glsl::kSamplers, m_samplers);
    glGenTextures(1, &m_whiteTexture);
    // A sampler with no texture reads opaque white, so that a draw given no texture shows its colours.
    const GLubyte white[4] = {255, 255, 255, 255};
    // Counting down makes unit 0 the active one when the loop ends. The white texture is filled on
    // the first pass, at the highest unit, and only bound on the others.
    for (int unit = glsl::kSamplers - 1; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        if (unit == glsl::kSamplers - 1) {
            glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
            // With one level declared as the last, the texture is complete even under a mipmapping
            // filter; otherwise it would not read as white.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        glBindTexture(GL_TEXTURE_2D, m_whiteTexture);
        glBindSampler(static_cast<GLuint>(unit), m_samplers[unit]);
        // The shadow now matches GL, so ApplyTextures can skip units that have no texture from the
        // very first draw.
        m_boundTextures[unit] = m_whiteTexture;
    }
    glGenBuffers(3, m_uniformBuffers);
    // A constant is four floats, hence 16 bytes. The order here, vertex constants, pixel
    // constants, then fixup, gives the block numbers that UploadUniforms takes.
    const GLsizeiptr sizes[3] = {kVertexConstantCount * 16, kPixelConstantCount * 16, sizeof(glsl::Fixup)};
    const GLuint bindings[3] = {glsl::kVertexConstantBinding, glsl::kPixelConstantBinding, glsl::kFixupBinding};
    for (int i = 0; i < 3; ++i) {
        glBindBuffer(GL_UNIFORM_BUFFER, m_uniformBuffers[i]);
        glBufferData(GL_UNIFORM_BUFFER, sizes[i], nullptr, GL_DYNAMIC_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, bindings[i], m_uniformBuffers[i]);
    }
    // Clears only the general binding, which UploadUniforms manages. The numbered bindings made in
    // the loop remain and are what the programs read.
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    // The version text has to come first, as GLSL requires, and the closing brace added last ends
    // the function that the pieces leave open.
    std::string text = glsl::kVersion;
    text += glsl::kFixupBlock;
    text += glsl::kPixelInputs;
    text += glsl::kFallbackPixelBody;
    text += glsl::kPixelEpilogue;
    text += "}\n";
    std::string error;
    GpuShader* fallback = CreateShader(true, text.c_str(), &error);
    if (!fallback) {
        std::fprintf(stderr, "d3d9: the fallback pixel program does not compile: %s\n", error.c_str());
        return false;
    }
    // Only the GL name is carried over before the wrapper goes; CloseDrawPath deletes the shader
    // by that name.
    m_fallbackPixel.name = static_cast<GLShader*>(fallback)->name;
    m_fallbackPixel.pixel = true;
    delete fallback;
    return glGetError() == GL_NO_ERROR;
}

// Needs the same context current as OpenDrawPath did. The linked programs go before the fallback
// shader, which GL would otherwise keep alive for as long as a program had it attached.
void GLGpu::CloseDrawPath()
{
    for (auto& entry : m_programs)
        glDeleteProgram(entry.second);
    m_programs.clear();
    if (m_fallbackPixel.name)
        glDeleteShader(m_fallbackPixel.name);
    glDeleteBuffers(3, m_uniformBuffers);
    glDeleteTextures(1, &m_whiteTexture);
    glDeleteSamplers(glsl::kSamplers, m_samplers);
    glDeleteVertexArrays(1, &m_vao);
}

// Buffers. Uploads go through the copy-write target, which no draw state depends on.

void GLGpu::BindCopyBuffer(GLuint name)
{
    // Binding through here keeps m_copyBuffer true; a direct bind to this target elsewhere would
    // make a later call skip a bind it needs.
    if (m_copyBuffer != name) {
        KGL(glBindBuffer(GL_COPY_WRITE_BUFFER, name));
        m_copyBuffer = name;
    }
}

// Returns null if GL reports an error, such as running out of memory. The new store has no defined
// contents until it is mapped and written, and the dynamic flag is only a usage hint to the
// driver.
GpuBuffer* GLGpu::CreateBuffer(UINT size, bool index, bool dynamic)
{
    MakeCurrent();
    auto* b = new GLBuffer;
    b->size = size;
    b->index = index;
    glGenBuffers(1, &b->name);
    BindCopyBuffer(b->name);
    glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
        // DestroyBuffer also clears the copy binding just recorded, which a bare delete would
        // leave behind in the shadow.
        DestroyBuffer(b);
        return nullptr;
    }
    return b;
}

void GLGpu::DestroyBuffer(GpuBuffer* buffer)
{
    auto* b = static_cast<GLBuffer*>(buffer);
    MakeCurrent();
    // GL forgets a deleted buffer's bindings; so does the shadow.
    if (m_copyBuffer == b->name)
        m_copyBuffer = 0;
    if (m_arrayBuffer == b->name)
        m_arrayBuffer = 0;
    if (m_elementBuffer == b->name)
        m_elementBuffer = 0;
    // GL may give the same name to a later buffer. A stale entry would then compare equal in
    // ApplyVertexInput, and the attribute would never be pointed at the new buffer.
    for (Attribute& a : m_attributes)
        if (a.buffer == b->name)
            a.buffer = 0;
    glDeleteBuffers(1, &b->name);
    delete b;
}

// The mapping is for writing only, so its old contents must not be read through the pointer. With
// neither flag, GL may wait until draws using the buffer have finished. If both flags are given,
// discard wins.
void* GLGpu::MapBuffer(GpuBuffer* buffer, UINT offset, UINT size, DWORD flags)
{
    auto* b = static_cast<GLBuffer*>(buffer);
    MakeCurrent();
    BindCopyBuffer(b->name);
    GLbitfield access = GL_MAP_WRITE_BIT;
    // Discard gives up the contents of the whole buffer, even when only part of it is being
    // mapped.
    if (flags & D3DLOCK_DISCARD)
        access |= GL_MAP_INVALIDATE_BUFFER_BIT; // a fresh store; draws still reading the old one keep it
    else if (flags & D3DLOCK_NOOVERWRITE)
        access |= GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT; // the caller promises not to touch what draws read
    // The pointer is to the byte at offset, not the start of the buffer, and is null if GL refuses
    // the mapping.
    return KGL(glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, size, access));
}

void GLGpu::UnmapBuffer(GpuBuffer* buffer)
{
    auto* b = static_cast<GLBuffer*>(buffer);
    MakeCurrent();
    // Another buffer may have been bound to this target since the mapping, and GL unmaps whichever
    // one is bound.
    BindCopyBuffer(b->name);
    KGL(glUnmapBuffer(GL_COPY_WRITE_BUFFER));
}

// State of a draw.

void GLGpu::UploadUniforms(int block, UINT offset, UINT size, const void* data)
{
    // Block 0 holds the vertex constants, 1 the pixel constants and 2 the fixup; offset and size
    // are in bytes.
    if (m_uniformTarget != m_uniformBuffers[block]) {
        KGL(glBindBuffer(GL_UNIFORM_BUFFER, m_uniformBuffers[block]));
        m_uniformTarget = m_uniformBuffers[block];
    }
    KGL(glBufferSubData(GL_UNIFORM_BUFFER, offset, size, data));
}

// Translates the whole set of render states into a Raster, then compares it with the last one
// sent. Comparing GL values rather than Direct3D ones means that two states with the same
// translation cost no call.
void GLGpu::ApplyRenderStates(const GpuDrawState& state)
{
    const DWORD* rs = state.renderStates;
    Raster r;
    r.depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    r.depthMask = rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE;
    r.depthFunc = CompareFunc(rs[D3DRS_ZFUNC]);
    r.blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    r.srcRGB = BlendFactor(rs[D3DRS_SRCBLEND]);
    r.dstRGB = BlendFactor(rs[D3DRS_DESTBLEND]);
    r.equationRGB = BlendEquation(rs[D3DRS_BLENDOP]);
    // With separate alpha blending off, alpha takes the colour factors and equation, and the alpha
    // states are ignored even if the program set them.
    const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != FALSE;
    r.srcAlpha = separate ? BlendFactor(rs[D3DRS_SRCBLENDALPHA]) : r.srcRGB;
    r.dstAlpha = separate ? BlendFactor(rs[D3DRS_DESTBLENDALPHA]) : r.dstRGB;
    r.equationAlpha = separate ? BlendEquation(rs[D3DRS_BLENDOPALPHA]) : r.equationRGB;
    r.cull = rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW;
    // Front faces are GL's counter-clockwise ones (see OpenDrawPath): Direct3D's CCW culling is GL's back.
    r.cullFace = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK;
    r.polygonMode = rs[D3DRS_FILLMODE] == D3DFILL_POINT ? GL_POINT
                    : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                              : GL_FILL;
    // Bits 0 to 3 are red, green, blue and alpha, so a mask of 0x7 writes colour and leaves alpha
    // alone.
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    for (int i = 0; i < 4; ++i)
        r.colourMask[i] = (mask >> i) & 1 ? GL_TRUE : GL_FALSE;
    r.stencil = rs[D3DRS_STENCILENABLE] != FALSE;
    r.stencilFunc = CompareFunc(rs[D3DRS_STENCILFUNC]);
    r.stencilRef = static_cast<GLint>(rs[D3DRS_STENCILREF]);
    r.stencilMask = rs[D3DRS_STENCILMASK];
    r.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK];
    r.stencilFail = StencilOp(rs[D3DRS_STENCILFAIL]);
    r.stencilDepthFail = StencilOp(rs[D3DRS_STENCILZFAIL]);
    r.stencilPass = StencilOp(rs[D3DRS_STENCILPASS]);

    // Until a first set has been sent, m_raster says nothing about GL, so each value goes out
    // regardless of the comparison.
    const bool all = !m_bRasterKnown;
    const Raster& o = m_raster;
    if (all || r.depthTest != o.depthTest)
        Enable(GL_DEPTH_TEST, r.depthTest);
    if (all || r.depthMask != o.depthMask)
        KGL(glDepthMask(r.depthMask));
    if (all || r.depthFunc != o.depthFunc)
        KGL(glDepthFunc(r.depthFunc));
    if (all || r.blend != o.blend)
        Enable(GL_BLEND, r.blend);
    // One GL call sets all four factors, so a change in one of them sends the four together.
    if (all || r.srcRGB != o.srcRGB || r.dstRGB != o.dstRGB || r.srcAlpha != o.srcAlpha || r.dstAlpha != o.dstAlpha)
        KGL(glBlendFuncSeparate(r.srcRGB, r.dstRGB, r.srcAlpha, r.dstAlpha));
    if (all || r.equationRGB != o.equationRGB || r.equationAlpha != o.equationAlpha)
        KGL(glBlendEquationSeparate(r.equationRGB, r.equationAlpha));
    if (all || r.cull != o.cull)
        Enable(GL_CULL_FACE, r.cull);
    if (all || r.cullFace != o.cullFace)
        KGL(glCullFace(r.cullFace));
    if (all || r.polygonMode != o.polygonMode)
        KGL(glPolygonMode(GL_FRONT_AND_BACK, r.polygonMode));
    if (all || std::memcmp(r.colourMask, o.colourMask, sizeof r.colourMask) != 0)
        KGL(glColorMask(r.colourMask[0], r.colourMask[1], r.colourMask[2], r.colourMask[3]));
    if (all || r.stencil != o.stencil)
        Enable(GL_STENCIL_TEST, r.stencil);
    if (all || r.stencilFunc != o.stencilFunc || r.stencilRef != o.stencilRef || r.stencilMask != o.stencilMask)
        KGL(glStencilFunc(r.stencilFunc, r.stencilRef, r.stencilMask));
    if (all || r.stencilWriteMask != o.stencilWriteMask)
        KGL(glStencilMask(r.stencilWriteMask));
    if (all || r.stencilFail != o.stencilFail || r.stencilDepthFail != o.stencilDepthFail ||
        r.stencilPass != o.stencilPass)
        KGL(glStencilOp(r.stencilFail, r.stencilDepthFail, r.stencilPass));
    // Recorded only after the comparisons, because o refers to m_raster itself.
    m_raster = r;
    m_bRasterKnown = true;
}

// Gathers values the shaders need because this back end has no GL state for them: viewport scale,
// fog and the alpha test. They share one uniform block, which is sent whole when any of it
// changes.
void GLGpu::ApplyFixup(const GpuDrawState& state)
{
    const DWORD* rs = state.renderStates;
    // Zeroed so that components not filled in below match in the byte comparison with the last
    // block.
    glsl::Fixup f = {};
    // Stored as reciprocals: a width of 640 gives 0.0015625. A zero size gives 0 instead of a
    // division by zero.
    f.viewport[0] = state.viewport.Width ? 1.0f / static_cast<float>(state.viewport.Width) : 0.0f;
    f.viewport[1] = state.viewport.Height ? 1.0f / static_cast<float>(state.viewport.Height) : 0.0f;
    const DWORD fog = rs[D3DRS_FOGCOLOR];
    // A fog colour of 0x00FF8000 becomes 1.0, about 0.502 and 0.0; the fourth component is the on
    // switch, not alpha.
    f.fog[0] = ((fog >> 16) & 0xFF) / 255.0f;
    f.fog[1] = ((fog >> 8) & 0xFF) / 255.0f;
    f.fog[2] = (fog & 0xFF) / 255.0f;
    f.fog[3] = rs[D3DRS_FOGENABLE] ? 1.0f : 0.0f;
    f.alphaTest[0] = rs[D3DRS_ALPHATESTENABLE] ? 1.0f : 0.0f;
    // The comparison goes over as Direct3D's own number, not as the GL value that CompareFunc
    // would give.
    f.alphaTest[1] = static_cast<float>(rs[D3DRS_ALPHAFUNC]);
    // Only the low eight bits count, scaled to 0 to 1, so a reference of 128 becomes about 0.502.
    f.alphaTest[2] = (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f;
    if (m_bFixupKnown && std::memcmp(&f, &m_fixup, sizeof f) == 0)
        return;
    UploadUniforms(2, 0, sizeof f, &f);
    m_fixup = f;
    m_bFixupKnown = true;
}

void GLGpu::ApplySamplers(const GpuDrawState& state)
{
    for (int i = 0; i < glsl::kSamplers; ++i) {
        // The first call sets up each sampler; later ones visit only those whose bit is set in
        // changedSamplers.
        if (m_bSamplersKnown && !(state.changedSamplers & (1u << i)))
            continue;
        const DWORD* ss = state.samplerStates[i];
        Sampler s;
        s.wrapS = Wrap(ss[D3DSAMP_ADDRESSU]);
        s.wrapT = Wrap(ss[D3DSAMP_ADDRESSV]);
        s.wrapR = Wrap(ss[D3DSAMP_ADDRESSW]);
        s.mag = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
        s.min = MinFilter(ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER]);
        s.lodBias = AsFloat(ss[D3DSAMP_MIPMAPLODBIAS]);
        // Direct3D's maximum mip level is the most detailed level allowed, which is GL's minimum:
        // a value of 2 keeps levels 0 and 1 from being used.
        s.minLod = static_cast<float>(ss[D3DSAMP_MAXMIPLEVEL]);
        const DWORD border = ss[D3DSAMP_BORDERCOLOR];
        // Turns ARGB into GL's RGBA order: c from 0 to 3 shifts by 16, 8, 0 and 24.
        for (int c = 0; c < 4; ++c)
            s.border[c] = static_cast<float>((border >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFF) / 255.0f;
        const bool all = !m_bSamplersKnown;
        const Sampler& o = m_samplerValues[i];
        const GLuint name = m_samplers[i];
        if (all || s.wrapS != o.wrapS)
            KGL(glSamplerParameteri(name, GL_TEXTURE_WRAP_S, s.wrapS));
        if (all || s.wrapT != o.wrapT)
            KGL(glSamplerParameteri(name, GL_TEXTURE_WRAP_T, s.wrapT));
        if (all || s.wrapR != o.wrapR)
            KGL(glSamplerParameteri(name, GL_TEXTURE_WRAP_R, s.wrapR));
        if (all || s.mag != o.mag)
            KGL(glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, s.mag));
        if (all || s.min != o.min)
            KGL(glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, s.min));
        if (all || s.lodBias != o.lodBias)
            KGL(glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, s.lodBias));
        if (all || s.minLod != o.minLod)
            KGL(glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, s.minLod));
        if (all || std::memcmp(s.border, o.border, sizeof s.border) != 0)
            KGL(glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, s.border));
        m_samplerValues[i] = s;
    }
    m_bSamplersKnown = true;
}

void GLGpu::ApplyTextures(const GpuDrawState& state)
{
    for (int i = 0; i < glsl::kSamplers; ++i) {
        const auto* t = static_cast<const GLTexture*>(state.textures[i]);
        // A missing texture, or one without a GL name, falls back to opaque white.
        const GLuint name = t && t->name ? t->name : m_whiteTexture;
        if (m_boundTextures[i] == name)
            continue;
        // GL binds to the active unit, so the unit has to be selected first.
        KGL(glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i)));
        KGL(glBindTexture(GL_TEXTURE_2D, name));
        m_boundTextures[i] = name;
    }
}

// Works in three passes: find a vertex shift common to the streams, work out the wanted
// attributes, then send the differences. The shift it leaves in m_streamVertexShift is part of the
// result, and DrawIndexed has to add it to the base vertex.
void GLGpu::ApplyVertexInput(const GpuDrawState& state)
{
    // When every stream the declaration reads starts a whole number k of vertices into its buffer, the
    // attributes point at the buffer starts and k goes into the draw's base vertex: streams that move
    // through a buffer from draw to draw then change no GL state.
    m_streamVertexShift = 0;
    bool shift = true, first = true;
    for (UINT i = 0; i < state.elementCount && shift; ++i) {
        const GpuDrawState::Stream& s = state.streams[state.elements[i].Stream];
        if (glsl::AttributeLocation(state.elements[i].Usage, state.elements[i].UsageIndex) < 0)
            continue;
        // Strides of 32 and 16 with offsets of 3200 and 1600 both give k = 100, so the shift is
        // 100. Were the second offset 1616, its k would be 101 and no shift would be used. A
        // stride of 0 rules the shift out as well.
        const INT k = s.stride ? static_cast<INT>(s.offset / s.stride) : 0;
        shift = s.stride != 0 && s.offset % s.stride == 0 && (first || k == m_streamVertexShift);
        m_streamVertexShift = k;
        first = false;
    }
    // Undoes a k taken from a stream before the test failed; the stream offsets then go into the
    // attribute pointers.
    if (!shift)
        m_streamVertexShift = 0;
    Attribute wanted[glsl::kAttributeLocations] = {};
    for (UINT i = 0; i < state.elementCount; ++i) {
        const D3DVERTEXELEMENT9& e = state.elements[i];
        const int location = glsl::AttributeLocation(e.Usage, e.UsageIndex);
        // Usages without a shader location are left out here and in the shift test, so they cannot
        // prevent a shift.
        if (location < 0)
            continue;
        const GpuDrawState::Stream& s = state.streams[e.Stream];
        const AttributeFormat f = Format(e.Type);
        Attribute& a = wanted[location];
        a.enabled = true;
        // A stream read by a placed element must have a buffer, as the pointer is used without a
        // check.
        a.buffer = static_cast<GLBuffer*>(s.buffer)->name;
        a.size = f.size;
        a.type = f.type;
        a.normalised = f.normalised;
        // A stride of 0 gives every vertex the same element in Direct3D; in GL that is a divisor.
        a.stride = static_cast<GLsizei>(s.stride);
        // GL takes a stride of 0 to mean tightly packed data, which would still advance. A divisor
        // of 1 advances once per instance, and a draw here has one instance.
        a.divisor = s.stride == 0 ? 1 : 0;
        // With stream offset 3200, element offset 12, stride 32 and a shift of 100, this is 3212 -
        // 3200 = 12. Without a shift it is 3212.
        a.offset = static_cast<uintptr_t>(s.offset) + e.Offset -
                   static_cast<uintptr_t>(m_streamVertexShift) * s.stride;
    }
    for (int i = 0; i < glsl::kAttributeLocations; ++i) {
        const Attribute& a = wanted[i];
        Attribute& o = m_attributes[i];
        const auto location = static_cast<GLuint>(i);
        if (!a.enabled) {
            if (o.enabled)
                KGL(glDisableVertexAttribArray(location));
            // The other recorded values stay, since GL keeps them for a disabled attribute;
            // enabling it again with the same layout needs no new pointer.
            o.enabled = false;
            continue;
        }
        if (a.buffer != o.buffer || a.size != o.size || a.type != o.type || a.normalised != o.normalised ||
            a.stride != o.stride || a.offset != o.offset) {
            // glVertexAttribPointer takes its buffer from whatever is bound at the time of the
            // call, so the bind has to come first.
            if (m_arrayBuffer != a.buffer) {
                KGL(glBindBuffer(GL_ARRAY_BUFFER, a.buffer));
                m_arrayBuffer = a.buffer;
            }
            KGL(glVertexAttribPointer(location, a.size, a.type, a.normalised, a.stride,
                                      reinterpret_cast<const void*>(a.offset)));
        }
        if (a.divisor != o.divisor)
            KGL(glVertexAttribDivisor(location, a.divisor));
        if (!o.enabled)
            KGL(glEnableVertexAttribArray(location));
        o = a;
    }
}

// Sends only the changed registers, from first up to but not including end. Registers 4 to 6 mean
// byte offset 64 and 32 bytes, read from float 16 of the source. An empty range sends nothing.
void GLGpu::ApplyConstants(const GpuDrawState& state)
{
    if ((state.changes & kChangeVertexConstants) && state.vertexFirst < state.vertexEnd) {
        UploadUniforms(0, state.vertexFirst * 16, (state.vertexEnd - state.vertexFirst) * 16,
                       state.vertexConstants + state.vertexFirst * 4);
    }
    if ((state.changes & kChangePixelConstants) && state.pixelFirst < state.pixelEnd) {
        UploadUniforms(1, state.pixelFirst * 16, (state.pixelEnd - state.pixelFirst) * 16,
                       state.pixelConstants + state.pixelFirst * 4);
    }
}

// Brings GL into line with the state, then draws. The change flags limit what is examined, and the
// shadows limit what is sent, so a change that the caller fails to flag does not reach GL.
HRESULT GLGpu::DrawIndexed(const GpuDrawState& state, const GpuDraw& draw)
{
    MakeCurrent();
    const DWORD changes = state.changes;
    // The target comes first, because a target that cannot be attached or is incomplete refuses
    // the draw before other state is touched.
    if ((changes & kChangeTarget) || !m_attachedFbo) {
        if (!Attach(static_cast<GLStorage*>(state.target.colour), static_cast<GLStorage*>(state.target.depth)))
            return D3DERR_INVALIDCALL;
    }
    if (!m_complete)
        return D3DERR_INVALIDCALL;
    const D3DVIEWPORT9& v = state.viewport;
    if (!m_bViewportKnown || std::memcmp(&v, &m_viewport, sizeof v) != 0) {
        // The rectangle and the depth range are separate GL calls, so a change in one does not
        // resend the other.
        if (!m_bViewportKnown || v.X != m_viewport.X || v.Y != m_viewport.Y || v.Width != m_viewport.Width ||
            v.Height != m_viewport.Height)
            // Rows count from the top in the surface, as in Direct3D.
            KGL(glViewport(static_cast<GLint>(v.X), static_cast<GLint>(v.Y), static_cast<GLsizei>(v.Width),
                           static_cast<GLsizei>(v.Height)));
        if (!m_bViewportKnown || v.MinZ != m_viewport.MinZ || v.MaxZ != m_viewport.MaxZ)
            KGL(glDepthRange(v.MinZ, v.MaxZ));
        m_viewport = v;
        m_bViewportKnown = true;
    }
    if ((changes & kChangeRenderStates) || !m_bRasterKnown)
        ApplyRenderStates(state);
    // The fixup block mixes viewport and render state values, so a change in either can alter it.
    if ((changes & (kChangeRenderStates | kChangeViewport)) || !m_bFixupKnown)
        ApplyFixup(state);
    if ((changes & kChangeSamplers) || !m_bSamplersKnown)
        ApplySamplers(state);
    // Needs no first-time flag like the others, because OpenDrawPath has already bound the white
    // texture everywhere and recorded it.
    if (changes & kChangeTextures)
        ApplyTextures(state);
    // When the vertex input is unchanged, m_streamVertexShift keeps its value from the last call
    // and still applies to this draw.
    if (changes & kChangeVertexInput)
        ApplyVertexInput(state);
    // An index buffer is required; its name is read without a null check.
    const GLuint elements = static_cast<GLBuffer*>(state.indices)->name;
    if (m_elementBuffer != elements) {
        KGL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements));
        m_elementBuffer = elements;
    }
    ApplyConstants(state);
    // Looked up after the other state has been sent, so a draw skipped for want of a program still
    // leaves GL and the shadows up to date for the next one.
    const GLuint program =
        Program(static_cast<GLShader*>(state.vertexShader), static_cast<GLShader*>(state.pixelShader));
    if (!program)
        return D3D_OK; // logged once when linking failed; the draw is skipped
    if (m_currentProgram != program) {
        KGL(glUseProgram(program));
        m_currentProgram = program;
    }
    // An index size other than 4 is taken as 16-bit. The start goes to GL as a byte offset, so
    // index 30 at 2 bytes is 60. The vertex range is inclusive and counted before the base vertex:
    // a minimum of 0 with 24 vertices gives 0 to 23.
    const GLenum indexType = state.indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // The range spares the driver a look through the indices for the vertices they use.
    KGL(glDrawRangeElementsBaseVertex(Primitive(draw.type), draw.minIndex, draw.minIndex + draw.numVertices - 1,
                                      static_cast<GLsizei>(draw.indexCount), indexType,
                                      reinterpret_cast<const void*>(static_cast<uintptr_t>(draw.startIndex) *
                                                                    state.indexSize),
                                      draw.baseVertex + m_streamVertexShift));
    return D3D_OK;
}

} // namespace compat::d3d9
