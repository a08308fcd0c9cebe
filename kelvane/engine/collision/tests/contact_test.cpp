#include "kelvane/math/lmgeomcontact.h"

#include <gtest/gtest.h>

using namespace Kelvane_lib;

TEST(ContactList, StoreHoldsExactly984Contacts)
{
    static_assert(sizeof(lmGeomContactList) >= lmGeomContactList::kMaxContacts * sizeof(lmGeomContactPoint));
    lmGeomContactList list;
    EXPECT_EQ(list.AddDefault(980), 980);
    lmGeomContactPoint marker;
    marker.m_fDepth = 7;
    // Only four more fit: the rest are refused and counted, nothing is written past the store.
    EXPECT_EQ(list.Append(marker, 10), 4);
    EXPECT_EQ(list.Size(), 984);
    EXPECT_EQ(list.Dropped(), 6);
    EXPECT_EQ(list.AddContact(), nullptr);
    EXPECT_EQ(list.AddDefault(3), 0);
    EXPECT_EQ(list.Dropped(), 10);
    EXPECT_EQ(list[983].m_fDepth, 7);
    EXPECT_EQ(list[979].m_fDepth, 0);

    list.Reset();
    EXPECT_EQ(list.Size(), 0);
    EXPECT_EQ(list.Dropped(), 0);
    lmGeomContactPoint* first = list.AddContact();
    ASSERT_NE(first, nullptr);
    // After a reset the next append starts at the beginning of the store.
    EXPECT_EQ(first, &list[0]);
    EXPECT_EQ(list.begin(), first);
}

TEST(ContactList, NewContactsAreZeroed)
{
    lmGeomContactList list;
    lmGeomContactPoint* p = list.AddContact();
    p->m_vNormal = lmVector3(1, 2, 3);
    p->m_pUser1 = p;
    list.Reset();
    p = list.AddContact();
    EXPECT_EQ(p->m_vNormal.x, 0);
    EXPECT_EQ(p->m_vPosition.y, 0);
    EXPECT_EQ(p->m_fDepth, 0);
    EXPECT_EQ(p->m_pGeom1, nullptr);
    EXPECT_EQ(p->m_pGeom2, nullptr);
    EXPECT_EQ(p->m_pUser1, nullptr);
    EXPECT_EQ(p->m_pUser2, nullptr);
}
