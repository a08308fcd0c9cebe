/*
 * Builds, steps and tears down a physics world. Step stores the solver settings and runs
 * processIslandsQuick, which calls AutoDisable before it gathers islands and, once they are
 * solved, ApplyDamping and then InternalCheckConsistency. That last pass keeps a finite copy of
 * each body's state to fall back on, so it sees the damped velocities. Solver scratch memory comes
 * from one arena shared by all worlds, and pointers into it must not outlive the step.
 */
#include "kelvane/physics/lphysicsworld.h"

#include "lpodeinternal.h"

#include "kelvane/platform/lassert.h"
#include "kelvane/platform/llog.h"

#include <cmath>
#include <new>

namespace Kelvane_lib {

lScratchArena g_physicsArena(200000);

namespace {

bool IsFinite(const lmVector3& v) { return lPhysics_IsFinite(v); }

bool IsFinite(const lmQuaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

} // namespace

lPhysicsWorld::lPhysicsWorld()
{
    m_pContactGroup = CreateJointGroup();
    m_pContactCallback = new (std::nothrow) lPhysicsDefaultContactCallback;
}

lPhysicsWorld::~lPhysicsWorld()
{
    delete m_pContactGroup;
    m_pContactGroup = nullptr;
    // Deleting a body has to move m_pFirstBody on, or this loop would not end.
    while (m_pFirstBody)
        delete m_pFirstBody;
    lPhysicsJoint* next = nullptr;
    for (lPhysicsJoint* joint = m_pFirstJoint; joint; joint = next) {
        next = joint->m_pNext;
        // A grouped joint is not deleted here, only cut loose so that it keeps no pointer to the
        // dying world.
        if (joint->m_uFlags & lPhysicsJoint::kFlagInGroup) {
            joint->Detach();
            joint->m_pWorld = nullptr;
            joint->m_pNext = nullptr;
            joint->m_ppBackLink = nullptr;
            lPrintf("warning: destroying world containing grouped joints\n");
        } else {
            delete joint;
        }
    }
    delete m_pContactCallback;
    g_physicsArena.FreeUnusedBlocks();
}

lPhysicsBody* lPhysicsWorld::CreateBody() { return new (std::nothrow) lPhysicsBody(this); }

lPhysicsJointGroup* lPhysicsWorld::CreateJointGroup() { return new (std::nothrow) lPhysicsJointGroup; }

void lPhysicsWorld::SetDamping(bool on, float linearFactor, float angularFactor)
{
    m_bDamping = on;
    m_fLinearDamping = linearFactor;
    m_fAngularDamping = angularFactor;
}

void lPhysicsWorld::ResetContactCallback()
{
    // The world owns the callback, so pointers to the old one are dead after this call.
    delete m_pContactCallback;
    m_pContactCallback = new (std::nothrow) lPhysicsDefaultContactCallback;
}

void lPhysicsWorld::Step(float h, int iterations, float overRelaxation)
{
    const lScratchArena::Mark mark = g_physicsArena.GetMark();
    m_quickStep.m_iIterations = iterations;
    m_quickStep.m_fOverRelaxation = overRelaxation;
    processIslandsQuick(h);
    // Joints in this group last for one step, and can go only after the solve has used them. The
    // group is null if its allocation failed.
    if (m_pContactGroup)
        m_pContactGroup->Empty();
    g_physicsArena.ReleaseToMark(mark);
}

void lPhysicsWorld::AutoDisable(float h)
{
    for (lPhysicsBody* b = m_pFirstBody; b; b = b->m_pNext) {
        if ((b->m_uFlags & lPhysicsBody::kFlagDisabled) || !(b->m_uFlags & lPhysicsBody::kFlagAutoDisable))
            continue;
        // Squared speeds are compared, so the limits are squares too: 0.01 stands for a speed of
        // 0.1.
        const bool moving = b->m_vLinearVel.LengthSquared() > b->m_fAutoDisableLinear ||
                            b->m_vAngularVel.LengthSquared() > b->m_fAutoDisableAngular;
        if (moving)
            b->m_fIdleTimer = b->m_fAutoDisableTime;
        else
            b->m_fIdleTimer -= h;
        // With a time of 0.5 and h of 0.25 the timer runs 0.25, 0, -0.25, so the third still step
        // disables the body. The island search clears the flag again if joints link it to an awake
        // body.
        if (b->m_fIdleTimer < 0.0f)
            b->m_uFlags |= lPhysicsBody::kFlagDisabled;
    }
}

void lPhysicsWorld::ApplyDamping(float h)
{
    if (!m_bDamping)
        return;
    // An h of 0.02 and a factor of 0.5 keep 0.99 of the velocity. Their product must stay below 1,
    // or the velocity stops or flips.
    const float linear = 1.0f - h * m_fLinearDamping;
    const float angular = 1.0f - h * m_fAngularDamping;
    for (lPhysicsBody* b = m_pFirstBody; b; b = b->m_pNext) {
        b->m_vLinearVel *= linear;
        b->m_vAngularVel *= angular;
    }
}

void lPhysicsWorld::InternalCheckConsistency()
{
    for (lPhysicsBody* b = m_pFirstBody; b; b = b->m_pNext) {
        const bool valid = (b->m_uFlags & lPhysicsBody::kFlagFiniteStateValid) != 0;
        const lPhysicsBody::FiniteState& last = b->m_lastFinite;
        bool bRestoreError = false;
        if (!IsFinite(b->m_vPosition)) {
            if (valid)
                b->m_vPosition = last.m_vPosition;
            else
                bRestoreError = true;
        }
        if (!IsFinite(b->m_qOrientation)) {
            if (valid) {
                // Both go back together, because the solver rotates inertias with m_mR and it must
                // match the orientation.
                b->m_qOrientation = last.m_qOrientation;
                b->m_mR = last.m_mR;
            } else {
                bRestoreError = true;
            }
        }
        // Without a state to go back to, a body at least stops instead of carrying NaN velocities on.
        const auto restoreVelocity = [&](lmVector3& v, const lmVector3& lastV) {
            if (IsFinite(v))
                return;
            if (valid) {
                v = lastV;
            } else {
                v = lmVector3(0.0f, 0.0f, 0.0f);
                bRestoreError = true;
            }
        };
        restoreVelocity(b->m_vLinearVel, last.m_vLinearVel);
        restoreVelocity(b->m_vAngularVel, last.m_vAngularVel);
        L_ASSERT(!bRestoreError, "!bRestoreError");
        // Only a finite state may become the one to restore.
        if (IsFinite(b->m_vPosition) && IsFinite(b->m_qOrientation)) {
            // The velocities need no test, since restoreVelocity has just left them finite.
            b->m_uFlags |= lPhysicsBody::kFlagFiniteStateValid;
            b->m_lastFinite.m_vPosition = b->m_vPosition;
            b->m_lastFinite.m_qOrientation = b->m_qOrientation;
            b->m_lastFinite.m_mR = b->m_mR;
            b->m_lastFinite.m_vLinearVel = b->m_vLinearVel;
            b->m_lastFinite.m_vAngularVel = b->m_vAngularVel;
        }
    }
}

} // namespace Kelvane_lib
