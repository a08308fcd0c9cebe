// The base texture layer (layer 1) of every surface with a material, in every mesh below a root:
// where loaders name and bind the textures a scene file names.
#pragma once

#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenode.h"

namespace Kelvane_lib {

template <class F>
void ForEachBaseLayer(lSceneNode* root, F&& f)
{
    for (lSceneNode::Iterator it(root); it.Current(); it.Next()) {
        lSceneNode* node = it.Current();
        if (!node->IsKindOf(lSceneMesh::GetStaticClass()))
            continue;
        for (lSceneMeshSurface& surface : static_cast<lSceneMesh*>(node)->m_surfaceList)
            if (surface.m_pMaterial)
                f(surface.m_pMaterial->m_layers[lSceneMeshMaterial::kBaseLayer]);
    }
}

} // namespace Kelvane_lib
