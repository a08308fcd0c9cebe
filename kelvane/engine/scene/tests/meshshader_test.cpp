// The generated mesh shaders without a device: the register layout the draw shader fills, every
// configuration compiling through D3DXCompileShader, and the caches compiling a configuration once.
#include "lscenemeshshader.h"

#include "kelvane/scene/lscenemesh.h"

#include "compat/d3dx9.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Kelvane_lib;

namespace {

using Key = MeshDrawShader::VertexKey;

// Builds the vertex shader's text for a key and, if asked, hands back the first register of the
// bone palette. The text is copied into the string before the local buffer goes away.
std::string VertexText(const Key& key, uint32_t* bones = nullptr)
{
    lShaderText text;
    uint32_t first = 0;
    MeshDrawShader::VertexShaderText(key, text, &first);
    if (bones)
        *bones = first;
    return text.CStr();
}

// The errors of a compile, empty when it compiled.
std::string CompileErrors(const std::string& text, const char* profile)
{
    // Either buffer may stay null. Messages from a successful compile are returned as well, so a
    // test that expects an empty string also rejects warnings.
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCompileShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, "main",
                                         profile, 0, &code, &errors, nullptr);
    std::string out = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    // An empty string means success to the callers, so a failure without a message needs a text of
    // its own.
    if (FAILED(hr) && out.empty())
        out = "failed without a message";
    if (code)
        code->Release();
    if (errors)
        errors->Release();
    return out;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Light registers start at c26 and the palette follows directly. Without specular a point light
// takes 4 registers, a directional light 3 and a spot light 6; specular adds one to each. Two
// directional lights and a spot light with specular take 2 * 4 + 7 = 15, so the last is c40 and
// the palette starts at c41. With vertex colours the lights get no registers and the palette moves
// down to c26.
TEST(MeshShaders, LightRegistersAndThePaletteFollowTheLayout)
{
    struct Case {
        uint32_t points, directionals, spots;
        bool specular, vertexColours;
        uint32_t lastLight; // 0: no light registers
        uint32_t bones;
    };
    const Case cases[] = {
        {2, 0, 0, true, false, 35, 36},  {2, 0, 0, false, false, 33, 34}, {0, 0, 1, false, false, 31, 32},
        {0, 1, 0, false, false, 28, 29}, {0, 2, 1, true, false, 40, 41}, {3, 2, 1, false, true, 0, 26},
        {0, 0, 0, false, false, 0, 26},
    };
    for (const Case& c : cases) {
        Key key;
        key.m_uPointLights = c.points;
        key.m_uDirLights = c.directionals;
        key.m_uSpotLights = c.spots;
        key.m_bSpecular = c.specular;
        key.m_bVertexColours = c.vertexColours;
        // The array is still declared with 40 entries, not with the 4 asked for here.
        key.m_uBoneCount = 4;
        uint32_t bones = 0;
        const std::string text = VertexText(key, &bones);
        SCOPED_TRACE(text.substr(0, 600));
        EXPECT_EQ(bones, c.bones);
        EXPECT_TRUE(Has(text, "float4x3 mWorld[MAX_MATRIX] : register(c" + std::to_string(c.bones) + ");"));
        EXPECT_TRUE(Has(text, "#define MAX_MATRIX 40\n"));
        // The light declarations stand before the first #define, so cutting there keeps the
        // palette's own register out of the searches.
        const std::string lights = text.substr(0, text.find("#define"));
        if (c.lastLight) {
            // Equal positions mean that the first register named is c26, because the shorter text
            // is the beginning of the longer one.
            EXPECT_EQ(lights.find(": register(c"), lights.find(": register(c26);"));
            EXPECT_TRUE(Has(lights, ": register(c" + std::to_string(c.lastLight) + ");"));
            EXPECT_FALSE(Has(lights, ": register(c" + std::to_string(c.lastLight + 1) + ");"));
        } else {
            EXPECT_FALSE(Has(lights, "light0_"));
        }
    }
    // A spot light's block in order: pos, dir, ambient, diffuse, attenrange, spot.
    Key spot;
    spot.m_uSpotLights = 1;
    const std::string text = VertexText(spot);
    EXPECT_TRUE(Has(text, "float3 light0_pos : register(c26);\nfloat3 light0_dir : register(c27);\n"
                          "float4 light0_ambient : register(c28);\nfloat4 light0_diffuse : register(c29);\n"
                          "float4 light0_attenrange : register(c30);\nfloat3 light0_spot : register(c31);\n"));
}

// HLSL, like C, needs a name declared before it is used, so pieces put together in another order
// may not compile.
TEST(MeshShaders, TheTextStandsInItsOrder)
{
    Key key;
    key.m_uPointLights = 1;
    lShaderText pixel;
    MeshDrawShader::PixelShaderText(1, 0, 0, false, pixel);
    struct Case {
        std::string text;
        std::vector<const char*> parts; // in the order they must appear
    };
    const Case cases[] = {
        {VertexText(key),
         {"float3 light0_pos : register(c26);", "float4x3 mWorld[MAX_MATRIX]", "struct VS_INPUT", "struct VS_OUTPUT",
          "struct COLOR_PAIR", "float4x4 wvp_matrix : register(c0);", "float4 fogparam : register(c25);",
          "float3 SphericalHarmonicsEvaluate(", "VS_OUTPUT main("}},
        {pixel.CStr(),
         {"float3 light0_pos : register(c3);", "struct PS_INPUT", "struct COLOR_PAIR",
          "float mat_power : register(c0);", "sampler base_map : register(s0);", "float3 SphericalHarmonicsEvaluate(",
          "float4 main("}},
    };
    for (const Case& c : cases) {
        size_t at = 0;
        for (const char* part : c.parts) {
            const size_t found = c.text.find(part);
            // Has to stop the test: npos is the largest size_t, so a missing part would pass the
            // order check below.
            ASSERT_NE(found, std::string::npos) << part;
            EXPECT_GE(found, at) << part << " comes too early";
            at = found;
        }
    }
}

// Index 100 is the last one written, which leaves 101 of the 120 lights, and the call in the
// shader body goes as far as the declarations do. Starting at c26, they would need registers up to
// 26 + 404 = 430.
TEST(MeshShaders, LightsPastTheHundredthAreLeftOut)
{
    Key key;
    key.m_uPointLights = 120;
    const std::string text = VertexText(key);
    EXPECT_TRUE(Has(text, "light100_pos"));
    EXPECT_FALSE(Has(text, "light101_"));
    EXPECT_TRUE(Has(text, "DoPointLightNoSpec( mat_power, light100_pos"));
    // 101 lights of four registers each cannot fit the constant registers: a clean failure.
    EXPECT_TRUE(Has(CompileErrors(text, "vs_2_0"), "past the 256 constant registers"));
    lShaderText pixel;
    MeshDrawShader::PixelShaderText(120, 0, 0, false, pixel);
    EXPECT_TRUE(Has(pixel.CStr(), "light100_pos"));
    EXPECT_FALSE(Has(pixel.CStr(), "light101_"));
}

// Five light sets, 64 combinations of six switches and four fog modes make 1280 vertex shaders.
// The 54 pixel shaders that follow are split by the number of registers they need.
TEST(MeshShaders, EveryConfigurationCompiles)
{
    struct Lights {
        uint32_t points, directionals, spots;
    };
    const Lights lightSets[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, {1, 1, 1}};
    int compiled = 0;
    for (const Lights& l : lightSets)
        for (int flags = 0; flags < 64; ++flags)
            for (uint32_t fog = 0; fog <= 3; ++fog) {
                Key key;
                key.m_uPointLights = l.points;
                key.m_uDirLights = l.directionals;
                key.m_uSpotLights = l.spots;
                // Each bit of the counter drives one switch, so 0 to 63 covers every combination
                // of the six.
                key.m_bHarmonics = flags & 1;
                key.m_bSpecular = flags & 2;
                key.m_uBoneCount = flags & 4 ? 4 : 0;
                key.m_bVertexColours = flags & 8;
                key.m_bPerPixel = flags & 16;
                key.m_bShadow = flags & 32;
                key.m_uFogMode = fog;
                const std::string text = VertexText(key);
                ASSERT_EQ(CompileErrors(text, "vs_1_1"), "") << text;
                ++compiled;
            }
    // Pixel shaders have 32 constant registers: light sets past them fail with a message.
    for (uint32_t points = 0; points <= 2; ++points)
        for (uint32_t directionals = 0; directionals <= 2; ++directionals)
            for (uint32_t spots = 0; spots <= 2; ++spots)
                for (uint32_t specular = 0; specular <= 1; ++specular) {
                    lShaderText text;
                    MeshDrawShader::PixelShaderText(points, directionals, spots, specular, text);
                    // Three registers come before the lights. Two of each kind with specular need
                    // 3 + 10 + 8 + 14 = 35, the one combination here that must fail; without
                    // specular they need 3 + 8 + 6 + 12 = 29 and fit.
                    const uint32_t registers =
                        3 + points * (4 + specular) + directionals * (3 + specular) + spots * (6 + specular);
                    const std::string errors = CompileErrors(text.CStr(), "ps_2_0");
                    if (registers <= 32) {
                        ASSERT_EQ(errors, "") << text.CStr();
                        ++compiled;
                    } else {
                        EXPECT_TRUE(Has(errors, "past the 32 constant registers of pixel programs")) << errors;
                    }
                }
    // More than the 1280 vertex shaders, so pixel shaders must have compiled too.
    EXPECT_GT(compiled, 5 * 64 * 4);
}

// Compares the returned pointers: equal keys must give the very same shader object, and keys that
// differ in one field must give different ones.
TEST(MeshShaders, OneShaderPerConfiguration)
{
    Key key;
    key.m_uDirLights = 3;
    key.m_bSpecular = true;
    uint32_t light = 0, bones = 0;
    lrHLSLVertexShaderInline* first = MeshDrawShader::GetVertexShader(key, &light, &bones);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(light, 26u);
    // Three directional lights with specular take four registers each, which puts the palette at
    // c38.
    EXPECT_EQ(bones, 26u + 3 * 4);
    EXPECT_EQ(MeshDrawShader::GetVertexShader(key, nullptr, nullptr), first);
    // Any field of the key makes another shader, the shadow flag included.
    Key shadowed = key;
    shadowed.m_bShadow = true;
    EXPECT_NE(MeshDrawShader::GetVertexShader(shadowed, nullptr, nullptr), first);
    // The shadowed shader is cached in its own right beside the first one.
    EXPECT_EQ(MeshDrawShader::GetVertexShader(shadowed, nullptr, nullptr),
              MeshDrawShader::GetVertexShader(shadowed, nullptr, nullptr));
    Key shadowText = shadowed;
    // The flag changes the text itself, so one shader shared by both keys would be wrong for one
    // of them.
    EXPECT_TRUE(Has(VertexText(shadowText), "o.vTex3 = mul("));
    EXPECT_FALSE(Has(VertexText(key), "o.vTex3"));

    // The variable still holds 26 from the vertex shader, so the 3 checked next shows that this
    // call wrote it.
    lrHLSLPixelShaderInline* pixel = MeshDrawShader::GetPixelShader(1, 0, 0, true, &light);
    EXPECT_EQ(light, 3u);
    EXPECT_EQ(MeshDrawShader::GetPixelShader(1, 0, 0, true, nullptr), pixel);
    EXPECT_NE(MeshDrawShader::GetPixelShader(1, 0, 0, false, nullptr), pixel);
}

} // namespace
