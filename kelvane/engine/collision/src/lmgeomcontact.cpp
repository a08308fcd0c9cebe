/*
 * Adds contacts to a store of fixed capacity; Room works out how many of n still fit and counts
 * the rest as dropped, so callers may get back less than they asked for.
 */
#include "kelvane/math/lmgeomcontact.h"

#include "kelvane/platform/llog.h"


namespace Kelvane_lib {

lmGeomContactList g_geomContactList;

lmGeomContactList::~lmGeomContactList()
{
    m_contacts.Reset();
}

int lmGeomContactList::Room(int n)
{
    if (n <= 0)
        return 0;
    const int room = kMaxContacts - m_contacts.Size();
    if (n <= room)
        return n;
    // One line per pass that overflows, not one per contact.
    if (m_nDropped == 0)
        lPrintf("lmGeomContactList: contact store full (%d), further contacts dropped\n", kMaxContacts);
    // With 980 of 984 stored and n = 10, room is 4, so 6 are counted as dropped.
    m_nDropped += n - room;
    return room;
}

lmGeomContactPoint* lmGeomContactList::Refuse(int n)
{
    Room(n);
    return nullptr;
}

int lmGeomContactList::AddDefault(int n)
{
    const int fit = Room(n);
    if (fit == 0)
        return 0;
    return m_contacts.AddDefault(fit) < 0 ? 0 : fit;
}

int lmGeomContactList::Append(const lmGeomContactPoint& point, int n)
{
    const int fit = Room(n);
    if (fit == 0)
        return 0;
    return m_contacts.Append(&point, fit) < 0 ? 0 : fit;
}

} // namespace Kelvane_lib
