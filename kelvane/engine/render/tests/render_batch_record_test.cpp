// The 2-D batch on the recording device: when it flushes, what one flush sends, where the helpers put
// their corners, and that nothing is placed without a surface.
#include "render_test_support.h"

#include "kelvane/render/lrdrawhelp.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

using namespace Kelvane_lib;
using compat::d3d9::Calls;

namespace {

using Texture = RcPtr<lrTextureResourcePC>;

// Drives the global draw batch through AddRect and the lrDrawHelp functions and checks it from two
// sides. Quads still pending are read from the batch itself, as its count, texture and vertices;
// quads already flushed are read from the recorded device calls. The batch is shared by all the
// tests, so the fixture flushes it at the end of each one, and tests that look at vertices flush
// between cases so that vertex 0 belongs to the quad just added.
Texture MakeTexture(uint32_t width, uint32_t height)
{
    lrTextureResourcePC* t =
        lrTextureResourcePC::Create(width, height, 1, static_cast<uint32_t>(lImageFormat::ARGB_8888));
    return Texture(t);
}

class Batch : public render_test::RecordedSurface {
protected:
    // The batch outlives the fixture: quads left pending would be counted by the next test and
    // keep their texture. They are flushed before the base class's teardown runs.
    void TearDown() override
    {
        lrDrawHelp::Flush();
        RecordedSurface::TearDown();
    }
    static DrawBatch& B() { return DrawBatch::Global(); }
    static int Draws() { return Calls().Count("DrawIndexedPrimitive"); }
    // The last call that set the render state before the call at index end, or "" when none did.
    static std::string LastSet(D3DRENDERSTATETYPE state, int end)
    {
        // The comma after the number keeps one state from matching another that starts with the
        // same digits, such as 2 and 22.
        const std::string prefix = "SetRenderState(" + std::to_string(state) + ", ";
        std::string last;
        // The loop runs on after a match, so a later call replaces an earlier one. An end of -1,
        // which Find gives for a call that was not made, yields "".
        for (int i = 0; i < end; ++i)
            if (Calls().lines[static_cast<size_t>(i)].rfind(prefix, 0) == 0)
                last = Calls().lines[static_cast<size_t>(i)];
        return last;
    }
    // The rectangle is the same in each call and has width and height, so flags, texture and
    // colour are all that can differ between two quads.
    static void Rect(uint32_t flags, const Texture& texture, uint32_t colour = 0xFFFFFFFF)
    {
        B().AddRect(flags, texture, 0.1f, 0.1f, 0.2f, 0.2f, 0, 0, 1, 1, colour);
    }

    Texture a = MakeTexture(8, 8), b = MakeTexture(16, 16);
};

TEST_F(Batch, ABreakInTextureOrFlagsFlushesAndNothingElseDoes)
{
    struct Step {
        uint32_t flags;
        int texture; // 0 none, 1 a, 2 b
        uint32_t colour;
        // A running total since the start of the test, not the draws of this step alone.
        int drawsAfter;
    };
    // The order of the rows matters, since each quad is compared with the batch the row before
    // left. The first meets an empty batch and draws nothing. Centre and KeepAspect leave the
    // total at 7, so these flags break no run. After the lrDraw_Flush row the batch is empty
    // again, so the last quad changes flags without a draw.
    const Step steps[] = {
        {0, 1, 0xFFFFFFFF, 0},
        {0, 1, 0x80FF0000, 0}, // colours never break a run
        {0, 2, 0xFFFFFFFF, 1}, // nor do coordinates, but textures do
        {0, 1, 0xFFFFFFFF, 2},
        {0, 2, 0xFFFFFFFF, 3},
        {0, 0, 0xFFFFFFFF, 4},
        {0, 0, 0xFFFFFFFF, 4},
        {lrDraw_PointFilter, 0, 0xFFFFFFFF, 5},
        {lrDraw_PointFilter | lrDraw_NoBlend, 0, 0xFFFFFFFF, 6},
        {lrDraw_PointFilter | lrDraw_NoBlend | lrDraw_Wrap, 0, 0xFFFFFFFF, 7},
        {lrDraw_PointFilter | lrDraw_NoBlend | lrDraw_Wrap | lrDraw_Centre | lrDraw_KeepAspect, 0, 0xFFFFFFFF, 7},
        {lrDraw_Flush, 0, 0xFFFFFFFF, 9}, // the flags change (a draw), then this quad goes at once
        {0, 0, 0xFFFFFFFF, 9},
    };
    const Texture none;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        Rect(s.flags, s.texture == 1 ? a : s.texture == 2 ? b : none, s.colour);
        EXPECT_EQ(Draws(), s.drawsAfter) << "step " << i;
    }
    // Only the quad of the last row is still waiting.
    EXPECT_EQ(B().GetCount(), 1);
}

