// lPhysicsWorld: the rigid-body simulation. Its user creates bodies, gives them masses, transforms and
// velocities, adds forces every step, creates one contact joint per collision contact in the contact
// group and calls Step with a fixed step size; Step solves the islands with the quick-step solver and
// deletes the contact joints at its end.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/physics/lphysicsbody.h"
#include "kelvane/physics/lphysicsjoint.h"
#include "kelvane/physics/lphysicsmass.h"

#include <cstdint>

namespace Kelvane_lib {

// Joints that live until the group is emptied. Contact joints made for the group are built in blocks
// the group keeps: a step's worth of joints costs no allocation once the blocks have grown, and
// emptying the group ends them all at once.
class lPhysicsJointGroup {
public:
    using Array = lArray<lPhysicsJoint*, TArrayTrait<3, 8, 16>>;

    lPhysicsJointGroup() = default;
    lPhysicsJointGroup(const lPhysicsJointGroup&) = delete;
    lPhysicsJointGroup& operator=(const lPhysicsJointGroup&) = delete;
    ~lPhysicsJointGroup();

    // false when the store could not grow; the joint is then not in the group.
    bool Add(lPhysicsJoint* joint);
    // Detaches, unlinks and ends every joint (those of the blocks in place, the others by delete); the
    // store and the blocks stay for the next joints.
    void Empty();
    int Size() const { return m_joints.Size(); }
    lPhysicsJoint* operator[](int i) const { return m_joints[i]; }

private:
    friend class lPhysicsWorld;
    struct Block;

    // A contact joint of the world built in the group's blocks and added to the group; null when no
    // room can be had. For lPhysicsWorld::CreateContactJointInGroup.
    lPhysicsContactJoint* NewContactJoint(lPhysicsWorld* world);
    // Whether the joint was built in one of the blocks.
    bool InBlocks(const lPhysicsJoint* joint) const;

    Array m_joints;
    Block* m_pFirstBlock = nullptr;
    // The block being filled and how many of its slots are taken.
    Block* m_pBlock = nullptr;
    int m_nUsed = 0;
};

struct lPhysicsIsland;

struct lPhysicsQuickStepParameters {
    int32_t m_iIterations;
    float m_fOverRelaxation;
};

class lPhysicsWorld {
public:
    lPhysicsWorld();
    ~lPhysicsWorld();
    lPhysicsWorld(const lPhysicsWorld&) = delete;
    lPhysicsWorld& operator=(const lPhysicsWorld&) = delete;

    lPhysicsBody* CreateBody();
    lPhysicsJointGroup* CreateJointGroup();
    // One joint per contact, its contact record filled by the contact callback and attached to nothing.
    lPhysicsContactJoint* CreateContactJoint(const lmGeomContactPoint& point);
    lPhysicsContactJoint* CreateContactJointInGroup(lPhysicsJointGroup* group, const lmGeomContactPoint& point);

    void SetERP(float erp) { m_fERP = erp; }
    void SetCFM(float cfm) { m_fCFM = cfm; }
    void SetGravity(const lmVector3& g) { m_vGravity = g; }
    // Off unless asked for; velocities are then scaled by (1 - h·factor) every step.
    void SetDamping(bool on, float linearFactor, float angularFactor);
    void ResetContactCallback();

    // One step of size h with the given solver sweeps and over-relaxation factor.
    void Step(float h, int iterations, float overRelaxation);

    float GetERP() const { return m_fERP; }
    float GetCFM() const { return m_fCFM; }
    const lmVector3& GetGravity() const { return m_vGravity; }
    lPhysicsBody* GetFirstBody() const { return m_pFirstBody; }
    lPhysicsJoint* GetFirstJoint() const { return m_pFirstJoint; }
    int GetBodyCount() const { return m_nBodies; }
    int GetJointCount() const { return m_nJoints; }
    lPhysicsJointGroup* GetContactGroup() const { return m_pContactGroup; }
    lPhysicsContactCallback* GetContactCallback() const { return m_pContactCallback; }
    const lPhysicsQuickStepParameters& GetQuickStepParameters() const { return m_quickStep; }

    // Parts of Step, in the order it runs them.
    void processIslandsQuick(float h);
    void AutoDisable(float h);
    void dxQuickStepper(lPhysicsBody* const* bodies, int nb, lPhysicsJoint* const* joints, int nj, float h);
    void ProcessBrokenJoints();
    void ApplyDamping(float h);
    void InternalCheckConsistency();

private:
    friend class lPhysicsBody;
    friend class lPhysicsJoint;

    // The stepper's parts: rows and work arrays of one island; the sweeps and moves of a batch.
    bool PrepareIsland(lPhysicsIsland& island, float h);
    void SolveIslands(lPhysicsIsland* islands, int count, float h);
    void FinishIsland(lPhysicsIsland& island, float h);

    lPhysicsBody* m_pFirstBody = nullptr;
    lPhysicsJoint* m_pFirstJoint = nullptr;
    int32_t m_nBodies = 0;
    int32_t m_nJoints = 0;
    lmVector3 m_vGravity{0.0f, 0.0f, 0.0f};
    float m_fERP = 0.2f;
    float m_fCFM = 0.00001f;
    bool m_bAutoDisable = true;
    float m_fAutoDisableLinear = 0.005f;  // against the squared linear speed
    float m_fAutoDisableAngular = 0.005f; // against the squared angular speed
    float m_fAutoDisableTime = 1.0f;
    bool m_bDamping = false;
    float m_fLinearDamping = 0.0001f;
    float m_fAngularDamping = 0.0001f;
    lPhysicsJointGroup* m_pContactGroup = nullptr;
    lPhysicsContactCallback* m_pContactCallback = nullptr;
    lPhysicsQuickStepParameters m_quickStep{60, 1.3f};
    bool m_bAngularImpulseThreshold = false;
    float m_fAngularImpulseThreshold = 0.0f;
};

} // namespace Kelvane_lib
