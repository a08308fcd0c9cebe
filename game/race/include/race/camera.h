// The race's cameras. A Camera (the engine's record: placement and projection) is what the renderer is
// given; a FollowCamera chases goal points with its eye and target, each by a fixed fraction per update
// (blending) or through a limited spring, its goals set behind and above the bike, from points carried
// with it, or from fixed points. The intro camera is the level's animated camera flight.
#pragma once

#include "kelvane/math/lmcamera.h"
#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

struct IntroCamera;

// Identity placement; field of view 90, aspect 1.3, near 1, far 3000.
void InitCamera(Camera& camera);
// The renderer's projection and view transforms from the camera.
void ApplyCamera(const Camera& camera);

// The limits and constant of a spring: minimum and maximum distance from the goal, rest length and
// strength.
struct CameraSpring {
    float minimum;
    float maximum;
    float rest;
    float constant;
};

class FollowCamera : public Camera {
public:
    FollowCamera(const lmVector3& up, const lmVector3& backDirection);

    void SetFrontPlane(float nearZ) { m_fNear = nearZ; }
    void SetBackPlane(float farZ) { m_fFar = farZ; }
    // With snap the current field of view jumps to the goal too.
    void SetFov(float degrees, bool snap);
    void SetEyeSpring(float minimum, float maximum, float rest, float constant);
    void SetTargetSpring(float minimum, float maximum, float rest, float constant);
    void SetEyeBlend(float factor);
    void SetTargetBlend(float factor);
    void SetGoals(const lmVector3& eyeGoal, const lmVector3& targetGoal);
    // Target goal at M's position; eye goal above it by height and along M's horizontal back
    // direction by distance.
    void Follow(const lmMatrix4& M, float height, float distance);
    void Update(float dt);

    // The point moved toward its goal by the spring over dt.
    static lmVector3 SpringFollow(const lmVector3& point, const lmVector3& goal, float dt, const CameraSpring& spring);

    const lmVector3& GetEyeGoal() const { return m_vEyeGoal; }
    const lmVector3& GetTargetGoal() const { return m_vTargetGoal; }
    const lmVector3& GetLookDirection() const { return m_vLookDirection; }
    const lmVector3& GetEye() const { return m_vEye; }
    const lmVector3& GetTarget() const { return m_vTarget; }
    float GetFov() const { return m_fFov; }
    float GetFovGoal() const { return m_fFovGoal; }
    float GetFrontPlane() const { return m_fNear; }
    float GetBackPlane() const { return m_fFar; }
    bool IsEyeBlending() const { return m_bEyeBlending; }
    bool IsTargetBlending() const { return m_bTargetBlending; }
    const CameraSpring& GetEyeSpring() const { return m_eyeSpring; }
    const CameraSpring& GetTargetSpring() const { return m_targetSpring; }

private:
    lmVector3 m_vUp;
    lmVector3 m_vBackDirection;
    lmVector3 m_vEye{0.0f, 0.0f, 0.0f};
    lmVector3 m_vTarget{0.0f, 0.0f, 0.0f};
    lmVector3 m_vLookDirection{0.0f, 0.0f, 0.0f};
    float m_fFov = 90.0f;
    lmVector3 m_vEyeGoal{0.0f, 0.0f, 0.0f};
    lmVector3 m_vTargetGoal{0.0f, 0.0f, 0.0f};
    float m_fFovGoal = 90.0f;
    float m_fNear = 1.3f;
    float m_fFar = 3000.0f;
    bool m_bEyeBlending = false;
    float m_fEyeBlend = 0.0f;
    CameraSpring m_eyeSpring{0.0f, 1.0f, 0.0f, 2.0f};
    bool m_bTargetBlending = false;
    float m_fTargetBlend = 0.0f;
    CameraSpring m_targetSpring{0.0f, 1.0f, 0.0f, 2.0f};
};

// Advances the level's intro camera to the time: its animation node sampled, the current matrix, eye
// position and forward direction from it. Without an animation node nothing changes.
void UpdateIntroCamera(IntroCamera& intro, float time);

} // namespace Kelvane_lib
