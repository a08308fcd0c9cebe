// Scenes, animation hierarchies and fonts from data files: loaded afresh on every call, with the
// layer-1 textures of a scene bound below the scene's folder.
#include "datatesting.h"
#include "data/fontloader.h"
#include "data/sceneloader.h"
#include "data/texturecache.h"

#include "kelvane/render/lrfont.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenenodes.h"

#include "font_file.h"
#include "scene_test_util.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kelvane_lib;
using namespace Kelvane_lib::test;

namespace {

using Layer = lSceneMeshMaterial::Layer;

// An animation root with one child.
lAnimNode* TestAnimation()
{
    // The child matters: the loading test checks that the root comes back with children, not just
    // that a root exists.
    auto* root = Make<lAnimNode>("root");
    Attach(root, Make<lAnimNode>("child"));
    return root;
}

// A group holding a mesh of four surfaces: layer-1 texture "t" with "second" on layer 2, no material,
// an empty layer-1 name, and "t" again.
lSceneGroup* TestScene()
{
    // The order of the surfaces is relied on by index in the tests: 0 is "t", 1 has no material, 2
    // has the empty name, 3 is "t" again.
    auto* root = Make<lSceneGroup>("root");
    lSceneMesh* mesh = QuadMesh("mesh", 0, 0, 1, 1, 0, "t");
    Attach<lSceneNode>(root, mesh);
    mesh->m_surfaceList[0].m_pMaterial->m_layers[2].m_name = "second";
    // The cast gives all three list elements the type const char*; a bare nullptr would leave the
    // list's type undeducible.
    for (const char* texture : {static_cast<const char*>(nullptr), "", "t"}) {
        lSceneMesh* other = QuadMesh("other", 0, 0, 1, 1, 0, texture);
        // The surface is copied into the list before the mesh it came from is deleted.
        mesh->m_surfaceList.Append(other->m_surfaceList[0]);
        delete other;
    }
    return root;
}

// Valid only for scenes shaped like TestScene, whose first child is the mesh. The cast is
// unchecked, so callers assert that the scene loaded first.
lSceneMesh* MeshOf(const lSharedPtr<lSceneNode>& scene) { return static_cast<lSceneMesh*>(scene->m_children[0]); }
// The surface must have a material, so surface 1 of TestScene cannot be passed here; its null
// material is tested directly.
const Layer& BaseLayer(lSceneMesh* mesh, int surface)
{
    return mesh->m_surfaceList[surface].m_pMaterial->m_layers[lSceneMeshMaterial::kBaseLayer];
}

// Adds nothing to DataFolder; it only gives these tests their own suite name.
class SceneLoader : public DataFolder {};

TEST_F(SceneLoader, LayerOneTexturesAreNamedAndBoundBelowTheScenesFolder)
{
    WriteScene(dir, "3d/pickups/boost.scn", TestScene());
    ASSERT_TRUE(WriteSolid(dir, "3d/pickups/t.lmg", 8, 8, 0xFF00FF00));
    lSharedPtr<lSceneNode> scene;
    const std::string log = CapturedOutput([&] { scene = GameData::GetScene("3d/pickups/boost.scn"); });
    ASSERT_TRUE(scene) << log;
    EXPECT_NE(log.find("GameData::GetScene: '3d/pickups/boost.scn' = '3d/pickups/boost.scn'\n"), std::string::npos);
    lSceneMesh* mesh = MeshOf(scene);
    // The scene's name is cut at its last separator, giving "3d/pickups", and a backslash and "t"
    // are added. The mixed separators still find the file written with forward slashes.
    EXPECT_STREQ(BaseLayer(mesh, 0).m_name.CStr(), "3d/pickups\\t");
    ASSERT_TRUE(BaseLayer(mesh, 0).m_pTexture);
    // A non-null texture alone proves nothing, because a missing file yields the default texture,
    // as surface 2 shows below.
    EXPECT_NE(BaseLayer(mesh, 0).m_pTexture.Get(), GameData::GetDefaultTexture().Get());
    EXPECT_STREQ(mesh->m_surfaceList[0].m_pMaterial->m_layers[2].m_name.CStr(), "second") << "other layers stay";
    EXPECT_FALSE(mesh->m_surfaceList[0].m_pMaterial->m_layers[2].m_pTexture);
    EXPECT_EQ(mesh->m_surfaceList[1].m_pMaterial, nullptr);
    // An empty name becomes the folder alone, which names no texture.
    EXPECT_STREQ(BaseLayer(mesh, 2).m_name.CStr(), "3d/pickups\\");
    EXPECT_EQ(BaseLayer(mesh, 2).m_pTexture.Get(), GameData::GetDefaultTexture().Get());
    EXPECT_NE(log.find("Missing Texture: 3d/pickups\\\n"), std::string::npos) << log;
    EXPECT_EQ(BaseLayer(mesh, 3).m_pTexture.Get(), BaseLayer(mesh, 0).m_pTexture.Get()) << "one cached texture";
}

TEST_F(SceneLoader, EveryCallLoadsAfreshAndSharesTheTextures)
{
    WriteScene(dir, "3d/a.scn", TestScene());
    ASSERT_TRUE(WriteSolid(dir, "3d/t.lmg", 8, 8, 0xFF00FF00));
    // Both scenes are held at once, so different addresses mean two objects and not one address
    // used again.
    lSharedPtr<lSceneNode> first, second;
    CapturedOutput([&] {
        first = GameData::GetScene("3d/a.scn");
        // The same file spelled with a backslash. Both spellings cut to "3d", so both layers are
        // named "3d\t" and meet in one cached texture.
        second = GameData::GetScene("3d\\a.scn");
    });
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(BaseLayer(MeshOf(first), 0).m_pTexture.Get(), BaseLayer(MeshOf(second), 0).m_pTexture.Get());
    EXPECT_STREQ(BaseLayer(MeshOf(second), 0).m_name.CStr(), "3d\\t") << "the later separator of either kind";
}

TEST_F(SceneLoader, ASceneByABareNameBindsNoTextures)
{
    // No texture file is written, so any attempt to bind "t" would log a missing texture. The
    // quiet log shows that a name without a separator skips binding altogether, leaving the
    // layer's name untouched and its texture null.
    WriteScene(dir, "bare.scn", TestScene());
    lSharedPtr<lSceneNode> scene;
    const std::string log = CapturedOutput([&] { scene = GameData::GetScene("bare.scn"); });
    ASSERT_TRUE(scene);
    EXPECT_STREQ(BaseLayer(MeshOf(scene), 0).m_name.CStr(), "t");
    EXPECT_FALSE(BaseLayer(MeshOf(scene), 0).m_pTexture);
    EXPECT_EQ(log.find("Missing Texture"), std::string::npos) << log;
}

TEST_F(SceneLoader, WhatIsNoSceneOrNoAnimationGivesNothing)
{
    WriteScene(dir, "scene.scn", TestScene());
    WriteScene(dir, "anim.anm", TestAnimation());
    dir.Write("text.scn", "not an archive at all");
    // One character over the longest accepted name. The string must outlive the case table, which
    // keeps only its c_str() pointer.
    const std::string longName(GameData::kMaxSceneName + 1, 'a');
    struct Case {
        const char* name;
        bool scene, anim;
    };
    const Case cases[] = {
        {"scene.scn", true, false}, {"anim.anm", false, true}, {"text.scn", false, false},
        {"missing.scn", false, false}, {"", false, false}, {longName.c_str(), false, false},
    };
    // Every name goes through both loaders, so a valid scene must be refused as an animation and a
    // valid animation as a scene. A file that is no archive, an absent file, an empty name and an
    // overlong one must give null from both.
    for (const Case& c : cases) {
        lSharedPtr<lSceneNode> scene;
        lSharedPtr<lAnimNode> anim;
        const std::string log = CapturedOutput([&] {
            scene = GameData::GetScene(c.name);
            anim = GameData::GetSceneAnim(c.name);
        });
        EXPECT_EQ(bool(scene), c.scene) << c.name << "\n" << log;
        EXPECT_EQ(bool(anim), c.anim) << c.name << "\n" << log;
    }
    lSharedPtr<lAnimNode> anim;
    const std::string log = CapturedOutput([&] { anim = GameData::GetSceneAnim("anim.anm"); });
    EXPECT_NE(log.find("GameData::GetSceneAnim: 'anim.anm' = 'anim.anm'\n"), std::string::npos) << log;
    ASSERT_TRUE(anim);
    // Having children shows that the hierarchy was read, not just its root.
    EXPECT_FALSE(anim->m_children.IsEmpty());
}

TEST_F(SceneLoader, FontsLoadFromTheirFileAndNothingElseMakesOne)
{
    // Font bytes are binary, so the string is built from a range; building it from a C string
    // would stop at the first zero byte.
    const std::vector<uint8_t> bytes = font_test::FontFile().Bytes();
    dir.Write("fonts/f.fnt", std::string(bytes.begin(), bytes.end()));
    dir.Write("fonts/bad.fnt", "garbage");
    lSharedPtr<lrFont> font, bad, missing;
    CapturedOutput([&] {
        font = GameData::LoadFont("fonts/f.fnt");
        bad = GameData::LoadFont("fonts/bad.fnt");
        missing = GameData::LoadFont("fonts/none.fnt");
    });
    ASSERT_TRUE(font);
    EXPECT_EQ(font->m_uDefaultHeight, 20u);
    EXPECT_FALSE(bad);
    EXPECT_FALSE(missing);

    CapturedOutput([] { GameData::LoadDefaultFont("fonts/f.fnt"); });
    EXPECT_TRUE(GameData::GetDefaultFont());
    // The order matters: a good default font is in place first, so this failed load shows that the
    // old font is dropped rather than kept.
    CapturedOutput([] { GameData::LoadDefaultFont("fonts/none.fnt"); });
    EXPECT_FALSE(GameData::GetDefaultFont());
}

} // namespace
