// The HLSL text of the mesh shaders: light registers, the header of structures and fixed registers,
// the lighting library that every shader carries, and the bodies of the vertex and pixel shaders for
// one configuration.
#include "lscenemeshshader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace Kelvane_lib {

// Appends so that the buffer stays one C string: the old NUL is dropped and the new text brings
// its own. After "ab" the size is 3; adding "c" cuts it to 2, grows it by 2 and copies 'c' and the
// NUL to index 2, which leaves 4.
void lShaderText::Add(const char* text)
{
    const int n = static_cast<int>(std::strlen(text));
    if (!m_text.IsEmpty())
        m_text.Remove(m_text.Size() - 1); // the NUL goes back to the end
    const int first = m_text.AddDefault(n + 1);
    if (first < 0)
        return;
    std::memcpy(&m_text[first], text, static_cast<size_t>(n) + 1);
}

// One call yields at most 511 characters, since vsnprintf cuts what does not fit the line buffer.
// Long fixed blocks therefore go through Add, which has no such limit.
void lShaderText::AddF(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Add(line);
}

namespace {

// What the lighting functions of both stages return.
const char kColourPair[] = "struct COLOR_PAIR\n"
                           "{\n"
                           "    float4 Color : COLOR0;\n"
                           "    float4 ColorSpec : COLOR1;\n"
                           "};\n"
                           "\n";

// The input and output structures of each stage, and after COLOR_PAIR its fixed registers.
const char kVertexStructures[] =
    "struct VS_INPUT\n"
    "{\n"
    "    float4 vPosition : POSITION;\n"
    "    float3 vNormal : NORMAL;\n"
    "    float4 vColour : COLOR0;\n"
    "    float4 vBlendWeights : BLENDWEIGHT;\n"
    "    float4 vBlendIndices : BLENDINDICES;\n"
    "    float2 vTex0 : TEXCOORD0;\n"
    "};\n"
    "\n"
    "struct VS_OUTPUT\n"
    "{\n"
    "    float4 vPosition : POSITION;\n"
    "    float4 vDiffuse : COLOR0;\n"
    "    float4 vSpecular : COLOR1;\n"
    "    float2 vTex0 : TEXCOORD0;\n"
    "    float3 vNormal : TEXCOORD1;\n"
    "    float3 vWorldPos : TEXCOORD2;\n"
    "    float2 vTex3 : TEXCOORD3;\n"
    "    float vFog : FOG;\n"
    "};\n"
    "\n";

// The numbers repeat the constants of lMeshRegisters and have to change together with them. A
// float4x4 takes four registers, so the world matrix covers c21 to c24; c_shc covers c9 to c15.
// Fog at c25 is the last fixed one, and the lights start at c26.
const char kVertexRegisters[] =
    "float4x4 wvp_matrix : register(c0);\n"
    "float4 mat_ambient_col : register(c4);\n"
    "float4 mat_diffuse_col : register(c5);\n"
    "float4 mat_specular_col : register(c6);\n"
    "float mat_power : register(c7);\n"
    "float3 view_pos : register(c8);\n"
    "float4 c_shc[7] : register(c9);\n"
    "float4x4 shadow_wvp_matrix : register(c17);\n"
    "float4x4 w_matrix : register(c21);\n"
    "float4 fogparam : register(c25);\n"
    "\n";

// The stages are matched by semantic, not by name: colour receives vDiffuse through COLOR0, and
// worldPos receives vWorldPos through TEXCOORD2. A semantic changed here must change in VS_OUTPUT
// too.
const char kPixelStructures[] = "struct PS_INPUT\n"
                                "{\n"
                                "    float4 colour : COLOR0;\n"
                                "    float4 specular : COLOR1;\n"
                                "    float2 texcoord : TEXCOORD0;\n"
                                "    float3 normal : TEXCOORD1;\n"
                                "    float3 worldPos : TEXCOORD2;\n"
                                "};\n"
                                "\n";

// A separate numbering from the vertex stage: c0 to c2 are fixed, and DeclareLights continues at
// c3 (kPixelFirstLight).
const char kPixelRegisters[] = "float mat_power : register(c0);\n"
                               "float3 view_pos : register(c1);\n"
                               "float4 mat_diffuse_col : register(c2);\n"
                               "sampler base_map : register(s0);\n"
                               "\n";

// Rows 0 to 2 hold the constant and linear terms of red, green and blue, rows 3 to 5 four
// quadratic terms, row 6 the x*x - y*y term of all three. It expects a unit normal. For (0, 0, 1),
// h is (0, 0, 1, 1) and q is (0, 0, 1, 0), so red is shc[0].z + shc[0].w + shc[3].z.
const char kHarmonicsFunction[] =
    "float3 SphericalHarmonicsEvaluate( float3 normal, float4 shc[7] )\n"
    "{\n"
    "    float4 h = float4( normal, 1.0f );\n"
    "    float3 linearPart = float3( dot( h, shc[0] ), dot( h, shc[1] ), dot( h, shc[2] ) );\n"
    "    float4 q = float4( normal.x * normal.y, normal.y * normal.z, normal.z * normal.z, normal.x * normal.z );\n"
    "    float3 quadraticPart = float3( dot( q, shc[3] ), dot( q, shc[4] ), dot( q, shc[5] ) );\n"
    "    float3 lastPart = shc[6].xyz * ( normal.x * normal.x - normal.y * normal.y );\n"
    "    return linearPart + quadraticPart + lastPart;\n"
    "}\n"
    "\n";

// The order is relied on: LightSlots casts its loop counter to this type, and kLightNames is
// indexed with it. It also agrees with kPointList, kDirectionalList and kSpotList in the draw
// shader.
enum LightKind { kPoint, kDirectional, kSpot };

const char* const kLightNames[3] = {"Point", "Dir", "Spot"};

// One lighting function: DoDirLight, DoPointLight or DoSpotLight, or its NoSpec form without the
// specular colour. Ambient is added before the N.L test; for point and spot lights it is scaled by the
// attenuation only inside the range.
void AddLightFunction(lShaderText& out, LightKind kind, bool specular)
{
    const bool positional = kind != kDirectional;
    // The parameter list is put together in pieces, in the order in which CallLights writes its
    // arguments. A parameter added or moved here needs the same change in the matching format
    // string there.
    out.AddF("COLOR_PAIR Do%sLight%s( float power, ", kLightNames[kind], specular ? "" : "NoSpec");
    if (kind == kDirectional)
        out.Add("float3 lightDir, ");
    else
        out.Add(kind == kSpot ? "float3 pos, float3 dir, float range, float3 atten, float3 spot, "
                              : "float3 pos, float range, float3 atten, ");
    out.Add(specular ? "float4 ambient, float4 diffuse, float4 specular, " : "float4 ambient, float4 diffuse, ");
    out.Add(positional ? "float3 P, float3 N, float3 V )\n{\n" : "float3 N, float3 V )\n{\n");
    out.Add("    COLOR_PAIR Out;\n");
    out.Add(positional ? "    float3 L = normalize( pos - P );\n" : "    float3 L = -lightDir;\n");
    out.Add("    float NdotL = dot( N, L );\n");
    if (positional)
        out.Add("    float d = length( pos - P );\n");
    out.Add("    Out.Color = ambient;\n"
            "    Out.ColorSpec = 0;\n");
    if (!positional) {
        out.Add("    if ( NdotL > 0.0f )\n    {\n"
                "        Out.Color += NdotL * diffuse;\n");
        if (specular)
            out.Add("        float3 H = normalize( L + V );\n"
                    "        Out.ColorSpec = pow( max( 0.0f, dot( H, N ) ), power ) * specular;\n");
    } else {
        out.Add("    if ( NdotL >= 0.0f && d <= range )\n    {\n");
        if (kind == kSpot)
            out.Add("        float rho = dot( -dir, L );\n");
        // The divisor is constant, linear and quadratic attenuation: with atten (1, 0, 0.25) and d
        // = 2 it is 1 + 0 + 1, so a is 0.5.
        out.Add("        float a = 1.0f / ( atten.x + atten.y * d + atten.z * d * d );\n");
        // The cone factor runs from 0 at the outer cosine to 1 at the inner one, and spot.z bends
        // the curve. With spot.x 0.9, spot.y 0.7 and rho 0.8 the base is 0.5. The inner cosine has
        // to be the larger, as their difference is the divisor.
        if (kind == kSpot)
            out.Add("        a *= pow( saturate( ( rho - spot.y ) / ( spot.x - spot.y ) ), spot.z );\n");
        out.Add("        Out.Color = ( Out.Color + NdotL * diffuse ) * a;\n");
        if (specular)
            out.Add("        float3 H = ( L + V ) * 0.5f;\n"
                    "        Out.ColorSpec = pow( max( 0.0f, dot( H, N ) ), power ) * specular * a;\n");
    }
    out.Add("    }\n    return Out;\n}\n\n");
}

// The library every generated shader carries.
void AddLibrary(lShaderText& out)
{
    // The two loops give six functions, three kinds with and without specular. The calls in main
    // decide which of them a shader really uses.
    out.Add(kHarmonicsFunction);
    for (bool specular : {true, false})
        for (LightKind kind : {kDirectional, kPoint, kSpot})
            AddLightFunction(out, kind, specular);
}

// One light to declare and call: its kind and index N.
struct LightSlot {
    LightKind kind;
    uint32_t index;
};

// The lights of a configuration in register order, at most kMaxLights of them.
int LightSlots(uint32_t points, uint32_t directionals, uint32_t spots, LightSlot* out)
{
    // The index runs on across the kinds instead of starting again for each: 2 points, 1
    // directional and 1 spot give points 0 and 1, directional 2, spot 3. This keeps the generated
    // names unique. At the limit the later kinds lose out: 100 points and 3 directionals leave
    // room for one directional.
    const uint32_t counts[3] = {points, directionals, spots};
    uint32_t n = 0;
    for (int kind = 0; kind < 3; ++kind)
        for (uint32_t i = 0; i < counts[kind] && n < lMeshRegisters::kMaxLights; ++i) {
            out[n] = {static_cast<LightKind>(kind), n};
            ++n;
        }
    return static_cast<int>(n);
}

// The register declarations of every light from the first register on; returns the register after.
uint32_t DeclareLights(lShaderText& out, const LightSlot* lights, int count, bool specular, uint32_t reg)
{
    // Without specular a point light takes 4 registers, a directional 3 and a spot 6; specular
    // adds one to each. The layout is packed, so code that sets the constants has to step through
    // the lights in the same order and skip the same fields. Two directional lights with specular
    // fill c26 to c33 in the vertex stage, and 34 is returned.
    for (int i = 0; i < count; ++i) {
        const uint32_t n = lights[i].index;
        const LightKind kind = lights[i].kind;
        if (kind != kDirectional)
            out.AddF("float3 light%u_pos : register(c%u);\n", n, reg++);
        if (kind != kPoint)
            out.AddF("float3 light%u_dir : register(c%u);\n", n, reg++);
        out.AddF("float4 light%u_ambient : register(c%u);\n", n, reg++);
        out.AddF("float4 light%u_diffuse : register(c%u);\n", n, reg++);
        if (specular)
            out.AddF("float4 light%u_specular : register(c%u);\n", n, reg++);
        if (kind != kDirectional)
            out.AddF("float4 light%u_attenrange : register(c%u);\n", n, reg++);
        if (kind == kSpot)
            out.AddF("float3 light%u_spot : register(c%u);\n", n, reg++);
    }
    out.Add("\n");
    return reg;
}

// Every light's call, adding its colours to the two accumulators.
void CallLights(lShaderText& out, const LightSlot* lights, int count, bool specular, const char* diffuse,
                const char* specularSum)
{
    // The emitted lines use lit, N, V and, for point and spot lights, P. The body that calls this
    // must have declared them before, along with mat_power and the accumulators.
    const char* spec = specular ? "" : "NoSpec";
    for (int i = 0; i < count; ++i) {
        const uint32_t n = lights[i].index;
        // Carries its own comma and space, so that an empty string simply drops the argument and
        // one format serves both forms of the function.
        char specularArg[48] = "";
        if (specular)
            std::snprintf(specularArg, sizeof specularArg, "light%u_specular, ", n);
        switch (lights[i].kind) {
        case kDirectional:
            out.AddF("    lit = DoDirLight%s( mat_power, light%u_dir, light%u_ambient, light%u_diffuse, %sN, V );\n",
                     spec, n, n, n, specularArg);
            break;
        case kPoint:
            out.AddF("    lit = DoPointLight%s( mat_power, light%u_pos, light%u_attenrange.w, light%u_attenrange.xyz, "
                     "light%u_ambient, light%u_diffuse, %sP, N, V );\n",
                     spec, n, n, n, n, n, specularArg);
            break;
        case kSpot:
            out.AddF("    lit = DoSpotLight%s( mat_power, light%u_pos, light%u_dir, light%u_attenrange.w, "
                     "light%u_attenrange.xyz, light%u_spot, light%u_ambient, light%u_diffuse, %sP, N, V );\n",
                     spec, n, n, n, n, n, n, n, specularArg);
            break;
        }
        out.AddF("    %s += lit.Color;\n", diffuse);
        // Null means the caller has no specular accumulator; the pixel shader declares one only
        // when specular is on.
        if (specularSum)
            out.AddF("    %s += lit.ColorSpec;\n", specularSum);
    }
}

// Writes the statements of main between its braces. Position, fog and shadow coordinates come
// first, because the vertex-colour and per-pixel branches return early and still need them.
void VertexBody(const MeshDrawShader::VertexKey& key, const LightSlot* lights, int count, lShaderText& out)
{
    // The zero cast gives every output a value, which HLSL requires; fields that a configuration
    // does not use, such as vFog in mode 0, stay 0.
    out.Add("    VS_OUTPUT o = (VS_OUTPUT)0;\n");
    // Any non-zero count gives the same text, a blend of four influences per vertex; the count
    // itself is not written. Unused influences need weight 0, and the weights should sum to 1,
    // since nothing here normalises them.
    if (key.m_uBoneCount) {
        out.Add("    int4 indices = D3DCOLORtoUBYTE4( v.vBlendIndices );\n"
                "    float3 blendPos = 0;\n"
                "    float3 blendNormal = 0;\n");
        for (const char c : {'x', 'y', 'z', 'w'}) {
            out.AddF("    blendPos += mul( v.vPosition, mWorld[indices.%c] ) * v.vBlendWeights.%c;\n", c, c);
            out.AddF("    blendNormal += mul( v.vNormal, (float3x3)mWorld[indices.%c] ) * v.vBlendWeights.%c;\n", c,
                     c);
        }
        out.Add("    float4 pos = float4( blendPos, 1.0f );\n"
                "    float3 nrm = blendNormal;\n");
    } else {
        out.Add("    float4 pos = v.vPosition;\n"
                "    float3 nrm = v.vNormal;\n");
    }
    // Skinned positions pass through wvp_matrix and w_matrix as well, so the bone matrices must
    // lead to the mesh's own space, not to world space. P, N and V are in world space for the
    // lighting below.
    out.Add("    o.vPosition = mul( pos, wvp_matrix );\n"
            "    float3 P = mul( pos, w_matrix ).xyz;\n"
            "    float3 N = normalize( mul( nrm, (float3x3)w_matrix ) );\n"
            "    o.vTex0 = v.vTex0;\n"
            "    float3 V = normalize( view_pos - P );\n"
            "    o.vDiffuse = mat_ambient_col;\n"
            "    o.vSpecular = 0;\n");
    // Other modes emit nothing. Linear fog with fogparam.y = 100 and fogparam.z = 0.02 gives 0.5
    // at distance 75. In the exponential modes a product of distance and fogparam.w of 2 gives
    // about 0.14, and about 0.02 when squared.
    if (key.m_uFogMode >= 1 && key.m_uFogMode <= 3) {
        out.Add("    float fogDistance = length( view_pos - P );\n");
        if (key.m_uFogMode == 1)
            out.Add("    o.vFog = saturate( ( fogparam.y - fogDistance ) * fogparam.z );\n");
        else if (key.m_uFogMode == 2)
            out.Add("    o.vFog = 1.0f / exp( fogDistance * fogparam.w );\n");
        else
            out.Add("    o.vFog = 1.0f / exp( ( fogDistance * fogparam.w ) * ( fogDistance * fogparam.w ) );\n");
    }
    if (key.m_bShadow)
        out.Add("    o.vTex3 = mul( float4( v.vPosition.xyz, 1.0f ), shadow_wvp_matrix ).xy;\n");
    if (key.m_bVertexColours) {
        out.Add("    o.vDiffuse = v.vColour;\n"
                "    o.vSpecular = 0;\n"
                "    return o;\n");
        return;
    }
    if (key.m_bHarmonics || key.m_bPerPixel || count > 0) {
        out.Add("    COLOR_PAIR lit;\n");
        if (key.m_bHarmonics)
            out.Add("    o.vDiffuse += float4( SphericalHarmonicsEvaluate( N, c_shc ), 1.0f );\n");
        CallLights(out, lights, count, key.m_bSpecular, "o.vDiffuse", "o.vSpecular");
        // The material's diffuse colour scales the whole sum, the ambient start value included:
        // ambient 0.2 plus light 0.6 under diffuse 0.5 gives 0.4. In the branch without lighting
        // it is added instead.
        out.Add("    o.vDiffuse *= mat_diffuse_col;\n");
        if (key.m_bSpecular)
            out.Add("    o.vSpecular *= mat_specular_col;\n");
        if (key.m_bPerPixel) {
            out.Add("    o.vWorldPos = P;\n"
                    "    o.vNormal = N;\n");
            // Per-pixel shaders pass the material's specular colour on in this output; the pixel
            // shader multiplies its own specular sum by it.
            out.Add(key.m_bSpecular ? "    o.vSpecular = mat_specular_col;\n" : "    o.vSpecular = 0;\n");
            if (key.m_bHarmonics)
                out.Add("    o.vDiffuse += float4( SphericalHarmonicsEvaluate( N, c_shc ), 1.0f );\n"
                        "    o.vDiffuse *= 0.5f;\n");
            out.Add("    return o;\n");
            return;
        }
    } else {
        out.Add("    o.vDiffuse += mat_diffuse_col;\n");
    }
    out.Add("    o.vDiffuse = min( o.vDiffuse, 1.0f );\n");
    out.Add(key.m_bSpecular ? "    o.vSpecular = min( o.vSpecular, 1.0f );\n" : "    o.vSpecular = 0;\n");
    out.Add("    return o;\n");
}

} // namespace

