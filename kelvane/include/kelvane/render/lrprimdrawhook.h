// The scene graph's debug shapes drawn by primitive drawing: set an instance with lSceneDebugDraw::Set
// and the marker, bone, shape, camera and light nodes draw their lines. Lives in its own library
// (kelvane_render_scene) so that the renderer does not depend on the scene module.
#pragma once

#include "kelvane/scene/lscenedebugdraw.h"

namespace Kelvane_lib {

class lrPrimDrawHook final : public lSceneDebugDraw {
public:
    void DrawAABox(const lmAABox& box, uint32_t colour) override;
    void DrawSeg(const lmVector3& from, const lmVector3& to, uint32_t colour) override;
    void DrawSphereOutline(const lmVector3& centre, float radius, uint32_t colour) override;
    void DrawAxes(const lmMatrix4& frame, float length, bool normaliseScale, bool mirrorTest) override;
    void DrawFrustumAbsolute(const Camera& camera, uint32_t colour) override;
};

} // namespace Kelvane_lib
