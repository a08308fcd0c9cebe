// Draw shaders: the current and default shader, the default draw shader, the shader-program wrappers
// and the shader-constant shadows uploaded in runs of changed registers.
#include "lrenderpc_state.h"
#include "lrlivelist.h"
#include "lrstatetable.h"

#include "kelvane/platform/llog.h"

#include "compat/d3dx9.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kelvane_lib {

namespace {

// The shader that SetShader falls back to when the current one is destroyed.
lrDefaultDrawShader g_defaultShader;

// Expects the transposed matrix in c0 to c3, where SetupGeometry puts it. Colour and texture
// coordinates pass through unchanged.
const char kDefaultVertexProgram[] =
    "vs.1.1\n\n; c0-c3 - wvp\n\ndcl_position v0\ndcl_normal v1\ndcl_color v2\ndcl_texcoord v3\n\nm4x4 oPos, v0, c0   "
    "; transform vertices by view/projection matrix\nmov oD0, v2         ; load color from register 2 to diffuse "
    "color\nmov oT0, v3\n";
// Texture colour times vertex colour, the same product that RecordModulateStage sets up without
// pixel shaders.
const char kDefaultPixelProgram[] = "ps.1.1\n\ntex t0\nmul r0, t0, v0\n";

// What the last select of a default draw shader found and left.
struct DefaultSelect {
    uint64_t m_uGeneration = ~0ull;
    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DVertexShader9* m_pVertexShader = nullptr;
    IDirect3DPixelShader9* m_pPixelShader = nullptr;
    uint32_t m_uPixelShaderVersion = 0;
    // The shader's fields: fill, cull, alpha test, alpha blend, z test, z write.
    std::tuple<uint32_t, uint32_t, bool, bool, bool, bool> m_Fields;

    // Compares every member, so a field added here joins the test by itself.
    bool operator==(const DefaultSelect&) const = default;
};

// Reset by ReleaseDrawObjects. Otherwise new objects at old addresses could pass for the ones
// selected before.
DefaultSelect g_lastDefaultSelect;

// Built on the first Select; their Direct3D objects go at lRender::Release.
lrVertexShaderInline* g_pDefaultVertexProgram = nullptr;
lrPixelShaderInline* g_pDefaultPixelProgram = nullptr;

// Sets the changed registers of one shadow in runs of consecutive registers.
template <class Send>
void FlushShadow(lRenderPC_Private::lrConstantShadow& shadow, Send send)
{
    // The changed range is half open: m_iEndChanged is one past the last marked register, and
    // registers inside it may be unmarked.
    const int count = shadow.m_iEndChanged;
    for (int i = shadow.m_iFirstChanged; i < count;) {
        if (!shadow.m_Changed[i]) {
            ++i;
            continue;
        }
        const int first = i;
        // Marks are cleared as the run is gathered. With registers 2, 3 and 5 marked, the range is
        // 2 to 6 and two calls go out: two registers from 2, then one from 5.
        while (i < count && shadow.m_Changed[i])
            shadow.m_Changed[i++] = 0;
        send(static_cast<UINT>(first), &shadow.m_Values[first * 4], static_cast<UINT>(i - first));
    }
    // Equal ends stand for an empty range.
    shadow.m_iFirstChanged = shadow.m_iEndChanged = 0;
}

// Copies registers into the shadow and marks those that differ, so that setting the same values
// again sends nothing at the next flush.
void UpdateShadow(lRenderPC_Private::lrConstantShadow& shadow, uint32_t first, const float* data, uint32_t count)
{
    const auto registers = static_cast<uint32_t>(shadow.Count());
    // This also keeps registers - first below from wrapping.
    if (first >= registers || !data)
        return;
    // Compares against the room left instead of adding first, so a huge count can't overflow. With
    // 256 registers, 10 values from register 250 end at 256 and the last four are dropped.
    const uint32_t end = count > registers - first ? registers : first + count;
    float* values = shadow.m_Values.Data();
    uint8_t* marks = shadow.m_Changed.Data();
    for (uint32_t r = first; r < end; ++r) {
        float* value = values + r * 4;
        const float* in = data + (r - first) * 4;
        // Without branches: which of the four differ is no better guessed than a coin. Lanes that
        // compare equal keep their bits (0 and -0 are equal); NaN always differs.
#if defined(__SSE2__)
        const __m128 held = _mm_loadu_ps(value), next = _mm_loadu_ps(in);
        // Each lane becomes all ones where the values differ and all zeros where they are equal,
        // and the next line uses it to choose between new and held bits.
        const __m128 differs = _mm_cmpneq_ps(held, next);
        _mm_storeu_ps(value, _mm_or_ps(_mm_and_ps(differs, next), _mm_andnot_ps(differs, held)));
        const bool changed = _mm_movemask_ps(differs) != 0;
#else
        bool changed = false;
        for (int k = 0; k < 4; ++k) {
            const bool differs = value[k] != in[k];
            value[k] = differs ? in[k] : value[k];
            changed |= differs;
        }
#endif
        if (changed) {
            marks[r] = 1;
            const int at = static_cast<int>(r);
            // An empty range is replaced, not widened, as its stale ends of 0 would pull in
            // registers nobody touched. Register 5 alone gives 5 to 6; register 2 after it widens
            // that to 2 to 6.
            if (shadow.m_iFirstChanged >= shadow.m_iEndChanged) {
                shadow.m_iFirstChanged = at;
                shadow.m_iEndChanged = at + 1;
            } else {
                shadow.m_iFirstChanged = std::min(shadow.m_iFirstChanged, at);
                shadow.m_iEndChanged = std::max(shadow.m_iEndChanged, at + 1);
            }
        }
    }
}

} // namespace

