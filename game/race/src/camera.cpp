/*
 * Eases an eye and a target toward their goals and turns them into matrices for the renderer. A
 * caller sets the goals, directly or through Follow, then Update moves both points by spring or by
 * fixed fraction and rebuilds m_mView and the projection, and ApplyCamera hands the result to
 * lRender. m_mView holds the camera's placement in the world, with the eye in row 3, so it is
 * inverted on the way out. The intro camera stands apart and takes its placement from an animation
 * node.
 */
#include "race/camera.h"

#include "level/level.h"

#include "kelvane/render/lrender.h"
#include "kelvane/render/lrsurface.h"
#include "kelvane/scene/lanimnode.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

constexpr int kMatrixView = 1;
constexpr int kMatrixProjection = 2;

// The current surface's width over height; the game's own 4:3 before a surface exists.
float SurfaceAspect()
{
    const lRenderPC_Private::lrSurfaceInternal* surface = lRender::GetCurrentSurface();
    // A height of zero counts as no surface, because the ratio divides by it.
    if (!surface || surface->GetDesc().m_uHeight == 0)
        return 800.0f / 600.0f;
    return surface->GetDesc().GetAspect();
}

// The fraction is taken per call, not per second: at 0.25 a coordinate going from 0 toward 8
// reaches 2, then 3.5.
void MoveToward(lmVector3& point, const lmVector3& goal, float fraction)
{
    point.x += (goal.x - point.x) * fraction;
    point.y += (goal.y - point.y) * fraction;
    point.z += (goal.z - point.z) * fraction;
}

} // namespace

void InitCamera(Camera& camera)
{
    camera.SetPerspective(90.0f, 1.3f, 1.0f, 3000.0f);
    lmMatrix4::Identity(camera.m_mView);
}

void ApplyCamera(const Camera& camera)
{
    lRender::SetMatrix(kMatrixProjection, camera.m_mProjection);
    lmMatrix4 view;
    // This inverse holds only while m_mView is a rotation and a translation, without scale.
    lmMatrix4::InvertOrthonormal(view, camera.m_mView);
    lRender::SetMatrix(kMatrixView, view);
}

FollowCamera::FollowCamera(const lmVector3& up, const lmVector3& backDirection) : m_vUp(up), m_vBackDirection(backDirection)
{
    InitCamera(*this);
}

void FollowCamera::SetFov(float degrees, bool snap)
{
    m_fFovGoal = degrees;
    if (snap)
        m_fFov = degrees;
}

// The spring and the blend exclude each other: whichever setter was called last decides how Update
// moves the eye.
void FollowCamera::SetEyeSpring(float minimum, float maximum, float rest, float constant)
{
    m_eyeSpring = CameraSpring{minimum, maximum, rest, constant};
    m_bEyeBlending = false;
}

void FollowCamera::SetTargetSpring(float minimum, float maximum, float rest, float constant)
{
    m_targetSpring = CameraSpring{minimum, maximum, rest, constant};
    m_bTargetBlending = false;
}

void FollowCamera::SetEyeBlend(float factor)
{
    m_fEyeBlend = factor;
    m_bEyeBlending = true;
}

void FollowCamera::SetTargetBlend(float factor)
{
    m_fTargetBlend = factor;
    m_bTargetBlending = true;
}

void FollowCamera::SetGoals(const lmVector3& eyeGoal, const lmVector3& targetGoal)
{
    m_vEyeGoal = eyeGoal;
    m_vTargetGoal = targetGoal;
}

