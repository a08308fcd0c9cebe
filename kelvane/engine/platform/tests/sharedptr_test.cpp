/*
 * Exercises two smart pointers by reading their reference counts directly after each copy,
 * assignment and release: one keeps its counts in a separate block, the other in the pointed-to
 * object. The fixture types hold pointers to ints in the test body and bump them from their
 * destructors, so a test can still tell how often an object died once it is gone. Those ints must
 * therefore outlive the objects. Where a check has to follow the last release, the pointers are
 * deleted by hand or live in an inner scope.
 */
#include "kelvane/containers/larray.h"
#include "kelvane/containers/lsharedptr.h"
#include "kelvane/containers/rcptr.h"

#include <gtest/gtest.h>

using namespace Kelvane_lib;

namespace {

struct Tracked {
    explicit Tracked(int* deaths) : m_pDeaths(deaths) {}
    virtual ~Tracked() { ++*m_pDeaths; }
    int* m_pDeaths;
};

// Destroying one Derived bumps both counters, its own first and then the base's, so a deleter that
// ran only the base part would show up as a missing count.
struct Derived : Tracked {
    Derived(int* deaths, int* derivedDeaths) : Tracked(deaths), m_pDerivedDeaths(derivedDeaths) {}
    ~Derived() override { ++*m_pDerivedDeaths; }
    int* m_pDerivedDeaths;
};

struct Texture : lRcCounted {
    // The flags are assigned in the body because m_uFlags is inherited, and an initialiser list
    // cannot name a base's member.
    Texture(uint32_t flags, int* deaths) : m_pDeaths(deaths) { m_uFlags = flags; }
    ~Texture() { ++*m_pDeaths; }
    int* m_pDeaths;
};

} // namespace

TEST(SharedPtr, CopiesShareOneBlockAndDisposeOnce)
{
    int deaths = 0;
    // The pointers themselves live on the heap so that the test can end each one's life at a
    // chosen point.
    auto* a = new lSharedPtr<Tracked>(new Tracked(&deaths));
    lSharedCount* block = a->GetCount();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->m_iStrong, 1);
    EXPECT_EQ(block->m_iWeak, 1);
    auto* b = new lSharedPtr<Tracked>(*a);
    EXPECT_EQ(b->GetCount(), block);
    EXPECT_EQ(b->Get(), a->Get());
    EXPECT_EQ(block->m_iStrong, 2);
    // A second strong owner leaves the weak count at 1; only the strong count follows the number
    // of owners.
    EXPECT_EQ(block->m_iWeak, 1);
    delete a;
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(block->m_iStrong, 1);
    // The snapshot sits directly before the last release so that the difference covers only what
    // deleting b frees. The block goes with it, so its counts cannot be read after that.
    lMemStats before;
    lPlatform_MemStatsGet(&before);
    delete b;
    lMemStats after;
    lPlatform_MemStatsGet(&after);
    EXPECT_EQ(deaths, 1);
    // Object, block and the pointer itself.
    EXPECT_EQ(after.freeCalls - before.freeCalls, 3);
}

TEST(SharedPtr, AssignmentRules)
{
    int deaths = 0;
    lSharedPtr<Tracked> a(new Tracked(&deaths));
    lSharedPtr<Tracked> b(a);
    lSharedCount* block = a.GetCount();

    b = a; // same block: no count changes
    EXPECT_EQ(block->m_iStrong, 2);
    a = a;
    EXPECT_EQ(block->m_iStrong, 2);

    int otherDeaths = 0;
    lSharedPtr<Tracked> c(new Tracked(&otherDeaths));
    b = c; // leaves the first block, joins the second
    EXPECT_EQ(block->m_iStrong, 1);
    EXPECT_EQ(c.GetCount()->m_iStrong, 2);
    EXPECT_EQ(b.Get(), c.Get());

    // An empty source releases the old reference and clears both fields.
    a = lSharedPtr<Tracked>();
    // The first block went from 2 owners to 1 when b left it, and a was that last one, so its
    // object dies here. The saved block pointer must not be read from here on.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(a.GetCount(), nullptr);
    EXPECT_FALSE(a);

    // The second object has two owners, so it outlives this line and dies when b lets go on the
    // next.
    c = lSharedPtr<Tracked>();
    b = lSharedPtr<Tracked>();
    EXPECT_EQ(otherDeaths, 1);
}

