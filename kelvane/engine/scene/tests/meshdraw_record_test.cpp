// Mesh drawing on the recording device: which shader configuration the options choose, the states
// the draw shader sets, and the constants it fills for lights, materials, bones and object colours.
#include "lscenemeshshader.h"
#include "mesh_drawing.h"
#include "render_test_support.h"

#include "kelvane/platform/lassert.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenemeshrender.h"
#include "kelvane/scene/lscenenodes.h"

#include "compat/d3d9hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Kelvane_lib;
using namespace mesh_test;
using compat::d3d9::Calls;
using O = lSceneMeshRenderOptions;

namespace {

constexpr float kWhite[4] = {1, 1, 1, 1};

// Gives the tests one starting point: a mesh with a single surface, a white quad with culling off
// and a white material, and an emptied log and call list. A test then changes the material or the
// options, draws through RenderOptions, and reads the outcome from the log, the recorded calls or
// the device's registers.
class MeshRecord : public render_test::RecordedSurface {
protected:
    void SetUp() override
    {
        RecordedSurface::SetUp();
        // A fresh cache, so that every configuration a test draws is generated (and logged) again.
        MeshDrawShader::ReleaseCaches();
        SetCamera();
        surface = &mesh.m_surfaceList[mesh.m_surfaceList.AddDefault()];
        surface->m_uCullMode = lSceneMeshSurface::kCull_None;
        AddFacingQuad(*surface, -1, -1, 1, 1, 5, kWhite);
        surface->m_pMaterial = new lSceneMeshMaterial;
        for (int i = 0; i < 4; ++i)
            surface->m_pMaterial->m_diffuse[i] = 1.0f;
        // Cleared last, so that nothing the setup itself logged or sent is counted by a test.
        log.Clear();
        Calls().Clear();
    }

    // The generation lines the draws logged (channel-less lines).
    std::vector<std::string> Generated() const
    {
        // Keeps the order of generation, so the tests can take the first line as the vertex shader
        // and the second as the pixel shader. Two leading characters are cut so that the text
        // begins at "Generating".
        std::vector<std::string> out;
        for (const std::string& line : log.lines())
            if (line.find("Generating") != std::string::npos)
                out.push_back(line.substr(2));
        return out;
    }
    lmVector4 VertexRegister(UINT r)
    {
        // Registers keep what the last draw put there, so a check has to come before the next draw
        // that writes them.
        float v[4] = {};
        device->GetVertexShaderConstantF(r, v, 1);
        return lmVector4(v[0], v[1], v[2], v[3]);
    }
    lmVector4 PixelRegister(UINT r)
    {
        float v[4] = {};
        device->GetPixelShaderConstantF(r, v, 1);
        return lmVector4(v[0], v[1], v[2], v[3]);
    }
    static bool Same(const lmVector4& a, const lmVector4& b)
    {
        // The tolerance of 0.00001 is far below one colour step of 1/255 (about 0.0039). A NaN on
        // either side makes the comparison false and so counts as a difference.
        return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f &&
               std::fabs(a.w - b.w) < 1e-5f;
    }

