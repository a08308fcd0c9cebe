// Where the scene nodes' debug shapes go. The renderer's primitive drawing plugs in here; until one
// is set, Draw of the marker, bone, shape, camera and light nodes draws nothing.
#pragma once

#include "kelvane/math/lmaabox.h"
#include "kelvane/math/lmcamera.h"
#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

class lSceneDebugDraw {
public:
    virtual ~lSceneDebugDraw();
    // In the current drawing frame.
    virtual void DrawAABox(const lmAABox& box, uint32_t colour) = 0;
    virtual void DrawSeg(const lmVector3& from, const lmVector3& to, uint32_t colour) = 0;
    virtual void DrawSphereOutline(const lmVector3& centre, float radius, uint32_t colour) = 0;
    virtual void DrawAxes(const lmMatrix4& frame, float length, bool normaliseScale, bool mirrorTest) = 0;
    // With the world matrix replaced by identity for the duration of the call.
    virtual void DrawFrustumAbsolute(const Camera& camera, uint32_t colour) = 0;

    // Null: debug drawing is off.
    static void Set(lSceneDebugDraw* draw);
    static lSceneDebugDraw* Get();
};

} // namespace Kelvane_lib
