// Drawing on the GL device with Mesa's software renderer: every engine program links, and the Direct3D
// conventions (clip space, pixel centres, winding, colour byte order, depth range, alpha test, fog,
// blending, dynamic buffers) come out in the read-back pixels.
#include "compat/d3d9.h"
#include "compat/d3d9hooks.h"
#include "compat/d3dx9.h"
#include "device_fixture.h"
#include "shader_texts.h"
#include "test_colour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Vertex = BatchVertex;

// Draws small triangles on a 64x64 surface and compares single pixels read back with the colours
// Direct3D would give. The fixture opens the device with a pass-through program pair, and Draw
// copies vertices into the shared buffer and issues one indexed draw. Each test changes the few
// states it is about, so state left from an earlier draw in the same test still applies to the
// next one.
constexpr UINT kSize = 64;
constexpr D3DCOLOR kClear = 0xFF202020;
constexpr D3DCOLOR kRed = 0xFFFF0000;

// The position goes out untransformed, so the tests give vertices directly in clip space. The fog
// factor comes from c0.x, which a test can set without changing the program.
const char kPassVertex[] = "vs.1.1\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\nmov oPos, v0\nmov oD0, v1\n"
                           "mov oT0, v2\nmov oFog, c0.x\n";
const char kColourPixel[] = "ps.1.1\nmov r0, v0\n";

class GLDraw : public BatchLayoutTest {
protected:
    void SetUp() override
    {
        OpenDrawing(kSize, true, D3DFMT_X8R8G8B8, 64, kPassVertex, kColourPixel);
        ASSERT_NE(device, nullptr);
        // With depth testing off, a later draw covers an earlier one whatever its z; the depth
        // test turns it on again for itself.
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        // A fog factor of 1 means no fog, so enabling fog changes nothing until a test lowers
        // c0.x.
        const float one[4] = {1, 1, 1, 1};
        device->SetVertexShaderConstantF(0, one, 1);
    }

    IDirect3DVertexShader9* VertexProgram(const char* text) { return MakeVertexProgram(device, text); }
    IDirect3DPixelShader9* PixelProgram(const char* text) { return MakePixelProgram(device, text); }

    // Writes the vertices at the start of the buffer (discarding it) and draws them as a list.
    HRESULT Draw(const std::vector<Vertex>& list, DWORD lockFlags = D3DLOCK_DISCARD, UINT first = 0)
    {
        void* bytes = nullptr;
        // Lock counts in bytes while `first` counts vertices, hence the multiplication.
        EXPECT_EQ(vertices->Lock(first * sizeof(Vertex), static_cast<UINT>(list.size() * sizeof(Vertex)), &bytes,
                                 lockFlags),
                  D3D_OK);
        std::memcpy(bytes, list.data(), list.size() * sizeof(Vertex));
        vertices->Unlock();
        device->BeginScene();
        // `first` is also the base vertex, added to each index: with first = 3, index 0 reads
        // vertex 3, the first one just written.
        const HRESULT hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(first), 0,
                                                        static_cast<UINT>(list.size()), 0,
                                                        static_cast<UINT>(list.size() / 3));
        device->EndScene();
        return hr;
    }
    void Clear(float z = 1.0f) { device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, z, 0); }

    // A triangle over the top-left quarter of the surface, clockwise on screen as Direct3D draws it.
    static std::vector<Vertex> TopLeft(D3DCOLOR colour, float z = 0.5f, bool clockwise = true)
    {
        // On the 64-pixel surface the corners fall at (0,0), (32,0) and (0,32). Pixel (4,4) lies
        // well inside, clear of the slanted edge, while (4,60) and (60,4) lie outside.
        const Vertex a = {-1, 1, z, colour, 0, 0}, b = {0, 1, z, colour, 1, 0}, c = {-1, 0, z, colour, 0, 1};
        // Swapping the last two corners reverses the winding and keeps the covered area the same.
        return clockwise ? std::vector<Vertex>{a, b, c} : std::vector<Vertex>{a, c, b};
    }
};