void MeshDrawShader::VertexShaderText(const VertexKey& key, lShaderText& out, uint32_t* firstBoneRegister)
{
    LightSlot lights[lMeshRegisters::kMaxLights];
    // Vertex-coloured shaders light nothing and declare no lights.
    const int count = key.m_bVertexColours ? 0
                                            : LightSlots(key.m_uPointLights, key.m_uDirLights, key.m_uSpotLights, lights);
    // The palette starts right after the last light, so its register differs between
    // configurations and has to be handed back: c26 without lights, c32 with two directional
    // lights without specular.
    const uint32_t bones = DeclareLights(out, lights, count, key.m_bSpecular, lMeshRegisters::kFirstLight);
    out.AddF("#define MAX_MATRIX %u\n", lMeshRegisters::kMaxMatrix);
    // In HLSL's default column-major packing a float4x3 takes three registers, so 40 entries take
    // 120. This is why SetBoneMatrices uploads the first three rows of the transposed matrices.
    out.AddF("float4x3 mWorld[MAX_MATRIX] : register(c%u);\n\n", bones);
    out.Add(kVertexStructures);
    out.Add(kColourPair);
    out.Add(kVertexRegisters);
    AddLibrary(out);
    out.Add("VS_OUTPUT main( const VS_INPUT v )\n{\n");
    VertexBody(key, lights, count, out);
    out.Add("}\n");
    if (firstBoneRegister)
        *firstBoneRegister = bones;
}

