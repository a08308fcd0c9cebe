// The sprite and rectangle forms of the 2-D batch, and the pixel conversions of the current surface.
#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrender.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

// The current surface's size; false without one (nothing is drawn then, rather than divided by 0).
bool SurfaceSize(float* width, float* height)
{
    const lRenderPC_Private::lrSurfaceInternal* surface = lRender::GetCurrentSurface();
    if (!surface || !surface->GetDesc().m_uWidth || !surface->GetDesc().m_uHeight)
        return false;
    *width = static_cast<float>(surface->GetDesc().m_uWidth);
    *height = static_cast<float>(surface->GetDesc().m_uHeight);
    return true;
}

// What the flags make of a sprite's size: the texture's level 0 in the caller's units (lrDraw_TextureSize)
// and the surface's aspect (lrDraw_KeepAspect).
struct SpriteFrame {
    float surfaceWidth = 0, surfaceHeight = 0;
    // In pixels with lrDraw_Pixels, otherwise as fractions of the surface; both stay 0 when there
    // is no texture.
    float textureWidth = 0, textureHeight = 0;

    // Must succeed before Size or Aspect is used, since Aspect divides by the surface height.
    bool Open(uint32_t flags, const lrTextureResourcePC* texture)
    {
        if (!SurfaceSize(&surfaceWidth, &surfaceHeight))
            return false;
        if (texture) {
            textureWidth = static_cast<float>(texture->GetWidth());
            textureHeight = static_cast<float>(texture->GetHeight());
            // On a surface 640 pixels wide, a texture 64 texels wide becomes 0.1 here, while with
            // lrDraw_Pixels it stays 64.
            if (!(flags & lrDraw_Pixels)) {
                textureWidth /= surfaceWidth;
                textureHeight /= surfaceHeight;
            }
        }
        return true;
    }
    // With lrDraw_TextureSize the incoming width and height are multipliers: a width of 2 with a
    // 64-texel texture gives 128 in pixel units. Without it they are already the size.
    void Size(uint32_t flags, float* width, float* height) const
    {
        if (flags & lrDraw_TextureSize) {
            *width *= textureWidth;
            *height *= textureHeight;
        }
        Aspect(flags, height);
    }
    // Only the height is adjusted. On a 640 by 480 surface a sprite of 0.3 by 0.3 gets a height of
    // 0.4, which makes both sides 192 pixels.
    void Aspect(uint32_t flags, float* height) const
    {
        if (flags & lrDraw_KeepAspect)
            *height *= surfaceWidth / surfaceHeight;
    }
};

// A rectangle at (x, y) as its top-left corner, or its centre with lrDraw_Centre.
void Place(uint32_t flags, float x, float y, float width, float height, float* x0, float* y0)
{
    *x0 = flags & lrDraw_Centre ? x - width / 2 : x;
    *y0 = flags & lrDraw_Centre ? y - height / 2 : y;
}

// Centring depends on the final size, so callers apply the size and aspect flags first. A width of
// 0.2 centred on 0.5 runs from 0.4 to 0.6.
void AddPlaced(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x, float y, float width, float height,
               float u0, float v0, float u1, float v1, uint32_t colour)
{
    float x0, y0;
    Place(flags, x, y, width, height, &x0, &y0);
    DrawBatch::Global().AddRect(flags, texture, x0, y0, x0 + width, y0 + height, u0, v0, u1, v1, colour);
}

} // namespace

// Pixel 320 on a surface 640 wide gives 0.5; without a surface of non-zero size the result is 0.
float lRender::PixelsToScreenX(float x)
{
    float width, height;
    return SurfaceSize(&width, &height) ? x / width : 0.0f;
}

float lRender::PixelsToScreenY(float y)
{
    float width, height;
    return SurfaceSize(&width, &height) ? y / height : 0.0f;
}

void lrDrawHelp::DrawSprite(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x, float y, float width,
                            float height, uint32_t colour)
{
    SpriteFrame frame;
    if (!texture || !frame.Open(flags, texture.Get()))
        return;
    frame.Size(flags, &width, &height);
    AddPlaced(flags, texture, x, y, width, height, 0, 0, 1, 1, colour);
}

