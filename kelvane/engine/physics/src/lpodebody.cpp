/*
 * Holds the state of one rigid body and moves it forward in time. Forces and torques add up in
 * world space; a position and a unit quaternion hold the pose, and m_mR is the matrix built from
 * that quaternion, so whatever changes the quaternion must normalise it and rebuild the matrix.
 * The rows of m_mR are the body axes: a row vector times m_mR goes from body to world space, and
 * the inertia queries turn the body-frame tensors the same way. Joining and leaving a world both
 * go through SetWorld.
 */
#include "kelvane/physics/lphysicsbody.h"

#include "kelvane/math/lmvectorops.h"
#include "kelvane/physics/lphysicsjoint.h"
#include "kelvane/physics/lphysicsworld.h"
#include "kelvane/platform/llog.h"

#include "lpodeinternal.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

// lPhysics_RotateTensor as a plain 3x3.
void RotateTensor(lmMatrix3& out, const lmMatrix3& A, const lmMatrix3& M)
{
    // The result has three rows of four floats, so entry (1, 2) sits at padded[6]; the fourth
    // float of each row is dropped.
    float padded[12];
    lPhysics_RotateTensor(padded, A, M);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = padded[4 * i + j];
}

// v·M for row vector v; the tensors here are symmetric, so this is also M·v.
lmVector3 Mul(const lmVector3& v, const lmMatrix3& M)
{
    lmVector3 out;
    v.MulVector3x3(out, M);
    return out;
}

float Sinc(float x)
{
    // At zero the quotient would be 0/0, which a body without spin would hit. 1 - x²/6 is the
    // start of the series for sin(x)/x.
    if (std::fabs(x) < 0.0001f)
        return 1.0f - x * x * 0.16666667f;
    return std::sin(x) / x;
}

} // namespace

