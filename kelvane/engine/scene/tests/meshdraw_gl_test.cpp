// Scene meshes drawn on the GL device with Mesa's software renderer: lighting, fog, skinning and
// textures through the generated shaders, read back from the surface.
#include "lscenemeshshader.h"
#include "mesh_drawing.h"
#include "render_test_support.h"
#include "tempdir.h"

#include "kelvane/image/limage.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenemeshrender.h"
#include "kelvane/scene/lscenenodes.h"

#include <gtest/gtest.h>

using namespace Kelvane_lib;
using namespace mesh_test;
using O = lSceneMeshRenderOptions;

namespace {

constexpr float kWhite[4] = {1, 1, 1, 1};

class MeshGL : public render_test::GLSurface<64, 64> {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the camera and the clear need a device. Clearing to
        // black makes any pixel that no mesh covers read as grey 0.
        GLSurface::SetUp();
        SetCamera();
        lRender::BufferClear(0xFF000000);
    }
    // Averages red, green and blue and ignores alpha, so 0xFF3060C0 gives (48 + 96 + 192) / 3 =
    // 112.
    static int Grey(D3DCOLOR c) { return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3; }
};

TEST_F(MeshGL, ADirectionalLightBrightensTheFaceItShinesOn)
{
    lSceneMesh mesh;
    lSceneMeshSurface& s = AddCube(mesh, kWhite);
    s.m_pMaterial = new lSceneMeshMaterial;
    for (int i = 0; i < 4; ++i)
        s.m_pMaterial->m_diffuse[i] = 1.0f;

    // A light travelling along +x: the faces turned towards -x take it.
    lSceneLight light;
    light.m_uType = lSceneLight::kType_Directional;
    lAnimNode node;
    node.m_pSceneNode = &light;
    lmMatrix4& frame = node.m_mLocal;
    lmMatrix4::Identity(frame);
    // The third row, the frame's z axis, becomes (1, 0, 0). The light shines along that axis,
    // which is how it comes to travel along +x.
    frame[0][0] = 0, frame[0][2] = -1;
    frame[2][0] = 1, frame[2][2] = 0;

    lSceneMeshRenderOptions options;
    options.m_uFlags = lSceneMeshRenderOptions::kLights | lSceneMeshRenderOptions::kHarmonics |
                       lSceneMeshRenderOptions::kMaterialColours;
    options.m_Harmonics.m_L[0] = lmVector3(1, 1, 1); // an even grey ambient
    options.m_Lights.Append(&node);

    // Turned a quarter right round y at depth 5: the left visible face looks towards -x.
    lRender::PushMatrix(Product(RotationY(0.785398f), Translation(0, 0, 5)));
    mesh.RenderOptions(options);
    lRender::PopMatrix();
    // Turned by 45 degrees, the cube shows an edge in the middle and reaches 1.41 to each side. At
    // 16 pixels per unit that is about columns 9 to 55, so 20 and 44 lie on the left and right
    // faces and 2 lies outside. The right face is turned away from the light and gets only the
    // ambient part.
    const int lit = Grey(Pixel(20, 32)), unlit = Grey(Pixel(44, 32));
    EXPECT_GT(lit, unlit + 100) << std::hex << Pixel(20, 32) << " " << Pixel(44, 32);
    EXPECT_GT(unlit, 40) << "the ambient harmonics light the other face";
    EXPECT_EQ(Grey(Pixel(2, 32)), 0) << "beside the cube";

    // Without the lights flag the light changes nothing.
    lRender::BufferClear(0xFF000000);
    options.m_uFlags &= ~lSceneMeshRenderOptions::kLights;
    lRender::PushMatrix(Product(RotationY(0.785398f), Translation(0, 0, 5)));
    mesh.RenderOptions(options);
    lRender::PopMatrix();
    // With the light gone only coefficient 0 is left, which is the same in every direction, so
    // both faces must match.
    EXPECT_TRUE(Near(Pixel(20, 32), Pixel(44, 32), 3));
}

