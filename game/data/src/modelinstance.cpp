/*
 * Holds a scene together with a transform and draws its meshes there. Loading or setting a scene
 * resets the transform to identity, so a placement has to be set afterwards.
 */
#include "data/modelinstance.h"

#include "data/sceneloader.h"
#include "data/texturecache.h"

#include "kelvane/render/lrender.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenemeshrender.h"

namespace Kelvane_lib {

ModelInstance::ModelInstance() { lmMatrix4::Identity(m_transform); }

void ModelInstance::Load(const char* name)
{
    // Lets go of the old scene first, so this instance does not hold both during the load.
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
    m_scene = lSharedPtr<lSceneNode>();
    // Must follow the reset above, as textures still held by the scene would count as used.
    GameData::ReleaseUnusedTextures();
}

void ModelInstance::Render(lSceneMeshRenderOptions& options)
{
    if (lSceneNode* root = m_scene.Get())
        DrawSceneMeshes(*root, m_transform, options);
}

void DrawSceneMeshes(lSceneNode& root, const lmMatrix4& transform, lSceneMeshRenderOptions& options)
{
    lmMatrix4 saved, placed;
    root.GetWorldMatrix(saved);
    lmMatrix4::Multiply(placed, saved, transform);
    // The transform is put on the root only while drawing. Without the restore at the end, each
    // draw would add it again.
    root.SetWorldMatrix(placed);
    for (lSceneNode::Iterator it(&root); it.Current(); it.Next()) {
        lSceneNode* node = it.Current();
        if (!node->IsKindOf(lSceneMesh::GetStaticClass()))
            continue;
        lmMatrix4 world;
        node->GetWorldMatrix(world);
        lRender::PushMatrixPost(world);
        static_cast<lSceneMesh*>(node)->RenderOptions(options);
        lRender::PopMatrix();
    }
    root.SetWorldMatrix(saved);
}

} // namespace Kelvane_lib