// Current and default shader.

void lRender::SetShader(lrShader* shader)
{
    lrRenderContext& c = lRenderPC_Private::Module().m_Context;
    // Stored before Select and UpdateMatrices run, so code reached from them already finds the new
    // shader as current. Null just clears it.
    c.m_pCurrentShader = shader;
    if (!shader)
        return;
    shader->Select(c);
    if (!UpdateMatrices())
        shader->SetupGeometry(c);
}

lrShader* lRender::GetShader() { return lRenderPC_Private::Module().m_Context.m_pCurrentShader; }

lrDefaultDrawShader* lRender::GetDefaultShader() { return &g_defaultShader; }

void lRender::SetDefaultShader() { SetShader(&g_defaultShader); }

// A shader destroyed while current must not leave its address in the context, so the default one
// takes its place.
lrDrawShader::~lrDrawShader()
{
    if (this == &g_defaultShader)
        return; // at exit, when the module state may be gone already
    lrRenderContext& c = lRenderPC_Private::Module().m_Context;
    if (c.m_pCurrentShader != this)
        return;
    // Without a device there is nothing to select on, and only the pointer is replaced.
    if (c.m_pDevice)
        lRender::SetDefaultShader();
    else
        c.m_pCurrentShader = &g_defaultShader;
}

// The default draw shader, whose PostGeometry every draw shader shares.

bool lrDefaultDrawShader::Select(lrRenderContext& context)
{
    // The same select again, with nothing done to the states or programs since, would send nothing
    // and leave the state tables as they are (the line draws select the default shader for each line).
    DefaultSelect now{lRenderPC_Private::StateTables().m_uGeneration,
                      context.m_pDevice,
                      context.m_pCurrentVertexShader,
                      context.m_pCurrentPixelShader,
                      lRender::GetPixelShaderVersion(),
                      {m_uFillMode, m_uCullMode, m_bAlphaTest, m_bAlphaBlend, m_bZEnable, m_bZWrite}};
    // Without a device the shortcut is never taken.
    if (context.m_pDevice && g_lastDefaultSelect == now)
        return true;

    // The two programs are made and deleted together, so testing one is enough. Their Direct3D
    // objects are created later, when they are selected.
    if (!g_pDefaultVertexProgram) {
        g_pDefaultVertexProgram = new lrVertexShaderInline(kDefaultVertexProgram);
        g_pDefaultPixelProgram = new lrPixelShaderInline(kDefaultPixelProgram);
    }
    bool selected;
    {
        // The inner scope ends the block's life before the generation is read below, so changes
        // made by the block are already counted.
        lrRenderStateBlock block(true);
        block.Invalidate();
        RecordCommonStates(block);
        block.SetRenderState(D3DRS_ALPHATESTENABLE, m_bAlphaTest);
        block.SetRenderState(D3DRS_ALPHABLENDENABLE, m_bAlphaBlend);
        block.SetRenderState(D3DRS_FILLMODE, m_uFillMode);
        RecordCullMode(block);
        // Version 0 means no pixel shaders, so the fixed texture stage has to do the pixel
        // program's work.
        if (now.m_uPixelShaderVersion == 0)
            RecordModulateStage(block);
        selected = ApplyAndSelect(block, *g_pDefaultVertexProgram, *g_pDefaultPixelProgram, context);
    }
    // The record must hold what this select left behind, because the next call compares it with
    // what it finds on entry. Keeping the values from before the select would make the next
    // identical call do all the work again.
    now.m_uGeneration = lRenderPC_Private::StateTables().m_uGeneration;
    now.m_pVertexShader = context.m_pCurrentVertexShader;
    now.m_pPixelShader = context.m_pCurrentPixelShader;
    g_lastDefaultSelect = now;
    return selected;
}

