/*
 * Loads small one-mesh levels from a temporary track data file and checks what lighting,
 * diagnostics and texture coordinate correction do to their vertices. NormalsMesh and Light build
 * the scene nodes, the fixture's Load writes them out and reads them back, Lit runs ApplyLighting
 * and hands back its log, and Vertex reads the result from the first surface of the first opaque
 * mesh. The description m_desc is shared by the calls within one test, so a setting made for one
 * level still holds for the next unless it is changed. A level has to be loaded before it is lit
 * or flagged.
 */
#include "leveltesting.h"
#include "tracktesting.h"

#include "tempdir.h"
#include "data/gamedata.h"

#include "kelvane/image/limage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace Kelvane_lib {
namespace {

// Neither 0 nor 1, so a pass that overwrote alpha with a plain value would show in the
// comparisons.
constexpr float kAlpha = 0.4f;

// One triangle per three normals, every vertex coloured (0.1, 0.2, 0.3, kAlpha).
lSceneMesh* NormalsMesh(const char* material, const char* texture, std::vector<lmVector3> normals,
                        std::vector<std::pair<float, float>> uvs = {})
{
    lSceneMesh* mesh = test::MeshNode("lit", lmVector3(0, 0, 0));
    // The node is made without surfaces, so this one becomes index 0, the surface Vertex reads.
    lSceneMeshSurface& surface = mesh->m_surfaceList[mesh->m_surfaceList.AddDefault()];
    surface.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    if (material) {
        surface.m_pMaterial = new lSceneMeshMaterial;
        surface.m_pMaterial->m_name = material;
        // Layer 1 is the only place where the mesh carries the texture name; the foliage and
        // "_cut" tests rely on it.
        surface.m_pMaterial->m_layers[1].m_name = texture;
    }
    for (size_t i = 0; i < normals.size(); ++i) {
        lSceneMeshVertex v{};
        // The corners of a triangle have x = 0, 1, 2 and the third is pushed 1 along z, so no
        // triangle collapses to a line. Triangles stand 10 apart: vertex 5 lands at x = 2, z = 11.
        v.m_position[0] = float(i % 3);
        v.m_position[2] = float(i / 3) * 10.0f + float(i % 3 == 2);
        // The vector was taken by value, so normalising here leaves the shared kSixWays untouched.
        normals[i].Normalise();
        v.m_normal[0] = normals[i].x, v.m_normal[1] = normals[i].y, v.m_normal[2] = normals[i].z;
        v.m_colour[0] = 0.1f, v.m_colour[1] = 0.2f, v.m_colour[2] = 0.3f, v.m_colour[3] = kAlpha;
        // Vertices beyond the end of uvs keep the (0, 0) of the zeroed vertex, so a short list is
        // allowed.
        if (i < uvs.size())
            v.m_u = uvs[i].first, v.m_v = uvs[i].second;
        surface.m_vertices.Append(v);
        // One index per vertex and no sharing: each corner keeps its own normal, and a change to
        // one triangle cannot leak into another.
        surface.m_indices.Append(uint16_t(i));
    }
    return mesh;
}

lSceneLight* Light(uint32_t type, float brightness, const char* name = "light")
{
    // The same brightness goes to all three channels, so unequal channels in a lit vertex could
    // not come from the light.
    lSceneLight* light = new lSceneLight;
    light->m_name = name;
    light->m_uType = type;
    light->m_colour[0] = light->m_colour[1] = light->m_colour[2] = brightness;
    return light; // identity frame: shines along +z
}

const lSceneMeshVertex& Vertex(Level& level, int i)
{
    // Returns a reference into the loaded level, so the level must outlive it.
    return level.GetMeshTree()->opaqueMeshes[0]->m_surfaceList[0].m_vertices[i];
}

class LevelLighting : public testing::Test {
protected:
    LevelLighting()
    {
        m_desc.skyDomeSHScale = 1.0f;
        GameData::SetRoot(m_dir.Path().c_str());
    }
    // The root is global and outlives the fixture. It is replaced in the destructor body, which
    // runs before m_dir is destroyed.
    ~LevelLighting() override { GameData::SetRoot(""); }

