// One screen of 2-D drawing on the GL device: sprites (one turned), a blended rectangle, a reversed one
// that is culled, text and a debug line, read back pixel by pixel within a tolerance.
#include "render_test_support.h"

#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrfont.h"
#include "kelvane/render/lrprimdraw.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Kelvane_lib;

namespace {

constexpr D3DCOLOR kClear = 0xFF202020;

RcPtr<lrTextureResourcePC> Solid(uint32_t argb)
{
    lrTextureResourcePC* t = lrTextureResourcePC::Create(4, 4, 1, static_cast<uint32_t>(lImageFormat::ARGB_8888));
    for (int i = 0; i < 16; ++i)
        reinterpret_cast<uint32_t*>(t->m_pData)[i] = argb;
    return RcPtr<lrTextureResourcePC>(t);
}

class Screen : public render_test::GLSurface<128, 128> {};

TEST_F(Screen, SpritesTextAndLinesLandWhereTheyWereSent)
{
    lrFont font;
    font.m_uDefaultHeight = 8;
    font.m_fSheetWidth = 32;
    font.m_fSheetHeight = 16;
    font.m_pTexture = Solid(0xFFFFFFFF);
    for (lrFont::Glyph& g : font.m_glyphs)
        g = {0, 0, 4, 4};
    font.m_glyphs[' '] = {0, 0, 4, 0};
    font.SetScale(3.0f); // glyphs of 12 x 12 pixels, spaces of 12
    font.SetColour(0xFF00FFFF);

    lRender::BufferClear(kClear);
    // The line first: it is drawn at once, the rest when the batch is flushed.
    lrPrimDraw::DrawSeg(lmVector3(-1, -0.75f, 0.5f), lmVector3(1, -0.75f, 0.5f), 0xFFFFFF00);
    lrDrawHelp::DrawSprite(0, Solid(0xFFFF0000), 0.0625f, 0.0625f, 0.25f, 0.25f, 0xFFFFFFFF);
    lrDrawHelp::DrawSpriteRotated(lrDraw_Centre, Solid(0xFF00FF00), 0.75f, 0.25f, 0.2f, 0.2f, 45.0f, 0xFFFFFFFF, 0, 0);
    lrDrawHelp::DrawRect(0, 0.0625f, 0.5625f, 0.25f, 0.25f, 0x80FFFFFF);
    DrawBatch::Global().AddRect(0, RcPtr<lrTextureResourcePC>(), 0.9375f, 0.5625f, 0.5625f, 0.6875f, 0, 0, 1, 1,
                                0xFFFF00FF);
    font.Print(0.5f, 0.75f, "I I");
    lrDrawHelp::Flush();

    struct Probe {
        const char* what;
        UINT x, y;
        D3DCOLOR expected;
        int tolerance;
    };
    const Probe probes[] = {
        {"sprite", 24, 24, 0xFFFF0000, 2},
        {"beside the sprite", 4, 4, kClear, 0},
        {"turned sprite, centre", 96, 32, 0xFF00FF00, 2},
        {"turned sprite, out across its edge", 84, 20, kClear, 0},
        {"turned sprite, its corner reaching right", 110, 32, 0xFF00FF00, 2},
        {"blended rectangle", 24, 88, 0xFF909090, 4},
        {"reversed rectangle, culled", 96, 80, kClear, 0},
        {"first glyph", 70, 102, 0xFF00FFFF, 2},
        {"the space", 82, 102, kClear, 0},
        {"second glyph", 94, 102, 0xFF00FFFF, 2},
        {"line", 20, 112, 0xFFFFFF00, 2},
        {"below the line", 20, 116, kClear, 0},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(Pixel(p.x, p.y), p.expected, p.tolerance)) << p.what;
    lRender::BufferSwap();
}

} // namespace
