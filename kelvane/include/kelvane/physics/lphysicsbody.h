// lPhysicsBody: one rigid body of an lPhysicsWorld. Its orientation is kept both as a quaternion
// (x, y, z, w) and as the rotation R whose rows are the body axes in world coordinates, so a body-frame
// point p sits at p·R + position. Velocities, forces and torques are in world coordinates.
#pragma once

#include "kelvane/math/lmmatrix.h"
#include "kelvane/math/lmquaternion.h"
#include "kelvane/physics/lphysicsmass.h"

#include <cstdint>

namespace Kelvane_lib {

class lPhysicsWorld;
struct lPhysicsList;
class lPhysicsJoint;
struct lPhysicsJointNode;

// Common base of bodies and joints, which are always deleted through it.
class lPhysicsObject {
public:
    lPhysicsObject() = default;
    lPhysicsObject(const lPhysicsObject&) = delete;
    lPhysicsObject& operator=(const lPhysicsObject&) = delete;
    virtual ~lPhysicsObject() = default;
};

class lPhysicsBody : public lPhysicsObject {
public:
    enum : uint32_t {
        kFlagFiniteRotation = 0x01,
        kFlagFiniteRotationAxis = 0x02,
        kFlagDisabled = 0x04,
        kFlagNoGravity = 0x08,
        kFlagAutoDisable = 0x10,
        kFlagFiniteStateValid = 0x20,
    };

    // What the consistency check restores a body to.
    struct FiniteState {
        lmVector3 m_vPosition;
        lmVector3 m_vLinearVel;
        lmVector3 m_vAngularVel;
        lmQuaternion m_qOrientation;
        lmMatrix3 m_mR;
    };

    // Mass 1 with the identity inertia at the origin, unrotated and at rest; joins the world if given.
    explicit lPhysicsBody(lPhysicsWorld* world);
    // Cuts every joint loose from this body and leaves the world.
    ~lPhysicsBody() override;

    void SetTransform(const lmMatrix4& M);
    void GetTransform(lmMatrix4& out) const;
    void GetQuaternion(lmQuaternion& out) const { out = m_qOrientation; }

    void SetLinearVel(const lmVector3& v) { m_vLinearVel = v; }
    void SetAngularVel(const lmVector3& w) { m_vAngularVel = w; }
    void GetLinearVel(lmVector3& out) const { out = m_vLinearVel; }
    void GetAngularVel(lmVector3& out) const { out = m_vAngularVel; }
    lmVector3& GetLinearVelRef() { return m_vLinearVel; }
    lmVector3& GetAngularVelRef() { return m_vAngularVel; }

    void AddForce(const lmVector3& f);
    void AddTorque(const lmVector3& t);
    void AddRelTorque(const lmVector3& t);
    void AddForceAtPos(const lmVector3& f, const lmVector3& p);
    void AddForceAtRelPos(const lmVector3& f, const lmVector3& p);
    void SetTorque(const lmVector3& t) { m_vTorque = t; }

    void Enable();
    void Disable() { m_uFlags |= kFlagDisabled; }
    void SetAutoDisable(bool on);
    void SetFiniteRotationMode(bool on);
    // Refused, with a log line, unless the mass is positive and finite.
    bool SetMass(const lPhysicsMass& mass);

    // These leave the body as it is.
    void GetForceForVelocityChange(float t, const lmVector3& dv, lmVector3& out) const;
    void GetTorqueForAngularVelocityChange(float t, const lmVector3& dw, lmVector3& out) const;
    void GetAngularVelocityChange(float t, const lmVector3& torque, lmVector3& out) const;
    void GetVelocityChangeAtRelPos(float t, const lmVector3& f, const lmVector3& p, lmVector3& linearOut,
                                   lmVector3& angularOut) const;

    // Advances position and orientation by the velocities over h.
    static void Integrate(lPhysicsBody& body, float h);

    // World-frame inertia R^T I R (or of the inverse) for row vectors: w·Iw is the angular momentum.
    void GetWorldInertia(lmMatrix3& out) const;
    void GetWorldInverseInertia(lmMatrix3& out) const;

    const lmVector3& GetPosition() const { return m_vPosition; }
    const lmMatrix3& GetRotation() const { return m_mR; }
    const lmVector3& GetForce() const { return m_vForce; }
    const lmVector3& GetTorque() const { return m_vTorque; }
    const lPhysicsMass& GetMass() const { return m_mass; }
    float GetInverseMass() const { return m_fInvMass; }
    const lmMatrix3& GetInverseInertia() const { return m_mInvInertia; }
    uint32_t GetFlags() const { return m_uFlags; }
    bool IsEnabled() const { return (m_uFlags & kFlagDisabled) == 0; }
    float GetIdleTimer() const { return m_fIdleTimer; }
    const FiniteState& GetLastFiniteState() const { return m_lastFinite; }
    lPhysicsWorld* GetWorld() const { return m_pWorld; }
    lPhysicsBody* GetNext() const { return m_pNext; }
    lPhysicsJointNode* GetFirstJointNode() const { return m_pFirstJointNode; }

private:
    friend class lPhysicsWorld;
    friend struct lPhysicsList;
    friend class lPhysicsJoint;

    // Joins the world at the head of its list (null: leaves the current one).
    void SetWorld(lPhysicsWorld* world);
    void RebuildRotation();

    lPhysicsWorld* m_pWorld = nullptr;
    lPhysicsBody* m_pNext = nullptr;
    lPhysicsBody** m_ppBackLink = nullptr;
    int32_t m_iReserved = 0;
    int32_t m_iTag = 0; // island scratch: visited mark, then the index inside the island
    FiniteState m_lastFinite{};
    lmMatrix3 m_mR;
    lmVector3 m_vPosition;
    lmQuaternion m_qOrientation;
    lmVector3 m_vLinearVel;
    lmVector3 m_vAngularVel;
    lmVector3 m_vForce;
    lmVector3 m_vTorque;
    lmVector3 m_vFiniteRotationAxis;
    lmMatrix3 m_mInvInertia;
    float m_fInvMass;
    lPhysicsMass m_mass;
    lPhysicsJointNode* m_pFirstJointNode = nullptr;
    uint32_t m_uFlags = 0;
    float m_fAutoDisableLinear = 0.0f;
    float m_fAutoDisableAngular = 0.0f;
    float m_fAutoDisableTime = 0.0f;
    float m_fIdleTimer = 0.0f;
    int32_t m_iReserved2 = 0;
};

} // namespace Kelvane_lib
