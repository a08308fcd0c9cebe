/*
 * Holds one model scene with a transform of its own and draws the meshes in it. Load and SetScene
 * replace the scene and reset the transform, so a placement has to be set after them.
 */
#include "modelinstance.h"

#include "sceneloader.h"
#include "texturecache.h"

#include "kelvane/render/lrender.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenemeshrender.h"

namespace Kelvane_lib {

ModelInstance::ModelInstance() { lmMatrix4::Identity(m_transform); }

void ModelInstance::Load(const char* name)
{
    // The old scene is let go before the new one is fetched, so this instance never holds both.
    m_scene = lSharedPtr<lSceneNode>();
    m_scene = GameData::GetScene(name);
    lmMatrix4::Identity(m_transform);
}

void ModelInstance::SetScene(lSceneNode* root)
{
    m_scene = lSharedPtr<lSceneNode>();
    m_scene = lSharedPtr<lSceneNode>(root);
    lmMatrix4::Identity(m_transform);
}

void ModelInstance::Release()
{
    // The scene goes first, since its textures count as used while it holds them.
    m_scene = lSharedPtr<lSceneNode>();
    GameData::ReleaseUnusedTextures();
}

void ModelInstance::Render(lSceneMeshRenderOptions& options)
{
    lSceneNode* root = m_scene.Get();
    if (!root)
        return;
    lmMatrix4 saved, placed;
    root->GetWorldMatrix(saved);
    lmMatrix4::Multiply(placed, saved, m_transform);
    // The root is moved for the drawing, so the world matrices read below include the placement.
    root->SetWorldMatrix(placed);
    for (lSceneNode::Iterator it(root); it.Current(); it.Next()) {
        lSceneNode* node = it.Current();
        if (!node->IsKindOf(lSceneMesh::GetStaticClass()))
            continue;
        lmMatrix4 world;
        node->GetWorldMatrix(world);
        lRender::PushMatrixPost(world);
        static_cast<lSceneMesh*>(node)->RenderOptions(options);
        lRender::PopMatrix();
    }
    // Without this, the next call would apply m_transform a second time.
    root->SetWorldMatrix(saved);
}

} // namespace Kelvane_lib