    // A level holding one opaque mesh (and the lights), loaded from a track data file.
    void Load(Level& level, lSceneMesh* mesh, std::vector<lSceneLight*> lights = {})
    {
        test::LevelFileSpec spec;
        spec.opaque = {mesh};
        // One opaque and no blended mesh: the counts of the root box have to agree with the lists
        // in the spec.
        spec.boxes = {test::RootBox(1, 0)};
        spec.lights = lights;
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(test::LoadLevel(level, m_dir, test::WriteLevelFile(spec)));
    }
    std::string Lit(Level& level)
    {
        return CapturedOutput([&] { level.ApplyLighting(m_desc); });
    }

    TempDir m_dir;
    LevelDesc m_desc;
};

// Tests pick vertices by their place in this list: 0 is up, 1 down, 4 along +z and 5 along -z.
const std::vector<lmVector3> kSixWays = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};

TEST_F(LevelLighting, WithoutSceneLightsTheDefaultPairLightsTheVertices)
{
    // Two routes to the same default pair: one level has scene lights switched off, the other has
    // them switched on but holds none. The coefficients must then agree exactly.
    Level off(nullptr), empty(nullptr);
    Load(off, NormalsMesh("ground", "grass", kSixWays));
    Load(empty, NormalsMesh("ground", "grass", kSixWays));
    m_desc.useSceneLights = false;
    EXPECT_NE(Lit(off).find("Using default light\n"), std::string::npos);
    m_desc.useSceneLights = true;
    EXPECT_NE(Lit(empty).find("No lights, adding default light\n"), std::string::npos);
    for (int i = 0; i < 9; ++i)
        test::ExpectNear(off.GetSHCoefficients()->m_L[i], empty.GetSHCoefficients()->m_L[i], 0.0f);
    // The pair comes from above: up is brighter than down; grey light gives grey vertices; alpha stays.
    const lSceneMeshVertex& up = Vertex(off, 0);
    const lSceneMeshVertex& down = Vertex(off, 1);
    EXPECT_GT(up.m_colour[0], down.m_colour[0]);
    // The exported channels were 0.1, 0.2 and 0.3. Equal channels after lighting show that the old
    // colour was replaced and not multiplied in.
    EXPECT_FLOAT_EQ(up.m_colour[0], up.m_colour[1]);
    EXPECT_FLOAT_EQ(up.m_colour[1], up.m_colour[2]);
    EXPECT_EQ(up.m_colour[3], kAlpha);
    EXPECT_NE(up.m_colour[0], 0.1f);
}

TEST_F(LevelLighting, BypassingKeepsTheExportedColoursButStillComputesTheLight)
{
    Level level(nullptr);
    Load(level, NormalsMesh("ground", "grass", kSixWays));
    m_desc.bypassLighting = true;
    EXPECT_NE(Lit(level).find("Bypassed level lighting\n"), std::string::npos);
    // The coefficients are filled in even though the vertices stay as they were, so other users of
    // the level's light still get a value.
    EXPECT_GT(level.GetSHCoefficients()->m_L[0].x, 0.0f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Vertex(level, i).m_colour[0], 0.1f);
        EXPECT_EQ(Vertex(level, i).m_colour[2], 0.3f);
    }
}

TEST_F(LevelLighting, SceneLightsAreDirectionalOnlyAndColoursClampAtOne)
{
    Level level(nullptr);
    Load(level, NormalsMesh("ground", "grass", kSixWays),
         {Light(lSceneLight::kType_Directional, 10.0f, "sun"), Light(lSceneLight::kType_Point, 50.0f, "lamp")});
    m_desc.useSceneLights = true;
    const std::string log = Lit(level);
    // The count in the log includes the point light, which is dropped only afterwards.
    EXPECT_NE(log.find("Lighting world mesh with 2 lights...\n Ignoring non-directional light lamp...Ok\n"),
              std::string::npos)
        << log;
    // Facing the light: far past 1 before the clamp.
    const lSceneMeshVertex& facing = Vertex(level, 4);
    EXPECT_EQ(facing.m_colour[0], 1.0f);
    EXPECT_EQ(facing.m_colour[1], 1.0f);
    EXPECT_EQ(facing.m_colour[3], kAlpha);
    // Facing away: the second-order terms leave a little, never below 0.
    const lSceneMeshVertex& away = Vertex(level, 5);
    EXPECT_GE(away.m_colour[0], 0.0f);
    EXPECT_LT(away.m_colour[0], 1.0f);
}

