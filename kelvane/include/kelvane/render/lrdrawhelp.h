// The 2-D batch: one global DrawBatch of up to 1000 textured, coloured quads, kept as clip-space
// vertices and drawn with one indexed draw per run of quads that share a texture and sampling and
// blending flags. lrDrawHelp holds the forms the game draws with (sprites, regions, free quads,
// rectangles); positions and sizes are fractions of the current surface unless the pixel flag is set.
#pragma once

#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrshader.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstdint>

namespace Kelvane_lib {

// Flags of every add and draw function.
enum : uint32_t {
    lrDraw_Flush = 0x1,         // flush right after this quad
    lrDraw_PointFilter = 0x4,   // else bilinear
    lrDraw_Pixels = 0x8,        // coordinates, sizes and offsets in pixels of the current surface
    lrDraw_Centre = 0x20,       // the position is the rectangle's centre, else its top-left corner
    lrDraw_TextureSize = 0x40,  // width and height are multiples of the texture's size (lrDrawHelp)
    lrDraw_KeepAspect = 0x80,   // height times surface width / height (lrDrawHelp)
    lrDraw_Alone = 0x100,       // drawn alone with the shader that is current now
    lrDraw_NoBlend = 0x200,     // no alpha blending
    lrDraw_Wrap = 0x400,        // wrap texture coordinates, else clamp
};

// The batch's draw shader: pass-through programs, no depth, blending and sampling by its flags.
class DrawBatchShader : public lrDefaultDrawShader {
public:
    DrawBatchShader(bool pointFilter, bool blend, bool wrap) : m_bPointFilter(pointFilter), m_bBlend(blend), m_bWrap(wrap)
    {
    }
    bool Select(lrRenderContext& context) override;
    // The vertices are in clip space already: no constants.
    bool SetupGeometry(lrRenderContext& context) override;

    bool m_bPointFilter;
    bool m_bBlend; // the batch's own; the default shader's alpha-blend field is not read
    bool m_bWrap;
};

class DrawBatch {
public:
    static constexpr int32_t kMaxQuads = 1000;

    // Clip space: x -1 left to +1 right, y +1 top to -1 bottom, z 0.
    struct Vertex {
        float x, y, z;
        uint32_t colour; // ARGB
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24);

    DrawBatch();
    DrawBatch(const DrawBatch&) = delete;
    DrawBatch& operator=(const DrawBatch&) = delete;

    // The one batch all 2-D drawing goes through.
    static DrawBatch& Global();

    // An axis-aligned quad from (x0, y0) to (x1, y1); nothing when it has no width or height.
    void AddRect(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x0, float y0, float x1, float y1,
                 float u0, float v0, float u1, float v1, uint32_t colour);
    // Four free corners (top-left, top-right, bottom-left, bottom-right) with one colour or one each.
    void AddQuad(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x0, float y0, float x1, float y1,
                 float x2, float y2, float x3, float y3, float u0, float v0, float u1, float v1, float u2, float v2,
                 float u3, float v3, uint32_t colour);
    void AddQuadColours(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x0, float y0, float x1,
                        float y1, float x2, float y2, float x3, float y3, float u0, float v0, float u1, float v1,
                        float u2, float v2, float u3, float v3, uint32_t colour0, uint32_t colour1, uint32_t colour2,
                        uint32_t colour3);
    // Draws the pending quads, with the batch shader unless told to keep the current shader.
    void Flush(bool keepCurrentShader);

    int32_t GetCount() const { return m_iCount; }
    const Vertex* GetVertices() const { return m_vertices; }
    const RcPtr<lrTextureResourcePC>& GetTexture() const { return m_pTexture; }

private:
    // Steps shared by the adds: flushes what a change of texture or flags breaks, and takes them over.
    // False when the quad cannot be placed (pixels without a surface).
    bool Begin(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float* xs, float* ys, int corners);
    void End(uint32_t flags);

    uint16_t m_indices[kMaxQuads * 6];
    Vertex m_vertices[kMaxQuads * 4];
    RcPtr<lrTextureResourcePC> m_pTexture;
    int32_t m_iCount = 0;
    bool m_bPointFilter = false;
    bool m_bAlphaBlend = true;
    bool m_bWrap = false;
};

class lrDrawHelp {
public:
    // The global batch with the batch shader.
    static void Flush();
    // Texture coordinates 0..1; nothing without a texture.
    static void DrawSprite(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x, float y, float width,
                           float height, uint32_t colour);
    // Rotated by angle degrees about a pivot given as fractions of the size (the centre with lrDraw_Centre).
    static void DrawSpriteRotated(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x, float y,
                                  float width, float height, float angle, uint32_t colour, float pivotX, float pivotY);
    // A region of the texture at its own texel size.
    static void DrawSpriteRegion(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x, float y,
                                 float u0, float v0, float u1, float v1, uint32_t colour);
    // Explicit texture coordinates; a null texture draws white (unless lrDraw_TextureSize asks for its size).
    static void DrawSpriteUV(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x, float y, float width,
                             float height, float u0, float v0, float u1, float v1, uint32_t colour);
    static void DrawQuad(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x0, float y0, float x1,
                         float y1, float x2, float y2, float x3, float y3, float u0, float v0, float u1, float v1,
                         float u2, float v2, float u3, float v3, uint32_t colour0, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3);
    // Untextured.
    static void DrawRect(uint32_t flags, float x, float y, float width, float height, uint32_t colour);
};

} // namespace Kelvane_lib
