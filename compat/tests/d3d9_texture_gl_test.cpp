// Textures on the GL device with Mesa's software renderer: every format a texture can have samples as
// Direct3D reads it, texels keep their places, the sampler states filter and address as Direct3D does,
// levels, dynamic textures and render targets work, and making textures between draws leaves the
// draw path's bindings right.
#include "compat/d3d9.h"
#include "compat/d3d9hooks.h"
#include "device_fixture.h"
#include "shader_texts.h"
#include "test_colour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Vertex = BatchVertex;

// The back buffer is this many pixels on each side. The pixel positions in the tests are written
// out for 32, so they have to change along with it.
constexpr UINT kSize = 32;
constexpr D3DCOLOR kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Draws textured quads into a small back buffer and reads the result back. A test makes a texture
// with Uniform or Texels, binds it to stage 0, calls DrawQuad and compares pixels. SetUp leaves
// point sampling and clamping on, so a test sets just the states it is about. Textures from the
// helpers belong to the test, which releases them.
class GLTexture : public BatchLayoutTest {
protected:
    void SetUp() override
    {
        // An alpha channel in the back buffer, so that the read-back shows the sampled alpha.
        OpenDrawing(kSize, false, D3DFMT_A8R8G8B8, 6, shader_texts::kVertex[1].source, shader_texts::kPixel[1].source);
        ASSERT_NE(device, nullptr);
        // With depth testing and culling off, neither the quad's depth nor its winding can hide
        // it.
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        Sampling(D3DTEXF_POINT, D3DTADDRESS_CLAMP);
    }
    // A bound texture is held by the device, and some tests release theirs while it is bound.
    // Unbinding lets it go while the device still exists.
    void TearDown() override
    {
        if (device)
            device->SetTexture(0, nullptr);
        BatchLayoutTest::TearDown();
    }

    // Sets magnification and minification alike, so a result does not depend on which one the
    // quad's size calls for. Without a mip filter, level 0 alone is sampled.
    void Sampling(DWORD filter, DWORD address, DWORD mip = D3DTEXF_NONE)
    {
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, mip);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
    }

    // A quad in clip space with texture coordinates from (u0, v0) at its top-left to (u1, v1).
    void DrawQuad(float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1, float x0 = -1, float y0 = 1, float x1 = 1,
                  float y1 = -1)
    {
        // White is neutral where the vertex colour is multiplied in, so the pixel shows the texel
        // itself.
        const D3DCOLOR white = 0xFFFFFFFF;
        const Vertex tl = {x0, y0, 0.5f, white, u0, v0}, tr = {x1, y0, 0.5f, white, u1, v0},
                     bl = {x0, y1, 0.5f, white, u0, v1}, br = {x1, y1, 0.5f, white, u1, v1};
        // Two triangles that share the diagonal from top left to bottom right. The six vertices
        // fill the buffer that SetUp asked for.
        const Vertex list[6] = {tl, tr, br, tl, br, bl};
        void* bytes = nullptr;
        // DISCARD lets each draw replace the whole buffer without waiting for the one before it.
        ASSERT_EQ(vertices->Lock(0, sizeof list, &bytes, D3DLOCK_DISCARD), D3D_OK);
        std::memcpy(bytes, list, sizeof list);
        vertices->Unlock();
        // Transparent black, unlike the colours the tests expect, so a quad that was not drawn
        // does not pass.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
        device->BeginScene();
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 6, 0, 2), D3D_OK);
        device->EndScene();
    }

    // A managed texture whose every level repeats one texel (or one block) of the given bytes.
    IDirect3DTexture9* Uniform(UINT width, UINT height, D3DFORMAT format, const std::vector<std::vector<BYTE>>& levels)
    {
        // The number of levels is the number of texel patterns given. EXPECT is used because
        // ASSERT cannot stand in a function that returns a value; after a failure t stays null,
        // the loop is skipped and the caller sees the null.
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, static_cast<UINT>(levels.size()), 0, format, D3DPOOL_MANAGED,
                                        &t, nullptr),
                  D3D_OK)
            << format;
        for (UINT level = 0; t && level < levels.size(); ++level)
            Fill(t, level, levels[level]);
        return t;
    }
    static void Fill(IDirect3DTexture9* t, UINT level, const std::vector<BYTE>& unit, DWORD flags = 0)
    {
        D3DLOCKED_RECT r;
        D3DSURFACE_DESC d;
        ASSERT_EQ(t->GetLevelDesc(level, &d), D3D_OK);
        ASSERT_EQ(t->LockRect(level, &r, nullptr, flags), D3D_OK);
        // The DXT formats store 4 x 4 blocks, so a locked row holds a row of blocks. Heights round
        // up: 4, 2 and 1 give one row of blocks each.
        const bool blocks = d.Format == D3DFMT_DXT1 || d.Format == D3DFMT_DXT2 || d.Format == D3DFMT_DXT3 ||
                            d.Format == D3DFMT_DXT4 || d.Format == D3DFMT_DXT5;
        const UINT rows = blocks ? (d.Height + 3) / 4 : d.Height;
        auto* row = static_cast<BYTE*>(r.pBits);
        // Fills by pitch rather than by width, which needs no size per format. The inner condition
        // stops before a unit would run past the row: with 3-byte texels, a pitch of 16 takes five
        // units and leaves the last byte alone.
        for (UINT y = 0; y < rows; ++y, row += r.Pitch)
            for (UINT at = 0; at + unit.size() <= static_cast<UINT>(r.Pitch); at += static_cast<UINT>(unit.size()))
                std::memcpy(row + at, unit.data(), unit.size());
        t->UnlockRect(level);
    }
    // A managed A8R8G8B8 texture of the texels given row by row.
    IDirect3DTexture9* Texels(UINT width, UINT height, const D3DCOLOR* texels)
    {
        IDirect3DTexture9* t = nullptr;
        D3DLOCKED_RECT r;
        if (FAILED(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr)) ||
            FAILED(t->LockRect(0, &r, nullptr, 0)))
            return t;
        // Row by row, because the source is packed and the locked rows lie a pitch apart.
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch, texels + y * width, width * sizeof(D3DCOLOR));
        t->UnlockRect(0);
        return t;
    }
    // Direct3D colours are stored low byte first, as blue, green, red, alpha: 0xFFFF0000 becomes
    // 00 00 FF FF.
    static std::vector<BYTE> Argb(D3DCOLOR c)
    {
        return {static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 24)};
    }
};