lPhysicsBody::lPhysicsBody(lPhysicsWorld* world)
    : m_vPosition(0.0f, 0.0f, 0.0f), m_qOrientation(0.0f, 0.0f, 0.0f, 1.0f), m_vLinearVel(0.0f, 0.0f, 0.0f),
      m_vAngularVel(0.0f, 0.0f, 0.0f), m_vForce(0.0f, 0.0f, 0.0f), m_vTorque(0.0f, 0.0f, 0.0f),
      m_vFiniteRotationAxis(0.0f, 0.0f, 0.0f), m_fInvMass(1.0f)
{
    m_mass.SetZero();
    m_mass.SetParameters(1.0f, lmVector3(0.0f, 0.0f, 0.0f), 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    lmMatrix3::Identity(m_mInvInertia);
    lmMatrix3::Identity(m_mR);
    if (world)
        SetWorld(world);
}

lPhysicsBody::~lPhysicsBody()
{
    // Detach takes the joint's nodes off this list, so the head changes each round and the loop
    // ends. The joints themselves are not deleted.
    while (m_pFirstJointNode)
        m_pFirstJointNode->m_pJoint->Detach();
    SetWorld(nullptr);
}

void lPhysicsBody::SetWorld(lPhysicsWorld* world)
{
    // A body has one pair of list links, so it must leave its old world before it joins another.
    // Passing the current world moves the body to the front of the list and reloads the
    // auto-disable settings.
    if (m_pWorld) {
        lPhysicsList::Remove(this);
        --m_pWorld->m_nBodies;
        m_pWorld = nullptr;
    }
    if (!world)
        return;
    m_pWorld = world;
    lPhysicsList::PushFront(world->m_pFirstBody, this);
    ++world->m_nBodies;
    if (world->m_bAutoDisable)
        m_uFlags |= kFlagAutoDisable;
    m_fAutoDisableLinear = world->m_fAutoDisableLinear;
    m_fAutoDisableAngular = world->m_fAutoDisableAngular;
    m_fAutoDisableTime = world->m_fAutoDisableTime;
    m_fIdleTimer = m_fAutoDisableTime;
}

void lPhysicsBody::RebuildRotation() { m_qOrientation.ToMatrix3(m_mR); }

void lPhysicsBody::SetTransform(const lmMatrix4& M)
{
    m_vPosition = lmVector3(M[3][0], M[3][1], M[3][2]);
    const float m00 = M[0][0], m01 = M[0][1], m02 = M[0][2];
    const float m10 = M[1][0], m11 = M[1][1], m12 = M[1][2];
    const float m20 = M[2][0], m21 = M[2][1], m22 = M[2][2];
    const float trace = m00 + m11 + m22;
    lmQuaternion& q = m_qOrientation;
    // For a rotation matrix s is at least 1 in whichever branch is taken, so the division is well
    // conditioned. A half turn about x has the diagonal 1, -1, -1: the trace is -1, the last
    // branch gives s = 2 and k = 0.25, and q becomes (1, 0, 0, 0). The first branch would have
    // divided by zero there.
    if (trace >= 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float k = 0.5f / s;
        q = lmQuaternion((m12 - m21) * k, (m20 - m02) * k, (m01 - m10) * k, s * 0.5f);
    } else if (m22 > (m11 > m00 ? m11 : m00)) {
        const float s = std::sqrt(m22 - m00 - m11 + 1.0f);
        const float k = 0.5f / s;
        q = lmQuaternion((m20 + m02) * k, (m21 + m12) * k, s * 0.5f, (m01 - m10) * k);
    } else if (m11 > m00) {
        const float s = std::sqrt(m11 - m22 - m00 + 1.0f);
        const float k = 0.5f / s;
        q = lmQuaternion((m10 + m01) * k, s * 0.5f, (m21 + m12) * k, (m20 - m02) * k);
    } else {
        const float s = std::sqrt(m00 - m11 - m22 + 1.0f);
        const float k = 0.5f / s;
        q = lmQuaternion(s * 0.5f, (m10 + m01) * k, (m20 + m02) * k, (m12 - m21) * k);
    }
    q.Normalise();
    RebuildRotation();
}

void lPhysicsBody::GetTransform(lmMatrix4& out) const
{
    for (int i = 0; i < 3; ++i) {
        out[i][0] = m_mR[i][0];
        out[i][1] = m_mR[i][1];
        out[i][2] = m_mR[i][2];
        out[i][3] = 0.0f;
    }
    out[3][0] = m_vPosition.x;
    out[3][1] = m_vPosition.y;
    out[3][2] = m_vPosition.z;
    out[3][3] = 1.0f;
}

void lPhysicsBody::AddForce(const lmVector3& f) { lmVector3::Add(m_vForce, m_vForce, f); }

void lPhysicsBody::AddTorque(const lmVector3& t) { lmVector3::Add(m_vTorque, m_vTorque, t); }

// m_mR is not symmetric, so the order of the operands matters: t times m_mR turns body axes into
// world axes.
void lPhysicsBody::AddRelTorque(const lmVector3& t) { lmVector3::Add(m_vTorque, m_vTorque, Mul(t, m_mR)); }

void lPhysicsBody::AddForceAtPos(const lmVector3& f, const lmVector3& p)
{
    lmVector3 arm;
    lmVector3::Sub(arm, p, m_vPosition);
    AddForce(f);
    AddTorque(lmVectorOps::Cross(arm, f));
}

// The force is in world space but p is an offset in body axes, so only p is rotated.
void lPhysicsBody::AddForceAtRelPos(const lmVector3& f, const lmVector3& p)
{
    AddForce(f);
    AddTorque(lmVectorOps::Cross(Mul(p, m_mR), f));
}

void lPhysicsBody::Enable()
{
    m_uFlags &= ~kFlagDisabled;
    // The idle time starts again in full, so idleness from before the call does not count.
    if (m_uFlags & kFlagAutoDisable)
        m_fIdleTimer = m_fAutoDisableTime;
}

void lPhysicsBody::SetAutoDisable(bool on)
{
    if (on)
        m_uFlags |= kFlagAutoDisable;
    else
        m_uFlags &= ~kFlagAutoDisable;
}

void lPhysicsBody::SetFiniteRotationMode(bool on)
{
    // Both flags are cleared first, so the axis flag reflects the axis as it is at this call.
    m_uFlags &= ~(kFlagFiniteRotation | kFlagFiniteRotationAxis);
    if (!on)
        return;
    m_uFlags |= kFlagFiniteRotation;
    const lmVector3& a = m_vFiniteRotationAxis;
    if (a.x != 0.0f || a.y != 0.0f || a.z != 0.0f)
        m_uFlags |= kFlagFiniteRotationAxis;
}

// A refused mass leaves the old mass, inertia and inverses in place. Writing the test as a negated
// comparison also refuses NaN, for which mass > 0 is false.
bool lPhysicsBody::SetMass(const lPhysicsMass& mass)
{
    // An infinite inverse mass would turn the whole island into NaN on the next step.
    if (!(mass.m_fMass > 0.0f) || !std::isfinite(mass.m_fMass)) {
        lPrintf("lPhysicsBody::SetMass: refused a mass of %g (must be positive and finite)\n",
                static_cast<double>(mass.m_fMass));
        return false;
    }
    m_mass = mass;
    mass.m_mInertia.Inverse3x3(m_mInvInertia);
    m_fInvMass = 1.0f / mass.m_fMass;
    return true;
}

void lPhysicsBody::GetWorldInertia(lmMatrix3& out) const { RotateTensor(out, m_mR, m_mass.m_mInertia); }

void lPhysicsBody::GetWorldInverseInertia(lmMatrix3& out) const { RotateTensor(out, m_mR, m_mInvInertia); }

void lPhysicsBody::GetForceForVelocityChange(float t, const lmVector3& dv, lmVector3& out) const
{
    lmVector3::Scale(out, dv, m_mass.m_fMass / t);
}

// Computes I·dw/t + w × (I·w) in world space. The cross product is the torque that keeps the
// current angular velocity constant, and it is needed even when dw is zero. t must not be zero.
void lPhysicsBody::GetTorqueForAngularVelocityChange(float t, const lmVector3& dw, lmVector3& out) const
{
    lmMatrix3 Iw;
    GetWorldInertia(Iw);
    lmVector3 accel;
    lmVector3::Scale(accel, dw, 1.0f / t);
    lmVector3::Add(out, Mul(accel, Iw), lmVectorOps::Cross(m_vAngularVel, Mul(m_vAngularVel, Iw)));
}

// The reverse of GetTorqueForAngularVelocityChange: it takes off w × (I·w) before applying the
// inverse inertia, so that method's torque and the same t give dw back, up to rounding.
void lPhysicsBody::GetAngularVelocityChange(float t, const lmVector3& torque, lmVector3& out) const
{
    lmMatrix3 Iw, invIw;
    GetWorldInertia(Iw);
    GetWorldInverseInertia(invIw);
    lmVector3 net;
    lmVector3::Sub(net, torque, lmVectorOps::Cross(m_vAngularVel, Mul(m_vAngularVel, Iw)));
    lmVector3::Scale(out, Mul(net, invIw), t);
}

void lPhysicsBody::GetVelocityChangeAtRelPos(float t, const lmVector3& f, const lmVector3& p,
                                             lmVector3& linearOut, lmVector3& angularOut) const
{
    lmVector3::Scale(linearOut, f, m_fInvMass * t);
    GetAngularVelocityChange(t, lmVectorOps::Cross(Mul(p, m_mR), f), angularOut);
}

void lPhysicsBody::Integrate(lPhysicsBody& b, float h)
{
    b.m_vPosition.x += h * b.m_vLinearVel.x;
    b.m_vPosition.y += h * b.m_vLinearVel.y;
    b.m_vPosition.z += h * b.m_vLinearVel.z;

    const lmVector3& w = b.m_vAngularVel;
    lmQuaternion& q = b.m_qOrientation;
    if (b.m_uFlags & kFlagFiniteRotation) {
        // Nothing sets a finite-rotation axis, so the axis mode turns by the whole vector as well.
        const float theta = std::sqrt(w.LengthSquared()) * h * 0.5f;
        // theta is half the angle turned. With w = (0, 0, 2) and h = 0.5, theta is 0.5, Sinc gives
        // 0.959, k is 0.240 and turn is about (0, 0, 0.479, 0.878): one radian about z.
        const float k = Sinc(theta) * h * 0.5f;
        const lmQuaternion turn(w.x * k, w.y * k, w.z * k, std::cos(theta));
        lmQuaternion::Multiply(q, turn, q);
    } else {
        // A first-order step along half of w times q, with w in world space. All four rates are
        // computed before q changes; otherwise the later ones would mix old and new components.
        const float dx = 0.5f * (w.x * q.w + w.y * q.z - w.z * q.y);
        const float dy = 0.5f * (w.y * q.w + w.z * q.x - w.x * q.z);
        const float dz = 0.5f * (w.z * q.w + w.x * q.y - w.y * q.x);
        const float dw = -0.5f * (w.x * q.x + w.y * q.y + w.z * q.z);
        q.x += h * dx;
        q.y += h * dy;
        q.z += h * dz;
        q.w += h * dw;
    }
    // The first-order step lengthens q: from identity, w = (0, 0, 2) and h = 0.5 give (0, 0, 0.5,
    // 1), of length 1.118. Left alone, the error would build up and m_mR would stop being a pure
    // rotation.
    q.Normalise();
    b.RebuildRotation();
}

} // namespace Kelvane_lib
