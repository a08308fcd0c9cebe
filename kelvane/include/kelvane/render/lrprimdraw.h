// Debug shapes drawn as coloured lines in world space: a box, a segment, a wire sphere, the axes of a
// frame and the view volume of a camera. Each call is a draw of its own through the dynamic buffers,
// with the white texture on stages 0-3; it leaves the default draw shader current.
#pragma once

#include "kelvane/math/lmaabox.h"
#include "kelvane/math/lmcamera.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/render/lrshader.h"

#include <cstdint>

namespace Kelvane_lib {

// Lines in the colour of register c4, with depth test and writes and the device's culling.
class PrimDrawShader : public lrDefaultDrawShader {
public:
    bool Select(lrRenderContext& context) override;
};

class lrPrimDraw {
public:
    static void DrawAABox(const lmAABox& box, uint32_t colour);
    static void DrawSeg(const lmVector3& from, const lmVector3& to, uint32_t colour);
    // Placed in the frame of the top of the matrix stack; world is that top (or identity) afterwards.
    static void DrawSphereOutline(const lmVector3& centre, float radius, uint32_t colour);
    // X red, Y green, Z blue arrows of the given length from the frame's origin. With normalise the rows
    // are scaled to unit length (nothing is drawn for a row of length 0); with mirror handling a frame
    // of negative determinant has its arrows turned round.
    static void DrawAxes(const lmMatrix4& frame, float length, bool normalise, bool handleMirroring);
    // The 12 edges of the camera's view volume in world space; nothing for a singular view and
    // projection.
    static void DrawFrustum(const Camera& camera, uint32_t colour);

    static constexpr int kSphereVertexCount = 102;
    static constexpr int kSphereIndexCount = 420;
};

} // namespace Kelvane_lib
