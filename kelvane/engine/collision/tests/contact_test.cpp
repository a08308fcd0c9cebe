/*
 * Checks the limits of the contact store: how many contacts fit, what is counted when more come,
 * what Reset clears, and which contacts are refused for their values. LogCapture collects the log
 * text so that the overflow message can be compared. A contact refused for lack of room raises
 * Dropped, while one refused for its values does not.
 */
#include "kelvane/math/lmgeomcontact.h"

#include "geom_testing.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Kelvane_lib;

TEST(ContactList, StoreHoldsExactly984Contacts)
{
    static_assert(sizeof(lmGeomContactList) >= lmGeomContactList::kMaxContacts * sizeof(lmGeomContactPoint));
    lmGeomContactList list;
    LogCapture log;
    EXPECT_EQ(list.AddDefault(980), 980);
    lmGeomContactPoint marker;
    marker.m_fDepth = 7;
    // Only four more fit: the rest are refused and counted, nothing is written past the store.
    EXPECT_EQ(list.Append(marker, 10), 4);
    EXPECT_EQ(list.Size(), 984);
    EXPECT_EQ(list.Dropped(), 6);
    EXPECT_EQ(list.AddContact(), nullptr);
    EXPECT_EQ(list.AddDefault(3), 0);
    // 6 from Append, 1 from AddContact and 3 from AddDefault make 10.
    EXPECT_EQ(list.Dropped(), 10);
    // One line for the pass, not one per refused contact.
    EXPECT_EQ(log.m_text, "lmGeomContactList: contact store full (984), further contacts dropped\n");
    // Slot 983 is the last of 984 and holds the marker; slot 979 is the last of the 980 default
    // contacts.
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
    // Values are written into the first slot so that the AddContact after Reset, which reuses it,
    // must clear them.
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

TEST(ContactList, UnusableContactsAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const lmVector3 p(1, 2, 3), n(0, 1, 0);
    struct Case {
        lmVector3 position, normal;
        float depth;
        bool kept;
    };
    // Only the first case is usable; the others have a zero, NaN or infinite normal, a NaN
    // position, or an infinite or NaN depth.
    const Case cases[] = {
        {p, n, 0.5f, true},          {p, lmVector3(0, 0, 0), 0.5f, false}, {p, lmVector3(nan, 1, 0), 0.5f, false},
        {p, lmVector3(0, inf, 0), 0.5f, false}, {lmVector3(nan, 0, 0), n, 0.5f, false}, {p, n, inf, false},
        {p, n, nan, false},
    };
    lmGeomContactList list;
    int kept = 0;
    for (const Case& c : cases) {
        lmGeomContactPoint* point = list.AddContact(c.position, c.normal, c.depth);
        EXPECT_EQ(point != nullptr, c.kept);
        kept += c.kept;
    }
    EXPECT_EQ(list.Size(), kept);
    EXPECT_EQ(list.Dropped(), 0);
}
