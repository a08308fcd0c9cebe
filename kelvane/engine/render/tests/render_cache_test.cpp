// The buffer cache's ring on its own: placement, alignment, eviction and ageing, without a device.
#include "kelvane/platform/lassert.h"
#include "kelvane/render/lrmemcachepc.h"

#include <gtest/gtest.h>

#include <memory>

using Kelvane_lib::lrMemCachePC;
using Item = lrMemCachePC::Item;

namespace {

// Takes items through the life the buffer cache gives them: Cache places an item and locks it for
// the frame, Update ends the frame and ages the scores, and Free or the end of the owner gives the
// room back. The results are read from the item's own fields, since the cache writes offset,
// buffer index, score and loaded flag into it. No buffer is needed, because the cache only hands
// out offsets.
Item Sized(uint32_t size, uint32_t stride)
{
    Item i;
    i.m_uSize = size;
    i.m_uStride = stride;
    return i;
}

// Items live in their owners, so the tests keep them in a fixed array.
struct Owners {
    Item items[8];
    // Sets size and stride only, leaving the fields the cache fills in as they are.
    Item& Add(int i, uint32_t size, uint32_t stride = 1)
    {
        items[i].m_uSize = size;
        items[i].m_uStride = stride;
        return items[i];
    }
};

TEST(BufferCache, PlacesFromTheStartAlignedToTheStride)
{
    lrMemCachePC cache;
    cache.Init(0, 1000, 2, "Test");
    Owners o;
    ASSERT_TRUE(cache.Cache(o.Add(0, 100, 4)));
    EXPECT_EQ(o.items[0].m_uOffset, 0u);
    EXPECT_EQ(o.items[0].m_uBufferIndex, 0u);
    EXPECT_TRUE(cache.IsCached(o.items[0]));
    EXPECT_GE(o.items[0].m_uScore, lrMemCachePC::kLocked) << "locked for the frame";
    ASSERT_TRUE(cache.Cache(o.Add(1, 72, 36)));
    EXPECT_EQ(o.items[1].m_uOffset, 108u) << "the first multiple of 36 after 100";
    // Binding again in the frame changes nothing.
    ASSERT_TRUE(cache.Cache(o.items[1]));
    EXPECT_EQ(o.items[1].m_uOffset, 108u);
    // The score starts as the size in bytes, here 72, with the lock added on top. Binding again
    // must not add the lock twice.
    EXPECT_EQ(o.items[1].m_uScore, 72u + lrMemCachePC::kLocked);
}

TEST(BufferCache, RunsNeverSpanBuffers)
{
    lrMemCachePC cache;
    cache.Init(0, 1000, 2, "Test");
    Owners o;
    ASSERT_TRUE(cache.Cache(o.Add(0, 900)));
    ASSERT_TRUE(cache.Cache(o.Add(1, 900)));
    // Offsets count through all the buffers: with 1000 bytes each, 1000 is the first byte of
    // buffer 1.
    EXPECT_EQ(o.items[1].m_uOffset, 1000u) << "the second buffer";
    EXPECT_EQ(o.items[1].m_uBufferIndex, 1u);
    EXPECT_FALSE(cache.Cache(o.Add(2, 200))) << "the 100 bytes left in each buffer do not join up";
    EXPECT_FALSE(cache.Cache(o.Add(3, 1001))) << "larger than one buffer";
    EXPECT_TRUE(cache.Cache(o.Add(4, 100)));
    EXPECT_EQ(o.items[4].m_uOffset, 900u);
}

TEST(BufferCache, EvictsTheLongUnusedAndNeverWhatIsLocked)
{
    lrMemCachePC cache;
    cache.Init(0, 1000, 1, "Test");
    Owners o;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(cache.Cache(o.Add(i, 300)));
    // Three items of 300 leave 100 bytes free, and none of the three may be evicted yet.
    EXPECT_FALSE(cache.Cache(o.Add(3, 300))) << "everything is locked in this frame";
    EXPECT_FALSE(o.items[3].m_bLoaded);
    // Items 0 and 2 are used in each frame and keep a score of 300. Item 1 loses its lock and is
    // then halved twice: 300, 150, 75.
    for (int frame = 0; frame < 3; ++frame) {
        cache.Update();
        ASSERT_TRUE(cache.Cache(o.items[0]));
        ASSERT_TRUE(cache.Cache(o.items[2]));
    }
    EXPECT_LT(o.items[1].m_uScore, 300u) << "the unused item ages";
    // This takes the lock off items 0 and 2 as well, so item 1 goes because its score is the
    // lowest and not because it is the only one free to go.
    cache.Update();
    ASSERT_TRUE(cache.Cache(o.items[3]));
    EXPECT_EQ(o.items[3].m_uOffset, 300u) << "in place of the unused item";
    EXPECT_FALSE(o.items[1].m_bLoaded);
    EXPECT_EQ(o.items[1].m_pCache, nullptr);
    EXPECT_EQ(o.items[1].m_uSize, 300u) << "size and stride stay for the next upload";
    EXPECT_TRUE(cache.IsCached(o.items[0]));
    EXPECT_TRUE(cache.IsCached(o.items[2]));
}

TEST(BufferCache, AgeingUnlocksThenHalvesTowardsZero)
{
    lrMemCachePC cache;
    cache.Init(0, 1000, 1, "Test");
    Item item = Sized(400, 4);
    ASSERT_TRUE(cache.Cache(item));
    cache.Update();
    EXPECT_EQ(item.m_uScore, 400u) << "the lock goes first";
    cache.Update();
    EXPECT_EQ(item.m_uScore, 200u) << "two frames after its use: halved";
    cache.Update();
    EXPECT_EQ(item.m_uScore, 100u);
    ASSERT_TRUE(cache.Cache(item));
    EXPECT_EQ(item.m_uScore, 100u + lrMemCachePC::kLocked) << "a use locks without restoring the score";
    cache.Update();
    cache.Update();
    // The first update took the lock away and the second halved 100.
    EXPECT_EQ(item.m_uScore, 50u);
    EXPECT_EQ(cache.GetFrameCount(), 5u);
}

TEST(BufferCache, ACacheWithoutBuffersPlacesNothing)
{
    lrMemCachePC cache;
    cache.Init(0, 1000, 0, "Empty");
    Item item = Sized(16, 4);
    EXPECT_FALSE(cache.Cache(item));
    EXPECT_FALSE(item.m_bLoaded);
    // Ageing and freeing must also work on an empty ring.
    cache.Update();
    cache.FreeAll();
    EXPECT_EQ(cache.GetFrameCount(), 1u);
}

TEST(BufferCache, FreeingAndOwnersGoingLeaveTheRingWhole)
{
    lrMemCachePC cache;
    cache.Init(0, 1000, 1, "Test");
    {
        // The item's destructor has to take it off the ring, or the cache would keep the address
        // of an object that is gone.
        auto owner = std::make_unique<Item>();
        owner->m_uSize = 500;
        owner->m_uStride = 1;
        ASSERT_TRUE(cache.Cache(*owner));
        // The owner goes without freeing its item.
    }
    // As large as the whole buffer, so it fits only if nothing of the old item is left.
    Item next = Sized(1000, 1);
    cache.Update();
    ASSERT_TRUE(cache.Cache(next)) << "the room of the item that went is free";
    EXPECT_EQ(next.m_uOffset, 0u);
    cache.Free(next);
    EXPECT_FALSE(next.m_bLoaded);
    EXPECT_EQ(next.m_uScore, 0u);
    // Freeing what this cache does not hold is an engine assert and changes nothing.
    const int asserts = Kelvane_lib::lPlatform_AssertCount();
    cache.Free(next);
    EXPECT_GT(Kelvane_lib::lPlatform_AssertCount(), asserts);
    // A copy of a placed item is a new owner's item, not a second placement.
    ASSERT_TRUE(cache.Cache(next));
    Item copy = next;
    EXPECT_FALSE(copy.m_bLoaded);
    EXPECT_EQ(copy.m_pCache, nullptr);
}

TEST(BufferCache, AnItemMovesBetweenCaches)
{
    lrMemCachePC a, b;
    a.Init(0, 1000, 1, "A");
    b.Init(0, 1000, 1, "B");
    Item item = Sized(100, 4);
    ASSERT_TRUE(a.Cache(item));
    // Nobody frees the item from a first: placing it in b has to release its room in a.
    ASSERT_TRUE(b.Cache(item));
    EXPECT_EQ(item.m_pCache, &b);
    EXPECT_FALSE(a.IsCached(item));
    Item fills = Sized(1000, 1);
    a.Update();
    EXPECT_TRUE(a.Cache(fills)) << "a holds nothing any more";
}

} // namespace