TEST_F(LevelLighting, FoliageIsLitAsIfItFacedUp)
{
    struct Case {
        const char* material;
        const char* texture;
        bool fromAbove;
    } cases[] = {
        {"tree_bark", "bark", true},   {"bushes", "leaf", true},       {"hedge", "x_hedge_1", true},
        {"line", "finish-grid", true}, {"ground", "grass", false},     {"Tree", "bark", false},
    };
    for (const Case& c : cases) {
        Level level(nullptr);
        Load(level, NormalsMesh(c.material, c.texture, kSixWays));
        m_desc.useSceneLights = false;
        Lit(level);
        // Up and down can match only if the vertex's own normal is ignored. Exact equality is fair
        // because both then go through the same sum.
        const bool same = Vertex(level, 1).m_colour[0] == Vertex(level, 0).m_colour[0];
        EXPECT_EQ(same, c.fromAbove) << c.material << " " << c.texture;
    }
    // Occlusion surfaces are left alone.
    Level occlusion(nullptr);
    Load(occlusion, NormalsMesh("occlusion", "", kSixWays));
    // useSceneLights is still false from the loop, so the default pair is in force and would have
    // changed this mesh had it been lit.
    Lit(occlusion);
    EXPECT_EQ(Vertex(occlusion, 0).m_colour[0], 0.1f);
}

TEST_F(LevelLighting, AnEvenSkyLightsEveryDirectionAlike)
{
    lImage sky(16, 8, 1, lImageFormat::ARGB_8888);
    // Filling with 0xff sets every channel of every pixel to full, an even white sky.
    std::memset(sky.GetLevelData(0), 0xff, sky.GetLevelSize(0));
    ASSERT_TRUE(sky.Export((m_dir / "sky.lmg").c_str()));
    Level level(nullptr);
    // A black directional light keeps the default pair out.
    Load(level, NormalsMesh("ground", "grass", kSixWays), {Light(lSceneLight::kType_Directional, 0.0f)});
    m_desc.skyDomeSHName = "sky";
    m_desc.skyDomeSHScale = 0.5f;
    m_desc.useSceneLights = true;
    EXPECT_NE(Lit(level).find("Loading sky light sky...Ok\n"), std::string::npos);
    // In numbers: 4 pi is about 12.566, times 4/17 gives 2.957, halved 1.478. Each vertex should
    // then come out near 0.2820948 * 1.478 = 0.417, whichever way it faces.
    const lmVector3& l0 = level.GetSHCoefficients()->m_L[0];
    // The whole sphere times the constant basis value, halved.
    EXPECT_NEAR(l0.x, 4.0f * 3.14159265f * (4.0f / 17.0f) * 0.5f, 0.01f);
    EXPECT_EQ(l0.x, l0.z);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(Vertex(level, i).m_colour[0], 0.2820948f * l0.x, 0.01f) << i;

    // No such file was exported. The failure is reported in the log and ApplyLighting still
    // returns.
    m_desc.skyDomeSHName = "nosky";
    const std::string log = Lit(level);
    EXPECT_NE(log.find("Loading sky light nosky...ERROR: Failed to load sky light\n"), std::string::npos) << log;
}

TEST_F(LevelLighting, DiagnosticsFadeEverythingAndFlagWhatIsWrong)
{
    Level level(nullptr);
    // Index 2 has u below 0 and index 3 has v above 4. Index 4 sits exactly on the upper limit and
    // is not counted, so the result is 2.
    std::vector<std::pair<float, float>> uvs = {{0, 0}, {1, 1}, {-0.5f, 0}, {0, 4.5f}, {4, 4}, {2, 2}};
    Load(level, NormalsMesh("ground", "grass", kSixWays, uvs));
    // Fading comes first because it repaints all vertices at 0.2; run after the flagging it would
    // wipe out the marks.
    level.FadeAllVerts();
    EXPECT_EQ(level.FlagUVOverlimits(0.0f, 4.0f), 2);
    for (int i = 0; i < 6; ++i) {
        const lSceneMeshVertex& v = Vertex(level, i);
        const bool flagged = i == 2 || i == 3;
        EXPECT_EQ(v.m_colour[2], flagged ? 1.0f : 0.2f) << i;
        EXPECT_EQ(v.m_colour[0], flagged ? 0.0f : 0.2f) << i;
        EXPECT_EQ(v.m_colour[3], 1.0f);
    }
}

