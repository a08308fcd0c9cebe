// Mesh drawing on the PC: lSceneMesh::RenderOptions turns the caller's options into the state of one
// MeshDrawShader and draws every surface through it; the draw shader picks the generated shaders of
// its lighting configuration, sets its states and fills the constants of the lights, the material,
// the bone palette and the matrices.
#include "lscenemeshshader.h"

#include "kelvane/platform/lassert.h"
#include "kelvane/platform/llog.h"
#include "kelvane/render/lrender.h"
#include "kelvane/render/lrprimdraw.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lresourcemanager.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenemeshrender.h"
#include "kelvane/scene/lscenenodes.h"

#include <cmath>
#include <cstring>

namespace Kelvane_lib {

namespace {

constexpr float kPi = 3.1415927f;

// RenderOptions picks a row by surface index modulo 20, so surface 23 shares the yellow of row 3.
const float kDebugColours[20][3] = {
    {1, 0, 0},       {0, 1, 0},       {0, 0, 1},       {1, 1, 0},       {0, 1, 1},
    {1, 0, 1},       {0.5f, 0.5f, 1}, {1, 0.5f, 0.5f}, {1, 0, 0.5f},    {0.5f, 0, 1},
    {0, 0.5f, 1},    {1, 0.5f, 0},    {1, 1, 1},       {0.2f, 0.4f, 0.7f}, {0.7f, 0.7f, 0.2f},
    {0.3f, 0.5f, 0.1f}, {0.5f, 0.3f, 0.5f}, {0.2f, 0.2f, 0.8f}, {0.8f, 0.5f, 0.2f}, {0.8f, 0.1f, 0.8f},
};

// The fixed pixel programs of the draws without per-pixel lighting.
const char kObjectColourProgram[] = "ps.1.1\nmov r0, c2\n";
// Multiplies the texture by the interpolated vertex colour, so in this path the lighting must
// already be in v0.
const char kTexturedProgram[] = "ps.1.1\ntex t0\nmul r0, t0, v0\n";
// As the textured program, with the specular colour from v1 added after the texture so that dark
// texels still show highlights.
const char kSpecularProgram[] = "ps.1.1\ntex t0\nmul r0, t0, v0\nadd r0, r0, v1\n";
// Compares the shadow texture t3 with the colour in c2. The difference is scaled by 32, squared
// and scaled by 4, then tested against 0.5: a gap of 2/255 in one channel gives about 0.25 and
// keeps the full colour, while 3/255 gives about 0.57 and selects the half-bright one. The alpha
// of c1 is 1, so darkening leaves alpha alone.
const char kShadowProgram[] =
    "ps.1.1\n\ndef c0, 0, 0, 0, 1\ndef c1, 0.5, 0.5, 0.5, 1\ntex t0\ntex t3\nmul r1, t0, v0\nmul t0, r1, c1\n"
    "sub_x4 r0, c2, t3\nadd_x4 r0, r0, r0\ndp3_x4_sat r0, r0, r0\ncnd r0, r0.a, t0, r1 \n";

// These values index the array in Program, so both must keep the same order.
enum FixedProgram { kObjectColour, kTextured, kSpecular, kShadow };

lrPixelShaderInline& Program(FixedProgram which)
{
    // Built on the first call and kept for later draws; callers get a reference to the shared
    // object.
    static lrPixelShaderInline programs[] = {lrPixelShaderInline(kObjectColourProgram),
                                             lrPixelShaderInline(kTexturedProgram),
                                             lrPixelShaderInline(kSpecularProgram), lrPixelShaderInline(kShadowProgram)};
    return programs[which];
}

// The mesh vertex in stream 0; skinned surfaces add their weights and palette indices in stream 1.
lrVertexDesc& VertexDesc(bool skinned)
{
    static lrVertexDesc descs[2];
    lrVertexDesc& desc = descs[skinned];
    // Each layout is registered once, on first use; later calls find the elements present and skip
    // this. The offsets must match lSceneMeshVertex and lSceneMeshBoneWeight, since RenderOptions
    // streams those arrays directly: the position fills bytes 0 to 11, so the normal starts at 12.
    if (desc.m_Elements.Size() <= 1) {
        desc.Reg(0, 0, lrVertexDesc::kFloat3, lrVertexDesc::kPosition, 0);
        desc.Reg(0, 12, lrVertexDesc::kFloat3, lrVertexDesc::kNormal, 0);
        desc.Reg(0, 24, lrVertexDesc::kFloat4, lrVertexDesc::kColourUsage, 0);
        desc.Reg(0, 40, lrVertexDesc::kFloat2, lrVertexDesc::kTexCoord, 0);
        if (skinned) {
            desc.Reg(1, 0, lrVertexDesc::kFloat4, lrVertexDesc::kBlendWeight, 0);
            desc.Reg(1, 16, lrVertexDesc::kColour, lrVertexDesc::kBlendIndices, 0);
        }
    }
    return desc;
}

lmVector4 V4(const float* c) { return lmVector4(c[0], c[1], c[2], c[3]); }
lmVector4 V4(const lmVector3& v, float w) { return lmVector4(v.x, v.y, v.z, w); }
lmVector3 Translation(const lmMatrix4& m) { return lmVector3(m[3][0], m[3][1], m[3][2]); }

lmMatrix4 Mul(const lmMatrix4& a, const lmMatrix4& b)
{
    lmMatrix4 out;
    lmMatrix4::Multiply(out, a, b);
    return out;
}

// Matrices here hold their translation in the fourth row. Transposing puts each column into one
// register, so a shader can get each output component with one dot product. Four registers are
// written from the first one on.
void SetVertexMatrix(uint32_t first, const lmMatrix4& m)
{
    lmMatrix4 t;
    lmMatrix4::Transpose(t, m);
    lRender::SetVertexShaderConstants(first, &t.m[0][0], 4);
}

// Where the view looks from; every mesh of a frame asks it of the same view, so the last answer is kept.
lmVector3 ViewPosition(const lmMatrix4& view)
{
    static lmMatrix4 s_view;
    static lmVector3 s_position;
    static bool s_bKnown = false;
    // The comparison is bitwise, so any changed bit causes a new inverse; a view that is equal in
    // value but not in bits only costs a recomputation.
    if (!s_bKnown || std::memcmp(s_view.m, view.m, sizeof view.m) != 0) {
        lmMatrix4 inverse;
        view.GetInverse(inverse);
        s_view = view;
        // The inverse of the view matrix maps the eye back to the world, which leaves the eye
        // position in its translation row.
        s_position = Translation(inverse);
        s_bKnown = true;
    }
    return s_position;
}

// Returns null for a null node, for one without a scene node and for one bound to something other
// than a light; RenderOptions skips those entries.
const lSceneLight* BoundLight(const lAnimNode* node)
{
    if (!node || !node->m_pSceneNode || !node->m_pSceneNode->IsKindOf(lSceneLight::GetStaticClass()))
        return nullptr;
    return static_cast<const lSceneLight*>(node->m_pSceneNode);
}

bool IsBone(const lSceneNode* node) { return node && node->IsKindOf(lSceneBone::GetStaticClass()); }

uint32_t AddressMode(bool mirror, bool wrap)
{
    // Mirroring takes precedence when both flags are set; with neither, the texture clamps at its
    // edge.
    return mirror ? D3DTADDRESS_MIRROR : wrap ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
}

} // namespace

// Packs alpha in the top byte, then red, green and blue, cutting off fractions: (1, 0.5, 0, 1)
// gives 0xFFFF7F00, because 127.5 becomes 127.
uint32_t PackColour(float r, float g, float b, float a)
{
    // Out-of-range channels would spill into their neighbours; NaN counts as 0.
    const auto channel = [](float v) {
        const float scaled = v * 255.0f;
        return scaled >= 255.0f ? 255u : scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
    };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

lSceneMeshRenderOptions::lSceneMeshRenderOptions()
{
    // Neutral defaults, so a caller that sets no harmonics or shadow matrix passes no leftover
    // values.
    m_Harmonics.Clear();
    lmMatrix4::Identity(m_mShadow);
}

// The draw shader.

void MeshDrawShader::AddLight(int list, const lmVector4& position, const lmVector4& direction,
                              const lmVector4& ambient, const lmVector4& diffuse, const lmVector4& specular,
                              const lmVector4& attenuation, const lmVector4& spot)
{
    // The list number indexes m_Lights directly, so anything outside the three lists is rejected
    // before the append.
    if (!L_ASSERT(list >= kPointList && list <= kSpotList, "list >= 0 && list <= 2"))
        return;
    lightInfo light;
    // The fourth component of the position, direction and spot values is forced to 1 whatever the
    // caller passes; colours and attenuation keep all four components.
    light.m_vPosition = lmVector4(position.x, position.y, position.z, 1.0f);
    light.m_vDirection = lmVector4(direction.x, direction.y, direction.z, 1.0f);
    light.m_vAmbient = ambient;
    light.m_vDiffuse = diffuse;
    light.m_vSpecular = specular;
    light.m_vAttenuation = attenuation;
    light.m_vSpot = lmVector4(spot.x, spot.y, spot.z, 1.0f);
    m_Lights[list].Append(light);
}

void MeshDrawShader::SetMaterial(const lmVector4& ambient, const lmVector4& diffuse, const lmVector4& specular,
                                 float power)
{
    const lmVector4 powerRegister(power, 0.0f, 0.0f, 0.0f);
    lRender::SetVertexShaderConstants(lMeshRegisters::kAmbient, &ambient.x, 1);
    lRender::SetVertexShaderConstants(lMeshRegisters::kDiffuse, &diffuse.x, 1);
    lRender::SetVertexShaderConstants(lMeshRegisters::kSpecular, &specular.x, 1);
    lRender::SetVertexShaderConstants(lMeshRegisters::kPower, &powerRegister.x, 1);
    // Per-pixel lighting evaluates the material in the pixel shader, so it needs its own copy of
    // the diffuse colour and power. m_bPerPixel must therefore be final before this is called, as
    // it is in RenderOptions.
    if (m_bPerPixel) {
        lRender::SetPixelShaderConstants(lMeshRegisters::kPixelDiffuse, &diffuse.x, 1);
        lRender::SetPixelShaderConstants(lMeshRegisters::kPixelPower, &powerRegister.x, 1);
    }
    // Kept for Select, which leaves specular out when the power is not above zero.
    m_fSpecularPower = power;
}

void MeshDrawShader::SetObjectColour(uint32_t colour)
{
    m_bObjectColour = true;
    // The lowest byte becomes the first component and the top byte is ignored, with alpha fixed at
    // 1: 0x00010203 gives 3/255, 2/255, 1/255. This is the reverse of the channel order in
    // PackColour.
    const lmVector4 c(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                      static_cast<float>((colour >> 16) & 0xFF) / 255.0f, 1.0f);
    lRender::SetPixelShaderConstants(lMeshRegisters::kPixelDiffuse, &c.x, 1);
}

void MeshDrawShader::SetBoneMatrices(const lmMatrix4* palette, int size)
{
    // The shaders hold kMaxMatrix entries; more would overwrite the registers after the palette.
    const int count = size < static_cast<int>(lMeshRegisters::kMaxMatrix) ? size
                                                                         : static_cast<int>(lMeshRegisters::kMaxMatrix);
    // Select puts this count into the shader key. RenderOptions stops its palette at kMaxMatrix,
    // so for its calls the stored and uploaded counts agree.
    m_uBoneCount = static_cast<uint32_t>(size);
    for (int i = 0; i < count; ++i) {
        lmMatrix4 t;
        lmMatrix4::Transpose(t, palette[i]);
        // After the transpose the fourth register would be the constant column 0, 0, 0, 1 of an
        // affine matrix, so three registers per bone are enough. Bone 2 starts six registers after
        // the first. The start is written by Select, because it depends on the generated shader.
        lRender::SetVertexShaderConstants(m_uFirstBoneRegister + 3u * static_cast<uint32_t>(i), &t.m[0][0], 3);
    }
}

// Turns the collected settings into render states, a vertex shader key and a pixel program, and
// writes the light constants. Lights, bone count, material power and flags must be set beforehand,
// since they decide which shaders are requested. Returns false when a needed generated shader is
// not available.
bool MeshDrawShader::Select(lrRenderContext& context)
{
    lrRenderStateBlock block(true);
    block.Invalidate();
    RecordCommonStates(block);
    block.SetSamplerState(0, D3DSAMP_ADDRESSU, m_uAddressU);
    block.SetSamplerState(0, D3DSAMP_ADDRESSV, m_uAddressV);
    block.SetSamplerState(0, D3DSAMP_ADDRESSW, m_uAddressW);
    // Alpha testing applies only to blended surfaces: a pixel with alpha 191 is dropped and one
    // with 192 is kept.
    if (m_bAlphaBlend && m_bAlphaTestWhenBlending) {
        block.SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        block.SetRenderState(D3DRS_ALPHAREF, 192);
        block.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    }
    if (m_uFogMode != 0) {
        block.SetRenderState(D3DRS_FOGENABLE, TRUE);
        block.SetRenderState(D3DRS_FOGCOLOR, m_uFogColour);
    }
    block.SetRenderState(D3DRS_ALPHABLENDENABLE, m_bAlphaBlend);
    RecordCullMode(block);
    block.SetRenderState(D3DRS_FILLMODE, m_uFillMode);

    // Both the flag and a positive power are needed. RenderOptions relies on this by passing a
    // power of 0 for materials without a highlight.
    const bool specular = m_bSpecular && m_fSpecularPower > 0.0f;
    // The key carries the palette size; object-colour shaders only ask whether there are bones.
    const uint32_t bones = m_bObjectColour ? (m_uBoneCount ? 4u : 0u) : m_uBoneCount;
    VertexKey key;
    key.m_bVertexColours = m_bVertexColours;
    key.m_bPerPixel = m_bPerPixel;
    key.m_uBoneCount = bones;
    bool lit = false;
    lrHLSLPixelShaderInline* pixelShader = nullptr;
    uint32_t pixelFirstLight = lMeshRegisters::kPixelFirstLight;
    if (m_bObjectColour) {
        // No lights, harmonics, shadow, specular or fog.
    } else if (!m_bLights && !m_bHarmonics) {
        // Without lights or harmonics only the shadow and fog matter, so the light counts and
        // specular keep their defaults in the key.
        key.m_bShadow = m_bShadowReceiver;
        key.m_uFogMode = m_uFogMode;
    } else if (m_bPerPixel) {
        // The light counts stay out of the vertex key here, because the lights go to the pixel
        // shader, which is requested with its own counts below.
        key.m_bHarmonics = m_bHarmonics;
        key.m_bShadow = m_bShadowReceiver;
        key.m_bSpecular = specular;
        key.m_uFogMode = m_uFogMode;
        lit = m_bLights;
    } else {
        key.m_uPointLights = m_bLights ? static_cast<uint32_t>(m_Lights[kPointList].Size()) : 0u;
        key.m_uDirLights = m_bLights ? static_cast<uint32_t>(m_Lights[kDirectionalList].Size()) : 0u;
        key.m_uSpotLights = m_bLights ? static_cast<uint32_t>(m_Lights[kSpotList].Size()) : 0u;
        key.m_bHarmonics = m_bHarmonics;
        key.m_bShadow = m_bShadowReceiver;
        key.m_bSpecular = specular;
        key.m_uFogMode = m_uFogMode;
        // With vertex colours the light constants are not uploaded, even if lights were added.
        lit = m_bLights && !m_bVertexColours;
    }
    uint32_t firstLight = lMeshRegisters::kFirstLight;
    // Besides the shader this yields the registers where its lights and its bone palette start;
    // the loop below and SetBoneMatrices write to them.
    lrHLSLVertexShaderInline* vertexShader = GetVertexShader(key, &firstLight, &m_uFirstBoneRegister);
    if (m_bPerPixel && !m_bObjectColour && (m_bLights || m_bHarmonics)) {
        // Reports zero lights when unlit, so a draw with harmonics alone asks for a pixel shader
        // without light blocks.
        const auto count = [&](int list) { return lit ? static_cast<uint32_t>(m_Lights[list].Size()) : 0u; };
        pixelShader = GetPixelShader(count(kPointList), count(kDirectionalList), count(kSpotList), specular,
                                     &pixelFirstLight);
    }

    if (lit) {
        // Register blocks in the order the generator declares them, at most kMaxLights.
        const bool toPixel = m_bPerPixel;
        uint32_t reg = toPixel ? pixelFirstLight : firstLight;
        uint32_t written = 0;
        // Writes one register and moves on, to the pixel or vertex constants depending on where
        // lighting is done.
        const auto put = [&](const lmVector4& v) {
            if (toPixel)
                lRender::SetPixelShaderConstants(static_cast<int32_t>(reg), &v.x, 1);
            else
                lRender::SetVertexShaderConstants(reg, &v.x, 1);
            ++reg;
        };
        for (int list = kPointList; list <= kSpotList; ++list) {
            for (const lightInfo& l : m_Lights[list]) {
                // The count runs across all three lists, so point lights use up the limit first,
                // then directional, then spot lights. The break leaves one list, and the next list
                // stops at its first light because the count is already past the limit.
                if (written++ >= lMeshRegisters::kMaxLights)
                    break;
                // A block holds only what its light type needs, so sizes differ: without specular
                // a point light takes 4 registers, a directional light 3 and a spot light 6, and
                // specular adds one to each. A directional light after one point light thus starts
                // at offset 4. Any change here must match the declarations in the generated
                // shaders.
                if (list != kDirectionalList)
                    put(l.m_vPosition);
                if (list != kPointList)
                    put(l.m_vDirection);
                put(l.m_vAmbient);
                put(l.m_vDiffuse);
                if (specular)
                    put(l.m_vSpecular);
                if (list != kDirectionalList)
                    put(l.m_vAttenuation);
                if (list == kSpotList)
                    put(l.m_vSpot);
            }
        }
    }

    lrPixelShaderInline* fixed = nullptr;
    if (lRender::GetPixelShaderVersion() > 0) {
        // Per-pixel draws get their generated shader further down. Of the fixed programs, object
        // colour wins over shadow, and shadow over specular, so a shadow receiver on this path
        // adds no separate highlight.
        if (!m_bPerPixel) {
            if (m_bObjectColour)
                fixed = &Program(kObjectColour);
            else if (m_bShadowReceiver)
                fixed = &Program(kShadow);
            else
                fixed = &Program(specular ? kSpecular : kTextured);
        }
    } else if (m_bObjectColour) {
        L_ASSERT(false, "\"ShadowCreate not supported in lSceneMesh with no Pixel Shader support\"");
    } else {
        // Without pixel shaders the fixed texture stage does the multiply, and the specular render
        // state takes the place of the add in the specular program.
        RecordModulateStage(block);
        block.SetRenderState(D3DRS_SPECULARENABLE, specular);
        if (m_bShadowReceiver)
            L_ASSERT(false, "\"ShadowRender not supported in lSceneMesh with no Pixel Shader support\"");
    }
    // Applied before the shader checks, so the states are already set when the function returns
    // false.
    block.Apply();

    if (!vertexShader) {
        lPrintf("Couldn't generate shader\n");
        return false;
    }
    vertexShader->Select(context);
    if (m_bPerPixel) {
        if (!pixelShader) {
            lPrintf("Couldn't generate pixel shader\n");
            return false;
        }
        pixelShader->Select(context);
    } else if (fixed) {
        fixed->Select(context);
    }
    return true;
}

// Uploads what depends on the current transforms: the combined and world matrices, the eye
// position and, for a shadow receiver, the shadow matrix. The per-pixel shader gets its own copy
// of the eye position because vertex and pixel constants are separate.
bool MeshDrawShader::SetupGeometry(lrRenderContext& context)
{
    SetVertexMatrix(lMeshRegisters::kWvp, context.m_Combined);
    SetVertexMatrix(lMeshRegisters::kWorld, context.m_World);
    const lmVector4 camera = V4(ViewPosition(context.m_View), 1.0f);
    lRender::SetVertexShaderConstants(lMeshRegisters::kViewPos, &camera.x, 1);
    if (m_bPerPixel)
        lRender::SetPixelShaderConstants(lMeshRegisters::kPixelViewPos, &camera.x, 1);
    if (m_bShadowReceiver)
        SetVertexMatrix(lMeshRegisters::kShadow, m_mShadow);
    return true;
}

// Mesh drawing.

void lSceneMesh::Draw()
{
    // Draws with default options; the object is local, so nothing carries over to the next draw.
    lSceneMeshRenderOptions options;
    RenderOptions(options);
}

// Works in three stages: gather the lights, settle the flags that conflict, then draw each surface
// through the one shader object. Settings that vary by surface are rewritten in the loop, while
// the others hold for the whole mesh.
void lSceneMesh::RenderOptions(lSceneMeshRenderOptions& options)
{
    using O = lSceneMeshRenderOptions;
    const uint32_t flags = options.m_uFlags;
    MeshDrawShader shader;
    lSphericalHarmonics ambient, scratch;
    ambient.Clear();
    scratch.Clear();
    // Lights are added to this copy, so the caller's harmonics stay unchanged for the next mesh.
    if (flags & O::kHarmonics)
        ambient.Copy(options.m_Harmonics);
    shader.m_bZWrite = !(flags & O::kNoDepthWrite);
    shader.m_bZEnable = !(flags & O::kNoDepthTest);

    // Only bones ask for it.
    lmMatrix4 meshWorldInverse;
    bool inverted = false;
    // The inverse is computed on the first call and reused, so a mesh with many bones inverts its
    // world matrix once and a mesh without bones never does.
    const auto worldInverse = [&]() -> const lmMatrix4& {
        if (!inverted)
            m_mAnimWorld.GetInverse(meshWorldInverse); // zero when singular
        inverted = true;
        return meshWorldInverse;
    };

    // Lights: into the ambient harmonics, or as shader lights.
    for (lAnimNode* node : options.m_Lights) {
        const lSceneLight* light = BoundLight(node);
        if (!light)
            continue;
        lmMatrix4 world;
        node->GetWorldMatrix(world);
        const lmVector3 position = Translation(world);
        lmVector3 direction;
        light->GetWorldDirection(direction, world);
        const lmVector4 colour = V4(light->m_colour);
        if (flags & O::kLightsToHarmonics) {
            // Harmonics take a direction only, so a point light is treated as directional, along
            // the line from the light to the centre of the mesh bounds in world space. The other
            // light types use their own direction.
            if (light->m_uType == lSceneLight::kType_Point) {
                lmVector3 centre((m_vBoundsMin.x + m_vBoundsMax.x) * 0.5f, (m_vBoundsMin.y + m_vBoundsMax.y) * 0.5f,
                                 (m_vBoundsMin.z + m_vBoundsMax.z) * 0.5f);
                centre.TransformBy(m_mAnimWorld);
                lmVector3::Sub(direction, centre, position);
                direction.Normalise();
            }
            // The sign is flipped because harmonics are given the direction towards the light,
            // while the light's own direction points away from it.
            const lmVector3 towards(-direction.x, -direction.y, -direction.z);
            scratch.SetDirectional(towards, lmVector3(colour.x, colour.y, colour.z));
            ambient.Add(scratch);
        } else if (flags & O::kLights) {
            const lmVector4 none(0.0f, 0.0f, 0.0f, 0.0f);
            const lmVector4 white(1.0f, 1.0f, 1.0f, 1.0f);
            // Point and spot lights share this one attenuation; directional lights get zeros.
            const lmVector4 falloff(1.0f, 0.0f, 0.0f, 10000.0f);
            const lmVector4 at = V4(position, 1.0f);
            const lmVector4 along = V4(direction, 1.0f);
            if (light->m_uType == lSceneLight::kType_Point) {
                shader.AddLight(MeshDrawShader::kPointList, at, along, none, colour, white, falloff, none);
            } else if (light->m_uType == lSceneLight::kType_Spot) {
                // The stored cones are full angles in degrees. Multiplying by pi/360 halves them
                // and converts to radians, so a 90 degree cone gives cos(45 degrees), about 0.707.
                const lmVector4 cone(std::cos(light->m_fInnerCone * kPi / 360.0f),
                                     std::cos(light->m_fOuterCone * kPi / 360.0f), 1.0f, 1.0f);
                shader.AddLight(MeshDrawShader::kSpotList, at, along, none, colour, white, falloff, cone);
            } else {
                shader.AddLight(MeshDrawShader::kDirectionalList, at, along, none, colour, white, none, none);
            }
        }
    }

    shader.m_bSpecular = (flags & O::kSpecular) != 0;
    shader.m_bLights = (flags & O::kLights) != 0;
    shader.m_bPerPixel = (flags & O::kPerPixel) != 0;
    if (flags & O::kHarmonics) {
        lmVector4 constants[lSphericalHarmonics::kShaderConstants];
        ambient.GetShaderConstants(constants, lSphericalHarmonics::kShaderConstants);
        lRender::SetVertexShaderConstants(lMeshRegisters::kHarmonics, &constants[0].x,
                                          lSphericalHarmonics::kShaderConstants);
        shader.m_bHarmonics = true;
    }
    if (flags & O::kObjectColour)
        shader.SetObjectColour(options.m_uObjectColour++);
    shader.m_bShadowReceiver = (flags & O::kShadowReceiver) != 0;
    if (shader.m_bShadowReceiver)
        shader.m_mShadow = options.m_mShadow;
    if (flags & O::kSurfaceColours)
        shader.m_bLights = false;
    // These overrides come after the plain flags, as they take back lights and per-pixel mode set
    // above. Per-pixel mode survives only together with lights, so harmonics alone are drawn per
    // vertex.
    if (flags & O::kVertexColoursOnly) {
        shader.m_bLights = false;
        shader.m_bVertexColours = true;
        shader.m_bPerPixel = false;
    } else if (!shader.m_bLights) {
        shader.m_bPerPixel = false;
    }
    if (flags & O::kFog) {
        shader.m_uFogMode = options.m_uFogMode;
        shader.m_uFogColour = options.m_uFogColour;
        lRender::SetVertexShaderConstants(lMeshRegisters::kFog, options.m_aFogParams, 1);
    }

    // Debug boxes.
    const lmAABox unit(lmVector3(-0.5f, -0.5f, -0.5f), lmVector3(0.5f, 0.5f, 0.5f));
    for (const lSceneMeshSurface& surface : m_surfaceList) {
        for (const lSceneMeshBone& bone : surface.m_bones) {
            if ((flags & O::kBoneBoxes) && !(flags & O::kNoSkinning) && IsBone(bone.m_pNode)) {
                // Bone world times inverse mesh world is the bone's place in mesh space, the same
                // space as the bind matrix drawn below.
                lRender::PushMatrix(Mul(bone.m_pNode->m_mAnimWorld, worldInverse()));
                lrPrimDraw::DrawAABox(unit, 0xff0000ff);
                lRender::PopMatrix();
            }
            if (flags & O::kBindBoxes) {
                lRender::PushMatrix(bone.m_mBind);
                lrPrimDraw::DrawAABox(unit, 0xffff0000);
                lRender::PopMatrix();
            }
        }
    }

    lArray<lmMatrix4, FixedMemArrayTrait<sizeof(lmMatrix4) * lMeshRegisters::kMaxMatrix>> palette;
    for (int i = 0; i < m_surfaceList.Size(); ++i) {
        lSceneMeshSurface& surface = m_surfaceList[i];
        // Prepared for another platform: its data is not laid out for this renderer.
        if (!L_ASSERT(!(surface.m_flags & lSceneMeshSurface::LMESH_SURFACE_PS2_GEOMETRY),
                      "m_surfaceList(i).m_flags & lSceneMeshSurface::LMESH_SURFACE_PS2_GEOMETRY"))
            continue;
        // Nothing to draw, and a bind of empty data would leave the previous surface's stream in place.
        if (surface.m_vertices.IsEmpty() || surface.m_indices.IsEmpty())
            continue;

        // Skinning. A bone without a scene bone keeps its palette slot (as identity), so that the
        // indices of the bones after it still name their own matrices.
        palette.Reset();
        // Skinning needs exactly one weight entry per vertex, since both streams are read with the
        // same index; otherwise the surface is drawn unskinned.
        const bool skinned = (flags & O::kSkinning) && !(flags & O::kNoSkinning) && !surface.m_bones.IsEmpty() &&
                             surface.m_boneWeights.Size() == surface.m_vertices.Size();
        if (skinned) {
            for (const lSceneMeshBone& bone : surface.m_bones) {
                // Bones past the limit are dropped, because the palette's fixed storage and the
                // shader registers both end at kMaxMatrix.
                if (palette.Size() == static_cast<int>(lMeshRegisters::kMaxMatrix))
                    break;
                lmMatrix4 entry;
                if (IsBone(bone.m_pNode))
                    entry = Mul(Mul(bone.m_mInvBind, bone.m_pNode->m_mAnimWorld), worldInverse());
                else
                    lmMatrix4::Identity(entry);
                palette.Append(entry);
            }
        }
        lRender::SetVertexDesc(VertexDesc(skinned));
        shader.m_uCullMode = surface.m_uCullMode;

        // Colours, blending, addressing and the texture.
        const lSceneMeshMaterial* material = surface.m_pMaterial;
        if (flags & O::kSurfaceColours) {
            const float* c = kDebugColours[i % 20];
            // The debug colour goes in as ambient, with diffuse and specular black and a power of
            // 0, so the surface shows one flat colour.
            shader.SetMaterial(lmVector4(c[0], c[1], c[2], 1.0f), lmVector4(0.0f, 0.0f, 0.0f, 1.0f),
                               lmVector4(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
            shader.m_uFillMode = D3DFILL_SOLID;
            shader.m_bAlphaBlend = false;
            shader.m_bHarmonics = false;
        } else if (material) {
            if (flags & O::kMaterialColours) {
                const lmVector4 materialAmbient =
                    (flags & O::kMaterialAmbient) ? V4(material->m_ambient) : lmVector4(0.0f, 0.0f, 0.0f, 0.0f);
                shader.SetMaterial(materialAmbient, V4(material->m_diffuse), V4(material->m_specular),
                                   material->m_fPower);
                shader.m_uFillMode = material->m_bWireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID;
                // Blend mode 0 means opaque; any other value only switches blending on here.
                shader.m_bAlphaBlend = material->m_uBlendMode != 0;
            } else {
                // Without material colours the diffuse is white, so the texture shows unchanged,
                // and the power of 0 turns specular off in Select.
                shader.SetMaterial(lmVector4(0.0f, 0.0f, 0.0f, 1.0f), lmVector4(1.0f, 1.0f, 1.0f, 1.0f),
                                   lmVector4(1.0f, 1.0f, 1.0f, 1.0f), 0.0f);
                shader.m_bAlphaBlend = true;
            }
            shader.m_bAlphaTestWhenBlending = !material->m_bNoAlphaTest;
            const lSceneMeshMaterial::Layer& base = material->m_layers[lSceneMeshMaterial::kBaseLayer];
            shader.m_uAddressU = AddressMode(base.m_bMirrorU, base.m_bWrapU);
            shader.m_uAddressV = AddressMode(base.m_bMirrorV, base.m_bWrapV);
            // A texture already held by the layer wins over a lookup by name. The last case binds
            // an empty pointer, so that the previous surface's texture does not stay in use.
            if ((flags & O::kTextures) && base.m_pTexture)
                lRender::SetTexture(0, base.m_pTexture);
            else if ((flags & O::kTextures) && !base.m_name.IsEmpty())
                lRender::SetTexture(0, lResourceManager::GetTexture(base.m_name.CStr()));
            else
                lRender::SetTexture(0, RcPtr<lrTextureResourcePC>());
        } else {
            shader.m_bAlphaBlend = true;
            shader.m_uFillMode = D3DFILL_SOLID;
            lRender::SetTexture(0, RcPtr<lrTextureResourcePC>());
        }
        // Comes after the material's own fill mode so that the option overrides it.
        if (flags & O::kWireframe)
            shader.m_uFillMode = D3DFILL_WIREFRAME;

        // Set before the shader is bound, because the bone count is part of the key; the matrices
        // follow, once their first register is known. An unskinned surface has an empty palette
        // and so a count of 0.
        shader.m_uBoneCount = static_cast<uint32_t>(palette.Size());
        lRender::SetShader(&shader);
        if (skinned)
            shader.SetBoneMatrices(palette.Data(), palette.Size());

        // The slots live with the surface and tie its arrays to their cached buffers, so code that
        // edits the vertices must call VerticesChanged.
        lSceneMeshSurface::BufferSlots& slots = surface.GetBufferSlots();
        const auto vertexBytes = static_cast<uint32_t>(surface.m_vertices.Size() * sizeof(lSceneMeshVertex));
        lRender::SetVertexStream({0, surface.m_vertices.Data(), sizeof(lSceneMeshVertex), vertexBytes, &slots.m_Vertices});
        if (skinned) {
            const auto weightBytes =
                static_cast<uint32_t>(surface.m_boneWeights.Size() * sizeof(lSceneMeshBoneWeight));
            lRender::SetVertexStream({1, surface.m_boneWeights.Data(), sizeof(lSceneMeshBoneWeight), weightBytes,
                                      &slots.m_BoneWeights});
        }
        const auto indexCount = static_cast<uint32_t>(surface.m_indices.Size());
        // Indices are 16 bits wide, so 36 of them take 72 bytes.
        lRender::SetIndexStream({surface.m_indices.Data(), 2, indexCount * 2, &slots.m_Indices});
        const bool strip = (surface.m_flags & lSceneMeshSurface::LMESH_SURFACE_TRISTRIP) != 0;
        lRender::Draw(strip ? kTriangleStrip : kTriangleList, 0, indexCount, __FILE__, __func__, __LINE__);
    }
    // Leaves no texture bound, so the last surface's texture does not leak into whatever is drawn
    // next.
    lRender::SetTexture(0, RcPtr<lrTextureResourcePC>());
}

} // namespace Kelvane_lib
