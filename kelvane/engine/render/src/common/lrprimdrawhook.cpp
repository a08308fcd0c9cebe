/*
 * Passes debug drawing calls on to lrPrimDraw with their arguments unchanged. The frustum alone
 * needs more: an identity matrix is pushed around its call, so that the matrix the caller has in
 * force does not move the corners.
 */
#include "kelvane/render/lrprimdrawhook.h"

#include "kelvane/render/lrender.h"
#include "kelvane/render/lrprimdraw.h"

namespace Kelvane_lib {

void lrPrimDrawHook::DrawAABox(const lmAABox& box, uint32_t colour) { lrPrimDraw::DrawAABox(box, colour); }

void lrPrimDrawHook::DrawSeg(const lmVector3& from, const lmVector3& to, uint32_t colour)
{
    lrPrimDraw::DrawSeg(from, to, colour);
}

void lrPrimDrawHook::DrawSphereOutline(const lmVector3& centre, float radius, uint32_t colour)
{
    lrPrimDraw::DrawSphereOutline(centre, radius, colour);
}

void lrPrimDrawHook::DrawAxes(const lmMatrix4& frame, float length, bool normaliseScale, bool mirrorTest)
{
    lrPrimDraw::DrawAxes(frame, length, normaliseScale, mirrorTest);
}

void lrPrimDrawHook::DrawFrustumAbsolute(const Camera& camera, uint32_t colour)
{
    // The frustum's corners are in world space.
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    // Must stay paired with the pop; DrawFrustum may return without drawing, but control still
    // reaches it.
    lRender::PushMatrixAbsolute(identity);
    lrPrimDraw::DrawFrustum(camera, colour);
    lRender::PopMatrix();
}

} // namespace Kelvane_lib