TEST_F(LevelLighting, TrianglesLyingTooCloseAreFlaggedFromBothSides)
{
    struct Case {
        float gap;
        int count;
    } cases[] = {{0.005f, 2}, {0.5f, 0}};
    for (const Case& c : cases) {
        lSceneMesh* mesh = test::MeshNode("pair", lmVector3(0, 0, 0),
                                          {test::QuadSurface({{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {4, 0, 4}}, "m", "t")});
        lSceneMeshSurface& s = mesh->m_surfaceList[0];
        // A second floor just above the first, and a wall that is not in its plane.
        lSceneMeshSurface upper = test::QuadSurface({{0, c.gap, 0}, {4, c.gap, 0}, {0, c.gap, 4}, {4, c.gap, 4}}, "m", "t");
        // The lower quad has four vertices, so base is 4 and the added triangle is 4, 6, 5. The
        // upper quad's own indices are not copied; its fourth vertex stays unused.
        const uint16_t base = uint16_t(s.m_vertices.Size());
        for (const lSceneMeshVertex& v : upper.m_vertices)
            s.m_vertices.Append(v);
        for (int k : {0, 2, 1})
            s.m_indices.Append(uint16_t(base + k));
        Level level(nullptr);
        Load(level, mesh);
        level.FadeAllVerts();
        // Starts at -1 so that a call that never ran cannot pass for a count of 0.
        int count = -1;
        CapturedOutput([&] { count = level.FlagVeryCloseTris(0.02f, 0.00001f, 0.01f); });
        // Each close pair is met from both sides; the two floor halves share a plane but touch.
        EXPECT_EQ(count, c.count * 2) << c.gap;
        // Vertex base belongs to the added triangle, so its red shows that the upper side of the
        // pair is marked as well as counted.
        EXPECT_EQ(Vertex(level, base).m_colour[0], c.count ? 1.0f : 0.2f) << c.gap;
    }
}

TEST_F(LevelLighting, TexturesCutAtFourRepeatFromTheirOwnFloor)
{
    // The first triangle has lowest u 4.5 and lowest v 1, so 4 and 1 are taken off: u becomes 0.5,
    // 1.5, 0.5 and v 2.5 becomes 1.5. The second has floors of 0 and stays. One shift per triangle
    // keeps the texture continuous across it; a floor per vertex would turn 5.5 into 0.5.
    std::vector<std::pair<float, float>> uvs = {{4.5f, 1}, {5.5f, 1}, {4.5f, 2.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0.5f, 1}};
    Level level(nullptr);
    Load(level, NormalsMesh("ground", "road_cut", kSixWays, uvs));
    m_desc.UVCUTTextureHack = "_cut";
    const std::string log = CapturedOutput([&] { level.CorrectUVs(m_desc); });
    // The range in the log is that of the whole surface before the shift, both triangles together.
    EXPECT_NE(log.find("Correcting UV's for _cut...\n  Surface 0 (0.500000->5.500000, 0.500000->2.500000)\n"),
              std::string::npos)
        << log;
    EXPECT_FLOAT_EQ(Vertex(level, 0).m_u, 0.5f);
    EXPECT_FLOAT_EQ(Vertex(level, 1).m_u, 1.5f);
    EXPECT_FLOAT_EQ(Vertex(level, 2).m_v, 1.5f);
    EXPECT_FLOAT_EQ(Vertex(level, 3).m_u, 0.5f);
    EXPECT_EQ(level.GetMeshTree()->opaqueMeshes[0]->m_surfaceList[0].m_vertices.Size(), 6);

    // Within [0, 4] nothing changes.
    Level inside(nullptr);
    // Only two pairs are given; the other four vertices have (0, 0), which is also within the
    // limits.
    Load(inside, NormalsMesh("ground", "road_cut", kSixWays, {{1, 1}, {3, 3}}));
    EXPECT_EQ(CapturedOutput([&] { inside.CorrectUVs(m_desc); }).find("Surface"), std::string::npos);
}

} // namespace
} // namespace Kelvane_lib