bool lrDefaultDrawShader::ApplyAndSelect(lrRenderStateBlock& block, lrVertexShaderInline& vertexProgram,
                                         lrPixelShaderInline& pixelProgram, lrRenderContext& context)
{
    block.Apply();
    vertexProgram.Select(context);
    // The pixel program is skipped at version 0, where stage 0 does the modulation.
    if (lRender::GetPixelShaderVersion() != 0)
        pixelProgram.Select(context);
    return true;
}

void lrDefaultDrawShader::RecordCommonStates(lrRenderStateBlock& block) const
{
    // Less-or-equal lets geometry drawn again at the same depth pass the test.
    block.SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    block.SetRenderState(D3DRS_ZWRITEENABLE, m_bZWrite);
    block.SetRenderState(D3DRS_ZENABLE, m_bZEnable);
    // The blend factors matter only while alpha blending is on: an alpha of 0.25 then gives a
    // quarter of the new colour and three quarters of the old.
    block.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    block.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    block.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    block.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    block.SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
}

// Mode 0 culls counter-clockwise faces, 1 clockwise ones and 2 none. Any other value records no
// cull state.
void lrDefaultDrawShader::RecordCullMode(lrRenderStateBlock& block) const
{
    if (m_uCullMode == 2)
        block.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    else if (m_uCullMode == 0)
        block.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    else if (m_uCullMode == 1)
        block.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
}