    lSceneMesh mesh;
    lSceneMeshSurface* surface = nullptr;
};

// A light of the given kind whose frame points its z axis along +x.
struct Light {
    explicit Light(uint32_t type)
    {
        light.m_uType = type;
        // The node keeps the address of the light beside it, so a Light has to stay in place while
        // an option list refers to its node; a copy would still point at the first one's light.
        node.m_pSceneNode = &light;
        // Rows are the axes and the last row is the position: x becomes (0, 0, -1), z becomes (1,
        // 0, 0), and the light stands at (3, 4, 5).
        lmMatrix4& f = node.m_mLocal;
        f[0][0] = 0, f[0][2] = -1;
        f[2][0] = 1, f[2][2] = 0;
        f[3][0] = 3, f[3][1] = 4, f[3][2] = 5;
    }
    // Declared before the node, so it is destroyed after it.
    lSceneLight light;
    lAnimNode node;
};

TEST_F(MeshRecord, TheOptionsChooseTheShaderConfiguration)
{
    Light directional(lSceneLight::kType_Directional), point(lSceneLight::kType_Point);
    struct Case {
        uint32_t flags;
        float power;
        int lights; // 0 none, 1 two directional, 2 one point
        const char* vertex;
        const char* pixel; // null: no pixel shader generated
    };
    // The rows work as contrasts. Raising the power from 0 to 8 under the default flags turns
    // Specular0 into Specular1. Two directional lights are counted with plain lighting, but not
    // when they go to the harmonics or when surface colours are chosen. With per-pixel lighting
    // the point light moves from the vertex shader to the pixel shader; without kLights that flag
    // generates no pixel shader.
    const Case cases[] = {
        {O::kDefaultFlags, 0, 0, "0 point lights, 0 dir lights, 0 spot lights, SH1, Specular0, VertexCols0, boneCount 0",
         nullptr},
        {O::kDefaultFlags, 8, 0, "0 point lights, 0 dir lights, 0 spot lights, SH1, Specular1, VertexCols0, boneCount 0",
         nullptr},
        {0x2013, 8, 1, "0 point lights, 0 dir lights, 0 spot lights, SH1, Specular0, VertexCols1, boneCount 0",
         nullptr},
        {O::kLights | O::kSpecular | O::kMaterialColours, 8, 1,
         "0 point lights, 2 dir lights, 0 spot lights, SH0, Specular1, VertexCols0, boneCount 0", nullptr},
        {O::kLights | O::kLightsToHarmonics | O::kHarmonics | O::kMaterialColours, 0, 1,
         "0 point lights, 0 dir lights, 0 spot lights, SH1, Specular0, VertexCols0, boneCount 0", nullptr},
        {O::kLights | O::kSurfaceColours | O::kMaterialColours, 0, 1,
         "0 point lights, 0 dir lights, 0 spot lights, SH0, Specular0, VertexCols0, boneCount 0", nullptr},
        {O::kLights | O::kPerPixel | O::kMaterialColours, 0, 2,
         "0 point lights, 0 dir lights, 0 spot lights, SH0, Specular0, VertexCols0, boneCount 0",
         "Generating pixel shader (ps_2_0) with 1 point lights, 0 dir lights, 0 spot lights, Specular0"},
        {O::kPerPixel | O::kMaterialColours | O::kHarmonics, 0, 2,
         "0 point lights, 0 dir lights, 0 spot lights, SH1, Specular0, VertexCols0, boneCount 0", nullptr},
    };
    for (const Case& c : cases) {
        // The first, fifth and last rows expect the same vertex shader; left in the cache, it
        // might not be logged again.
        MeshDrawShader::ReleaseCaches();
        log.Clear();
        surface->m_pMaterial->m_fPower = c.power;
        lSceneMeshRenderOptions options;
        options.m_uFlags = c.flags;
        if (c.lights == 1) {
            // The same node goes in twice and has to count as two lights, since duplicates are not
            // merged.
            options.m_Lights.Append(&directional.node);
            options.m_Lights.Append(&directional.node);
        } else if (c.lights == 2) {
            options.m_Lights.Append(&point.node);
        }
        mesh.RenderOptions(options);
        const std::vector<std::string> lines = Generated();
        ASSERT_GE(lines.size(), 1u) << std::hex << c.flags;
        EXPECT_EQ(lines[0], std::string("Generating shader (vs_2_0) with ") + c.vertex) << std::hex << c.flags;
        if (c.pixel) {
            ASSERT_EQ(lines.size(), 2u) << std::hex << c.flags;
            EXPECT_EQ(lines[1], c.pixel);
        } else {
            EXPECT_EQ(lines.size(), 1u) << std::hex << c.flags;
        }
    }
}

// The spot light comes after two entries without a usable light. Had either of them received a
// register block, the spot light's block would not start at c26.
TEST_F(MeshRecord, LightsFillTheirRegisterBlocks)
{
    Light spot(lSceneLight::kType_Spot);
    // Cones are full angles in degrees, and the shader gets the cosine of half of each: 60 becomes
    // 30 degrees (0.5235988 radians, cosine about 0.866) and 90 becomes 45 degrees (0.7853982,
    // about 0.707).
    spot.light.m_fInnerCone = 60;
    spot.light.m_fOuterCone = 90;
    // Only red is changed; the 1s expected in the other channels of c29 are the light's defaults.
    spot.light.m_colour[0] = 0.5f;
    lSceneMeshRenderOptions options;
    options.m_uFlags = O::kLights | O::kMaterialColours;
    options.m_Lights.Append(nullptr); // skipped, as are nodes without a scene light
    lAnimNode unbound;
    options.m_Lights.Append(&unbound);
    options.m_Lights.Append(&spot.node);
    mesh.RenderOptions(options);
    // One spot light without specular: pos, dir, ambient, diffuse, attenuation and range, cone.
    EXPECT_TRUE(Same(VertexRegister(26), lmVector4(3, 4, 5, 1)));
    EXPECT_TRUE(Same(VertexRegister(27), lmVector4(1, 0, 0, 1)));
    EXPECT_TRUE(Same(VertexRegister(28), lmVector4(0, 0, 0, 0)));
    EXPECT_TRUE(Same(VertexRegister(29), lmVector4(0.5f, 1, 1, 1)));
    EXPECT_TRUE(Same(VertexRegister(30), lmVector4(1, 0, 0, 10000)));
    EXPECT_TRUE(Same(VertexRegister(31), lmVector4(std::cos(0.5235988f), std::cos(0.7853982f), 1, 1)));
    const std::vector<std::string> lines = Generated();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("0 point lights, 0 dir lights, 1 spot lights"), std::string::npos);
}