TEST_F(GLDraw, EveryEngineProgramPairLinksAndDraws)
{
    for (const auto& v : shader_texts::kVertex) {
        IDirect3DVertexShader9* program = VertexProgram(v.source);
        ASSERT_NE(program, nullptr) << v.name;
        for (const auto& p : shader_texts::kPixel) {
            IDirect3DPixelShader9* pixel = PixelProgram(p.source);
            ASSERT_NE(pixel, nullptr) << p.name;
            device->SetVertexShader(program);
            device->SetPixelShader(pixel);
            EXPECT_EQ(Draw(TopLeft(kRed)), D3D_OK) << v.name << " with " << p.name;
            // Each program is unbound before its release, so the device is not left with it as the
            // current one.
            device->SetPixelShader(nullptr);
            pixel->Release();
        }
        device->SetVertexShader(nullptr);
        program->Release();
    }
}

TEST_F(GLDraw, WhatTheAssemblerAcceptsGLCompiles)
{
    int accepted = 0;
    for (const std::string& v : shader_texts::DamagedTexts()) {
        ID3DXBuffer* code = nullptr;
        // A text the assembler rejects says nothing about GL, so it is passed over; only accepted
        // ones must compile.
        if (FAILED(D3DXAssembleShader(v.data(), static_cast<UINT>(v.size()), nullptr, nullptr, 0, &code, nullptr)))
            continue;
        ++accepted;
        const auto* function = static_cast<const DWORD*>(code->GetBufferPointer());
        IDirect3DVertexShader9* vertex = nullptr;
        IDirect3DPixelShader9* pixel = nullptr;
        // The damaged texts can be of either kind, so the code is offered as a vertex program
        // first and as a pixel program if that fails.
        const HRESULT hr = device->CreateVertexShader(function, &vertex) == D3D_OK
                               ? D3D_OK
                               : device->CreatePixelShader(function, &pixel);
        EXPECT_EQ(hr, D3D_OK) << v;
        if (vertex)
            vertex->Release();
        if (pixel)
            pixel->Release();
        code->Release();
    }
    // Without this the test would also pass if the assembler rejected everything and the loop
    // checked nothing.
    EXPECT_GT(accepted, 20) << "the damage left some texts whole";
}

TEST_F(GLDraw, ASamplerWithoutATextureReadsWhite)
{
    // The back buffer, made after the draw path, bound a texture of its own on the way.
    IDirect3DPixelShader9* textured = PixelProgram(shader_texts::kPixel[0].source);
    device->SetPixelShader(textured);
    // Min and mip filters change together, so the empty stage is tried both with point sampling
    // and with linear filtering between levels.
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, filter);
        Clear();
        ASSERT_EQ(Draw(TopLeft(kRed)), D3D_OK);
        // The vertex colour must come through unchanged: an empty stage may neither darken nor
        // tint it.
        EXPECT_TRUE(Near(Pixel(4, 4), kRed, 2)) << "filter " << filter;
    }
    device->SetPixelShader(ps);
    textured->Release();
}

TEST_F(GLDraw, ClipSpaceTopIsTheFirstRowAndColoursKeepTheirBytes)
{
    // Pure red, green and blue show a swapped channel at once; 0xFF123456 has a different value in
    // each channel, so a wrong order shows there as well.
    const D3DCOLOR colours[] = {kRed, 0xFF00FF00, 0xFF0000FF, 0xFF123456};
    for (D3DCOLOR colour : colours) {
        Clear();
        ASSERT_EQ(Draw(TopLeft(colour)), D3D_OK);
        EXPECT_TRUE(Near(Pixel(4, 4), colour, 2)) << std::hex << colour;
        // No tolerance here: an undrawn pixel must hold exactly the clear colour. An upside-down
        // picture would put the triangle in these rows.
        EXPECT_TRUE(Near(Pixel(4, 60), kClear, 0)) << "the bottom rows stay clear";
        EXPECT_TRUE(Near(Pixel(60, 4), kClear, 0)) << "the right side stays clear";
    }
}