TEST_F(GLTexture, EveryFormatSamplesAsDirect3DReadsIt)
{
    struct Case {
        D3DFORMAT format;
        std::vector<BYTE> texel; // one texel, or one 4 x 4 block
        D3DCOLOR expected;
        int tolerance;
    };
    // The two colours are little-endian R5G6B5, 0xF800 and 0x001F. The four zero bytes that follow
    // are the texels' 2-bit indices, so the whole block takes colour 0.
    const std::vector<BYTE> redBlock = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}; // colour 0 red, colour 1 blue
    // A DXT2 to DXT5 block is 16 bytes: 8 of alpha, then a colour block laid out as in DXT1.
    auto withAlpha = [&](std::vector<BYTE> alpha) {
        alpha.insert(alpha.end(), redBlock.begin(), redBlock.end());
        return alpha;
    };
    // Four bits of alpha per texel: 8 of 15 widens to 0x88.
    const std::vector<BYTE> explicitAlpha = withAlpha({0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88});
    // Two alpha end points, 0x80 and 0x20, then 3-bit indices. Index 0 picks the first, so 0x80 is
    // expected.
    const std::vector<BYTE> interpolatedAlpha = withAlpha({0x80, 0x20, 0, 0, 0, 0, 0, 0});
    // Packed formats are little-endian too: 04 FA is 0xFA04, whose fields 31, 16 and 4 widen to
    // FF, 41 and 21. The X formats have their unused bits at 0 here and must still read opaque. A8
    // gives black with the alpha, L8 repeats its value in the three colours, and the DXT1 indices
    // 0x55 choose colour 1 for each texel.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, {0x20, 0x40, 0xFF, 0x80}, 0x80FF4020, 1},
        {D3DFMT_X8R8G8B8, {0x20, 0x40, 0xFF, 0x00}, 0xFFFF4020, 1},
        {D3DFMT_A8B8G8R8, {0xFF, 0x40, 0x20, 0x80}, 0x80FF4020, 1},
        {D3DFMT_X8B8G8R8, {0xFF, 0x40, 0x20, 0x00}, 0xFFFF4020, 1},
        {D3DFMT_R8G8B8, {0x20, 0x40, 0xFF}, 0xFFFF4020, 1},
        {D3DFMT_R5G6B5, {0x04, 0xFA}, 0xFFFF4121, 2},   // 31, 16, 4
        {D3DFMT_A1R5G5B5, {0x04, 0xFD}, 0xFFFF4221, 2}, // 1, 31, 8, 4
        {D3DFMT_X1R5G5B5, {0x04, 0x7D}, 0xFFFF4221, 2},
        {D3DFMT_A4R4G4B4, {0x42, 0x8F}, 0x88FF4422, 1},
        {D3DFMT_X4R4G4B4, {0x42, 0x0F}, 0xFFFF4422, 1},
        {D3DFMT_A8, {0x80}, 0x80000000, 1},
        {D3DFMT_L8, {0x40}, 0xFF404040, 1},
        {D3DFMT_V8U8, {64, 32}, 0xFF8040FF, 2}, // u, v signed: (0.5, 0.25, 1, 1)
        {D3DFMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55}, kBlue, 1},
        {D3DFMT_DXT2, explicitAlpha, 0x88FF0000, 1},
        {D3DFMT_DXT3, explicitAlpha, 0x88FF0000, 1},
        {D3DFMT_DXT4, interpolatedAlpha, 0x80FF0000, 1},
        {D3DFMT_DXT5, interpolatedAlpha, 0x80FF0000, 1},
    };
    for (const Case& c : cases) {
        // A size of 4 x 4 is exactly one block, so the same call serves both the plain and the
        // compressed formats.
        IDirect3DTexture9* t = Uniform(4, 4, c.format, {c.texel});
        ASSERT_NE(t, nullptr) << c.format;
        device->SetTexture(0, t);
        DrawQuad();
        EXPECT_TRUE(Near(Pixel(kSize / 2, kSize / 2), c.expected, c.tolerance)) << "format " << c.format;
        device->SetTexture(0, nullptr);
        t->Release();
    }
}

