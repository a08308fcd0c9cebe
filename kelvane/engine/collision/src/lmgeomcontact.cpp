#include "kelvane/math/lmgeomcontact.h"

#include "kelvane/platform/llog.h"

#include <cmath>

namespace Kelvane_lib {

lmGeomContactList g_geomContactList;

lmGeomContactList::~lmGeomContactList()
{
    m_contacts.Reset();
}

void lmGeomContactList::Reset()
{
    m_contacts.Reset();
    m_nDropped = 0;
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
    m_nDropped += n - room;
    return room;
}

lmGeomContactPoint* lmGeomContactList::AddContact()
{
    if (Room(1) == 0)
        return nullptr;
    const int index = m_contacts.AddDefault(1);
    return index < 0 ? nullptr : &m_contacts[index];
}

lmGeomContactPoint* lmGeomContactList::AddContact(const lmVector3& position, const lmVector3& normal,
                                                 float depth)
{
    const bool finite = std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z) &&
                        std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z) &&
                        std::isfinite(depth);
    if (!finite || !(normal.LengthSquared() > 1e-12f))
        return nullptr;
    lmGeomContactPoint* point = AddContact();
    if (point) {
        point->m_vPosition = position;
        point->m_vNormal = normal;
        point->m_fDepth = depth;
    }
    return point;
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
