// Lighting of the 3-D previews that the menu and the loading screen draw over their 2-D screens: a
// directional light made for one draw with the animation node that hands it to the mesh renderer, and
// the ambient harmonics of two white lights that the vehicle previews are lit with.
#pragma once

#include "kelvane/math/lmmatrix.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenemeshrender.h"
#include "kelvane/scene/lscenenodes.h"

namespace Kelvane_lib {

struct PreviewLight {
    PreviewLight(const lmVector3& towards, float grey)
    {
        lmMatrix4 m;
        m.LookAt(lmVector3(0.0f, 0.0f, 0.0f), lmVector3(0.0f, 1.0f, 0.0f), towards);
        light.m_uType = lSceneLight::kType_Directional;
        light.m_colour[0] = light.m_colour[1] = light.m_colour[2] = grey;
        light.m_colour[3] = 1.0f;
        light.SetLocalMatrix(m);
        node.m_name = light.m_name;
        node.m_mLocal = m;
        node.m_pSceneNode = &light;
    }
    PreviewLight(const PreviewLight&) = delete;
    PreviewLight& operator=(const PreviewLight&) = delete;

    lSceneLight light;
    lAnimNode node;
};

// Two white directional lights from above, to the right and to the left, towards -z, or towards +z
// for a model seen from behind.
inline void SetPreviewHarmonics(lSceneMeshRenderOptions& options, bool behind)
{
    const float z = behind ? 1.0f : -1.0f;
    options.m_Harmonics.Clear();
    options.m_Harmonics.AddDirectional(lmVector3(1.0f, 1.0f, z), lmVector3(1.0f, 1.0f, 1.0f));
    options.m_Harmonics.AddDirectional(lmVector3(-1.0f, 1.0f, z), lmVector3(1.0f, 1.0f, 1.0f));
}

} // namespace Kelvane_lib