// Each of the four texels covers 16 x 16 pixels, and 8 and 24 are well inside them. Four different
// colours show a swap of rows or of columns.
TEST_F(GLTexture, TexelsKeepTheirPlacesAndTheFirstRowIsTheTop)
{
    const D3DCOLOR texels[] = {kRed, kGreen, kBlue, 0xFFFFFFFF};
    IDirect3DTexture9* t = Texels(2, 2, texels);
    ASSERT_NE(t, nullptr);
    device->SetTexture(0, t);
    DrawQuad();
    EXPECT_TRUE(Near(Pixel(8, 8), kRed, 1));
    EXPECT_TRUE(Near(Pixel(24, 8), kGreen, 1));
    EXPECT_TRUE(Near(Pixel(8, 24), kBlue, 1));
    EXPECT_TRUE(Near(Pixel(24, 24), 0xFFFFFFFF, 1));
    t->Release();
}

TEST_F(GLTexture, SamplerStatesAddressAndFilterAsDirect3D)
{
    // Red then blue, drawn with u from 0 to 2 across the surface: pixel 20 reads u 1.28, pixel 28 u 1.78.
    const D3DCOLOR texels[] = {kRed, kBlue};
    IDirect3DTexture9* t = Texels(2, 1, texels);
    ASSERT_NE(t, nullptr);
    device->SetTexture(0, t);
    // Used by the BORDER case alone; green is in neither texel, so it cannot be mistaken for one.
    device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, kGreen);
    struct Case {
        DWORD address;
        D3DCOLOR at20, at28;
    };
    // WRAP takes u 1.28 to 0.28, red, and 1.78 to 0.78, blue. MIRROR runs backwards from 1 to 2,
    // so they become 0.72, blue, and 0.22, red. CLAMP stays on the last texel, and BORDER leaves
    // the texture for both.
    const Case cases[] = {
        {D3DTADDRESS_WRAP, kRed, kBlue},
        {D3DTADDRESS_CLAMP, kBlue, kBlue},
        {D3DTADDRESS_MIRROR, kBlue, kRed},
        {D3DTADDRESS_BORDER, kGreen, kGreen},
    };
    for (const Case& c : cases) {
        Sampling(D3DTEXF_POINT, c.address);
        DrawQuad(0, 0, 2, 1);
        EXPECT_TRUE(Near(Pixel(20, 4), c.at20, 1)) << "address " << c.address;
        EXPECT_TRUE(Near(Pixel(28, 4), c.at28, 1)) << "address " << c.address;
    }

    // Halfway across, point sampling takes the second texel and bilinear mixes both.
    Sampling(D3DTEXF_POINT, D3DTADDRESS_CLAMP);
    // Pixel 16 has its centre at u 16.5 / 32, about 0.516, just past the edge between the texels.
    // Bilinear filtering gives roughly 47% red and 53% blue there, so both channels come out well
    // above 0x60.
    DrawQuad();
    EXPECT_TRUE(Near(Pixel(16, 4), kBlue, 1));
    Sampling(D3DTEXF_LINEAR, D3DTADDRESS_CLAMP);
    DrawQuad();
    const D3DCOLOR mixed = Pixel(16, 4);
    EXPECT_GT((mixed >> 16) & 0xFF, 0x60u) << std::hex << mixed;
    EXPECT_GT(mixed & 0xFF, 0x60u) << std::hex << mixed;
    device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GLTexture, LevelsAreSampledByTheirSize)
{
    // Three levels of 4 x 4, 2 x 2 and 1 x 1, each in its own colour, so the colour read tells
    // which level was sampled.
    IDirect3DTexture9* t = Uniform(4, 4, D3DFMT_A8R8G8B8, {Argb(kRed), Argb(kGreen), Argb(kBlue)});
    ASSERT_NE(t, nullptr);
    device->SetTexture(0, t);
    // Turns the mip filter on; with the fixture's D3DTEXF_NONE the smaller levels would not be
    // used.
    Sampling(D3DTEXF_POINT, D3DTADDRESS_CLAMP, D3DTEXF_POINT);
    DrawQuad();
    EXPECT_TRUE(Near(Pixel(16, 16), kRed, 1)) << "magnified: level 0";
    // Four texels over two pixels: level 1.
    const float two = 4.0f / kSize;
    // Clip space is 2 units wide over 32 pixels, so 4 / 32 of a unit is 2 pixels. Two texels per
    // pixel give level log2(2) = 1.
    DrawQuad(0, 0, 1, 1, -1, 1, -1 + two, 1 - two);
    EXPECT_TRUE(Near(Pixel(0, 0), kGreen, 1));
    EXPECT_TRUE(Near(Pixel(1, 1), kGreen, 1));
    // The most detailed level the sampler may use.
    device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 2);
    // Drawn full size again, which would read level 0; the limit holds it to level 2.
    DrawQuad();
    EXPECT_TRUE(Near(Pixel(16, 16), kBlue, 1));
    device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GLTexture, DynamicTexturesTakeEachNewFilling)
{
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr),
              D3D_OK);
    device->SetTexture(0, t);
    // The texture stays bound while it is refilled, so the second draw has to pick up the new
    // texel without another SetTexture.
    for (D3DCOLOR colour : {kRed, kGreen}) {
        Fill(t, 0, Argb(colour), D3DLOCK_DISCARD);
        DrawQuad();
        EXPECT_TRUE(Near(Pixel(16, 16), colour, 1)) << std::hex << colour;
    }
    device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(GLTexture, ARenderTargetTextureIsDrawnIntoThenSampled)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    // The clear colour has alpha 0 and the target has no alpha channel, so both the read-back and
    // the later sample must give 0xFF there.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FF00, 1.0f, 0), D3D_OK);
    EXPECT_TRUE(Near(Pixel(8, 8, surface), kGreen, 0));
    // The back buffer becomes the target again before the texture is bound, so the quad is not
    // drawn into the texture it reads.
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    device->SetTexture(0, target);
    DrawQuad();
    EXPECT_TRUE(Near(Pixel(16, 16), kGreen, 1)) << "sampled, with the alpha a target without it reads";
    device->SetTexture(0, nullptr);
    back->Release();
    surface->Release();
    target->Release();
}