TEST_F(MeshRecord, MaterialsAndObjectColoursFillTheirConstants)
{
    lSceneMeshMaterial& m = *surface->m_pMaterial;
    // Eight different values, so that a swapped channel or a register filled from the wrong colour
    // shows.
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f}, diffuse[4] = {0.5f, 0.6f, 0.7f, 0.8f};
    for (int i = 0; i < 4; ++i) {
        m.m_ambient[i] = ambient[i];
        m.m_diffuse[i] = diffuse[i];
        m.m_specular[i] = 1.0f;
    }
    m.m_fPower = 12;
    lSceneMeshRenderOptions options;
    options.m_uFlags = O::kMaterialColours | O::kMaterialAmbient;
    mesh.RenderOptions(options);
    EXPECT_TRUE(Same(VertexRegister(4), lmVector4(0.1f, 0.2f, 0.3f, 0.4f)));
    EXPECT_TRUE(Same(VertexRegister(5), lmVector4(0.5f, 0.6f, 0.7f, 0.8f)));
    EXPECT_TRUE(Same(VertexRegister(7), lmVector4(12, 0, 0, 0)));
    options.m_uFlags = O::kMaterialColours;
    mesh.RenderOptions(options);
    EXPECT_TRUE(Same(VertexRegister(4), lmVector4(0, 0, 0, 0))) << "ambient only with its flag";
    options.m_uFlags = 0;
    mesh.RenderOptions(options);
    EXPECT_TRUE(Same(VertexRegister(4), lmVector4(0, 0, 0, 1))) << "a white material";
    EXPECT_TRUE(Same(VertexRegister(5), lmVector4(1, 1, 1, 1)));

    // Each draw in object-colour mode takes the next colour: low byte red, then green, then blue.
    options.m_uFlags = O::kObjectColour;
    // The bytes 01, 03 and 02 give red, green and blue as 1/255, 3/255 and 2/255. The draw then
    // advances the value in the caller's own options to 0x00020302, so the second draw has red 2
    // and leaves 0x00020303. The options object must therefore be kept between draws for the
    // colours to differ.
    options.m_uObjectColour = 0x00020301;
    mesh.RenderOptions(options);
    EXPECT_TRUE(Same(PixelRegister(2), lmVector4(1 / 255.0f, 3 / 255.0f, 2 / 255.0f, 1)));
    mesh.RenderOptions(options);
    EXPECT_TRUE(Same(PixelRegister(2), lmVector4(2 / 255.0f, 3 / 255.0f, 2 / 255.0f, 1)));
    EXPECT_EQ(options.m_uObjectColour, 0x00020303u);
}

