// Model instances drawn on the GL device: one shared scene in two places, the scene left as it was
// found, and the purge of textures when an instance lets its scene go.
#include "rendertesting.h"
#include "data/modelinstance.h"
#include "data/texturecache.h"

#include "kelvane/scene/lscenemeshrender.h"
#include "kelvane/scene/lscenenodes.h"

#include "mesh_drawing.h"
#include "scene_test_util.h"

#include <gtest/gtest.h>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

// Draws quads through ModelInstance on a 64 by 64 GL surface and reads single pixels back to see
// where they landed. SetUp fixes the camera, clears to black and picks plain vertex colours, so
// the tests can ask just for white or black. With 64 pixels for 4 units, a world point falls on
// column 32 + 16x and row 32 - 16y. Instances share their scene, so tests also compare the root's
// own matrix after drawing: a placement left behind in it would shift the next instance.
class ModelInstanceGL : public RenderedDataFolder<compat::d3d9::Backend::GL, 64, 64> {
protected:
    void SetUp() override
    {
        RenderedDataFolder::SetUp();
        mesh_test::SetCamera(); // x and y in -2..2 across the surface, looking along +z
        // The tests do not clear again, so several Render calls add up on one surface.
        lRender::BufferClear(0xFF000000);
        options.m_uFlags = lSceneMeshRenderOptions::kVertexColoursOnly;
    }
    // Masks off alpha, so just the three colour channels have to match.
    bool Lit(UINT x, UINT y) { return (Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; }
    bool Dark(UINT x, UINT y) { return (Pixel(x, y) & 0xFFFFFF) == 0; }

    lSceneMeshRenderOptions options;
};

TEST_F(ModelInstanceGL, InstancesOfOneSceneDrawItInTheirOwnPlacesAndLeaveItAsItWas)
{
    // The mesh sits below a moved root: the instance moves the whole tree.
    auto* root = Make<lSceneGroup>("root");
    root->SetLocalMatrix(Translation(0.0f, 0.5f, 0.0f));
    Attach<lSceneNode>(root, QuadMesh("quad", -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, nullptr));
    ModelInstance left, right;
    left.SetScene(root);
    // The copy refers to the same scene, not to a second tree, while the placements set below stay
    // separate.
    right = left;
    left.SetTransform(Translation(-1.0f, 0.0f, 5.0f));
    right.SetTransform(Translation(1.0f, 0.0f, 5.0f));
    left.Render(options);
    right.Render(options);
    // The left quad is centred on (-1, 0.5), which is column 32 - 16 = 16 and row 32 - 8 = 24; the
    // right one, on (1, 0.5), is at column 48.
    EXPECT_TRUE(Lit(16, 24)) << std::hex << Pixel(16, 24);
    EXPECT_TRUE(Lit(48, 24)) << std::hex << Pixel(48, 24);
    EXPECT_TRUE(Dark(32, 24)) << "between the two";
    EXPECT_TRUE(Dark(16, 44)) << "the root's own offset moved it up";
    EXPECT_EQ(left.GetScene().Get(), right.GetScene().Get());
    ExpectNear(root->m_mLocal, Translation(0.0f, 0.5f, 0.0f));
}

TEST_F(ModelInstanceGL, ThePlacementTurnsTheRootWithItsOwnOffset)
{
    // The root sits 1 to the right; a quarter turn of the instance carries that offset round with it.
    auto* root = Make<lSceneGroup>("root");
    root->SetLocalMatrix(Translation(1.0f, 0.0f, 0.0f));
    Attach<lSceneNode>(root, QuadMesh("quad", -0.25f, -0.25f, 0.25f, 0.25f, 0.0f, nullptr));
    ModelInstance model;
    model.SetScene(root);
    lmMatrix4 turn = Identity();
    turn.RotateEuler(lmVector3(0.0f, 0.0f, 1.5707964f));
    // The turn takes the offset (1, 0) to (0, 1), which is column 32, row 16. The two dark pixels
    // are where the quad would lie unturned and turned the other way.
    model.SetTransform(Mul(turn, Translation(0.0f, 0.0f, 5.0f)));
    model.Render(options);
    EXPECT_TRUE(Lit(32, 16)) << std::hex << Pixel(32, 16);
    EXPECT_TRUE(Dark(48, 32)) << "the offset is not left out of the turn";
    EXPECT_TRUE(Dark(32, 48));
}

TEST_F(ModelInstanceGL, AnEmptyInstanceDrawsNothingAndASceneWithoutMeshesIsPutBack)
{
    ModelInstance empty;
    empty.Render(options);
    auto* root = Make<lSceneGroup>("root");
    Attach<lSceneNode>(root, Make<lSceneDummy>("dummy"));
    ModelInstance bare;
    bare.SetScene(root);
    bare.SetTransform(Translation(3.0f, 0.0f, 0.0f));
    bare.Render(options);
    // The placement of 3 must be gone from the root even though there was no mesh to draw with it.
    ExpectNear(root->m_mLocal, Identity());
    for (UINT x : {8u, 32u, 56u})
        EXPECT_TRUE(Dark(x, 32)) << x;
}

TEST_F(ModelInstanceGL, LettingTheSceneGoPurgesTheTexturesOnlyTheCacheHolds)
{
    ASSERT_TRUE(WriteSolid(dir, "3d/t.lmg", 8, 8, 0xFFFFFFFF));
    ASSERT_TRUE(WriteSolid(dir, "other.lmg", 8, 8, 0xFFFFFFFF));
    auto* root = Make<lSceneGroup>("root");
    Attach<lSceneNode>(root, QuadMesh("quad", -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, nullptr));
    WriteScene(dir, "3d/model.scn", root);
    auto* textured = Make<lSceneGroup>("root");
    Attach<lSceneNode>(textured, QuadMesh("quad", -0.5f, -0.5f, 0.5f, 0.5f, 0.0f, "t"));
    WriteScene(dir, "3d/textured.scn", textured);

    ModelInstance model;
    CapturedOutput([&] {
        // The result is dropped at once, which leaves the cache as the texture's one holder.
        GameData::GetTexture("other");
        model.Load("3d/textured.scn");
    });
    ASSERT_TRUE(model.GetScene());
    // The key is the scene file's folder, a backslash and the name the mesh gives, "t".
    EXPECT_TRUE(GameData::IsTextureCached("3d\\t"));
    model.SetTransform(Translation(0, 0, 5));
    CapturedOutput([&] { model.Load("3d/model.scn"); });
    ExpectNear(model.GetTransform(), Identity()); // a load resets the placement
    // The release line has to appear in this log, so loading the second scene left the first one's
    // texture in the cache and Release is what purges it.
    const std::string log = CapturedOutput([&] { model.Release(); });
    EXPECT_FALSE(model.GetScene());
    EXPECT_FALSE(GameData::IsTextureCached("3d\\t"));
    EXPECT_FALSE(GameData::IsTextureCached("other"));
    EXPECT_NE(log.find("Release 3d\\t\n"), std::string::npos) << log;

    CapturedOutput([] { GameData::GetTexture("other"); });
    ModelInstance empty;
    CapturedOutput([&] { empty.Release(); });
    EXPECT_FALSE(GameData::IsTextureCached("other")) << "an empty instance purges too";
}

} // namespace
