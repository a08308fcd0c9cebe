/*
 * Builds the object trees that the tests save, load, transform and cast rays at. The order of the
 * Attach calls matters twice over: tests address children by index, and a link or bone must be
 * written before the node that refers to it, so the dummy precedes the light and the skeleton
 * precedes the mesh. QuadSurface supplies the geometry of both mesh surfaces and of many
 * single-surface tests. The caller owns a returned tree and deletes it through its root.
 */
#include "scene_fixtures.h"

#include "scene_test_util.h"

namespace Kelvane_lib::test {

lSceneMeshSurface QuadSurface()
{
    lSceneMeshSurface surface;
    surface.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRILIST;
    // Corners run counter-clockwise seen from +z, so the triangles 0,1,2 and 0,2,3 face the way of
    // the vertex normals. The x and y of a corner double as its texture coordinates.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        lSceneMeshVertex v{{c[0], c[1], 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.5f, 0.25f, 1.0f}, c[0], c[1]};
        surface.m_vertices.Append(v);
    }
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        surface.m_indices.Append(i);
    return surface;
}

lSceneGroup* BuildScene()
{
    lSceneGroup* root = Make<lSceneGroup>("root");
    root->m_uFlags = 0x31;
    root->m_properties.Append(lSceneNode::Property{"kind", "track"});
    root->m_properties.Append(lSceneNode::Property{"", "empty name"});
    root->m_mLocal = Translation(1, 2, 3);

    // Attach takes one Node type for both parent and child, so it is named explicitly here. It
    // then returns the base type, and the cast restores the class that Make has just created.
    lSceneNull* skeleton = static_cast<lSceneNull*>(Attach<lSceneNode>(root, Make<lSceneNull>("skeleton")));
    lSceneBone* bone = static_cast<lSceneBone*>(Attach<lSceneNode>(skeleton, Make<lSceneBone>("Bone01")));
    bone->m_vMin = lmVector3(-1, -2, -3);
    bone->m_vMax = lmVector3(1, 2, 3);
    bone->m_mLocal = RotationZ(0.25f);

    lSceneDummy* dummy = static_cast<lSceneDummy*>(Attach<lSceneNode>(root, Make<lSceneDummy>("box")));
    dummy->m_vMin = lmVector3(0, 0, 0);
    dummy->m_vMax = lmVector3(4, 5, 6);

    lSceneShape* shape = static_cast<lSceneShape*>(Attach<lSceneNode>(root, Make<lSceneShape>("path")));
    for (const lmVector3& p : {lmVector3(0, 0, 0), lmVector3(1, 0, 0), lmVector3(1, 1, 0)})
        shape->m_points.Append(p);

    lSceneCamera* camera = static_cast<lSceneCamera*>(Attach<lSceneNode>(root, Make<lSceneCamera>("cam")));
    camera->m_fFov = 60.0f;
    camera->m_fNear = 0.5f;
    camera->m_fFar = 500.0f;
    camera->m_mCamera = Translation(0, 1, 0);

    lSceneLight* light = static_cast<lSceneLight*>(Attach<lSceneNode>(root, Make<lSceneLight>("sun")));
    light->m_uType = lSceneLight::kType_Spot;
    light->m_colour[1] = 0.5f;
    light->m_uParam1 = 11;
    light->m_uParam2 = 12;
    light->m_uParam3 = 13;
    light->m_fInnerCone = 60.0f;
    light->m_fOuterCone = 90.0f;
    light->m_uParam4 = 4;
    light->m_fParam5 = 2.5f;
    for (int i = 0; i < 5; ++i)
        light->m_aParams6to10[i] = uint32_t(6 + i);
    light->m_uParam11 = 0xdeadbeef;
    // Gives 0, 7, 14 up to 105, all different, so a shifted or shortened block shows in the
    // comparison.
    for (int i = 0; i < 16; ++i)
        light->m_aParam12[i] = uint8_t(i * 7);
    light->m_uParam13 = 13;
    light->m_uParam14 = 14;
    light->m_bFlagA = false;
    light->m_bFlagB = true;
    light->m_bFlagC = false;
    light->m_bFlagD = true;
    light->m_bFlagE = true;
    // The dummy is already in the tree ahead of the light, so the link is written as a reference.
    // The null after it checks that empty links keep their slot.
    light->m_linkedNodes.Append(dummy);
    light->m_linkedNodes.Append(nullptr);
    light->m_mLight = RotationZ(1.0f);

    lSceneMesh* mesh = static_cast<lSceneMesh*>(Attach<lSceneNode>(root, Make<lSceneMesh>("body")));
    lSceneMeshSurface skinned = QuadSurface();
    skinned.m_uCullMode = lSceneMeshSurface::kCull_None;
    // Loading demands exactly one entry per vertex. The indices count within the surface's own
    // palette, not the tree: all weight goes to entry 0, the bone appended below.
    for (int i = 0; i < skinned.m_vertices.Size(); ++i)
        skinned.m_boneWeights.Append(lSceneMeshBoneWeight{{1.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}});
    lSceneMeshBone meshBone;
    meshBone.m_pNode = bone;
    // The two translations cancel, so bind times inverse bind is the identity. The transform test
    // relies on this product staying so.
    meshBone.m_mBind = Translation(0, 1, 0);
    meshBone.m_mInvBind = Translation(0, -1, 0);
    skinned.m_bones.Append(meshBone);
    // Has to be filled in before the surface is appended, because the mesh holds surfaces by value
    // and a copy gets a material of its own.
    skinned.m_pMaterial = new lSceneMeshMaterial;
    lSceneMeshMaterial& material = *skinned.m_pMaterial;
    material.m_name = "skin";
    // Only layers 1 and 6 are named; the gaps between them would reveal layers stored in the wrong
    // slot.
    material.m_layers[1].m_name = "rider_skin";
    material.m_layers[1].m_bWrapU = true;
    material.m_layers[1].m_bMirrorV = true;
    material.m_layers[1].m_uValue0 = 7;
    material.m_layers[1].m_aValue1[3] = 9;
    material.m_layers[1].m_aValue2[7] = 1;
    material.m_layers[1].m_uValue3 = 3;
    material.m_layers[1].m_uValue4 = 4;
    material.m_layers[6].m_name = "alpha";
    material.m_diffuse[0] = 0.75f;
    material.m_ambient[1] = 0.25f;
    material.m_specular[2] = 0.5f;
    material.m_fPower = 16.0f;
    material.m_colour4[3] = 1.0f;
    material.m_bWireframe = true;
    material.m_bFlag2 = true;
    material.m_uBlendMode = 2;
    mesh->m_surfaceList.Append(skinned);
    lSceneMeshSurface strip = QuadSurface();
    strip.m_flags = lSceneMeshSurface::LMESH_SURFACE_TRISTRIP | 0x100;
    mesh->m_surfaceList.Append(strip);
    lSceneMeshMorph morph;
    morph.m_name = "smile";
    morph.m_aValues[2] = 5;
    // The z offset of 0.3 turns into 0.6 when the transform test scales the scene by 2.
    morph.m_vertices.Append(lSceneMeshMorph::Vertex{0, 3, lmVector3(0.1f, 0.2f, 0.3f)});
    mesh->m_morphs.Append(morph);
    // This is the true extent of the quads, so recomputing the box from the vertices gives the
    // same values and the second save matches the first.
    mesh->m_vBoundsMin = lmVector3(0, 0, 0);
    mesh->m_vBoundsMax = lmVector3(1, 1, 0);
    return root;
}