TEST_F(MeshGL, FogDarkensWithDistance)
{
    struct Case {
        uint32_t mode;
        float params[4];
    };
    // At depths 2 and 8 the usual formulas leave these shares of the white quad: linear 0.8 and
    // 0.2, exponential about 0.67 and 0.20, squared about 0.91 and 0.24. The linear row also
    // carries 1 / (10 - 0) = 0.1. The brightness limits below hold for all three modes.
    const Case cases[] = {
        {1, {0, 10, 0.1f, 0}}, // linear from 0 to 10
        {2, {0, 0, 0, 0.2f}},  // exponential
        {3, {0, 0, 0, 0.15f}}, // exponential squared
    };
    for (const Case& c : cases) {
        lRender::BufferClear(0xFF000000);
        lSceneMesh mesh;
        lSceneMeshSurface& s = mesh.m_surfaceList[mesh.m_surfaceList.AddDefault()];
        s.m_uCullMode = lSceneMeshSurface::kCull_None;
        AddFacingQuad(s, -0.5f, -0.5f, 0.5f, 0.5f, 0, kWhite);
        lSceneMeshRenderOptions options;
        options.m_uFlags = lSceneMeshRenderOptions::kVertexColoursOnly | lSceneMeshRenderOptions::kFog;
        options.m_uFogMode = c.mode;
        // Black fog makes a fogged white quad darker, so brightness tells directly how much of it
        // the fog has left.
        options.m_uFogColour = 0xFF000000;
        for (int i = 0; i < 4; ++i)
            options.m_aFogParams[i] = c.params[i];
        // The same quad near on the left and far on the right.
        lRender::PushMatrix(Translation(-1, 0, 2));
        mesh.RenderOptions(options);
        lRender::PopMatrix();
        lRender::PushMatrix(Translation(1, 0, 8));
        mesh.RenderOptions(options);
        lRender::PopMatrix();
        const int nearGrey = Grey(Pixel(16, 32)), farGrey = Grey(Pixel(48, 32));
        EXPECT_GT(nearGrey, farGrey + 40) << "fog mode " << c.mode << ": " << nearGrey << " " << farGrey;
        EXPECT_GT(farGrey, 10) << "fog mode " << c.mode;
        EXPECT_LT(nearGrey, 250) << "fog mode " << c.mode;
    }
}

class SkinnedMesh : public MeshGL {
protected:
    // Two quads side by side: the left one weighted to palette entry 0, the right one to entry 1.
    void Build(lSceneNode* first, lSceneNode* second)
    {
        lSceneMeshSurface& s = mesh.m_surfaceList[mesh.m_surfaceList.AddDefault()];
        s.m_uCullMode = lSceneMeshSurface::kCull_None;
        AddFacingQuad(s, -1.5f, -0.5f, -0.5f, 0.5f, 5, kWhite);
        AddFacingQuad(s, 0.5f, -0.5f, 1.5f, 0.5f, 5, kWhite);
        for (int i = 0; i < 8; ++i) {
            // AddFacingQuad appends four vertices per quad, so the first four weights belong to
            // the left one. The full weight is on the first influence; the other three have weight
            // 0, so their index 0 has no effect.
            lSceneMeshBoneWeight w = {{1, 0, 0, 0}, {static_cast<uint8_t>(i < 4 ? 0 : 1), 0, 0, 0}};
            s.m_boneWeights.Append(w);
        }
        // The order of the nodes fixes the palette: the first becomes entry 0 and the second entry
        // 1, matching the indices above. With identity bind matrices, only a bone's own
        // m_mAnimWorld moves the vertices.
        for (lSceneNode* node : {first, second}) {
            lSceneMeshBone bone;
            bone.m_pNode = node;
            lmMatrix4::Identity(bone.m_mBind);
            lmMatrix4::Identity(bone.m_mInvBind);
            s.m_bones.Append(bone);
        }
    }
    void Draw(uint32_t flags)
    {
        lRender::BufferClear(0xFF000000);
        lSceneMeshRenderOptions options;
        options.m_uFlags = flags;
        mesh.RenderOptions(options);
    }
    bool Covered(UINT x, UINT y) { return Grey(Pixel(x, y)) > 200; }

    lSceneMesh mesh;
};

