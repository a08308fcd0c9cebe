// Joints constrain one or two bodies of an lPhysicsWorld. The solver asks each joint how many
// constraint rows it adds this step and then for the rows themselves; the contact joint, the only
// concrete joint, keeps a body out of another body (or the static world) at one point, with friction.
#pragma once

#include "kelvane/math/lmgeomcontact.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/physics/lphysicsbody.h"

#include <cstdint>

namespace Kelvane_lib {

class lPhysicsWorld;
struct lPhysicsList;
class lPhysicsJoint;

// Node 0 holds the first body and sits on the second body's list, node 1 the reverse, so walking a
// body's list yields for each joint the body at its other end (null for the static world).
struct lPhysicsJointNode {
    lPhysicsJoint* m_pJoint;
    lPhysicsBody* m_pBody;
    lPhysicsJointNode* m_pNext;
};

// Constraint forces the solver applied through a joint in the last step, world coordinates.
struct lPhysicsJointFeedback {
    lmVector3 m_vForce1;
    lmVector3 m_vTorque1;
    lmVector3 m_vForce2;
    lmVector3 m_vTorque2;
};

struct lPhysicsJointBreak {
    enum : uint32_t { kBroken = 0x1, kDeleteWhenBroken = 0x2 };
    uint32_t m_uFlags;
    float m_afParams[16];
    void (*m_pfnCallback)(lPhysicsJoint* joint);
};

// m rows this step (0 to 6), nub of them without bounds.
struct lPhysicsRowCounts {
    int32_t m;
    int32_t nub;
};

// Where a joint writes its rows: Jacobian blocks of three floats at J1l, J1a, J2l, J2a for row 0, the
// next row rowskip floats further; the other arrays one entry per row.
struct lPhysicsRowInfo {
    float fps;
    float erp;
    float* J1l;
    float* J1a;
    float* J2l;
    float* J2a;
    int32_t rowskip;
    float* c;
    float* cfm;
    float* lo;
    float* hi;
    int32_t* findex;
};

class lPhysicsJoint : public lPhysicsObject {
public:
    enum : uint32_t { kFlagInGroup = 0x1, kFlagReversed = 0x2 };
    enum : int32_t { kTypeContact = 4 };

    explicit lPhysicsJoint(lPhysicsWorld* world);
    // A joint outside a group leaves its bodies and its world; a grouped one was cut loose by its group.
    ~lPhysicsJoint() override;

    virtual void GetRowCounts(lPhysicsRowCounts& counts);
    virtual void GetRowInfo(lPhysicsRowInfo& info);

    // Either body may be null; with no first body the second is held as the first and the joint is
    // reversed.
    void Attach(lPhysicsBody* body1, lPhysicsBody* body2);

    // Filled by the solver after each step; the record stays the caller's.
    void SetFeedback(lPhysicsJointFeedback* feedback) { m_pFeedback = feedback; }
    lPhysicsJointFeedback* GetFeedback() const { return m_pFeedback; }
    // Takes ownership of a record made with new; a step detaches a joint marked broken.
    void SetBreak(lPhysicsJointBreak* record);
    lPhysicsJointBreak* GetBreak() const { return m_pBreak; }

    lPhysicsBody* GetBody(int i) const { return m_node[i].m_pBody; }
    int32_t GetType() const { return m_iType; }
    uint32_t GetFlags() const { return m_uFlags; }
    lPhysicsWorld* GetWorld() const { return m_pWorld; }
    lPhysicsJoint* GetNext() const { return m_pNext; }
    const lPhysicsJointNode& GetNode(int i) const { return m_node[i]; }

protected:
    int32_t m_iType = 0;

private:
    friend class lPhysicsWorld;
    friend struct lPhysicsList;
    friend class lPhysicsJointGroup;
    friend class lPhysicsBody;

    // Leaves both bodies' lists; the bodies become null.
    void Detach();
    // Leaves the world's joint list.
    void Unlink();

    lPhysicsWorld* m_pWorld = nullptr;
    lPhysicsJoint* m_pNext = nullptr;
    lPhysicsJoint** m_ppBackLink = nullptr;
    int32_t m_iReserved = 0;
    int32_t m_iTag = 0;
    int32_t m_iReserved2 = 0;
    uint32_t m_uFlags = 0;
    lPhysicsJointNode m_node[2];
    lPhysicsJointFeedback* m_pFeedback = nullptr;
    float m_afReserved[6] = {};
    lPhysicsJointBreak* m_pBreak = nullptr;
};

struct lPhysicsContactSurface {
    enum : uint32_t {
        kMu2 = 0x001,
        kFrictionDir1 = 0x002,
        kBounce = 0x004,
        kSoftERP = 0x008,
        kSoftCFM = 0x010,
        kMotion1 = 0x020,
        kMotion2 = 0x040,
        kFrictionCFM1 = 0x080,
        kFrictionCFM2 = 0x100,
        kApprox1_1 = 0x1000,
        kApprox1_2 = 0x2000,
        kApprox1 = 0x3000,
    };
    uint32_t m_uMode;
    float m_fMu;
    float m_fMu2;
    float m_fBounce;
    float m_fBounceVel;
    float m_fSoftERP;
    float m_fSoftCFM;
    float m_fMotion1;
    float m_fMotion2;
    float m_fFrictionCFM1;
    float m_fFrictionCFM2;
};

struct lPhysicsContact {
    lPhysicsContactSurface m_surface;
    lmGeomContactPoint m_geom;
    lmVector3 m_vFrictionDir1;
};

// Fills the contact record of a new contact joint from a collision contact.
class lPhysicsContactCallback {
public:
    virtual bool Fill(const lmGeomContactPoint& point, void* reserved1, void* reserved2,
                      lPhysicsContact& contact) = 0;
    virtual ~lPhysicsContactCallback() = default;
};

// Pyramid friction mu 0.05 in both directions, soft CFM 0.0001, bounce 0.1 above 0.2 m/s.
class lPhysicsDefaultContactCallback : public lPhysicsContactCallback {
public:
    bool Fill(const lmGeomContactPoint& point, void* reserved1, void* reserved2,
              lPhysicsContact& contact) override;
};

class lPhysicsContactJoint : public lPhysicsJoint {
public:
    explicit lPhysicsContactJoint(lPhysicsWorld* world);

    // A normal that is zero, not finite or too short to span friction directions gives no rows.
    void GetRowCounts(lPhysicsRowCounts& counts) override;
    void GetRowInfo(lPhysicsRowInfo& info) override;

    lPhysicsContact& GetContact() { return m_contact; }
    const lPhysicsContact& GetContact() const { return m_contact; }
    int32_t GetRowCount() const { return m_iRowCount; }

    // Two unit vectors perpendicular to n and to each other; false when n cannot give them.
    static bool PlaneSpace(const lmVector3& n, lmVector3& t1, lmVector3& t2);

private:
    int32_t m_iRowCount = 0;
    lPhysicsContact m_contact;
};

} // namespace Kelvane_lib
