// ModelInstance: a loaded scene placed in the world without copying it. It shares the scene's root
// with whoever else holds it and keeps its own placement; drawing moves the shared root under the
// placement for the draw and puts it back, so instances of one scene do not disturb each other.
#pragma once

#include "kelvane/containers/lsharedptr.h"
#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

class lSceneNode;
struct lSceneMeshRenderOptions;

class ModelInstance {
public:
    ModelInstance();

    // The scene from GameData::GetScene (none when it cannot be loaded); the transform becomes identity.
    void Load(const char* name);
    // Adopts the root with a count of its own: it must not be owned anywhere else. Identity transform.
    void SetScene(lSceneNode* root);
    // Drops the scene, then purges the textures only the cache still holds.
    void Release();
    void SetTransform(const lmMatrix4& transform) { m_transform = transform; }
    // Every mesh of the scene under the transform; nothing without a scene.
    void Render(lSceneMeshRenderOptions& options);

    const lSharedPtr<lSceneNode>& GetScene() const { return m_scene; }
    const lmMatrix4& GetTransform() const { return m_transform; }

private:
    lSharedPtr<lSceneNode> m_scene;
    lmMatrix4 m_transform;
};

// Every mesh below the root, placed by the transform after the root's own matrix, which is kept.
void DrawSceneMeshes(lSceneNode& root, const lmMatrix4& transform, lSceneMeshRenderOptions& options);

} // namespace Kelvane_lib