// The camera's position is recovered by inverting the view. Without rotation that negates the
// translation row: for x = 2 the row (-2, 0, 1) gives (2, 0, -1) in c8.
TEST_F(MeshRecord, TheViewPositionFollowsEveryChangeOfTheView)
{
    lSceneMeshRenderOptions options;
    for (const float x : {0.0f, 2.0f, -3.0f}) {
        SCOPED_TRACE(x);
        lmMatrix4 view;
        lmMatrix4::Identity(view);
        view[3][0] = -x; // looking from x along the x axis
        view[3][2] = 1.0f;
        lRender::SetMatrix(1, view);
        mesh.RenderOptions(options);
        // A second draw under the same view, which must leave the right position in place too.
        mesh.RenderOptions(options);
        EXPECT_TRUE(Same(VertexRegister(8), lmVector4(x, 0, -1, 1)));
    }
}

// States are compared as text, by their Direct3D 9 numbers: 7 is the depth test, 14 depth writing,
// 27 alpha blending, 15 the alpha test with 24 and 25 as its reference and comparison, 8 the fill
// mode, 22 culling, 28 fog and 34 its colour.
TEST_F(MeshRecord, StatesFollowTheOptionsAndTheSurface)
{
    struct Case {
        uint32_t flags;
        uint32_t cull, blendMode;
        bool noAlphaTest, wireframe;
        std::vector<std::string> sent, notSent;
    };
    // The second row blends and also tests for alpha of at least 192; in the third the material
    // turns the test off but keeps the blending. Wireframe comes from the material in the third
    // row and from the option flag in the fourth, so either one is enough.
    const Case cases[] = {
        {O::kMaterialColours | O::kNoDepthWrite | O::kNoDepthTest, 2, 0, false, false,
         {"SetRenderState(14, 0)", "SetRenderState(7, 0)"}, {"SetRenderState(27, 1)"}},
        {O::kMaterialColours, 1, 1, false, false,
         {"SetRenderState(22, 2)", "SetRenderState(27, 1)", "SetRenderState(15, 1)", "SetRenderState(24, 192)",
          "SetRenderState(25, 7)"},
         {}},
        {O::kMaterialColours, 0, 1, true, true, {"SetRenderState(27, 1)", "SetRenderState(8, 2)"},
         {"SetRenderState(15, 1)"}},
        {O::kMaterialColours | O::kWireframe, 2, 0, false, false, {"SetRenderState(8, 2)"}, {}},
        {O::kVertexColoursOnly | O::kFog, 2, 0, false, false,
         {"SetRenderState(28, 1)", "SetRenderState(34, 4278231040)"}, {}},
    };
    for (const Case& c : cases) {
        lRender::SetDefaultShader(); // every case starts from the device defaults
        // Comes after the reset, so that states the reset sends can neither satisfy a sent entry
        // nor break a notSent one.
        Calls().Clear();
        surface->m_uCullMode = c.cull;
        surface->m_pMaterial->m_uBlendMode = c.blendMode;
        surface->m_pMaterial->m_bNoAlphaTest = c.noAlphaTest;
        surface->m_pMaterial->m_bWireframe = c.wireframe;
        lSceneMeshRenderOptions options;
        options.m_uFlags = c.flags;
        // The recorded call prints this colour in decimal, as 4278231040.
        options.m_uFogColour = 0xFF00A000;
        mesh.RenderOptions(options);
        for (const std::string& line : c.sent)
            EXPECT_GE(Calls().Find(line), 0) << std::hex << c.flags << ": " << line;
        for (const std::string& line : c.notSent)
            EXPECT_EQ(Calls().Find(line), -1) << std::hex << c.flags << ": " << line;
        EXPECT_EQ(Calls().Count("DrawIndexedPrimitive"), 1);
    }
    // The fog parameters go to c25.
    EXPECT_TRUE(Same(VertexRegister(25), lmVector4(0, 10000, 0.0001f, 1)));
}