TEST_F(Batch, RectanglesWithoutWidthOrHeightAddNothing)
{
    Rect(0, a);
    // Equal x edges here, equal y edges in the next call. Both name texture b, so a rectangle that
    // was refused only after the run had been broken would show up as a draw of a's quad.
    B().AddRect(0, b, 0.3f, 0.3f, 0.3f, 0.5f, 0, 0, 1, 1, 0xFFFFFFFF);
    B().AddRect(0, b, 0.3f, 0.3f, 0.5f, 0.3f, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(B().GetCount(), 1);
    EXPECT_EQ(B().GetTexture().Get(), a.Get());
    EXPECT_EQ(Draws(), 0) << "and break no run";
}

TEST_F(Batch, TheThousandthQuadDrawsTheBatchInOneDraw)
{
    // One quad short of the limit, to show that the batch does not draw early.
    for (int i = 0; i < DrawBatch::kMaxQuads - 1; ++i)
        Rect(0, a);
    EXPECT_EQ(Draws(), 0);
    Rect(0, a);
    ASSERT_EQ(Draws(), 1);
    // The arguments are triangle list, base vertex, lowest index, vertices, first index and
    // triangles: 1000 quads have 4 x 1000 = 4000 vertices and 2 x 1000 = 2000 triangles.
    EXPECT_GE(Calls().Find("DrawIndexedPrimitive(4, 0, 0, 4000, 0, 2000)"), 0);
    EXPECT_EQ(B().GetCount(), 0);
    EXPECT_FALSE(B().GetTexture()) << "the batch lets its texture go";
    Rect(0, a);
    EXPECT_EQ(B().GetCount(), 1) << "the next quad starts an empty batch";
}

TEST_F(Batch, AFlushDrawsWithTheBatchShaderAndLeavesTheDefaultShaderAndWhite)
{
    Rect(0, a);
    // Same texture and flags as the quad before, so both go in one draw of 8 vertices and 4
    // triangles.
    Rect(0, a);
    lrDrawHelp::Flush();
    ASSERT_EQ(Draws(), 1);
    EXPECT_GE(Calls().Find("DrawIndexedPrimitive(4, 0, 0, 8, 0, 4)"), 0);
    EXPECT_EQ(lRender::GetShader(), lRender::GetDefaultShader());
    lrRenderContext& c = lRender::GetContext();
    // Stage 1 serves as the reference: both stages must hold the same texture after the flush.
    EXPECT_EQ(c.m_BoundTextures[0].Get(), c.m_BoundTextures[1].Get()) << "stage 0 has the white texture again";
    // No depth writes and the device's own culling (counter-clockwise) while the batch drew.
    const int draw = Calls().Find("DrawIndexedPrimitive(4, 0, 0, 8, 0, 4)");
    EXPECT_EQ(LastSet(D3DRS_ZWRITEENABLE, draw), "SetRenderState(14, 0)");
    // 22 is the cull mode and 1 is D3DCULL_NONE. The test is for inequality because a mode the
    // device already holds is not sent, and LastSet then returns "".
    EXPECT_NE(LastSet(D3DRS_CULLMODE, draw), "SetRenderState(22, 1)");
    lrDrawHelp::Flush();
    EXPECT_EQ(Draws(), 1) << "nothing pending, nothing drawn";
}

TEST_F(Batch, AQuadAloneIsDrawnWithTheCallersShader)
{
    lrDefaultDrawShader mine;
    lRender::SetShader(&mine);
    // Selecting the shader may send states of its own; they are dropped here so that the search
    // below sees only what the quad caused.
    Calls().Clear();
    Rect(lrDraw_Alone, a);
    // No flush was asked for: lrDraw_Alone makes AddRect draw at once.
    EXPECT_EQ(Draws(), 1);
    EXPECT_EQ(lRender::GetShader(), &mine);
    EXPECT_EQ(Calls().Find("SetRenderState(14, 0)"), -1) << "the batch shader was not selected";
    // The renderer holds a pointer to mine, which ends with this test, so another shader has to be
    // selected first.
    lRender::SetDefaultShader();
}

// The signed area of the first triangle of the pending quad in screen space: > 0 clockwise on screen,
// which the device's counter-clockwise culling keeps.
float FirstTriangleWinding(const DrawBatch::Vertex* v)
{
    // Clip y points up; on screen it points down.
    const float ax = v[1].x - v[0].x, ay = -(v[1].y - v[0].y), bx = v[3].x - v[0].x, by = -(v[3].y - v[0].y);
    // The z part of the cross product of edges 0-1 and 0-3. For the rectangle 0.1 to 0.4 the edges
    // are (0.6, 0) and (0.6, 0.6), which gives 0.36; with the x edges swapped they are (-0.6, 0)
    // and (-0.6, 0.6), which gives -0.36.
    return ax * by - ay * bx;
}

TEST_F(Batch, AReversedRectangleTurnsCounterClockwise)
{
    B().AddRect(0, a, 0.1f, 0.1f, 0.4f, 0.4f, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_GT(FirstTriangleWinding(B().GetVertices()), 0.0f);
    lrDrawHelp::Flush();
    // Each row swaps one pair of edges, which mirrors the quad. Swapping both pairs would be a
    // half turn and keep the winding.
    const float reversed[][4] = {{0.4f, 0.1f, 0.1f, 0.4f}, {0.1f, 0.4f, 0.4f, 0.1f}};
    for (const auto& r : reversed) {
        B().AddRect(0, a, r[0], r[1], r[2], r[3], 0, 0, 1, 1, 0xFFFFFFFF);
        EXPECT_LT(FirstTriangleWinding(B().GetVertices()), 0.0f);
        lrDrawHelp::Flush();
    }
}

struct Corners {
    float x0, y0, x3, y3; // clip space of vertices 0 and 3
};

// Reads the first quad in the batch, so it needs exactly one pending. Vertices 0 and 3 are
// opposite corners, enough to fix an unrotated rectangle.
Corners Pending()
{
    const DrawBatch::Vertex* v = DrawBatch::Global().GetVertices();
    return {v[0].x, v[0].y, v[3].x, v[3].y};
}

// Surface units of the 800 x 600 surface to clip space.
Corners Clip(float x0, float y0, float x1, float y1) { return {2 * x0 - 1, 1 - 2 * y0, 2 * x1 - 1, 1 - 2 * y1}; }

void ExpectCorners(const Corners& got, const Corners& want, const std::string& what)
{
    // One clip-space unit is 400 pixels across here, so the tolerance is 0.004 of a pixel.
    EXPECT_NEAR(got.x0, want.x0, 1e-5f) << what;
    EXPECT_NEAR(got.y0, want.y0, 1e-5f) << what;
    EXPECT_NEAR(got.x3, want.x3, 1e-5f) << what;
    EXPECT_NEAR(got.y3, want.y3, 1e-5f) << what;
}

TEST_F(Batch, HelpersPlaceTheirCornersByTheFlags)
{
    Texture sprite = MakeTexture(64, 32);
    const float tw = 64.0f / 800, th = 32.0f / 600, aspect = 800.0f / 600;
    struct Case {
        const char* what;
        // A plain function pointer: the lambdas below cannot capture, which is why the texture
        // comes in as an argument.
        void (*draw)(const Texture&);
        Corners want;
    };
    // Some of the numbers: centred, 0.5 - 0.5 / 2 = 0.25 is the left edge. With the aspect kept,
    // 0.3 of 800 is 240 pixels, and 0.3 x 4 / 3 = 0.4 of 600 is 240 as well. At texture size the
    // given size is a factor, so 1 x 64 from pixel 8 ends at 72. The region takes u from 0.25 to
    // 0.75, half of the 64 texels.
    const Case cases[] = {
        {"sprite", [](const Texture& t) { lrDrawHelp::DrawSprite(0, t, 0.25f, 0.5f, 0.5f, 0.25f, 0xFFFFFFFF); },
         Clip(0.25f, 0.5f, 0.75f, 0.75f)},
        {"centred", [](const Texture& t) { lrDrawHelp::DrawSprite(lrDraw_Centre, t, 0.5f, 0.5f, 0.5f, 0.25f, 0xFFFFFFFF); },
         Clip(0.25f, 0.375f, 0.75f, 0.625f)},
        {"texture size", [](const Texture& t) { lrDrawHelp::DrawSprite(lrDraw_TextureSize, t, 0, 0, 2, 1, 0xFFFFFFFF); },
         Clip(0, 0, 2 * tw, th)},
        {"keep aspect", [](const Texture& t) { lrDrawHelp::DrawSprite(lrDraw_KeepAspect, t, 0, 0, 0.3f, 0.3f, 0xFFFFFFFF); },
         Clip(0, 0, 0.3f, 0.3f * aspect)},
        {"pixels", [](const Texture& t) { lrDrawHelp::DrawSprite(lrDraw_Pixels, t, 0, 0, 800, 600, 0xFFFFFFFF); },
         Clip(0, 0, 1, 1)},
        {"pixels at texture size",
         [](const Texture& t) { lrDrawHelp::DrawSprite(lrDraw_Pixels | lrDraw_TextureSize, t, 8, 6, 1, 1, 0xFFFFFFFF); },
         Clip(8.0f / 800, 6.0f / 600, 72.0f / 800, 38.0f / 600)},
        {"region", [](const Texture& t) { lrDrawHelp::DrawSpriteRegion(0, t, 0.1f, 0.1f, 0.25f, 0, 0.75f, 1, 0xFFFFFFFF); },
         Clip(0.1f, 0.1f, 0.1f + 0.5f * tw, 0.1f + th)},
        {"uv", [](const Texture& t) { lrDrawHelp::DrawSpriteUV(0, t, 0.1f, 0.2f, 0.3f, 0.4f, 0, 0, 1, 1, 0xFFFFFFFF); },
         Clip(0.1f, 0.2f, 0.4f, 0.6f)},
        {"rect ignores the texture flags",
         [](const Texture&) { lrDrawHelp::DrawRect(lrDraw_TextureSize | lrDraw_KeepAspect, 0.1f, 0.2f, 0.3f, 0.4f, 0xFFFFFFFF); },
         Clip(0.1f, 0.2f, 0.4f, 0.6f)},
        {"rotated a quarter about its centre",
         [](const Texture& t) {
             // The angle is in degrees, and a positive one turns clockwise on screen, where y
             // points down.
             lrDrawHelp::DrawSpriteRotated(lrDraw_Centre | lrDraw_Pixels, t, 400, 300, 200, 100, 90, 0xFFFFFFFF, 0, 0);
         },
         // Top-left (-100, -50) from the centre turns to (50, -100); bottom-right to (-50, 100).
         Clip(450.0f / 800, 200.0f / 600, 350.0f / 800, 400.0f / 600)},
    };
    for (const Case& c : cases) {
        c.draw(sprite);
        // Pending reads vertices, so the test stops here if the helper added nothing or more than
        // one quad.
        ASSERT_EQ(B().GetCount(), 1) << c.what;
        ExpectCorners(Pending(), c.want, c.what);
        lrDrawHelp::Flush();
    }
}

TEST_F(Batch, WhatNeedsATextureOrASurfaceDrawsNothingWithout)
{
    const Texture none;
    lrDrawHelp::DrawSprite(0, none, 0, 0, 1, 1, 0xFFFFFFFF);
    lrDrawHelp::DrawSpriteRotated(0, none, 0, 0, 1, 1, 10, 0xFFFFFFFF, 0, 0);
    lrDrawHelp::DrawSpriteRegion(0, none, 0, 0, 0, 0, 1, 1, 0xFFFFFFFF);
    // The size flag takes the size from the texture, so without one there is nothing to measure
    // and no quad.
    lrDrawHelp::DrawSpriteUV(lrDraw_TextureSize, none, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(B().GetCount(), 0);
    lrDrawHelp::DrawSpriteUV(0, none, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(B().GetCount(), 1) << "without the size flag a null texture draws white";
    lrDrawHelp::Flush();

    // With no current surface there is no width or height to convert by. The helpers, the batch's
    // own AddRect and the pixel conversions must all cope with that.
    lRender::SurfaceDestroy(surface);
    ASSERT_EQ(lRender::GetCurrentSurface(), nullptr);
    lrDrawHelp::DrawSprite(0, a, 0, 0, 1, 1, 0xFFFFFFFF);
    lrDrawHelp::DrawRect(0, 0, 0, 1, 1, 0xFFFFFFFF);
    lrDrawHelp::DrawQuad(0, a, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 2, 3, 4);
    B().AddRect(lrDraw_Pixels, a, 0, 0, 10, 10, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(B().GetCount(), 0);
    EXPECT_EQ(lRender::PixelsToScreenX(400), 0.0f);
    EXPECT_EQ(lRender::PixelsToScreenY(300), 0.0f);
}

TEST_F(Batch, FreeQuadsKeepTheirCornersColoursAndCoordinates)
{
    // The corners go top left, top right, bottom left, bottom right, and the last is pulled in to
    // the middle of the surface. Pixel (400, 300) becomes (0.5, 0.5) and then clip (0, 0).
    lrDrawHelp::DrawQuad(lrDraw_Pixels, a, 0, 0, 800, 0, 0, 600, 400, 300, 0, 0, 1, 0, 0, 1, 0.5f, 0.5f, 1, 2, 3, 4);
    const DrawBatch::Vertex* v = B().GetVertices();
    const float want[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {0, 0, 0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, want[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, want[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, want[i][3]) << i;
        // The four colours were given as 1 to 4, so a swapped corner would show.
        EXPECT_EQ(v[i].colour, static_cast<uint32_t>(i + 1));
        EXPECT_EQ(v[i].z, 0.0f);
    }
    // These give surface units and not clip space: 400 / 800 = 0.5 and 150 / 600 = 0.25.
    EXPECT_FLOAT_EQ(lRender::PixelsToScreenX(400), 0.5f);
    EXPECT_FLOAT_EQ(lRender::PixelsToScreenY(150), 0.25f);
}

} // namespace