TEST_F(SkinnedMesh, ATwoBoneMeshFollowsItsBones)
{
    lSceneBone still, moving;
    moving.m_mAnimWorld = Translation(0, -1, 0); // a quarter of the surface down
    Build(&still, &moving);
    Draw(lSceneMeshRenderOptions::kSkinning | lSceneMeshRenderOptions::kVertexColoursOnly);
    // Unmoved quads cover rows 24 to 40, and one unit is 16 rows. The right quad therefore moves
    // to rows 40 to 56: row 44 is covered only in the new place and row 26 only in the old one.
    EXPECT_TRUE(Covered(16, 32));
    EXPECT_TRUE(Covered(48, 44));
    EXPECT_FALSE(Covered(48, 26)) << "the right quad left its place";

    // The first bone moves the left quad up, and the mesh's own placement counts against the bones.
    still.m_mAnimWorld = Translation(0, 1, 0);
    Draw(lSceneMeshRenderOptions::kSkinning | lSceneMeshRenderOptions::kVertexColoursOnly);
    EXPECT_TRUE(Covered(16, 20));
    EXPECT_FALSE(Covered(16, 38));
    // The matrix stack is still identity, so this placement enters only as an inverse against the
    // bones. The left bone's step up by 1 is cancelled and its quad is back on rows 24 to 40.
    mesh.m_mAnimWorld = Translation(0, 1, 0);
    Draw(lSceneMeshRenderOptions::kSkinning | lSceneMeshRenderOptions::kVertexColoursOnly);
    EXPECT_TRUE(Covered(16, 32)) << "bone and mesh moved alike";

    // Skinning off, or not asked for: the quads stay where their vertices are.
    for (uint32_t flags : {static_cast<uint32_t>(lSceneMeshRenderOptions::kVertexColoursOnly),
                           lSceneMeshRenderOptions::kSkinning | lSceneMeshRenderOptions::kNoSkinning |
                               lSceneMeshRenderOptions::kVertexColoursOnly}) {
        // The bones are still displaced, so the right quad would leave row 32 if skinning took
        // place. In the second set both skinning flags are given, and kNoSkinning wins.
        Draw(flags);
        EXPECT_TRUE(Covered(16, 32));
        EXPECT_TRUE(Covered(48, 32));
        EXPECT_FALSE(Covered(48, 44));
    }
}

TEST_F(SkinnedMesh, ABoneThatIsNoSceneBoneKeepsThePlaceOfTheOthers)
{
    // A node that is not a bone still takes up palette entry 0. If it were skipped, the moving
    // bone would slide into entry 0 and drag the left quad along, while the right quad's index 1
    // would point past the palette.
    lSceneNull notABone;
    lSceneBone moving;
    moving.m_mAnimWorld = Translation(0, -1, 0);
    Build(&notABone, &moving);
    Draw(lSceneMeshRenderOptions::kSkinning | lSceneMeshRenderOptions::kVertexColoursOnly);
    EXPECT_TRUE(Covered(16, 32)) << "the left quad's entry stands still";
    EXPECT_TRUE(Covered(48, 44)) << "the right quad still follows its own bone";
    EXPECT_FALSE(Covered(48, 26));
}

