// Contact points produced by the pair colliders, and the fixed contact buffer they are collected in.
// Positions and normals are in world coordinates; the normal of a solid pair points toward the first
// shape, the depth is the penetration (or, for rays, the distance along the ray).
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

class lmGeom;

struct lmGeomContactPoint {
    lmGeomContactPoint()
        : m_vPosition(0, 0, 0), m_vNormal(0, 0, 0), m_fDepth(0), m_pGeom1(nullptr), m_pGeom2(nullptr),
          m_pUser1(nullptr), m_pUser2(nullptr)
    {
    }

    lmVector3 m_vPosition;
    lmVector3 m_vNormal;
    float m_fDepth;
    lmGeom* m_pGeom1;
    lmGeom* m_pGeom2;
    void* m_pUser1;
    void* m_pUser2;
};

// A store of 984 contacts inside the object; it never allocates. Appends that do not fit are refused
// and counted, so a collider can never write past the store.
class lmGeomContactList {
public:
    static constexpr int kMaxContacts = 984;
    using Array = lArray<lmGeomContactPoint,
                         lmGeomContactStaticMemArrayTrait<kMaxContacts * sizeof(lmGeomContactPoint)>>;

    lmGeomContactList() = default;
    lmGeomContactList(const lmGeomContactList&) = delete;
    lmGeomContactList& operator=(const lmGeomContactList&) = delete;
    virtual ~lmGeomContactList();

    // Empties the list (the next append starts at the beginning of the store) and clears the count of
    // refused contacts.
    void Reset()
    {
        m_contacts.Reset();
        m_nDropped = 0;
    }

    // One zeroed contact at the end, or null when the store is full. Inline: colliders add their
    // contacts one by one.
    lmGeomContactPoint* AddContact()
    {
        if (m_contacts.Size() >= kMaxContacts)
            return Refuse(1);
        const int index = m_contacts.AddDefault(1);
        return index < 0 ? nullptr : &m_contacts[index];
    }
    // One contact with these values, or null when the store is full or the contact is unusable: a zero
    // or non-finite normal, or a non-finite position or depth, would poison the solver.
    lmGeomContactPoint* AddContact(const lmVector3& position, const lmVector3& normal, float depth)
    {
        // x - x is 0 for every finite x and NaN for infinities and NaNs.
        const float probe = (position.x - position.x) + (position.y - position.y) + (position.z - position.z) +
                            (normal.x - normal.x) + (normal.y - normal.y) + (normal.z - normal.z) + (depth - depth);
        if (!(probe == 0) || !(normal.LengthSquared() > 1e-12f))
            return nullptr;
        lmGeomContactPoint* point = AddContact();
        if (point) {
            point->m_vPosition = position;
            point->m_vNormal = normal;
            point->m_fDepth = depth;
        }
        return point;
    }
    // n zeroed contacts; returns how many were added (fewer than n only when the store filled).
    int AddDefault(int n);
    // n copies of a contact; returns how many were added.
    int Append(const lmGeomContactPoint& point, int n = 1);

    int Size() const { return m_contacts.Size(); }
    // Contacts refused since the last Reset because the store was full.
    int Dropped() const { return m_nDropped; }
    lmGeomContactPoint& operator[](int i) { return m_contacts[i]; }
    const lmGeomContactPoint& operator[](int i) const { return m_contacts[i]; }
    lmGeomContactPoint* begin() { return m_contacts.begin(); }
    lmGeomContactPoint* end() { return m_contacts.end(); }
    const lmGeomContactPoint* begin() const { return m_contacts.begin(); }
    const lmGeomContactPoint* end() const { return m_contacts.end(); }

private:
    // How many of n fit; counts and reports the rest.
    int Room(int n);
    // Counts and reports n contacts that do not fit; null.
    lmGeomContactPoint* Refuse(int n);

    Array m_contacts;
    int m_nDropped = 0;
};

static_assert(lmGeomContactList::Array::kCapacity == lmGeomContactList::kMaxContacts);

// The list the program collides into.
extern lmGeomContactList g_geomContactList;

} // namespace Kelvane_lib
