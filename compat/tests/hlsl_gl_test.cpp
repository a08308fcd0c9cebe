// Compiled HLSL on the GL device with Mesa's software renderer: matrices read from registers as HLSL
// packs them, palettes picked by D3DCOLOR indices, constants of both stages; and whatever the compiler
// accepts, GL compiles.
#include "compat/d3d9.h"
#include "compat/d3d9hooks.h"
#include "compat/d3dx9.h"
#include "compat/shaderblob.h"
#include "device_fixture.h"
#include "hlsl_texts.h"
#include "test_colour.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The field order is the contract with the vertex declaration in the test below: position at byte
// 0, normal at 12, indices at 24, texture coordinates at 28, 36 bytes in all. Moving or resizing a
// field means changing those offsets too; the stride follows by itself through sizeof.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR indices; // bytes in memory order: bone, palette entry, 0, 0
    float u, v;
};

constexpr UINT kSize = 64;
// An opaque dark grey that neither quad can produce, so a pixel of this colour proves that nothing
// was drawn there.
constexpr D3DCOLOR kClear = 0xFF202020;

class HlslGL : public DeviceTest {
protected:
    void SetUp() override { OpenDevice(compat::d3d9::Backend::GL, 0x90CE0000u, kSize, kSize, true); }

    // Gives the caller a buffer to release, or null. A compiler message is recorded as a failure
    // that does not stop the test, so callers still have to assert that the result is not null
    // before using it.
    ID3DXBuffer* CompileCode(const std::string& text, const char* profile)
    {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        D3DXCompileShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, "main", profile, 0, &code,
                          &errors, nullptr);
        if (errors) {
            ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer());
            errors->Release();
        }
        return code;
    }
};

// Column k of a row-vector matrix as the engine uploads it (transposed): register k.
void Columns(const float m[4][4], int columns, float* out)
{
    // With 3 columns the fourth, which is 0, 0, 0, 1 for an affine matrix, is left out and 12
    // floats are written instead of 16. The translation in row 3 lands in the w of each register:
    // a move of -0.5 in y makes register 1 read 0, 1, 0, -0.5.
    for (int k = 0; k < columns; ++k)
        for (int r = 0; r < 4; ++r)
            out[k * 4 + r] = m[r][k];
}

