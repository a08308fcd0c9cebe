/*
 * Combines the node's local camera matrix with a world matrix to get a camera matrix free of
 * scale; the world's depth scale goes into the near and far distances instead. GetViewProjection
 * builds on GetCameraMatrix, and Draw uses both to outline the frustum. Serialize and Transform
 * run the base node's version first, then handle the camera's own fields.
 */
#include "kelvane/object/lclassids.h"
#include "kelvane/scene/lscenedebugdraw.h"
#include "kelvane/scene/lscenenodes.h"
#include "lscenearchive.h"
#include "ltree.h"

#include <cmath>

namespace Kelvane_lib {

L_IMPLEMENT_CLASS(lSceneCamera, lSceneNode, lClassVersion_lSceneCamera, lCLSID_lSceneCamera);

namespace {

// The fourth column is left out, so this is the scale of one axis: a row starting 0, 3, 4 gives 5.
float RowLength(const lmMatrix4& M, int row)
{
    return std::sqrt(M[row][0] * M[row][0] + M[row][1] * M[row][1] + M[row][2] * M[row][2]);
}

} // namespace

lSceneCamera::lSceneCamera() { lmMatrix4::Identity(m_mCamera); }

void lSceneCamera::Serialize(lOldArchive& archive)
{
    // The order of these calls is the stored layout, so a reordered or inserted field would
    // misread existing data.
    lSceneNode::Serialize(archive);
    scenearchive::F32(archive, m_fFov);
    scenearchive::F32(archive, m_fNear);
    scenearchive::F32(archive, m_fFar);
    scenearchive::Matrix(archive, m_mCamera);
}

void lSceneGizmoNode::GetBounds(lmAABox& out)
{
    out = lmAABox(lmVector3(-0.5f, -0.5f, -0.5f), lmVector3(0.5f, 0.5f, 0.5f));
}

bool lSceneGizmoNode::RayCast(const lmVector3& origin, const lmVector3& ray, lSceneRayHit& hit)
{
    return RayCastBounds(origin, ray, hit);
}

void lSceneCamera::Transform(const lmMatrix4& M, const lmMatrix4& Minv)
{
    lSceneNode::Transform(M, Minv);
    // Multiplying by M on the right applies it after the local matrix, so the camera moves with
    // the node.
    m_mCamera = tree::Mul(m_mCamera, M);
}

lmMatrix4& lSceneCamera::GetCameraMatrix(lmMatrix4& out, const lmMatrix4& world, float* nearOut, float* farOut) const
{
    float scale[3];
    for (int i = 0; i < 3; ++i) {
        scale[i] = RowLength(world, i);
        // A collapsed axis has no scale to remove; dividing by its zero length would fill the
        // camera matrix with infinities.
        if (!(scale[i] > 0.0f) || !std::isfinite(scale[i]))
            scale[i] = 1.0f;
    }
    lmMatrix4 unscaled = world;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            unscaled[i][j] /= scale[i];
    out = tree::Mul(m_mCamera, unscaled);
    // With a Z row of length 2, stored planes of 1 and 100 come out as 2 and 200. Either pointer
    // may be null.
    if (nearOut)
        *nearOut = scale[2] * m_fNear;
    if (farOut)
        *farOut = scale[2] * m_fFar;
    return out;
}

void lSceneCamera::GetViewProjection(Camera& camera, const lmMatrix4& world, float aspect) const
{
    float nearZ = 0.0f, farZ = 0.0f;
    GetCameraMatrix(camera.m_mView, world, &nearZ, &farZ);
    camera.SetPerspective(m_fFov, aspect, nearZ, farZ);
}

void lSceneCamera::Draw()
{
    lSceneDebugDraw* draw = lSceneDebugDraw::Get();
    if (!draw)
        return;
    draw->DrawSphereOutline(lmVector3(0.0f, 0.0f, 0.0f), 0.5f, 0xff0000ff);
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    draw->DrawAxes(identity, 1.0f, true, false);
    lmMatrix4 world;
    GetWorldMatrix(world, nullptr);
    Camera camera;
    GetViewProjection(camera, world, 1.0f);
    draw->DrawFrustumAbsolute(camera, 0xff0000ff);
}

} // namespace Kelvane_lib