TEST(SharedPtr, NullGetsABlockAndBaseKeepsDerivedDeleter)
{
    // A pointer built from an explicit null still owns a block with a strong count of 1, while a
    // default-built one has no block and its copies get none either. A null object therefore does
    // not imply a null block.
    lSharedPtr<Tracked> null(nullptr);
    ASSERT_NE(null.GetCount(), nullptr);
    EXPECT_EQ(null.GetCount()->m_iStrong, 1);
    lSharedPtr<Tracked> empty;
    EXPECT_EQ(empty.GetCount(), nullptr);
    lSharedPtr<Tracked> copyOfEmpty(empty);
    EXPECT_EQ(copyOfEmpty.GetCount(), nullptr);

    int deaths = 0, derivedDeaths = 0;
    {
        lSharedPtr<Derived> d(new Derived(&deaths, &derivedDeaths));
        lSharedPtr<Tracked> base(d);
        EXPECT_EQ(d.GetCount()->m_iStrong, 2);
        // The base pointer already shares d's block, so assigning across types follows the
        // same-block rule and the count stays at 2.
        base = d;
        EXPECT_EQ(d.GetCount()->m_iStrong, 2);
    }
    // Locals die in reverse order, so base lets go first and d makes the last release. One death
    // in each counter shows a single, complete destruction.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(derivedDeaths, 1);
}

TEST(RcPtr, LastReleaseDeletesOnlyWithTheFlag)
{
    struct Case {
        const char* name;
        uint32_t flags;
        bool deleted;
    };
    // The values 7 and 6 differ only in the lowest bit, and only 7 is expected to delete, so that
    // bit decides whatever the other bits hold.
    const Case cases[] = {{"flag clear", 0, false}, {"flag set", lRcFlag_DeleteOnLastRelease, true},
                          {"texture flags", 7, true}, {"other bits only", 6, false}};
    for (const Case& c : cases) {
        int deaths = 0;
        auto* texture = new Texture(c.flags, &deaths);
        EXPECT_EQ(texture->m_iRefCount, 0);
        auto* p = new RcPtr<Texture>(texture);
        EXPECT_EQ(texture->m_iRefCount, 1) << c.name;
        {
            RcPtr<Texture> copy(*p);
            EXPECT_EQ(texture->m_iRefCount, 2) << c.name;
        }
        EXPECT_EQ(texture->m_iRefCount, 1) << c.name;
        EXPECT_EQ(deaths, 0) << c.name;
        delete p;
        EXPECT_EQ(deaths, c.deleted ? 1 : 0) << c.name;
        // After a deletion the texture may no longer be touched, so its count is read, and the
        // object freed by hand, only in the cases that keep it alive.
        if (!c.deleted) {
            EXPECT_EQ(texture->m_iRefCount, 0) << c.name; // alive for its owner
            delete texture;
        }
    }
}

TEST(RcPtr, AssigningNullReleasesTheOldObject)
{
    int deaths = 0;
    auto* kept = new Texture(0, &deaths);
    RcPtr<Texture> a(kept);
    a = RcPtr<Texture>();
    EXPECT_EQ(kept->m_iRefCount, 0);
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(deaths, 0);
    delete kept;

    auto* flagged = new Texture(lRcFlag_DeleteOnLastRelease, &deaths);
    RcPtr<Texture> b(flagged);
    b = RcPtr<Texture>(nullptr);
    // Both textures share this counter: one death comes from the manual delete, the other from the
    // flagged texture's last release.
    EXPECT_EQ(deaths, 2);
    EXPECT_FALSE(b);
}

TEST(RcPtr, SameObjectAssignmentChangesNoCount)
{
    int deaths = 0;
    // Neither texture carries the delete flag, so their counts can still be read after every
    // pointer has gone, and the test frees them itself.
    auto* first = new Texture(0, &deaths);
    auto* second = new Texture(0, &deaths);
    {
        RcPtr<Texture> a(first);
        RcPtr<Texture> b(first);
        EXPECT_EQ(first->m_iRefCount, 2);
        a = a;
        a = b;
        EXPECT_EQ(first->m_iRefCount, 2);
        // The temporary is gone by the end of the statement, which leaves a alone on the second
        // texture and b alone on the first.
        a = RcPtr<Texture>(second);
        EXPECT_EQ(first->m_iRefCount, 1);
        EXPECT_EQ(second->m_iRefCount, 1);
    }
    EXPECT_EQ(first->m_iRefCount, 0);
    EXPECT_EQ(second->m_iRefCount, 0);
    EXPECT_EQ(deaths, 0);
    delete first;
    delete second;
}

TEST(RcPtr, ArraySlotsFollowTheSameRules)
{
    int deaths = 0;
    auto* texture = new Texture(lRcFlag_DeleteOnLastRelease, &deaths);
    {
        lArray<RcPtr<Texture>> slots;
        RcPtr<Texture> held(texture);
        for (int i = 0; i < 40; ++i) // past the first reserve, so slots are moved
            slots.Append(&held, 1);
        // 40 slots plus held make 41. Copying the array adds 40 more for 81, and assigning an
        // empty array to the copy gives those 40 back.
        EXPECT_EQ(texture->m_iRefCount, 41);
        lArray<RcPtr<Texture>> copy(slots);
        EXPECT_EQ(texture->m_iRefCount, 81);
        copy = lArray<RcPtr<Texture>>();
        EXPECT_EQ(texture->m_iRefCount, 41);
    }
    EXPECT_EQ(deaths, 1);
}