TEST_F(MeshGL, TexturesComeFromTheLayerOrTheResourceManager)
{
    TempDir dir;
    lImage image(4, 4, 1, lImageFormat::ARGB_8888);
    ASSERT_NE(image.GetLevelData(0), nullptr);
    // 4 x 4 pixels of four bytes each make 16 values, all the same colour, so neither filtering
    // nor the exact texture coordinate affects the result.
    for (uint32_t i = 0; i < 16; ++i)
        reinterpret_cast<uint32_t*>(image.GetLevelData(0))[i] = 0xFF3060C0;
    ASSERT_TRUE(image.Export((dir / "blue.tga").c_str()));

    lSceneMesh mesh;
    lSceneMeshSurface& s = mesh.m_surfaceList[mesh.m_surfaceList.AddDefault()];
    s.m_uCullMode = lSceneMeshSurface::kCull_None;
    // The quad fills the whole surface with u and v from 0 to 1, so pixel (x, y) shows the texture
    // at about (x / 64, y / 64). White vertices leave the texture's colour unchanged.
    AddFacingQuad(s, -2, -2, 2, 2, 5, kWhite);
    s.m_pMaterial = new lSceneMeshMaterial;
    // The layer's name has no extension although the file is blue.tga, so finding the file also
    // relies on the loader trying extensions.
    s.m_pMaterial->m_layers[lSceneMeshMaterial::kBaseLayer].m_name = (dir / "blue").c_str();
    lSceneMeshRenderOptions options;
    options.m_uFlags = lSceneMeshRenderOptions::kTextures | lSceneMeshRenderOptions::kVertexColoursOnly;
    mesh.RenderOptions(options);
    EXPECT_TRUE(Near(Pixel(32, 32), 0xFF3060C0, 3)) << std::hex << Pixel(32, 32);

    // A name that finds no file draws the default texture: red diagonals on grey and black cells.
    s.m_pMaterial->m_layers[lSceneMeshMaterial::kBaseLayer].m_name = (dir / "missing").c_str();
    lRender::BufferClear(0xFF000000);
    mesh.RenderOptions(options);
    EXPECT_GT((Pixel(4, 4) >> 16) & 0xFF, 200u) << std::hex << Pixel(4, 4);
    EXPECT_TRUE(Near(Pixel(20, 4), 0xFF808080, 12)) << std::hex << Pixel(20, 4);
    EXPECT_TRUE(Near(Pixel(36, 4), 0xFF000000, 12)) << std::hex << Pixel(36, 4);

    // Textures off: the vertex colour alone.
    options.m_uFlags &= ~lSceneMeshRenderOptions::kTextures;
    lRender::BufferClear(0xFF000000);
    mesh.RenderOptions(options);
    EXPECT_TRUE(Near(Pixel(32, 32), 0xFFFFFFFF, 2));
}

// Every kind of configuration the options can ask for, each drawn once: its shaders compile, link
// and light the quad in front of the camera.
TEST_F(MeshGL, EveryConfigurationDraws)
{
    lSceneMesh mesh;
    lSceneMeshSurface& s = mesh.m_surfaceList[mesh.m_surfaceList.AddDefault()];
    s.m_uCullMode = lSceneMeshSurface::kCull_None;
    AddFacingQuad(s, -1, -1, 1, 1, 5, kWhite);
    // Every vertex hangs fully on the one bone, which is not moved, so the skinned rows draw the
    // quad in the same place as the others.
    for (int i = 0; i < 4; ++i)
        s.m_boneWeights.Append(lSceneMeshBoneWeight{{1, 0, 0, 0}, {0, 0, 0, 0}});
    lSceneBone bone;
    lSceneMeshBone b;
    b.m_pNode = &bone;
    lmMatrix4::Identity(b.m_mBind);
    lmMatrix4::Identity(b.m_mInvBind);
    s.m_bones.Append(b);
    s.m_pMaterial = new lSceneMeshMaterial;
    for (int i = 0; i < 4; ++i)
        s.m_pMaterial->m_ambient[i] = s.m_pMaterial->m_diffuse[i] = s.m_pMaterial->m_specular[i] = 1.0f;
    s.m_pMaterial->m_fPower = 8;

    // Lights behind the camera shining along +z onto the quad.
    lSceneLight lights[3];
    lAnimNode nodes[3];
    const uint32_t types[3] = {lSceneLight::kType_Directional, lSceneLight::kType_Point, lSceneLight::kType_Spot};
    for (int i = 0; i < 3; ++i) {
        lights[i].m_uType = types[i];
        lights[i].m_fInnerCone = 60;
        lights[i].m_fOuterCone = 120;
        nodes[i].m_pSceneNode = &lights[i];
        // The lights keep their default orientation along +z and sit on the axis through the
        // quad's centre. The pixel read below is therefore in the middle of the spot's cone.
        nodes[i].m_mLocal = Translation(0, 0, -1);
    }
    // The flag choices in the rows of an orthogonal array, so that every pair of them is drawn in all
    // four ways, each row with every light set; the fog modes with a few of the rows.
    const uint32_t choices[6] = {O::kHarmonics,        O::kSpecular, O::kSkinning,
                                 O::kVertexColoursOnly, O::kPerPixel, O::kShadowReceiver};
    // The character at place k switches on choices[k]. The row 011110, for example, turns on
    // specular, skinning, vertex colours and per-pixel lighting, and leaves harmonics and the
    // shadow receiver off.
    const char* const rows[8] = {"000000", "000111", "011001", "011110", "101010", "101101", "110011", "110100"};
    int drawn = 0;
    for (int lightSet = 0; lightSet < 3; ++lightSet)
        for (int row = 0; row < 8; ++row)
            for (uint32_t fog = 0; fog <= 3; ++fog) {
                // Each row is drawn without fog, and with mode f only if (row + light set) % 4 is
                // f. Row 3 with light set 0 thus gets mode 3, while row 4 gets no fog at all. That
                // makes 24 plain draws and 18 with fog, 42 together.
                if (fog && (row + lightSet) % 4 != static_cast<int>(fog))
                    continue;
                lSceneMeshRenderOptions options;
                options.m_uFlags = O::kMaterialColours | O::kMaterialAmbient | O::kLights;
                for (int k = 0; k < 6; ++k)
                    if (rows[row][k] == '1')
                        options.m_uFlags |= choices[k];
                if (fog) {
                    options.m_uFlags |= O::kFog;
                    options.m_uFogMode = fog;
                    // The fog is kept thin so that it exercises the shader without hiding the
                    // quad: at depth 5 the linear mode still leaves (100 - 5) x 0.01 = 0.95.
                    const float params[4] = {0, 100, 0.01f, 0.001f};
                    for (int i = 0; i < 4; ++i)
                        options.m_aFogParams[i] = params[i];
                }
                // The three light sets are no light, the directional one alone, and all three
                // kinds together.
                for (int i = 0; i < (lightSet == 0 ? 0 : lightSet == 1 ? 1 : 3); ++i)
                    options.m_Lights.Append(&nodes[i]);
                lRender::BufferClear(0xFF000000);
                mesh.RenderOptions(options);
                // The surface was just cleared to black, so a draw that fails for lack of a
                // working shader reads 0 here.
                EXPECT_GT(Grey(Pixel(32, 32)), 20) << "lights " << lightSet << std::hex << " flags " << options.m_uFlags;
                ++drawn;
            }
    lSceneMeshRenderOptions objectColour;
    objectColour.m_uFlags = O::kObjectColour;
    objectColour.m_uObjectColour = 0x808080;
    lRender::BufferClear(0xFF000000);
    mesh.RenderOptions(objectColour);
    EXPECT_TRUE(Near(Pixel(32, 32), 0xFF808080, 2)) << std::hex << Pixel(32, 32);
    // The plain draws alone come to 24, so a higher count shows that fogged configurations were
    // drawn too.
    EXPECT_GT(drawn, 24);
}