TEST_F(GLDraw, CullModesFollowDirect3DWinding)
{
    struct Case {
        DWORD cull;
        bool clockwise;
        bool drawn;
    };
    // The mode names the winding that is removed, so D3DCULL_CCW keeps clockwise triangles. Both
    // windings are tried under each mode, as one alone could pass with culling switched off.
    const Case cases[] = {
        {D3DCULL_CCW, true, true}, {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},
        {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true},
    };
    for (const Case& c : cases) {
        Clear();
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        ASSERT_EQ(Draw(TopLeft(kRed, 0.5f, c.clockwise)), D3D_OK);
        EXPECT_TRUE(Near(Pixel(4, 4), c.drawn ? kRed : kClear, 2)) << "cull " << c.cull << " clockwise " << c.clockwise;
    }
}

TEST_F(GLDraw, PixelCentresSitOnWholeCoordinates)
{
    // A quad from screen x -0.5 to 15.5 covers exactly the pixels 0-15 when centres are whole numbers.
    const float half = kSize / 2.0f;
    // In numbers, -0.5 / 32 - 1 = -1.015625 and 15.5 / 32 - 1 = -0.515625. With centres on halves,
    // the centre of pixel 15 would sit right on the edge at 15.5.
    const float x0 = -0.5f / half - 1.0f, x1 = 15.5f / half - 1.0f;
    const Vertex a = {x0, 1, 0.5f, kRed, 0, 0}, b = {x1, 1, 0.5f, kRed, 0, 0}, c = {x0, -1, 0.5f, kRed, 0, 0},
                 d = {x1, -1, 0.5f, kRed, 0, 0};
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Clear();
    ASSERT_EQ(Draw({a, b, c, b, d, c}), D3D_OK);
    EXPECT_TRUE(Near(Pixel(0, 32), kRed, 2));
    EXPECT_TRUE(Near(Pixel(15, 32), kRed, 2));
    // The first pixel beyond the edge: its centre at 16 is past 15.5.
    EXPECT_TRUE(Near(Pixel(16, 32), kClear, 0));
}

TEST_F(GLDraw, DepthRunsFromZeroToOne)
{
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    struct Case {
        float clearZ, z;
        bool drawn;
    };
    // A z of 0.5 is behind 0.4 and in front of 0.6. The near plane at 0 is still drawn, but -0.25
    // is clipped, although it would be visible in GL's own range of -1 to 1.
    const Case cases[] = {{0.4f, 0.5f, false}, {0.6f, 0.5f, true}, {1.0f, 0.0f, true}, {1.0f, -0.25f, false}};
    for (const Case& c : cases) {
        Clear(c.clearZ);
        ASSERT_EQ(Draw(TopLeft(kRed, c.z)), D3D_OK);
        EXPECT_TRUE(Near(Pixel(4, 4), c.drawn ? kRed : kClear, 2)) << "clear " << c.clearZ << " z " << c.z;
    }
}

TEST_F(GLDraw, AlphaTestFogAndBlendComeAfterThePixelProgram)
{
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The reference is 128: alpha 0x40 (64) fails the greater-or-equal test and 0xC0 (192) passes.
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    Clear();
    Draw(TopLeft(0x40FF0000));
    EXPECT_TRUE(Near(Pixel(4, 4), kClear, 0)) << "alpha below the reference is tested away";
    Draw(TopLeft(0xC0FF0000));
    EXPECT_TRUE(Near(Pixel(4, 4), kRed, 2));
    // Each stage is switched off before the next is tried, so that a result can be put down to one
    // stage.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);

    // The vertex program's fog factor is c0.x: 0 is all fog colour, 1 none.
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    const float none[4] = {1, 1, 1, 1}, all[4] = {0, 0, 0, 0};
    device->SetVertexShaderConstantF(0, all, 1);
    // No clear is needed between these draws, since each opaque triangle replaces the pixel left
    // by the one before.
    Draw(TopLeft(kRed));
    EXPECT_TRUE(Near(Pixel(4, 4), 0xFF0000FF, 2));
    device->SetVertexShaderConstantF(0, none, 1);
    Draw(TopLeft(kRed));
    EXPECT_TRUE(Near(Pixel(4, 4), kRed, 2));
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);

    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Over black the destination adds nothing, so the red is 255 * 128 / 255 = 128, or 0x80.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    Draw(TopLeft(0x80FF0000));
    EXPECT_TRUE(Near(Pixel(4, 4), 0xFF800000, 3));
}

