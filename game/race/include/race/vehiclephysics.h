// VehiclePhysics: the bike as one rigid body in the race's physics world, with a box for its chassis
// and a wheel per description wheel. Wheels are not bodies: each is a suspension ray (and, in front, a
// bump ray) cast against the track every fixed step, whose hits become soft contact joints, and a point
// where grip, drive and brake forces act. Pitch and roll rates are cancelled each step and a torque
// turns the bike back upright, so it cannot fall over.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmaabox.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/math/lmquaternion.h"
#include "kelvane/mesh/lmeshgeom.h"

#include <cstdint>

namespace Kelvane_lib {

class lmCompositeGeom;
class lPhysicsBody;
class lPhysicsWorld;
class RaceWorld;
class VehicleDesc;
class VehicleWheelDesc;

// A description wheel and what the last step found under it.
struct VehiclePhysicsWheel {
    explicit VehiclePhysicsWheel(const VehicleWheelDesc& desc);

    uint32_t m_uFlags;   // VehicleWheelDesc flags: 1 skid, 2 left, 4 right, 8 front (steered), 16 rear (driven)
    lmVector3 m_vCentre; // body space
    float m_fWidth;
    float m_fRadius;
    lmAABox m_bounds;    // around the centre
    lmVector3 m_vRollDirection;
    bool m_bContact;
    lmVector3 m_vContactPoint;
    lmVector3 m_vContactNormal;
    lmVector3 m_vContactVelocity; // of the body at the contact point
};

class VehiclePhysics {
public:
    VehiclePhysics(RaceWorld* world, const VehicleDesc* desc);
    ~VehiclePhysics();
    VehiclePhysics(const VehiclePhysics&) = delete;
    VehiclePhysics& operator=(const VehiclePhysics&) = delete;

    // At rest at the transform, raised by the largest wheel radius along its up axis; active.
    void Reset(const lmMatrix4& transform);
    // One fixed step, before the world's solver step.
    void Step(lPhysicsWorld* physicsWorld, float dt);
    // Only with a wheel on the ground: the velocity becomes the heading times force x time (mass 1) and
    // the spin stops.
    void ApplyBoost(float force, float time);
    // Replaces the body's torque with a yaw of +amount (flag) or -amount.
    void SetYawTorque(bool positive, float amount);
    void Shrink();
    void Unshrink();

    void SetSteer(float radians) { m_fSteer = radians; }
    void SetThrottle(float throttle) { m_fThrottle = throttle; }
    void SetBrake(float brake) { m_fBrake = brake; }
    void Activate() { m_bActive = true; }
    void Deactivate() { m_bActive = false; }
    bool IsActive() const { return m_bActive; }

    const lmMatrix4& GetTransform() const { return m_transform; }
    const lmMatrix3& GetRotation() const { return m_rotation; }
    const lmVector3& GetPosition() const { return m_vPosition; }
    const lmVector3& GetHeading() const { return m_vHeading; }
    const lmVector3& GetVelocity() const { return m_vVelocity; }
    const lmVector3& GetAngularVelocity() const { return m_vAngularVelocity; }
    float GetTravelSpeed() const { return m_fTravelSpeed; }
    float GetSpeed() const { return m_fSpeed; }
    float GetMaxRevs() const { return m_fMaxRevs; }
    float GetRevs() const { return m_fRevs; }
    float GetTopSpeed() const { return m_fTopSpeed; }
    void SetTopSpeed(float metresPerSecond) { m_fTopSpeed = metresPerSecond; }
    int GetWheelCount() const { return m_wheels.Size(); }
    const VehiclePhysicsWheel& GetWheel(int i) const { return m_wheels[i]; }
    int CountGroundedWheels() const;
    // Moving against the heading, or standing.
    bool IsReversing() const;

    lPhysicsBody* GetBody() const { return m_pBody; }
    lmCompositeGeom* GetGeom() const { return m_pGeom; }
    const lMeshGeom::TriangleCache& GetGroundCache() const { return m_groundCache; }

    // The deepest chassis contact of a step; the owner clears the flag once it has responded.
    bool HasImpact() const { return m_bImpact; }
    void ClearImpact() { m_bImpact = false; }
    float GetImpactDepth() const { return m_fImpactDepth; }
    const lmVector3& GetImpactPoint() const { return m_vImpactPoint; }
    const lmVector3& GetImpactNormal() const { return m_vImpactNormal; }

    // Lines of the frames, the ground cache, the query and collision boxes and the wheels' boxes.
    void DebugDraw() const;

private:
    void ReadBody();
    void ApplyDebugKeys();
    void UpdateGroundCache();
    void CollideChassis(lPhysicsWorld* physicsWorld);
    void CollideWheel(VehiclePhysicsWheel& wheel, lPhysicsWorld* physicsWorld);
    void ApplyWheelForces(VehiclePhysicsWheel& wheel, lmVector3& force, lmVector3& torque);
    void DampPitchAndRoll(float dt, const lmVector3& wheelTorque);
    void RightUp(float dt);
    void ApplyGroundAssists(const lmVector3& velocity, float forward);
    void ApplyCoasting(const lmVector3& velocity, float forward, float dt);
    // World position of a body-space point.
    lmVector3 ToWorld(const lmVector3& bodyPoint) const;
    // The body's velocity at a world point, from the step's velocities.
    lmVector3 PointVelocity(const lmVector3& point) const;
    lMeshGeom* GetMesh() const;

    RaceWorld* m_pWorld;
    const VehicleDesc* m_pDesc;
    bool m_bActive = true;
    lMeshGeom::TriangleCache m_groundCache;
    lmMatrix4 m_levelTransform;
    lPhysicsBody* m_pBody = nullptr;
    lmCompositeGeom* m_pGeom = nullptr;
    lmAABox m_queryBounds;
    lmMatrix4 m_transform;
    lmMatrix3 m_rotation;
    lmVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    lmVector3 m_vHeading{0.0f, 0.0f, 0.0f};
    lmVector3 m_vDown{0.0f, 0.0f, 0.0f};
    lmVector3 m_vVelocity{0.0f, 0.0f, 0.0f};
    lmVector3 m_vAngularVelocity{0.0f, 0.0f, 0.0f};
    float m_fTravelSpeed = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fMaxRevs = 8000.0f;
    float m_fRevs = 0.0f;
    lArray<VehiclePhysicsWheel> m_wheels;
    float m_fSteer = 0.0f;
    float m_fThrottle = 0.0f;
    float m_fBrake = 0.0f;
    bool m_bImpact = false;
    float m_fImpactDepth = 0.0f;
    lmVector3 m_vImpactPoint{0.0f, 0.0f, 0.0f};
    lmVector3 m_vImpactNormal{0.0f, 0.0f, 0.0f};
    float m_fSuspensionDepth = 0.0f;
    float m_fTopSpeed = 50.0f;
};

// Rotates v in place about x, then y, then z by the three angles.
void RotateByAngles(lmVector3& v, const lmVector3& angles);
// The upright orientation that faces the direction (its yaw and pitch; no roll).
lmQuaternion QuaternionFromDirection(const lmVector3& direction);

} // namespace Kelvane_lib