// Sets goals only; the camera moves at the next Update.
void FollowCamera::Follow(const lmMatrix4& M, float height, float distance)
{
    m_vTargetGoal = lmVector3(M[3][0], M[3][1], M[3][2]);
    const lmVector3& b = m_vBackDirection;
    // Only the horizontal part of the back direction in the bike's frame, not normalised again: a
    // pitched bike brings the eye closer.
    const float vx = b.x * M[0][0] + b.y * M[1][0] + b.z * M[2][0];
    const float vz = b.x * M[0][2] + b.y * M[1][2] + b.z * M[2][2];
    m_vEyeGoal.x = m_vTargetGoal.x + m_vUp.x * height + vx * distance;
    m_vEyeGoal.y = m_vTargetGoal.y + m_vUp.y * height;
    m_vEyeGoal.z = m_vTargetGoal.z + m_vUp.z * height + vz * distance;
}

// Returns the new place of p, kept between minimum and maximum from g. With minimum 2, maximum 10,
// rest 4, constant 3 and dt 0.1, a point 20 away is put at 10, one 8 away moves 1.2 closer, and
// one 3 away moves back by 0.3.
lmVector3 FollowCamera::SpringFollow(const lmVector3& p, const lmVector3& g, float dt, const CameraSpring& spring)
{
    lmVector3 d;
    lmVector3::Sub(d, g, p);
    const float length = std::sqrt(d.LengthSquared());
    // With no distance there is no direction to scale, and the divisions below would be by zero.
    if (!(length > 0.0f))
        return g;
    lmVector3 out;
    if (length < spring.minimum) {
        lmVector3::Scale(d, d, spring.minimum / length);
        lmVector3::Sub(out, g, d);
        return out;
    }
    if (length > spring.maximum) {
        lmVector3::Scale(d, d, spring.maximum / length);
        lmVector3::Sub(out, g, d);
        return out;
    }
    float s = (length - spring.rest) * spring.constant * dt;
    // A long frame could otherwise carry the point past its goal.
    if (s > length)
        s = length;
    lmVector3::Scale(d, d, s / length);
    lmVector3::Add(out, p, d);
    return out;
}

void FollowCamera::Update(float dt)
{
    if (m_bEyeBlending)
        MoveToward(m_vEye, m_vEyeGoal, m_fEyeBlend);
    else
        m_vEye = SpringFollow(m_vEye, m_vEyeGoal, dt, m_eyeSpring);
    if (m_bTargetBlending)
        MoveToward(m_vTarget, m_vTargetGoal, m_fTargetBlend);
    else
        m_vTarget = SpringFollow(m_vTarget, m_vTargetGoal, dt, m_targetSpring);

    // Taken from the goals, so it runs ahead of the eased eye and target.
    lmVector3::Sub(m_vLookDirection, m_vTargetGoal, m_vEyeGoal);
    m_vLookDirection.Normalise();
    // While the eye is on its spring, dt itself is the fraction: a frame of 0.02 s closes 2% of
    // the gap.
    m_fFov += (m_fFovGoal - m_fFov) * (m_bEyeBlending ? m_fEyeBlend : dt);

    lmVector3 sight;
    lmVector3::Sub(sight, m_vTarget, m_vEye);
    if (sight.LengthSquared() > 0.0f) {
        m_mView.LookAt(m_vEye, m_vUp, m_vTarget);
    } else {
        // An eye on its target has no direction: the camera keeps its orientation.
        m_mView[3][0] = m_vEye.x;
        m_mView[3][1] = m_vEye.y;
        m_mView[3][2] = m_vEye.z;
    }
    SetPerspective(m_fFov, SurfaceAspect(), m_fNear, m_fFar);
}

void UpdateIntroCamera(IntroCamera& intro, float time)
{
    lAnimNode* node = intro.animation.Get();
    // Without an animation the matrix, eye and forward direction keep their last values.
    if (!node)
        return;
    node->Update(time);
    lmMatrix4::Multiply(intro.currentMatrix, node->m_mLocal, intro.baseMatrix);
    const lmMatrix4& M = intro.currentMatrix;
    intro.eyePosition = lmVector3(M[3][0], M[3][1], M[3][2]);
    intro.forward = lmVector3(M[2][0], M[2][1], M[2][2]);
}

} // namespace Kelvane_lib