TEST_F(GLDraw, AppendedVerticesDrawBesideEarlierOnes)
{
    Clear();
    ASSERT_EQ(Draw(TopLeft(kRed)), D3D_OK);
    // Bottom-right quarter, appended without overwriting what the first draw reads.
    const D3DCOLOR green = 0xFF00FF00;
    // The corners fall at (32,32), (64,32) and (32,64), so pixel (36,36) is inside and the red
    // triangle is not touched.
    const Vertex a = {0, 0, 0.5f, green, 0, 0}, b = {1, 0, 0.5f, green, 0, 0}, c = {0, -1, 0.5f, green, 0, 0};
    ASSERT_EQ(Draw({a, b, c}, D3DLOCK_NOOVERWRITE, 3), D3D_OK);
    // There was no clear in between, so both triangles must be present.
    EXPECT_TRUE(Near(Pixel(4, 4), kRed, 2));
    EXPECT_TRUE(Near(Pixel(36, 36), green, 2));
}

TEST_F(GLDraw, StreamOffsetsInsideAVertexStillDraw)
{
    // A stream that starts 8 bytes into the buffer is no whole number of vertices in.
    const std::vector<Vertex> list = TopLeft(kRed);
    void* bytes = nullptr;
    ASSERT_EQ(vertices->Lock(8, static_cast<UINT>(list.size() * sizeof(Vertex)), &bytes, D3DLOCK_DISCARD), D3D_OK);
    std::memcpy(bytes, list.data(), list.size() * sizeof(Vertex));
    vertices->Unlock();
    // The stream offset matches the lock offset, so index 0 reads the first vertex written.
    device->SetStreamSource(0, vertices, 8, sizeof(Vertex));
    Clear();
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    device->EndScene();
    EXPECT_TRUE(Near(Pixel(4, 4), kRed, 2));
    // Whole vertices in, and a base vertex on top: the same picture.
    const std::vector<Vertex> green = TopLeft(0xFF00FF00);
    ASSERT_EQ(vertices->Lock(7 * sizeof(Vertex), static_cast<UINT>(green.size() * sizeof(Vertex)), &bytes,
                             D3DLOCK_NOOVERWRITE),
              D3D_OK);
    std::memcpy(bytes, green.data(), green.size() * sizeof(Vertex));
    vertices->Unlock();
    // The data lies 7 vertices in: 5 come from the stream offset and 2 from the base vertex of the
    // draw. Losing either part would read the wrong vertices.
    device->SetStreamSource(0, vertices, 5 * sizeof(Vertex), sizeof(Vertex));
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 3, 0, 1), D3D_OK);
    device->EndScene();
    EXPECT_TRUE(Near(Pixel(4, 4), 0xFF00FF00, 2));
    device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
}

TEST_F(GLDraw, ARepeatedDrawSendsOnlyTheDraw)
{
    Clear();
    // This first draw sends whatever state is pending, so the counted one has nothing left to
    // send.
    Draw(TopLeft(kRed));
    device->BeginScene();
    // Counted after BeginScene, so its calls stay out of the difference.
    const unsigned long long before = compat::d3d9::GLCallCount();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    EXPECT_EQ(compat::d3d9::GLCallCount() - before, 1u);
    // One changed state costs its own call and the draw.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The count starts after SetRenderState and still grows by two, so the state must be held back
    // and sent with the draw.
    const unsigned long long again = compat::d3d9::GLCallCount();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    EXPECT_EQ(compat::d3d9::GLCallCount() - again, 2u);
    device->EndScene();
}

} // namespace
