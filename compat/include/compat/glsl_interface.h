// The one interface between every translated vertex program and every translated pixel program, and
// between vertex programs and the vertex declarations, so that any vertex program links with any
// pixel program and any declaration feeds any vertex program. Both shader translators and the GL
// device use these names; nothing else should spell them.
#pragma once

#include "compat/d3d9.h"

namespace compat::glsl {

// Attribute location of a declaration usage and usage index; -1 for those no program can read.
inline int AttributeLocation(BYTE usage, BYTE usageIndex)
{
    switch (usage) {
    case D3DDECLUSAGE_POSITION: return usageIndex == 0 ? 0 : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? 1 : -1;
    case D3DDECLUSAGE_BLENDINDICES: return usageIndex == 0 ? 2 : -1;
    case D3DDECLUSAGE_NORMAL: return usageIndex == 0 ? 3 : -1;
    case D3DDECLUSAGE_COLOR: return usageIndex < 2 ? 4 + usageIndex : -1;
    case D3DDECLUSAGE_TEXCOORD: return usageIndex < 8 ? 6 + usageIndex : -1;
    case D3DDECLUSAGE_TANGENT: return usageIndex == 0 ? 14 : -1;
    case D3DDECLUSAGE_BINORMAL: return usageIndex == 0 ? 15 : -1;
    default: return -1;
    }
}
constexpr int kAttributeLocations = 16;
constexpr int kTexCoordSets = 8;
constexpr int kSamplers = 16;

// Uniform blocks and their binding points.
constexpr unsigned kVertexConstantBinding = 0;
constexpr unsigned kPixelConstantBinding = 1;
constexpr unsigned kFixupBinding = 2;

// What the device keeps per draw for the Direct3D conventions GL lacks: x, y of d3d_Viewport are
// 1 / width and 1 / height of the viewport (the half-pixel offset); d3d_Fog is the fog colour with
// w = 1 when fog is on; d3d_AlphaTest is x = 1 when on, y = the D3DCMPFUNC, z = reference / 255.
struct Fixup {
    float viewport[4];
    float fog[4];
    float alphaTest[4];
};

constexpr const char kVersion[] = "#version 330 core\n";

constexpr const char kFixupBlock[] = "layout(std140) uniform D3DFixup {\n"
                                     "    vec4 d3d_Viewport;\n"
                                     "    vec4 d3d_Fog;\n"
                                     "    vec4 d3d_AlphaTest;\n"
                                     "};\n";

constexpr const char kVertexConstantBlock[] = "layout(std140) uniform D3DVertexConstants { vec4 d3d_vc[256]; };\n";
constexpr const char kPixelConstantBlock[] = "layout(std140) uniform D3DPixelConstants { vec4 d3d_pc[32]; };\n";

// Varyings: both colours, eight texture coordinate sets and the fog factor.
constexpr const char kVertexOutputs[] = "out vec4 d3d_Colour0;\nout vec4 d3d_Colour1;\n"
                                        "out vec4 d3d_Tex0;\nout vec4 d3d_Tex1;\nout vec4 d3d_Tex2;\n"
                                        "out vec4 d3d_Tex3;\nout vec4 d3d_Tex4;\nout vec4 d3d_Tex5;\n"
                                        "out vec4 d3d_Tex6;\nout vec4 d3d_Tex7;\nout float d3d_FogFactor;\n";
constexpr const char kPixelInputs[] = "in vec4 d3d_Colour0;\nin vec4 d3d_Colour1;\n"
                                      "in vec4 d3d_Tex0;\nin vec4 d3d_Tex1;\nin vec4 d3d_Tex2;\n"
                                      "in vec4 d3d_Tex3;\nin vec4 d3d_Tex4;\nin vec4 d3d_Tex5;\n"
                                      "in vec4 d3d_Tex6;\nin vec4 d3d_Tex7;\nin float d3d_FogFactor;\n"
                                      "layout(location = 0) out vec4 d3d_Target;\n";

// Vertex epilogue: the program's position, colours, texture sets and fog (named as below) become GL's.
// Direct3D's clip z runs 0..w, GL's -w..w; Direct3D samples pixel centres at whole coordinates, GL half
// a pixel further; surfaces keep Direct3D's top row first, so y is turned over (which also turns the
// winding, handled by the device). Colours leave the vertex program saturated, as in Direct3D.
constexpr const char kVertexEpilogue[] =
    "    gl_Position = vec4(d3d_oPos.x + d3d_oPos.w * d3d_Viewport.x,\n"
    "                       -d3d_oPos.y + d3d_oPos.w * d3d_Viewport.y,\n"
    "                       2.0 * d3d_oPos.z - d3d_oPos.w, d3d_oPos.w);\n"
    "    d3d_Colour0 = clamp(d3d_oD0, 0.0, 1.0);\n"
    "    d3d_Colour1 = clamp(d3d_oD1, 0.0, 1.0);\n"
    "    d3d_Tex0 = d3d_oT0; d3d_Tex1 = d3d_oT1; d3d_Tex2 = d3d_oT2; d3d_Tex3 = d3d_oT3;\n"
    "    d3d_Tex4 = d3d_oT4; d3d_Tex5 = d3d_oT5; d3d_Tex6 = d3d_oT6; d3d_Tex7 = d3d_oT7;\n"
    "    d3d_FogFactor = d3d_oFog;\n";

// Vertex prologue: what a program that writes nothing else leaves behind.
constexpr const char kVertexOutputDefaults[] =
    "    vec4 d3d_oPos = vec4(0.0, 0.0, 0.0, 1.0);\n"
    "    vec4 d3d_oD0 = vec4(1.0), d3d_oD1 = vec4(0.0);\n"
    "    vec4 d3d_oT0 = vec4(0.0, 0.0, 0.0, 1.0), d3d_oT1 = d3d_oT0, d3d_oT2 = d3d_oT0, d3d_oT3 = d3d_oT0;\n"
    "    vec4 d3d_oT4 = d3d_oT0, d3d_oT5 = d3d_oT0, d3d_oT6 = d3d_oT0, d3d_oT7 = d3d_oT0;\n"
    "    float d3d_oFog = 1.0;\n";

// Pixel epilogue on the colour d3d_out: fog after the program, then the alpha test that GL core lacks.
constexpr const char kPixelEpilogue[] =
    "    if (d3d_Fog.w > 0.5)\n"
    "        d3d_out.rgb = mix(d3d_Fog.rgb, d3d_out.rgb, clamp(d3d_FogFactor, 0.0, 1.0));\n"
    "    if (d3d_AlphaTest.x > 0.5) {\n"
    "        int f = int(d3d_AlphaTest.y);\n"
    "        float a = d3d_out.a, r = d3d_AlphaTest.z;\n"
    "        bool pass = f == 2 ? a < r : f == 3 ? a == r : f == 4 ? a <= r : f == 5 ? a > r :\n"
    "                    f == 6 ? a != r : f == 7 ? a >= r : f == 8;\n"
    "        if (!pass)\n"
    "            discard;\n"
    "    }\n"
    "    d3d_Target = d3d_out;\n";

// The pixel stage drawn with when no pixel shader is set: diffuse colour times the texture of stage 0,
// Direct3D's default first stage.
constexpr const char kFallbackPixelBody[] = "uniform sampler2D d3d_s0;\n"
                                            "void main() {\n"
                                            "    vec4 d3d_out = d3d_Colour0 * texture(d3d_s0, d3d_Tex0.xy);\n";

} // namespace compat::glsl
