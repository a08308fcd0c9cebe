// The global 2-D batch and its draw shader.
#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrender.h"

namespace Kelvane_lib {

namespace {

// Every caller of Global() shares this batch, so quads from unrelated callers can end up in one
// draw call when their texture and states match.
DrawBatch g_batch;

// The position passes through untransformed, so vertices must already be in clip space, which
// ClipVertex sees to. Registers v0 to v2 take the position, colour and texture coordinates
// registered in BatchVertexDesc.
const char kBatchVertexProgram[] =
    "vs.1.1\n\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\n\nmov oPos, v0\nmov oD0, v1\nmov oT0, v2\n";
// The texel is multiplied by the vertex colour, so opaque white leaves the texture as it is.
const char kBatchPixelProgram[] = "ps.1.1\ntex t0\nmul r0, t0, v0\n";

lrVertexDesc& BatchVertexDesc()
{
    static lrVertexDesc desc;
    // A size of 1 is taken to mean that nothing has been registered yet, so the elements are added
    // on the first call only. The offsets must match DrawBatch::Vertex: 12 bytes of position, 4 of
    // colour, then 8 of texture coordinates, 24 in all.
    if (desc.m_Elements.Size() == 1) {
        desc.Reg(0, 0, lrVertexDesc::kFloat3, lrVertexDesc::kPosition, 0);
        desc.Reg(0, 12, lrVertexDesc::kColour, lrVertexDesc::kColourUsage, 0);
        desc.Reg(0, 16, lrVertexDesc::kFloat2, lrVertexDesc::kTexCoord, 0);
    }
    return desc;
}

// Surface coordinates 0..1 to clip space.
DrawBatch::Vertex ClipVertex(float x, float y, float u, float v, uint32_t colour)
{
    // The y axis is flipped because surface coordinates grow downwards and clip space grows
    // upwards: y = 0 gives 1, y = 0.25 gives 0.5 and y = 1 gives -1.
    return {2.0f * x - 1.0f, 1.0f - 2.0f * y, 0.0f, colour, u, v};
}

} // namespace

bool DrawBatchShader::Select(lrRenderContext& context)
{
    // The programs are static because the shader object itself lives only for one Flush; they are
    // built on the first call and reused.
    static lrVertexShaderInline vertexProgram(kBatchVertexProgram);
    static lrPixelShaderInline pixelProgram(kBatchPixelProgram);
    lrRenderStateBlock block(true);
    block.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    block.SetRenderState(D3DRS_ALPHABLENDENABLE, m_bBlend);
    // With depth testing and depth writes off, quads cover each other purely in the order they
    // were added.
    block.SetRenderState(D3DRS_ZENABLE, FALSE);
    block.SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // The factors are recorded even when blending is off, where they have no effect. With it on, a
    // source alpha of 0.25 mixes a quarter of the quad with three quarters of what lies beneath.
    block.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    block.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const uint32_t filter = m_bPointFilter ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    block.SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    block.SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    const uint32_t address = m_bWrap ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
    block.SetSamplerState(0, D3DSAMP_ADDRESSU, address);
    block.SetSamplerState(0, D3DSAMP_ADDRESSV, address);
    if (lRender::GetPixelShaderVersion() == 0)
        RecordModulateStage(block);
    return ApplyAndSelect(block, vertexProgram, pixelProgram, context);
}

// The programs read no constants and the vertices need no transform, so there is nothing to set up
// for each geometry.
bool DrawBatchShader::SetupGeometry(lrRenderContext&) { return true; }

// The index table is filled once and never changes. Quad k uses vertices 4k to 4k + 3 as the
// triangles 0, 1, 3 and 0, 3, 2, which share the diagonal from corner 0 to corner 3; quad 2 gets
// 8, 9, 11 and 8, 11, 10. Indices are 16 bits wide, so kMaxQuads must not exceed 16384.
DrawBatch::DrawBatch() : m_indices{}, m_vertices{}
{
    for (int k = 0; k < kMaxQuads; ++k) {
        const auto first = static_cast<uint16_t>(4 * k);
        uint16_t* i = &m_indices[6 * k];
        i[0] = first;
        i[1] = static_cast<uint16_t>(first + 1);
        i[2] = static_cast<uint16_t>(first + 3);
        i[3] = first;
        i[4] = static_cast<uint16_t>(first + 3);
        i[5] = static_cast<uint16_t>(first + 2);
    }
}

DrawBatch& DrawBatch::Global() { return g_batch; }

// Prepares the batch for one more quad: turns pixel corners into 0..1 in place and flushes the
// waiting quads if they cannot share a draw call with the new one. On false the caller must add no
// vertices and must not call End.
bool DrawBatch::Begin(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float* xs, float* ys, int corners)
{
    if (flags & lrDraw_Pixels) {
        // Pixels of no surface are nowhere.
        const lRenderPC_Private::lrSurfaceInternal* surface = lRender::GetCurrentSurface();
        if (!surface || !surface->GetDesc().m_uWidth || !surface->GetDesc().m_uHeight)
            return false;
        const auto width = static_cast<float>(surface->GetDesc().m_uWidth);
        const auto height = static_cast<float>(surface->GetDesc().m_uHeight);
        for (int i = 0; i < corners; ++i) {
            xs[i] /= width;
            ys[i] /= height;
        }
    }
    const bool point = (flags & lrDraw_PointFilter) != 0, blend = !(flags & lrDraw_NoBlend),
               wrap = (flags & lrDraw_Wrap) != 0;
    // The waiting quads have to be drawn with the texture and states they were added under, so
    // this must come before the members are overwritten.
    if ((flags & lrDraw_Alone) || texture.Get() != m_pTexture.Get() || point != m_bPointFilter ||
        blend != m_bAlphaBlend || wrap != m_bWrap)
        Flush(false);
    m_pTexture = texture;
    m_bPointFilter = point;
    m_bAlphaBlend = blend;
    m_bWrap = wrap;
    return true;
}

// Counts in the quad whose vertices were just written. Flushing as soon as the batch is full means
// the next Begin finds a free slot. A quad marked lrDraw_Alone is drawn at once, with the caller's
// shader left current.
void DrawBatch::End(uint32_t flags)
{
    ++m_iCount;
    if (flags & lrDraw_Alone)
        Flush(true);
    else if ((flags & lrDraw_Flush) || m_iCount == kMaxQuads)
        Flush(false);
}

void DrawBatch::AddRect(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x0, float y0, float x1,
                        float y1, float u0, float v0, float u1, float v1, uint32_t colour)
{
    // A rectangle without area returns before Begin, so the waiting quads and the batch's states
    // stay untouched.
    if (x0 == x1 || y0 == y1)
        return;
    float xs[2] = {x0, x1}, ys[2] = {y0, y1};
    if (!Begin(flags, texture, xs, ys, 2))
        return;
    // The slot must be worked out after Begin, because a flush in there sets m_iCount back to 0.
    Vertex* v = &m_vertices[4 * m_iCount];
    v[0] = ClipVertex(xs[0], ys[0], u0, v0, colour);
    v[1] = ClipVertex(xs[1], ys[0], u1, v0, colour);
    v[2] = ClipVertex(xs[0], ys[1], u0, v1, colour);
    v[3] = ClipVertex(xs[1], ys[1], u1, v1, colour);
    End(flags);
}

void DrawBatch::AddQuad(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x0, float y0, float x1,
                        float y1, float x2, float y2, float x3, float y3, float u0, float v0, float u1, float v1,
                        float u2, float v2, float u3, float v3, uint32_t colour)
{
    AddQuadColours(flags, texture, x0, y0, x1, y1, x2, y2, x3, y3, u0, v0, u1, v1, u2, v2, u3, v3, colour, colour,
                   colour, colour);
}

void DrawBatch::AddQuadColours(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x0, float y0,
                               float x1, float y1, float x2, float y2, float x3, float y3, float u0, float v0,
                               float u1, float v1, float u2, float v2, float u3, float v3, uint32_t colour0,
                               uint32_t colour1, uint32_t colour2, uint32_t colour3)
{
    // Corners come in the order top-left, top-right, bottom-left, bottom-right, as in AddRect.
    // Given in order around the outline instead, the two triangles would overlap and leave part of
    // the quad uncovered.
    float xs[4] = {x0, x1, x2, x3}, ys[4] = {y0, y1, y2, y3};
    if (!Begin(flags, texture, xs, ys, 4))
        return;
    const float us[4] = {u0, u1, u2, u3}, vs[4] = {v0, v1, v2, v3};
    const uint32_t colours[4] = {colour0, colour1, colour2, colour3};
    Vertex* v = &m_vertices[4 * m_iCount];
    for (int i = 0; i < 4; ++i)
        v[i] = ClipVertex(xs[i], ys[i], us[i], vs[i], colours[i]);
    End(flags);
}

// Draws the waiting quads in one call and empties the batch. With keepCurrentShader the batch's
// own shader is not selected, so its filter, blend and wrap settings do not apply to that draw.
void DrawBatch::Flush(bool keepCurrentShader)
{
    if (m_iCount == 0)
        return;
    lrVertexDesc& desc = BatchVertexDesc();
    DrawBatchShader shader(m_bPointFilter, m_bAlphaBlend, m_bWrap);
    if (!keepCurrentShader)
        lRender::SetShader(&shader);
    // For 3 quads this makes 288 bytes of vertices, 36 bytes of indices and 18 indices to draw.
    const auto count = static_cast<uint32_t>(m_iCount); // 4 vertices of 24 bytes and 6 indices a quad
    lRender::SetVertexDesc(desc);
    lRender::SetVertexStream({0, m_vertices, sizeof(Vertex), count * 96, nullptr});
    lRender::SetIndexStream({m_indices, 2, count * 12, nullptr});
    lRender::SetTexture(0, m_pTexture);
    lRender::Draw(kTriangleList, 0, count * 6, __FILE__, __func__, __LINE__);
    lRender::SetTexture(0, nullptr);
    m_iCount = 0;
    // Dropping the reference keeps the batch from holding a texture alive between draws. The next
    // textured quad then looks like a texture change, but the flush it causes returns at once on a
    // count of 0.
    m_pTexture = RcPtr<lrTextureResourcePC>();
    // The stack shader goes now; when it is current the default shader takes over.
}

// Quads added without lrDraw_Flush or lrDraw_Alone may still be waiting, so call this before
// drawing anything that has to appear on top of them.
void lrDrawHelp::Flush() { DrawBatch::Global().Flush(false); }

} // namespace Kelvane_lib