TEST_F(HlslGL, RegistersIndicesAndConstantsDrawWhatTheTextSays)
{
    ID3DXBuffer* vcode = CompileCode(hlsl_texts::kVertex, "vs_1_1");
    ID3DXBuffer* pcode = CompileCode(hlsl_texts::kPixel, "ps_2_0");
    ASSERT_TRUE(vcode && pcode);
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(vcode->GetBufferPointer()), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(pcode->GetBufferPointer()), &ps), D3D_OK);
    vcode->Release();
    pcode->Release();

    // The offsets repeat the layout of Vertex. D3DCOLOR reaches the shader as red, green, blue,
    // alpha scaled to 0..1, so the first byte in memory, the bone, arrives in z and the palette
    // entry in y.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_BLENDINDICES, 0},
        {0, 28, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // Left half: bone 0, palette entry 1. Right half: bone 1, palette entry 2. Clockwise on screen.
    const D3DCOLOR left = 0x00000100, right = 0x00000201;
    // The positions are already in clip space, since the matrix uploaded below is the identity: x
    // from -1 to 0 covers pixel columns 0 to 31, x from 0 to 1 the other half.
    const Vertex quads[] = {
        {-1, 1, 0.5f, 0, 0, 1, left, 0, 0},  {0, 1, 0.5f, 0, 0, 1, left, 1, 0},
        {0, -1, 0.5f, 0, 0, 1, left, 1, 1},  {-1, -1, 0.5f, 0, 0, 1, left, 0, 1},
        {0, 1, 0.5f, 0, 0, 1, right, 0, 0},  {1, 1, 0.5f, 0, 0, 1, right, 1, 0},
        {1, -1, 0.5f, 0, 0, 1, right, 1, 1}, {0, -1, 0.5f, 0, 0, 1, right, 0, 1},
    };
    // Two triangles for each quad, sharing its first and third corner; the second quad's indices
    // start at 4.
    const WORD list[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quads, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(sizeof list, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr),
              D3D_OK);
    void* bytes = nullptr;
    vb->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, quads, sizeof quads);
    vb->Unlock();
    ib->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, list, sizeof list);
    ib->Unlock();

    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // For row vectors the translation is the last row. Clip space is 2 high, so -0.5 in y is a
    // quarter of the surface, 16 of its 64 pixels, downwards.
    const float down[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -0.5f, 0, 1}};
    // Four registers for the matrix; two bones of three registers each, 6 * 4 = 24 floats, with
    // the second bone starting at float 12.
    float wvp[16], bones[24];
    Columns(identity, 4, wvp);
    Columns(identity, 3, bones);
    Columns(down, 3, bones + 12);
    // Entries 0 to 3 are blue, red, green and white. All differ, so an index that is off by one or
    // read from the wrong byte shows up as a wrong colour.
    const float palette[16] = {0, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    const float fog[4] = {0, 10, 0.1f, 0};
    device->SetVertexShaderConstantF(0, wvp, 4);
    device->SetVertexShaderConstantF(30, bones, 6);
    device->SetVertexShaderConstantF(10, palette, 4);
    device->SetVertexShaderConstantF(25, fog, 1);
    // Pixel constants have registers of their own. Vertex register 3 holds 0, 0, 0, 1 from the
    // identity matrix, so a device that mixed the two stages' constants would not give the
    // expected green, 0x80 from a full 0xFF halved.
    const float tint[4] = {1, 0.5f, 1, 1};
    device->SetPixelShaderConstantF(3, tint, 1);

    // Only the colour target is cleared below, so the depth test is switched off to keep the depth
    // buffer's content from deciding what is drawn.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    device->SetIndices(ib);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 4), D3D_OK);
    device->EndScene();

    // Palette entry 1 (red) on the left; entry 2 (green, tinted to half) on the right, moved down a
    // quarter of the surface by bone 1.
    EXPECT_TRUE(Near(Pixel(8, 8), 0xFFFF0000, 2));
    // The bottom of the left quad is still covered, so bone 0 did not move it.
    EXPECT_TRUE(Near(Pixel(8, 56), 0xFFFF0000, 2));
    // Bone 1 puts the top edge of the right quad at row 16: row 8 must still be exactly the clear
    // colour, while row 24 below is inside the quad.
    EXPECT_TRUE(Near(Pixel(48, 8), kClear, 0)) << "above the moved quad";
    EXPECT_TRUE(Near(Pixel(48, 24), 0xFF008000, 2));
    EXPECT_TRUE(Near(Pixel(48, 56), 0xFF008000, 2));

    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    for (IUnknown* o : std::initializer_list<IUnknown*>{vs, ps, declaration, vb, ib})
        o->Release();
}

TEST_F(HlslGL, WhatTheCompilerAcceptsGLCompiles)
{
    // Damage often leaves the generated GLSL unchanged, so each distinct text goes to GL just
    // once. The set is shared by both profiles.
    std::set<std::string> seen;
    int compiled = 0;
    for (const std::string& text : hlsl_texts::DamagedTexts()) {
        for (const char* profile : {"vs_2_0", "ps_2_0"}) {
            ID3DXBuffer* code = nullptr;
            // A refusal is a valid outcome here and leaves nothing to hand to GL; the messages are
            // the business of the compiler's own tests.
            if (FAILED(D3DXCompileShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, "main", profile,
                                         0, &code, nullptr, nullptr)))
                continue;
            const auto* function = static_cast<const DWORD*>(code->GetBufferPointer());
            const char* glslText = compat::ShaderBlobText(function, profile[0] == 'p');
            // The text is copied, since the set keeps it after the code buffer is released at the
            // end of the round.
            const std::string glsl = glslText ? glslText : "";
            if (seen.insert(glsl).second) {
                ++compiled;
                IDirect3DVertexShader9* vertex = nullptr;
                IDirect3DPixelShader9* pixel = nullptr;
                // The first letter of the profile picks the stage, so just one of the two pointers
                // can be set.
                const HRESULT hr = profile[0] == 'v' ? device->CreateVertexShader(function, &vertex)
                                                     : device->CreatePixelShader(function, &pixel);
                EXPECT_EQ(hr, D3D_OK) << text;
                if (vertex)
                    vertex->Release();
                if (pixel)
                    pixel->Release();
            }
            code->Release();
        }
    }
    // Without this the test would also pass if the compiler refused every text and GL was given
    // nothing.
    EXPECT_GT(compiled, 2);
}

} // namespace