// Covers the three states of a node's track: keys on the hip, splines on the knee, none on root
// and foot.
lAnimNode* BuildAnimation()
{
    lAnimNode* root = Make<lAnimNode>("Root");
    root->m_mLocal = Translation(0, 1, 0);
    lAnimNode* hip = Attach(root, Make<lAnimNode>("Hip"));
    lSimpleAnimation* keys = new lSimpleAnimation;
    keys->AddKey(0.0f).m_mMatrix = Identity();
    keys->AddKey(1.0f).m_mMatrix = Translation(2, 0, 0);
    hip->SetAnimation(keys, true);
    lAnimNode* knee = Attach(hip, Make<lAnimNode>("Knee"));
    lSplineAnimation* spline = new lSplineAnimation;
    lVector3Spline t{};
    t.m_fT0 = 0.0f;
    t.m_fT1 = 2.0f;
    // Component c gets c, c+1, c+2, c+3, so the last one holds 2, 3, 4, 5 and no two components
    // are alike.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            t.m_p[c][i] = float(c + i);
    spline->m_translation.Append(t);
    lQuatSpline q{};
    q.m_fT0 = 0.0f;
    q.m_fT1 = 2.0f;
    // The braces above zeroed the rest, so only row 3 holds ones.
    for (int i = 0; i < 4; ++i)
        q.m_p[3][i] = 1.0f;
    spline->m_rotation.Append(q);
    knee->SetAnimation(spline, true);
    Attach(root, Make<lAnimNode>("Foot"))->m_uFlags = 0x21;
    return root;
}

} // namespace Kelvane_lib::test
