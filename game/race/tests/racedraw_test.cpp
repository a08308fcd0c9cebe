// A race drawn through the mesh renderer on the recording device: the sky first, the vehicles'
// shadows rebuilt after each frame, the exhaust in one draw per bike; and the mesh options made from
// the race view's settings.
#include "worldtesting.h"
#include "race/racedraw.h"

#include "datatesting.h"
#include "gamefakes.h"
#include "render_test_support.h"
#include "data/texturecache.h"
#include "effects/groundshadow.h"
#include "effects/particlesystem.h"
#include "level/level.h"
#include "race/player.h"
#include "race/vehicle.h"
#include "race/vehiclephysics.h"
#include "race/worldhooks.h"

#include "data/options.h"

#include "kelvane/scene/lscenemesh.h"

#include <gtest/gtest.h>

#include <string>

namespace Kelvane_lib::test {
namespace {

using compat::d3d9::Calls;
using O = lSceneMeshRenderOptions;

// The same race settings are converted twice, first with fog and then with only the fog switch
// turned off, so the second half shows that this one switch clears both the fog flag and the fog
// mode.
TEST(RaceMeshOptions, FromTheRaceViewSettings)
{
    RaceRenderOptions race;
    race.fog = true;
    race.fogColour = 0xFF102030;
    race.fogStart = 10.0f;
    race.fogEnd = 70.0f;
    // The scale is the reciprocal of the fog's depth: 70 - 10 = 60, so 1 / 60. It is expected
    // unchanged in slot 2 of the fog parameters, after the end distance in slot 1.
    race.fogScale = 1.0f / 60.0f;
    race.drawKind = 1;
    // The three components differ so that reading back y as 0.25 also proves their order.
    race.harmonics.m_L[4] = lmVector3(0.5f, 0.25f, 0.125f);
    O options = MeshRenderOptions(race);
    EXPECT_EQ(options.m_uFlags, 0x220013u);
    EXPECT_EQ(options.m_uFogMode, 1u);
    EXPECT_EQ(options.m_uFogColour, 0xFF102030u);
    EXPECT_EQ(options.m_aFogParams[1], 70.0f);
    EXPECT_EQ(options.m_aFogParams[2], 1.0f / 60.0f);
    EXPECT_EQ(options.m_aFogParams[3], 1.0f);
    EXPECT_EQ(options.m_uReserved, 1u);
    EXPECT_EQ(options.m_Harmonics.m_L[4].y, 0.25f);

    race.fog = false;
    options = MeshRenderOptions(race);
    EXPECT_EQ(options.m_uFlags & O::kFog, 0u);
    EXPECT_EQ(options.m_uFogMode, 0u);
}

class RaceDraw : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The recording backend is chosen before the renderer starts and makes its surface,
        // because the tests read the draws back from Calls().
        compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
        lRender::Init();
        ASSERT_NE(lRender::SurfaceCreate(render_test::GameDesc(true)), nullptr);
        // The effects and level hooks are kept before RegisterRaceDrawing replaces them, and
        // TearDown puts these copies back.
        m_effects = GetEffectsHooks();
        m_level = Level::GetHooks();
        RegisterRaceDrawing();
    }
    void TearDown() override
    {
        // The world hooks go back to a default set rather than to a kept one. The renderer is
        // released last, after the base fixture has taken its world down.
        SetWorldHooks(WorldHooks());
        SetEffectsHooks(m_effects);
        Level::SetHooks(m_level);
        WorldTest::TearDown();
        lRender::Release();
    }

    // Indexed draws with the vertex count, as "DrawIndexedPrimitive(4, 0, 0, <n>, ...".
    static std::vector<int> DrawsOf(int vertices)
    {
        std::vector<int> out;
        // The comma and space after the count end the match, so a search for 12 vertices does not
        // find a draw of 120. The results are indices into the recorded lines, which lets a caller
        // compare the order of draws.
        const std::string head = "DrawIndexedPrimitive(4, 0, 0, " + std::to_string(vertices) + ", ";
        for (int i = 0; i < int(Calls().lines.size()); ++i)
            if (Calls().lines[i].compare(0, head.size(), head) == 0)
                out.push_back(i);
        return out;
    }

    EffectsHooks m_effects;
    LevelHooks m_level;
};