TEST_F(GLTexture, MakingTexturesBetweenDrawsKeepsTheBoundOnes)
{
    IDirect3DTexture9* red = Uniform(1, 1, D3DFMT_A8R8G8B8, {Argb(kRed)});
    device->SetTexture(0, red);
    DrawQuad();
    // An ASSERT, because the checks that follow mean nothing unless red was drawn to begin with.
    ASSERT_TRUE(Near(Pixel(16, 16), kRed, 1));
    // Made and filled with nothing else changed: the next draw still reads red.
    IDirect3DTexture9* green = Uniform(1, 1, D3DFMT_A8R8G8B8, {Argb(kGreen)});
    // Creating and filling green may bind it in GL. Since no Direct3D state has changed, the
    // device itself has to see that red is bound again for this draw.
    DrawQuad();
    EXPECT_TRUE(Near(Pixel(16, 16), kRed, 1));
    device->SetTexture(0, green);
    DrawQuad();
    EXPECT_TRUE(Near(Pixel(16, 16), kGreen, 1));

    // A texture that goes while GL still has it bound, then a new one (under the same name, where the
    // driver hands names out again).
    device->SetTexture(0, nullptr);
    // Unbound above, so this drops the last reference and the texture goes.
    green->Release();
    IDirect3DTexture9* blue = Uniform(1, 1, D3DFMT_A8R8G8B8, {Argb(kBlue)});
    device->SetTexture(0, blue);
    // If the device still took the old name for bound, a new texture under that name would look
    // bound already and the draw would not read blue.
    DrawQuad();
    EXPECT_TRUE(Near(Pixel(16, 16), kBlue, 1));
    device->SetTexture(0, nullptr);
    blue->Release();
    red->Release();
}

} // namespace
