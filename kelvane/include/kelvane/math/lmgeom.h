// Collision shapes and the pair-collider registry. A shape describes itself in its own local frame and
// carries no position: every query and collision is given the shape's 4x4 transform with it. Each shape
// class has a collision class id; a pair of ids selects the collider that turns two placed shapes into
// contact points.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmaabox.h"
#include "kelvane/math/lmgeomcontact.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/object/lobject.h"

#include <cstdint>

namespace Kelvane_lib {

class lmGeom;

// Appends the contacts of two placed shapes to the list; returns the number appended.
using lmGeomCollider = int (*)(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b,
                               const lmMatrix4& mb);

struct geomColliderDefinition {
    lmGeomCollider m_pfnCollider;
    // -1 in the pair table; the partner's class id in a class's own list.
    int32_t m_iOtherClass;
    // Run with the two shapes exchanged, then the contacts are turned back.
    uint8_t m_bSwapped;
    uint8_t m_reserved[3];
};

struct geomClassDefinition {
    int32_t m_iClassId;
    const char* m_szName;
    int32_t m_iValue;
    // Colliders against other classes, used when either id of a pair is kFirstListClass or more.
    lArray<geomColliderDefinition, TArrayTrait<3, 8, 16>> m_colliders;
};

class lmGeom : public lObject {
    L_DECLARE_CLASS(lmGeom)

public:
    enum : int {
        kClassSphere = 0,
        kClassBox = 1,
        kClassCapsule = 2,
        kClassComposite = 3,
        kClassOffset = 4,
        kClassRay = 5,
        kClassPlane = 6,
        kClassCylinder = 7,
        kClassMesh = 12,
        // Ids below this index the pair table; ids from kFirstListClass on use the class lists. Others
        // are refused.
        kTableClasses = 13,
        kFirstListClass = 100,
    };

    lmGeom() = default;

    // Every shape's record starts with the base word.
    void Serialize(lOldArchive& archive) override;

    // The box in the shape's local frame: exact, or loose enough to hold the shape under any rotation
    // about its local origin.
    virtual void GetAABB(lmAABox& out, bool exact) const = 0;
    virtual int GetClassId() const { return -1; }

    // Fills the registry with the built-in classes and colliders, once.
    static void InitCollision();
    // Adds a class; an id already registered, or one that fits neither the table nor the lists, is
    // left alone. Colliders set for all classes are given to the new class.
    static void RegisterClass(int classId, const char* name, int value);
    // Enters the collider for (first, second) and its mirror for (second, first); entries that already
    // hold a collider are kept.
    static void SetCollider(int first, int second, lmGeomCollider collider);
    // Enters the collider for (classId, c) for every class c, now and registered later.
    static void SetColliderForAll(int classId, lmGeomCollider collider);
    // The entry for a pair of class ids, or null.
    static const geomColliderDefinition* FindCollider(int first, int second);

    // Collides two placed shapes into the list and stamps the shapes and user values into every new
    // contact. Returns the collider's count; 0, with a log line, when the pair has no collider.
    static int Collide(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb,
                       void* userA, void* userB);

    // Archived, otherwise unused.
    uint32_t m_uReserved = 0;
};

} // namespace Kelvane_lib
