/*
 * Draws a vehicle's physics state in two passes, world-space axes and the ground cache box under
 * an identity matrix, then the body and wheel boxes under the body's transform, with every matrix
 * push matched by a pop.
 */
#include "race/vehiclephysics.h"

#include "data/vehicledesc.h"

#include "kelvane/render/lrender.h"
#include "kelvane/render/lrprimdraw.h"

namespace Kelvane_lib {

namespace {

constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Leaves the fourth column alone, so a matrix that starts as identity stays affine.
void SetRow(lmMatrix4& m, int row, const lmVector3& v)
{
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
}

} // namespace

void VehiclePhysics::DebugDraw() const
{
    lmMatrix4 identity;
    lmMatrix4::Identity(identity);
    lRender::PushMatrixAbsolute(identity);
    lrPrimDraw::DrawAxes(m_transform, 2.0f, false, false);

    // World up is used instead of the body's own, so this second set of axes shows the heading
    // without the body's roll.
    const lmVector3 up(0.0f, 1.0f, 0.0f);
    lmVector3 right;
    up.Cross(right, m_vHeading);
    lmMatrix4 yaw;
    lmMatrix4::Identity(yaw);
    SetRow(yaw, 0, right);
    SetRow(yaw, 1, up);
    SetRow(yaw, 2, m_vHeading);
    SetRow(yaw, 3, m_vPosition);
    lrPrimDraw::DrawAxes(yaw, 5.0f, false, false);

    lrPrimDraw::DrawAABox(m_groundCache.m_box, kYellow);

    lRender::PopMatrix();

    lRender::PushMatrixAbsolute(m_transform);
    lrPrimDraw::DrawAABox(m_queryBounds, kGreen);
    lrPrimDraw::DrawAABox(m_pDesc->GetCollisionBounds(), kBlue);
    for (const VehiclePhysicsWheel& wheel : m_wheels) {
        lmMatrix4 local;
        lmMatrix4::Identity(local);
        if (wheel.m_uFlags & VehicleWheelDesc::kFront)
            local.RotateEuler(lmVector3(0.0f, m_fSteer, 0.0f));
        // Written after the steering turn, so the row holds the centre exactly as stored.
        SetRow(local, 3, wheel.m_vCentre);
        lRender::PushMatrix(local);
        lrPrimDraw::DrawAABox(wheel.m_bounds, kBlue);
        lRender::PopMatrix();
    }
    lRender::PopMatrix();
}

} // namespace Kelvane_lib