// Draws are recognised by their vertex counts alone, so the counts are read from the live objects
// and looked up among the recorded calls.
TEST_F(RaceDraw, SkyShadowsAndExhaustOfEveryBike)
{
    WriteData();
    MakeWorld(Settings(1, 1));
    RunToStart();
    Frames(5);
    ASSERT_EQ(world->GetPlayerCount(), 2);
    // Both counts must be above zero before the render, since a search for a draw of 0 vertices
    // would prove nothing.
    for (int i = 0; i < 2; ++i) {
        const Vehicle& v = *world->GetPlayer(i)->GetVehicle();
        EXPECT_GT(v.GetShadow()->GetMesh()->m_surfaceList[0].m_vertices.Size(), 2) << "player " << i;
        EXPECT_GT(v.GetEmitter(Vehicle::kExhaust)->GetCount(), 0) << "player " << i;
    }

    // The calls recorded while the world was made and run are dropped, leaving those of this one
    // Render.
    Calls().Clear();
    world->Render();
    const std::vector<int> sky = DrawsOf(1225);
    // This has to stop the test on failure, because sky[0] is read in the loop below.
    ASSERT_EQ(sky.size(), 1u);
    // The loop looks for the first indexed draw of the frame and leaves at once, so only that draw
    // is compared with the sky's index.
    for (int i = 0; i < int(Calls().lines.size()); ++i)
        if (Calls().lines[i].rfind("DrawIndexedPrimitive(", 0) == 0) {
            EXPECT_EQ(i, sky[0]) << "the sky is drawn first";
            break;
        }
    for (int i = 0; i < 2; ++i) {
        const Vehicle& v = *world->GetPlayer(i)->GetVehicle();
        EXPECT_FALSE(DrawsOf(v.GetShadow()->GetMesh()->m_surfaceList[0].m_vertices.Size()).empty()) << i;
        // Each exhaust particle is a quad of four vertices, and one bike's particles share a draw:
        // 10 particles are looked up as a draw of 40 vertices.
        EXPECT_FALSE(DrawsOf(4 * v.GetEmitter(Vehicle::kExhaust)->GetCount()).empty()) << i;
    }
}

// With the debug keys on, holding D draws the bike's physics as lines in place of its model.
TEST_F(RaceDraw, TheDebugViewReplacesTheModel)
{
    WriteData();
    MakeWorld(Settings(0, 1));
    RunToStart();
    const Vehicle& bike = *world->GetPlayer(0)->GetVehicle();
    // The first argument is the Direct3D primitive type. 2 is a line list, while the draws counted
    // by DrawsOf use 4, a triangle list.
    auto lineDraws = [] {
        int n = 0;
        for (const std::string& line : Calls().lines)
            n += line.rfind("DrawIndexedPrimitive(2,", 0) == 0 ? 1 : 0;
        return n;
    };
    Calls().Clear();
    bike.Render(MeshRenderOptions(RaceRenderOptions()));
    EXPECT_EQ(lineDraws(), 0);

    // The fake input is a local object, so the current input is set back to null before the test
    // leaves its scope.
    gamefakes::FakeInput input;
    lInput::SetCurrent(&input);
    input.m_controls[0][32] = 1.0f; // D
    Calls().Clear();
    bike.Render(MeshRenderOptions(RaceRenderOptions()));
    EXPECT_EQ(lineDraws(), 0) << "D does nothing without the debug keys";

    // The switch outlives the test, so it is turned off again at the end.
    SetDebugKeys(true);
    Calls().Clear();
    // Each line segment or box is a draw of its own. Two frames of three arrows with three
    // segments give 18, the cache and two boxes add 3, and a bike with two wheels comes to 23.
    bike.Render(MeshRenderOptions(RaceRenderOptions()));
    // Two frames of axes (three segments to an arrow), the ground cache, the query and collision boxes,
    // a box per wheel.
    EXPECT_EQ(lineDraws(), 2 * 9 + 3 + bike.GetPhysics()->GetWheelCount());
    SetDebugKeys(false);
    lInput::SetCurrent(nullptr);
}

class RaceDrawTextures : public DataFolder {};

TEST_F(RaceDrawTextures, TheLevelsTexturesAndPlacedScenesComeFromTheCaches)
{
    // Every hook the registration fills is put back afterwards, whatever the test's outcome.
    struct Kept {
        // The initialisers copy the hooks as the object is made, which is before the registration.
        // The destructor puts them back even when a failed ASSERT returns early.
        WorldHooks world = GetWorldHooks();
        EffectsHooks effects = GetEffectsHooks();
        LevelHooks level = Level::GetHooks();
        ~Kept()
        {
            SetWorldHooks(world);
            SetEffectsHooks(effects);
            Level::SetHooks(level);
        }
    } kept;
    RegisterRaceDrawing();
    EXPECT_TRUE(GetEffectsHooks().getScene) << "pickups and props load with their textures bound";
    ASSERT_TRUE(Level::GetHooks().bindTexture);
    // The file is written with a forward slash and an extension, then asked for with a backslash
    // and none, and once more with other capitals. Each spelling must lead to the same cached
    // texture.
    ASSERT_TRUE(WriteSolid(dir, "3d/road.lmg", 8, 8, 0xFF808080));
    lSceneMeshMaterial::Layer layer;
    layer.m_name = "3d\\road";
    RcPtr<lrTextureResourcePC> cached;
    CapturedOutput([&] {
        Level::GetHooks().bindTexture(layer);
        cached = GameData::GetTexture("3D\\Road");
    });
    EXPECT_EQ(layer.m_pTexture.Get(), cached.Get());
    // Two failed loads could also give equal pointers if both fell back to the default texture, so
    // that case is ruled out here.
    EXPECT_NE(cached.Get(), GameData::GetDefaultTexture().Get());
}

} // namespace
} // namespace Kelvane_lib::test
