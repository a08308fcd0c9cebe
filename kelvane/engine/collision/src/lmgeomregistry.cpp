// The pair-collider registry: a 13 x 13 table for the built-in ids and per-class lists for ids of 100
// and more, both filled both ways so a pair answers in either order.
#include "kelvane/math/lmgeom.h"

#include "kelvane/platform/llog.h"

#include "lmgeomregistry.h"

namespace Kelvane_lib {

namespace {

using ColliderList = lArray<geomColliderDefinition, TArrayTrait<3, 8, 16>>;

// All registry state. Pairs of two table classes live in table; a pair with a list class lives in
// the m_colliders lists of the class records; forAll keeps claims to be replayed for classes
// registered later.
struct Registry {
    geomColliderDefinition table[lmGeom::kTableClasses][lmGeom::kTableClasses];
    lArray<geomClassDefinition, TArrayTrait<3, 8, 16>> classes;
    ColliderList forAll;
    bool initialised;

    ~Registry()
    {
        for (geomClassDefinition& c : classes)
            c.m_colliders.Clear();
        classes.Clear();
        forAll.Clear();
    }
};

Registry g_registry;

bool InTable(int id)
{
    return id >= 0 && id < lmGeom::kTableClasses;
}

bool InLists(int id)
{
    return id >= lmGeom::kFirstListClass;
}

bool Accepted(int id)
{
    return InTable(id) || InLists(id);
}

geomClassDefinition* FindClass(int id)
{
    for (geomClassDefinition& c : g_registry.classes)
        if (c.m_iClassId == id)
            return &c;
    return nullptr;
}

const geomColliderDefinition* FindInList(const ColliderList& list, int other)
{
    for (const geomColliderDefinition& d : list)
        if (d.m_iOtherClass == other)
            return &d;
    return nullptr;
}

// Adds nothing when the owner has no class record, so both classes must be registered before a
// list pair is set. An entry already there for the other class stays.
void AddToList(int owner, int other, lmGeomCollider collider, bool swapped)
{
    geomClassDefinition* c = FindClass(owner);
    if (!c || FindInList(c->m_colliders, other))
        return;
    geomColliderDefinition d = {collider, other, static_cast<uint8_t>(swapped), {0, 0, 0}};
    c->m_colliders.Append(d);
}

void SetTableEntry(int first, int second, lmGeomCollider collider, bool swapped)
{
    geomColliderDefinition& d = g_registry.table[first][second];
    // A null collider marks a free entry; a filled one is kept, so the first claim wins.
    if (d.m_pfnCollider)
        return;
    d = {collider, -1, static_cast<uint8_t>(swapped), {0, 0, 0}};
}

} // namespace

bool lmGeomRegistryInitialised()
{
    return g_registry.initialised;
}

// Only the table is emptied here: class records and for-all claims stay.
void lmGeomRegistryBeginInit()
{
    g_registry.initialised = true;
    for (auto& row : g_registry.table)
        for (geomColliderDefinition& d : row)
            d = {nullptr, -1, 0, {0, 0, 0}};
}

void lmGeomStampContacts(lmGeomContactList& list, int first, lmGeom* a, lmGeom* b)
{
    for (int i = first; i < list.Size(); ++i) {
        list[i].m_pGeom1 = a;
        list[i].m_pGeom2 = b;
    }
}

// A second registration of an id is ignored, so the first name and value stay. With 13 table ids
// and lists starting at 100, ids 13 to 99 and negative ones are refused.
void lmGeom::RegisterClass(int classId, const char* name, int value)
{
    if (!Accepted(classId)) {
        lPrintf("lmGeom::RegisterClass: class id %d fits neither the pair table nor the class lists\n", classId);
        return;
    }
    if (FindClass(classId))
        return;
    geomClassDefinition definition;
    definition.m_iClassId = classId;
    definition.m_szName = name;
    definition.m_iValue = value;
    if (g_registry.classes.Append(definition) < 0)
        return;
    // The list may grow while the colliders are set: walk it by index.
    for (int i = 0; i < g_registry.forAll.Size(); ++i) {
        const geomColliderDefinition d = g_registry.forAll[i];
        SetCollider(d.m_iOtherClass, classId, d.m_pfnCollider);
    }
}

void lmGeom::SetCollider(int first, int second, lmGeomCollider collider)
{
    if (!Accepted(first) || !Accepted(second))
        return;
    if (InTable(first) && InTable(second)) {
        SetTableEntry(first, second, collider, false);
        // The mirror entry is marked swapped; for a class against itself it would be the same
        // entry.
        if (first != second)
            SetTableEntry(second, first, collider, true);
        return;
    }
    AddToList(first, second, collider, false);
    // For a class against itself this finds the entry just added and does nothing, which keeps it
    // unswapped.
    AddToList(second, first, collider, true);
}

void lmGeom::SetColliderForAll(int classId, lmGeomCollider collider)
{
    if (!Accepted(classId))
        return;
    // Here m_iOtherClass holds the class that makes the claim, which RegisterClass reads back as
    // the first of the pair.
    const geomColliderDefinition d = {collider, classId, 0, {0, 0, 0}};
    g_registry.forAll.Append(d);
    for (int i = 0; i < g_registry.classes.Size(); ++i)
        SetCollider(classId, g_registry.classes[i].m_iClassId, collider);
}

// A pair in the table gives a non-null entry even when no collider is set, so callers must test
// m_pfnCollider as well; a list pair gives null instead.
const geomColliderDefinition* lmGeom::FindCollider(int first, int second)
{
    if (!Accepted(first) || !Accepted(second))
        return nullptr;
    if (InTable(first) && InTable(second))
        return &g_registry.table[first][second];
    const geomClassDefinition* c = FindClass(first);
    return c ? FindInList(c->m_colliders, second) : nullptr;
}

int lmGeom::Collide(lmGeomContactList& list, lmGeom* a, const lmMatrix4& ma, lmGeom* b, const lmMatrix4& mb,
                    void* userA, void* userB)
{
    if (!g_registry.initialised)
        InitCollision();
    const geomColliderDefinition* d = FindCollider(a->GetClassId(), b->GetClassId());
    if (!d || !d->m_pfnCollider) {
        lPrintf("No collision definition\n");
        return 0;
    }
    // The list may already hold contacts of other pairs; only those from here on are stamped.
    const int first = list.Size();
    // Box against sphere finds the swapped entry of lmSphereGeom::CollideBox, which must get the
    // sphere first, so the two shapes and their matrices change places.
    const int result = d->m_bSwapped ? d->m_pfnCollider(list, b, mb, a, ma) : d->m_pfnCollider(list, a, ma, b, mb);
    for (int i = first; i < list.Size(); ++i) {
        lmGeomContactPoint& c = list[i];
        c.m_pGeom1 = a;
        c.m_pGeom2 = b;
        c.m_pUser1 = userA;
        c.m_pUser2 = userB;
        // The collider saw the pair the other way round: its normals point toward b.
        if (d->m_bSwapped) {
            c.m_vNormal = lmVector3(-c.m_vNormal.x, -c.m_vNormal.y, -c.m_vNormal.z);
            c.m_pGeom1 = b;
            c.m_pGeom2 = a;
            c.m_pUser1 = userB;
            c.m_pUser2 = userA;
        }
    }
    return result;
}

} // namespace Kelvane_lib