// The point (x, y) is where the pivot lands, and the pivot is given as a fraction of the sprite's
// size. The angle is in degrees, and since y grows downwards a positive angle turns the sprite
// clockwise on screen.
void lrDrawHelp::DrawSpriteRotated(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x, float y,
                                   float width, float height, float angle, uint32_t colour, float pivotX,
                                   float pivotY)
{
    SpriteFrame frame;
    if (!texture || !frame.Open(flags, texture.Get()))
        return;
    frame.Size(flags, &width, &height);
    // lrDraw_Centre overrides the caller's pivot with the middle of the sprite. It is handled here
    // because AddQuad takes finished corners and does no placing.
    if (flags & lrDraw_Centre)
        pivotX = pivotY = 0.5f;
    const float a = angle * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    // Distances from the pivot to the sprite's edges: a width of 100 with pivotX 0.25 gives -25
    // and 75.
    const float dx[2] = {-pivotX * width, width - pivotX * width};
    const float dy[2] = {-pivotY * height, height - pivotY * height};
    float px[4], py[4];
    for (int corner = 0; corner < 4; ++corner) {
        // The low bit of the corner number picks left or right and the high bit top or bottom, so
        // corners 0 to 3 come out in the order the batch's index table expects.
        const float ox = dx[corner & 1], oy = dy[corner >> 1];
        px[corner] = x + ox * c - oy * s;
        py[corner] = y + ox * s + oy * c;
    }
    DrawBatch::Global().AddQuad(flags, texture, px[0], py[0], px[1], py[1], px[2], py[2], px[3], py[3], 0, 0, 1, 0, 0,
                                1, 1, 1, colour);
}

void lrDrawHelp::DrawSpriteRegion(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x, float y,
                                  float u0, float v0, float u1, float v1, uint32_t colour)
{
    SpriteFrame frame;
    if (!texture || !frame.Open(flags, texture.Get()))
        return;
    // The size follows from the region: u from 0.25 to 0.75 of a 64-texel texture is 32 pixels
    // wide. Only Aspect is applied afterwards, because Size would multiply by the texture's size a
    // second time under lrDraw_TextureSize.
    float width = (u1 - u0) * frame.textureWidth, height = (v1 - v0) * frame.textureHeight;
    frame.Aspect(flags, &height);
    AddPlaced(flags, texture, x, y, width, height, u0, v0, u1, v1, colour);
}

void lrDrawHelp::DrawSpriteUV(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x, float y,
                              float width, float height, float u0, float v0, float u1, float v1, uint32_t colour)
{
    SpriteFrame frame;
    // A null texture is accepted here unless lrDraw_TextureSize is set, since the size would then
    // be multiplied by 0.
    if (((flags & lrDraw_TextureSize) && !texture) || !frame.Open(flags, texture.Get()))
        return;
    frame.Size(flags, &width, &height);
    AddPlaced(flags, texture, x, y, width, height, u0, v0, u1, v1, colour);
}

// The corners are used exactly as given, so the centre, texture size and aspect flags have no
// effect here. They must follow the batch's order of top-left, top-right, bottom-left,
// bottom-right.
void lrDrawHelp::DrawQuad(uint32_t flags, const RcPtr<lrTextureResourcePC>& texture, float x0, float y0, float x1,
                          float y1, float x2, float y2, float x3, float y3, float u0, float v0, float u1, float v1,
                          float u2, float v2, float u3, float v3, uint32_t colour0, uint32_t colour1,
                          uint32_t colour2, uint32_t colour3)
{
    if (!lRender::GetCurrentSurface())
        return;
    DrawBatch::Global().AddQuadColours(flags, texture, x0, y0, x1, y1, x2, y2, x3, y3, u0, v0, u1, v1, u2, v2, u3,
                                       v3, colour0, colour1, colour2, colour3);
}

void lrDrawHelp::DrawRect(uint32_t flags, float x, float y, float width, float height, uint32_t colour)
{
    if (!lRender::GetCurrentSurface())
        return;
    // The size goes straight to placement, so lrDraw_Centre works here while lrDraw_TextureSize
    // and lrDraw_KeepAspect have no effect.
    AddPlaced(flags, RcPtr<lrTextureResourcePC>(), x, y, width, height, 0, 0, 1, 1, colour);
}

} // namespace Kelvane_lib