// A palette entry places the bone relative to the mesh. The bone stands at (1, 2, 3) and the mesh
// at (0, 0, 1), so the offset is (1, 2, 2); transposed, it lands in the w components of c29, c30
// and c31. The bind matrices are identity and add nothing.
TEST_F(MeshRecord, BonePalettesKeepASlotForEveryBone)
{
    for (int i = 0; i < surface->m_vertices.Size(); ++i)
        surface->m_boneWeights.Append(lSceneMeshBoneWeight{{1, 0, 0, 0}, {1, 0, 0, 0}});
    lSceneNull notABone;
    lSceneBone bone;
    bone.m_mAnimWorld = Translation(1, 2, 3);
    // The order matters: the node that is no bone takes slot 0, and the real bone must still land
    // in slot 1, at 26 + 3 = c29. If the first were dropped, the later one would move up a slot.
    for (lSceneNode* node : {static_cast<lSceneNode*>(&notABone), static_cast<lSceneNode*>(&bone)}) {
        lSceneMeshBone b;
        b.m_pNode = node;
        lmMatrix4::Identity(b.m_mBind);
        lmMatrix4::Identity(b.m_mInvBind);
        surface->m_bones.Append(b);
    }
    mesh.m_mAnimWorld = Translation(0, 0, 1);
    lSceneMeshRenderOptions options;
    options.m_uFlags = O::kSkinning | O::kVertexColoursOnly;
    mesh.RenderOptions(options);
    // No lights: the palette starts at c26, three registers (the transposed rows) per bone.
    EXPECT_TRUE(Same(VertexRegister(26), lmVector4(1, 0, 0, 0))) << "identity for the node that is no bone";
    EXPECT_TRUE(Same(VertexRegister(28), lmVector4(0, 0, 1, 0)));
    EXPECT_TRUE(Same(VertexRegister(29), lmVector4(1, 0, 0, 1)));
    EXPECT_TRUE(Same(VertexRegister(30), lmVector4(0, 1, 0, 2)));
    EXPECT_TRUE(Same(VertexRegister(31), lmVector4(0, 0, 1, 2))) << "against the mesh's own placement";
    EXPECT_EQ(Calls().Count("SetStreamSource"), 2) << "the weights in stream 1";

    // The shader key carries the palette size, except in object-colour mode, which asks only whether
    // there are bones.
    struct Case {
        uint32_t flags;
        const char* bones;
    };
    // The surface has two bones for all three rows, yet the object-colour row expects 4, so that
    // number is not the palette size.
    for (const Case& c : {Case{O::kSkinning | O::kVertexColoursOnly, "boneCount 2"},
                          Case{O::kSkinning | O::kHarmonics, "boneCount 2"},
                          Case{O::kSkinning | O::kObjectColour, "boneCount 4"}}) {
        MeshDrawShader::ReleaseCaches();
        log.Clear();
        options.m_uFlags = c.flags;
        mesh.RenderOptions(options);
        const std::vector<std::string> lines = Generated();
        ASSERT_EQ(lines.size(), 1u) << std::hex << c.flags;
        EXPECT_NE(lines[0].find(c.bones), std::string::npos) << lines[0];
    }
}

// Neither surface may reach the device, but they are refused differently: the flagged one raises
// an assertion, while the one without indices is passed over silently. That is why the count rises
// by exactly one.
TEST_F(MeshRecord, SurfacesThatCannotBeDrawnAreSkipped)
{
    const int asserts = lPlatform_AssertCount();
    surface->m_flags |= lSceneMeshSurface::LMESH_SURFACE_PS2_GEOMETRY;
    lSceneMeshSurface& empty = mesh.m_surfaceList[mesh.m_surfaceList.AddDefault()];
    empty.m_vertices.Append(surface->m_vertices[0]);
    lSceneMeshRenderOptions options;
    mesh.RenderOptions(options);
    EXPECT_EQ(lPlatform_AssertCount(), asserts + 1) << "the other platform's surface";
    EXPECT_EQ(Calls().Count("DrawIndexedPrimitive"), 0);
}

// The arguments are red, green, blue and alpha, and the result has alpha in its top byte. 0.5 *
// 255 = 127.5 is cut to 7F, not rounded up to 80.
TEST(PackColour, ChannelsAreScaledAndTruncated)
{
    EXPECT_EQ(PackColour(1, 0.5f, 0, 1), 0xFFFF7F00u);
    EXPECT_EQ(PackColour(0, 0, 0, 0), 0u);
    EXPECT_EQ(PackColour(0.2f, 0.4f, 0.6f, 0.8f), 0xCC336699u);
    // Out of range stays inside its own channel.
    EXPECT_EQ(PackColour(2, -1, 1.5f, 0.5f), 0x7FFF00FFu);
    // NaN fails every ordered comparison, so the clamp has to be written in a way that still ends
    // at 0 for it.
    EXPECT_EQ(PackColour(std::nanf(""), 0, 0, 1), 0xFF000000u);
}

} // namespace
