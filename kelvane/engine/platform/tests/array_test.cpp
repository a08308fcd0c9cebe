/*
 * Checks how lArray sizes its store, copies itself, and constructs and destroys its elements. The
 * int tests pin exact reserve numbers, so a change to the growth rule shows up here. The lString
 * tests use elements that own heap memory, so a missed destructor or a bitwise copy would upset
 * the allocation counts or the texts. The last test covers stores of fixed capacity, which refuse
 * to grow and return -1.
 */
#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kelvane_lib;

TEST(Array, GrowthSequence)
{
    lArray<int> a;
    EXPECT_EQ(a.Data(), nullptr);
    std::vector<int> reallocAt;
    int lastReserve = 0;
    for (int i = 0; i < 80; ++i) {
        EXPECT_EQ(a.Append(i), i);
        if (a.Reserve() != lastReserve) {
            reallocAt.push_back(a.Size());
            lastReserve = a.Reserve();
        }
    }
    // The sizes at which the store moved fit a reserve of n + 3n/8 + 16 in whole numbers: 1 gives
    // 17, 18 gives 40 and 41 gives 72, so the next moves come at 18, 41 and 73.
    EXPECT_EQ(reallocAt, (std::vector<int>{1, 18, 41, 73}));
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(a[i], i);

    lArray<int> b;
    b.CheckReserveGrow(1);
    EXPECT_EQ(b.Reserve(), 17);
    b.CheckReserveGrow(17);
    EXPECT_EQ(b.Reserve(), 17) << "n not above the reserve changes nothing";
    b.CheckReserveGrow(18);
    EXPECT_EQ(b.Reserve(), 40);
}

TEST(Array, ShrinkAndReserveRules)
{
    lArray<int> a;
    // An explicit reserve is taken exactly, without the slack that growth adds, so 100 appends fit
    // without a move.
    a.SetReserve(100);
    for (int i = 0; i < 100; ++i)
        a.Append(i);
    EXPECT_EQ(a.Reserve(), 100);
    a.Remove(3, 0);
    EXPECT_EQ(a.Reserve(), 100) << "removing nothing keeps the reserve";
    a.Remove(5, 90);
    EXPECT_EQ(a.Size(), 10);
    // Shrinking leaves the same slack as growing: 10 + 3 + 16 = 29.
    EXPECT_EQ(a.Reserve(), 29);
    const int expected[] = {0, 1, 2, 3, 4, 95, 96, 97, 98, 99};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a[i], expected[i]);

    a.Reset(0);
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(a.Reserve(), 0);
    a.Append(5);
    EXPECT_NE(a.Data(), nullptr);
    // Destroys the elements but keeps the store, unlike Reset(0) above and SetReserve(0) below,
    // which both give it up.
    a.DestroyElements();
    EXPECT_EQ(a.Size(), 0);
    EXPECT_EQ(a.Reserve(), 17);
    a.SetReserve(0);
    EXPECT_EQ(a.Data(), nullptr);
}

TEST(Array, CopyAndAssignFitTheStore)
{
    lArray<lString> longer, shorter;
    for (const char* s : {"a", "b", "c", "d", "e"})
        longer.Append(lString(s));
    shorter.Append(lString("x"));
    shorter.Append(lString("y"));

    lArray<lString> copy(longer);
    // A copy reserves just its size, with no slack; assignment does the same below, whether the
    // target shrinks or grows.
    EXPECT_EQ(copy.Reserve(), 5);
    EXPECT_STREQ(copy[4].CStr(), "e");

    copy = shorter;
    EXPECT_EQ(copy.Size(), 2);
    EXPECT_EQ(copy.Reserve(), 2);
    EXPECT_STREQ(copy[1].CStr(), "y");

    copy = longer;
    EXPECT_EQ(copy.Size(), 5);
    EXPECT_EQ(copy.Reserve(), 5);
    EXPECT_STREQ(copy[0].CStr(), "a");
    // Self-assignment must not destroy the elements it is about to copy.
    copy = copy;
    EXPECT_EQ(copy.Size(), 5);
}

TEST(Array, ElementsAreConstructedAndDestroyed)
{
    lMemStats before, after;
    lPlatform_MemStatsGet(&before);
    {
        // The inner scope destroys the array and the string before the second reading, so an equal
        // live count means that every element freed its buffer.
        lArray<lString> names;
        lString value("name");
        names.Append(&value, 3);
        names.AddDefault(2);
        EXPECT_STREQ(names[2].CStr(), "name");
        EXPECT_STREQ(names[4].CStr(), "");
        for (int i = 0; i < 40; ++i)
            names.Append(names[0]); // a value inside the store survives the store moving
        // Three copies, two defaults and 40 appends make 45 elements, so 44 is the last index and
        // removing 43 leaves two.
        EXPECT_STREQ(names[44].CStr(), "name");
        names.Remove(0, 43);
        EXPECT_EQ(names.Size(), 2);
    }
    lPlatform_MemStatsGet(&after);
    EXPECT_EQ(after.liveAllocs, before.liveAllocs);
}

TEST(Array, InObjectStoreRefusesToOverflow)
{
    struct Contact {
        float v[8];
    };
    lArray<Contact, CacheStaticMemArrayTrait<320>> cache; // room for 10
    EXPECT_EQ(cache.kCapacity, 10);
    lMemStats before, after;
    lPlatform_MemStatsGet(&before);
    // AddDefault returns the index of the first new element, hence 0 here and 4 for the next six.
    EXPECT_EQ(cache.AddDefault(4), 0);
    // The reserve follows the size asked for, not the capacity of 10.
    EXPECT_EQ(cache.Reserve(), 4);
    EXPECT_EQ(cache.AddDefault(6), 4);
    const int assertsBefore = lPlatform_AssertCount();
    EXPECT_EQ(cache.AddDefault(1), -1) << "growth past the store is refused";
    EXPECT_EQ(cache.Append(Contact{}), -1);
    EXPECT_EQ(cache.Size(), 10);
    EXPECT_GT(lPlatform_AssertCount(), assertsBefore);
    lPlatform_MemStatsGet(&after);
    EXPECT_EQ(after.allocCalls, before.allocCalls) << "in-object stores never allocate";
    EXPECT_EQ(after.reallocCalls, before.reallocCalls);
    EXPECT_EQ(reinterpret_cast<char*>(cache.Data()) >= reinterpret_cast<char*>(&cache), true);

    lArray<int, FixedMemArrayTrait<400>> fixed;
    fixed.AddDefault(1);
    // 400 bytes hold 100 ints, and the first element already reserves them all.
    EXPECT_EQ(fixed.Reserve(), 100) << "a fixed-memory store reserves all of itself";
    cache.Clear();
    EXPECT_EQ(cache.Data(), nullptr);
}