TEST_F(MeshGL, TheTenCommonConfigurationsCompileAhead)
{
    // Capture starts before any shader is requested so that no generation line is missed. The
    // caches are emptied after the profile is set, otherwise shaders left by earlier tests would
    // be reused and never logged.
    render_test::LogCapture log;
    lSceneMesh::SetVertexShaderProfile("vs_1_1");
    MeshDrawShader::ReleaseCaches();
    lSceneMesh::PrecompileShaders();
    int count = 0;
    const MeshDrawShader::VertexKey* keys = MeshDrawShader::PrecompiledKeys(&count);
    ASSERT_EQ(count, 10);
    IDirect3DDevice9* device = lRender::GetDevice();
    for (int i = 0; i < count; ++i) {
        // Asks for the same ten keys again and creates each shader on the device, which shows that
        // the generated code is accepted there.
        lrHLSLVertexShaderInline* shader = MeshDrawShader::GetVertexShader(keys[i], nullptr, nullptr);
        ASSERT_NE(shader, nullptr);
        EXPECT_NE(shader->Create(device), nullptr) << i;
    }
    int generated = 0;
    for (const std::string& line : log.lines())
        generated += line.find("Generating shader (vs_1_1) with") != std::string::npos;
    // The requests in the loop above are included in this count. It stays at 10 only if they are
    // answered from the cache; generating them a second time would give 20.
    EXPECT_EQ(generated, 10);
    EXPECT_TRUE(log.Has(": lSceneMesh compiling to Vertex Shader version vs_1_1"));
    EXPECT_TRUE(log.Has(": Shaders precompiled"));
    EXPECT_FALSE(log.Has(": Couldn't generate shader"));
    // The profile is a static setting shared by all meshes, so it is set to vs_2_0 again for
    // whatever is drawn after this test.
    lSceneMesh::SetVertexShaderProfile("vs_2_0");
}

} // namespace