void lrDefaultDrawShader::RecordModulateStage(lrRenderStateBlock& block)
{
    block.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    block.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    block.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    block.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    block.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    block.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

// The program's m4x4 takes the dot product of the position with each of four registers, so each
// must hold a column of the matrix; hence the transpose. The values only reach the shadow here and
// are sent by the flush in PostGeometry.
bool lrDefaultDrawShader::SetupGeometry(lrRenderContext& context)
{
    lmMatrix4 transposed;
    lmMatrix4::Transpose(transposed, context.m_Combined);
    lRender::SetVertexShaderConstants(0, &transposed.m[0][0], 4);
    return true;
}

// Turns an index count into a primitive count and draws. False is kept for an unknown kind; a
// failed draw is logged.
bool lrDefaultDrawShader::PostGeometry(lrRenderContext& context, int32_t kind, uint32_t start, uint32_t count)
{
    // Constants set since the last draw are still only in the shadows, so they have to go out
    // before the draw call.
    lRender::FlushShaderConstants();
    D3DPRIMITIVETYPE type;
    uint32_t primitives;
    switch (kind) {
    case kTriangleList:
        type = D3DPT_TRIANGLELIST;
        // Left-over indices are ignored: 7 indices make 2 triangles.
        primitives = count / 3;
        break;
    case kLineList:
        type = D3DPT_LINELIST;
        primitives = count / 2;
        break;
    case kTriangleStrip:
        type = D3DPT_TRIANGLESTRIP;
        // Each index after the first two adds a triangle, so 7 indices make 5. The test keeps a
        // count of 0 or 1 from wrapping to a huge number.
        primitives = count >= 2 ? count - 2 : 0;
        break;
    default: return false;
    }
    if (!context.m_pDevice ||
        FAILED(context.m_pDevice->DrawIndexedPrimitive(type, context.m_iBaseVertex, 0, context.m_uVertexCount,
                                                       context.m_uStartIndex + start, primitives)))
        lPrintfChannel("DX9", "PostGeometry: DrawIndexedPrimitive failed\n");
    return true;
}

// Shader-program wrappers.

namespace lRenderPC_Private {

namespace {

const lrInlineProgram::Kind* KindOf(int which);

} // namespace

using LivePrograms = lrLiveList<lrInlineProgram, &lrInlineProgram::m_pPrevLive, &lrInlineProgram::m_pNextLive>;

// Nothing is compiled here; that waits for CreateObject. The profile and entry are kept as
// pointers, so those strings must live as long as the program.
lrInlineProgram::lrInlineProgram(const Kind& kind, const char* source, const char* profile, const char* entry)
    : m_Kind(kind), m_Source(source ? source : ""), m_pEntry(entry), m_pProfile(profile)
{
    LivePrograms::Link(this);
}

lrInlineProgram::~lrInlineProgram()
{
    LivePrograms::Unlink(this);
    Release();
}

// Drops the Direct3D objects but keeps the wrappers linked, so each can build its shader again at
// its next use. Release doesn't touch the links, so the walk over the list isn't disturbed.
void lrInlineProgram::ReleaseEveryProgram()
{
    LivePrograms::ForEach([](lrInlineProgram& program) { program.Release(); });
}

void lrInlineProgram::Release()
{
    if (m_pShader) {
        lrRenderContext& c = Module().m_Context;
        // A stale pointer in the context would do harm later: a new shader created at the same
        // address would look already set, and SelectObject would skip it.
        if (c.m_pCurrentVertexShader == m_pShader)
            c.m_pCurrentVertexShader = nullptr;
        if (c.m_pCurrentPixelShader == m_pShader)
            c.m_pCurrentPixelShader = nullptr;
        m_pShader->Release();
    }
    m_pShader = nullptr;
    // Clearing this along with the device makes the next CreateObject build again.
    m_bCreated = false;
    m_pDevice = nullptr;
}

// Builds the shader once per device and returns the held one after that. The wrapper keeps the
// reference, so callers must not release the result.
IUnknown* lrInlineProgram::CreateObject(IDirect3DDevice9* device)
{
    if (m_bCreated && device == m_pDevice)
        return m_pShader;
    Release();
    // Set before compiling, so a program that fails is not compiled again at every select. Only
    // Release or another device brings a new attempt.
    m_bCreated = true;
    m_pDevice = device;
    if (!device)
        return nullptr;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // The entry point decides the language: the HLSL wrappers pass one every time, the assembly
    // wrappers pass null.
    const bool hlsl = m_pEntry != nullptr;
    const auto length = static_cast<UINT>(m_Source.Length());
    if (hlsl)
        D3DXCompileShader(m_Source.CStr(), length, nullptr, nullptr, m_pEntry, m_pProfile, 0, &code, &errors,
                          nullptr);
    else
        D3DXAssembleShader(m_Source.CStr(), length, nullptr, nullptr, 0, &code, &errors);
    // The text can hold mere warnings, so it is logged and the code buffer alone decides whether
    // there is a shader.
    if (errors)
        lPrintfChannel("DX9", "%s: %s returned errors\n%s\n", m_Kind.name, m_Kind.tool,
                       static_cast<const char*>(errors->GetBufferPointer()));
    if (code) {
        const auto* function = static_cast<const DWORD*>(code->GetBufferPointer());
        if (m_Kind.pixel) {
            IDirect3DPixelShader9* shader = nullptr;
            device->CreatePixelShader(function, &shader);
            m_pShader = shader;
        } else {
            IDirect3DVertexShader9* shader = nullptr;
            device->CreateVertexShader(function, &shader);
            m_pShader = shader;
        }
    } else {
        lPrintfChannel("DX9", "%s: %s failed for inline shader\n", m_Kind.name, m_Kind.creator);
    }
    // The device has made its own copy of the function by now, so the buffer can go.
    if (code)
        code->Release();
    if (errors)
        errors->Release();
    return m_pShader;
}

bool lrInlineProgram::SelectObject(lrRenderContext& context)
{
    // Called even without a device, in which case it releases an object left from an earlier one.
    IUnknown* shader = CreateObject(context.m_pDevice);
    if (!context.m_pDevice)
        return false;
    HRESULT hr;
    if (m_Kind.pixel) {
        auto* p = static_cast<IDirect3DPixelShader9*>(shader);
        // Skips the device call when this shader is set already. That relies on Release clearing
        // the context's pointers and on other code that sets shaders keeping them up to date.
        if (p == context.m_pCurrentPixelShader)
            return true;
        context.m_pCurrentPixelShader = p;
        hr = context.m_pDevice->SetPixelShader(p);
    } else {
        auto* v = static_cast<IDirect3DVertexShader9*>(shader);
        if (v == context.m_pCurrentVertexShader)
            return true;
        context.m_pCurrentVertexShader = v;
        hr = context.m_pDevice->SetVertexShader(v);
    }
    if (FAILED(hr)) {
        lPrintfChannel("DX9", "%s::Select: Select failed on %s\n", m_Kind.name, m_Kind.setter);
        return false;
    }
    return true;
}

namespace {

// The order is fixed: the wrapper constructors below pick their entry by index, 0 to 3. The texts
// serve only the log, while the last field chooses between vertex and pixel shader calls.
const lrInlineProgram::Kind kKinds[] = {
    {"lrVertexShaderInline", "D3DXAssembleShader", "CreateVertexShader", "SetVertexShader", false},
    {"lrPixelShaderInline", "D3DXAssembleShader", "CreatePixelShader", "SetPixelShader", true},
    {"lrHLSLVertexShaderInline", "D3DXCompileShader", "CreateVertexShader", "SetVertexShader", false},
    {"lrHLSLPixelShaderInline", "D3DXCompileShader", "CreatePixelShader", "SetPixelShader", true},
};

const lrInlineProgram::Kind* KindOf(int which) { return &kKinds[which]; }

} // namespace

void ReleaseDrawObjects()
{
    // Their destructors clear the context's shader pointers, and the nulls below make the next
    // default select build both again.
    delete g_pDefaultVertexProgram;
    delete g_pDefaultPixelProgram;
    g_pDefaultVertexProgram = nullptr;
    g_pDefaultPixelProgram = nullptr;
    g_lastDefaultSelect = {};
    // The programs and descriptions of the other drawing layers live until exit.
    lrInlineProgram::ReleaseEveryProgram();
    lrVertexDesc::ReleaseEveryDeclaration();
}

} // namespace lRenderPC_Private

using lRenderPC_Private::KindOf;

// Without an entry point CreateObject uses the assembler, so no profile is needed either.
lrVertexShaderInline::lrVertexShaderInline(const char* source) : lrInlineProgram(*KindOf(0), source, nullptr, nullptr) {}
IDirect3DVertexShader9* lrVertexShaderInline::Create(IDirect3DDevice9* device)
{
    // The cast holds because this wrapper's kind has its pixel field false, so CreateObject makes
    // only vertex shaders for it.
    return static_cast<IDirect3DVertexShader9*>(CreateObject(device));
}

lrPixelShaderInline::lrPixelShaderInline(const char* source) : lrInlineProgram(*KindOf(1), source, nullptr, nullptr) {}
IDirect3DPixelShader9* lrPixelShaderInline::Create(IDirect3DDevice9* device)
{
    return static_cast<IDirect3DPixelShader9*>(CreateObject(device));
}

// A null entry becomes "main". It must not stay null, as CreateObject would then take the HLSL
// source for assembly.
lrHLSLVertexShaderInline::lrHLSLVertexShaderInline(const char* source, const char* profile, const char* entry)
    : lrInlineProgram(*KindOf(2), source, profile, entry ? entry : "main")
{
}
IDirect3DVertexShader9* lrHLSLVertexShaderInline::Create(IDirect3DDevice9* device)
{
    return static_cast<IDirect3DVertexShader9*>(CreateObject(device));
}

lrHLSLPixelShaderInline::lrHLSLPixelShaderInline(const char* source, const char* profile, const char* entry)
    : lrInlineProgram(*KindOf(3), source, profile, entry ? entry : "main")
{
}
IDirect3DPixelShader9* lrHLSLPixelShaderInline::Create(IDirect3DDevice9* device)
{
    return static_cast<IDirect3DPixelShader9*>(CreateObject(device));
}

// Shader constants.

void lRender::SetVertexShaderConstants(uint32_t first, const float* data, uint32_t count)
{
    // Only the shadow changes here; the device gets the values from FlushShaderConstants, which
    // PostGeometry calls before it draws.
    UpdateShadow(lRenderPC_Private::Module().m_VertexConstants, first, data, count);
}

void lRender::SetPixelShaderConstants(int32_t first, const float* data, int32_t count)
{
    // A negative register would land before the shadow.
    if (first < 0 || count < 0) {
        lPrintfChannel("DX9", "SetPixelShaderConstants: register %d, count %d refused\n", first, count);
        return;
    }
    // Both values are known not to be negative here, so the casts keep them unchanged.
    UpdateShadow(lRenderPC_Private::Module().m_PixelConstants, static_cast<uint32_t>(first), data,
                 static_cast<uint32_t>(count));
}

// Sends the marked registers of both shadows to the device. Code that draws without PostGeometry
// has to call this first.
void lRender::FlushShaderConstants()
{
    lRenderPC_Private::lrRenderModule& m = lRenderPC_Private::Module();
    IDirect3DDevice9* device = m.m_pDevice;
    // Returning before the shadows are touched keeps their marks, so the values go out once there
    // is a device.
    if (!device)
        return;
    FlushShadow(m.m_VertexConstants,
                [device](UINT first, const float* data, UINT n) { device->SetVertexShaderConstantF(first, data, n); });
    // At version 0 the pixel registers likewise stay marked instead of being sent.
    if (GetPixelShaderVersion() != 0)
        FlushShadow(m.m_PixelConstants, [device](UINT first, const float* data, UINT n) {
            device->SetPixelShaderConstantF(first, data, n);
        });
}

} // namespace Kelvane_lib