void MeshDrawShader::PixelShaderText(uint32_t points, uint32_t directionals, uint32_t spots, bool specular,
                                     lShaderText& out)
{
    LightSlot lights[lMeshRegisters::kMaxLights];
    const int count = LightSlots(points, directionals, spots, lights);
    // The returned register is not needed, as nothing follows the lights in this stage.
    DeclareLights(out, lights, count, specular, lMeshRegisters::kPixelFirstLight);
    out.Add(kPixelStructures);
    out.Add(kColourPair);
    out.Add(kPixelRegisters);
    AddLibrary(out);
    // The normal is normalised again because interpolation between vertices shortens it. The
    // lights are added to the interpolated vertex colour, not to zero.
    out.Add("float4 main( const PS_INPUT input ) : COLOR0\n{\n"
            "    float4 textureColour = tex2D( base_map, input.texcoord );\n"
            "    float3 P = input.worldPos;\n"
            "    float3 N = normalize( input.normal );\n"
            "    float3 V = normalize( view_pos - input.worldPos );\n"
            "    float4 diffuse = input.colour;\n");
    if (specular)
        out.Add("    float4 specular = 0;\n");
    if (count == 0) {
        out.Add("    diffuse += mat_diffuse_col;\n");
    } else {
        out.Add("    COLOR_PAIR lit;\n");
        CallLights(out, lights, count, specular, "diffuse", specular ? "specular" : nullptr);
        out.Add("    diffuse *= mat_diffuse_col;\n"
                "    diffuse = min( diffuse, 1.0f );\n");
    }
    // Specular is added after the texture is applied, so a dark texture does not dim it: texture
    // 0.5, diffuse 0.8 and specular 0.3 give 0.7.
    out.Add(specular ? "    return textureColour * diffuse + min( specular * input.specular, 1.0f );\n}\n"
                     : "    return textureColour * diffuse;\n}\n");
}

} // namespace Kelvane_lib
