/*
 * Checks the scratch arena through its lists of used and free blocks, its cursor and the
 * platform's allocation count. Memory is carved from the newest used block by moving the cursor;
 * when a request does not fit, a free block is tried before a new one is allocated. Releasing
 * moves blocks to the free list rather than freeing them, so the tests compare block sizes in list
 * order to see which block was chosen.
 */
#include "kelvane/platform/lassert.h"
#include "kelvane/platform/lmemory.h"
#include "kelvane/platform/lscratcharena.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Kelvane_lib;

namespace {

int Allocs()
{
    lMemStats s;
    lPlatform_MemStatsGet(&s);
    return s.allocCalls;
}

// Follows the links from the head, so for the used list the newest block comes first.
std::vector<size_t> Sizes(const lScratchArena::Block* b)
{
    std::vector<size_t> sizes;
    for (; b; b = b->m_pNext)
        sizes.push_back(b->m_uSize);
    return sizes;
}

} // namespace

TEST(ScratchArena, BlocksAreMadeAtTheMinimumOrTheRequest)
{
    lScratchArena arena(200000);
    int before = Allocs();
    void* a = arena.Alloc(100, 16);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Allocs() - before, 1);
    EXPECT_EQ(Sizes(arena.UsedBlocks()), std::vector<size_t>{200000});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);

    // Within the block: an alignment, an addition, no allocation.
    before = Allocs();
    auto* b = static_cast<uint8_t*>(arena.Alloc(3, 1));
    auto* c = static_cast<uint8_t*>(arena.Alloc(8, 64));
    // With alignment 1 there is no padding, so the second piece starts exactly where the first 100
    // bytes end.
    EXPECT_EQ(b, static_cast<uint8_t*>(a) + 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 64, 0u);
    EXPECT_GE(c, b + 3);
    EXPECT_EQ(Allocs(), before);

    // Larger than the minimum: exactly the request plus its alignment.
    void* big = arena.Alloc(300000, 16);
    ASSERT_NE(big, nullptr);
    // 300000 plus the alignment of 16 gives 300016, and the new block goes to the head of the
    // list.
    EXPECT_EQ(Sizes(arena.UsedBlocks()), (std::vector<size_t>{300016, 200000}));
    EXPECT_EQ(arena.Cursor(), static_cast<uint8_t*>(big) + 300000);
}

TEST(ScratchArena, SizeZeroGivesNullAndLeavesTheCursor)
{
    lScratchArena arena(1024);
    EXPECT_EQ(arena.Alloc(0, 16), nullptr);
    // A zero request on a fresh arena must not create its first block either.
    EXPECT_EQ(arena.UsedBlocks(), nullptr);
    ASSERT_NE(arena.Alloc(10, 4), nullptr);
    const uint8_t* cursor = arena.Cursor();
    EXPECT_EQ(arena.Alloc(0, 16), nullptr);
    EXPECT_EQ(arena.Cursor(), cursor);
}

TEST(ScratchArena, ReleasedBlocksAreReusedFirstFitInFirstUseOrder)
{
    lScratchArena arena(1000);
    arena.Alloc(900, 8);  // block 1000
    // The first block has at most 100 bytes left, so this needs a second one.
    arena.Alloc(900, 8);  // block 1000
    arena.Alloc(5000, 8); // block 5008
    // Null stands for the very beginning, so all three blocks are released.
    arena.Release(nullptr);
    EXPECT_EQ(arena.UsedBlocks(), nullptr);
    EXPECT_EQ(arena.Cursor(), nullptr);
    // Newest pushed first, so the oldest comes out at the front.
    EXPECT_EQ(Sizes(arena.FreeBlocks()), (std::vector<size_t>{1000, 1000, 5008}));

    int before = Allocs();
    arena.Alloc(2000, 8); // first fit skips both small blocks
    EXPECT_EQ(Allocs(), before);
    EXPECT_EQ(Sizes(arena.UsedBlocks()), std::vector<size_t>{5008});
    EXPECT_EQ(Sizes(arena.FreeBlocks()), (std::vector<size_t>{1000, 1000}));
    before = Allocs();
    // 5008 - 2000 leaves 3008, too little for 3500, and both free blocks hold 1000, so a block of
    // 3508 is made.
    arena.Alloc(3500, 8); // does not fit the rest of 5008, nor any free block
    EXPECT_EQ(Allocs() - before, 1);
    EXPECT_EQ(Sizes(arena.UsedBlocks()), (std::vector<size_t>{3508, 5008}));
}

TEST(ScratchArena, MarksGiveBackEverythingAfterThem)
{
    lScratchArena arena(256);
    auto* kept = static_cast<uint8_t*>(arena.Alloc(100, 4));
    std::memset(kept, 0xAB, 100);
    const lScratchArena::Mark mark = arena.GetMark();

    // Same block: only the cursor moves back.
    arena.Alloc(50, 4);
    arena.ReleaseToMark(mark);
    EXPECT_EQ(arena.Cursor(), mark.m_pCursor);

    // New blocks go to the free list; the marked block is current again at the marked cursor.
    arena.Alloc(200, 4);
    // With 100 of 256 bytes used, the 200 before this did not fit and took a second block of 256.
    // These 300 exceed the minimum and get 300 + 4 = 304.
    arena.Alloc(300, 4);
    EXPECT_EQ(Sizes(arena.UsedBlocks()), (std::vector<size_t>{304, 256, 256}));
    arena.ReleaseToMark(mark);
    EXPECT_EQ(Sizes(arena.UsedBlocks()), std::vector<size_t>{256});
    // The newest block, 304, is pushed first and the 256 after it, which leaves 256 in front.
    EXPECT_EQ(Sizes(arena.FreeBlocks()), (std::vector<size_t>{256, 304}));
    EXPECT_EQ(arena.Cursor(), mark.m_pCursor);
    EXPECT_EQ(kept[99], 0xAB);
    EXPECT_EQ(arena.Alloc(4, 4), mark.m_pCursor);
}

TEST(ScratchArena, ZeroFillClearsReusedMemory)
{
    lScratchArena arena(64, true);
    auto* p = static_cast<uint8_t*>(arena.Alloc(64, 1));
    std::memset(p, 0xFF, 64);
    arena.Release(nullptr);
    auto* q = static_cast<uint8_t*>(arena.Alloc(64, 1));
    // Without the same address the zeros could come from a fresh block and would prove nothing
    // about clearing reused memory.
    ASSERT_EQ(q, p); // the same block again
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(q[i], 0) << i;

    lScratchArena plain(64);
    auto* r = static_cast<uint8_t*>(plain.Alloc(64, 1));
    std::memset(r, 0xFF, 64);
    plain.Release(nullptr);
    // Without zero fill the old bytes show through, so callers of a plain arena must initialise
    // what they get.
    EXPECT_EQ(static_cast<uint8_t*>(plain.Alloc(64, 1))[0], 0xFF);
}

TEST(ScratchArena, DestructionAndPurgeFreeEveryBlock)
{
    lMemStats before, after;
    lPlatform_MemStatsGet(&before);
    {
        lScratchArena arena(128);
        arena.Alloc(100, 8);
        arena.Alloc(100, 8);
        arena.Release(nullptr);
        // Release only moved the two blocks to the free list; this call gives them back to the
        // platform.
        arena.FreeUnusedBlocks();
        EXPECT_EQ(arena.FreeBlocks(), nullptr);
        arena.Alloc(500, 8);
    }
    lPlatform_MemStatsGet(&after);
    EXPECT_EQ(after.liveAllocs, before.liveAllocs);
    // Two blocks before the purge and one after it make three. The last is still in use when the
    // arena is destroyed, so the destructor must free used blocks too.
    EXPECT_EQ(after.allocCalls - before.allocCalls, 3);
}

TEST(ScratchArena, FailedBlockAllocationIsReportedAndGivesNull)
{
    lScratchArena arena(64);
    ASSERT_NE(arena.Alloc(16, 8), nullptr);
    const uint8_t* cursor = arena.Cursor();
    const int asserts = lPlatform_AssertCount();
    struct Case {
        const char* name;
        size_t size;
    };
    // Past what any allocator gives, and sizes whose header or alignment would wrap around.
    const Case cases[] = {{"huge", SIZE_MAX / 4}, {"wraps with the header", SIZE_MAX - 40}, {"wraps with the alignment", SIZE_MAX - 2}};
    // With the alignment added, SIZE_MAX - 2 + 8 wraps around to 5, which would look like a small
    // request that fits. The sum therefore has to be checked before it is used.
    for (const Case& c : cases) {
        // Starts as non-null so that the null seen afterwards must come from the call.
        void* p = reinterpret_cast<void*>(1);
        const std::string out = CapturedOutput([&] { p = arena.Alloc(c.size, 8); });
        EXPECT_EQ(p, nullptr) << c.name;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(out.rfind("lScratchArena::Alloc: Out of memory", 0), 0u) << c.name << ": " << out;
    }
    EXPECT_EQ(lPlatform_AssertCount() - asserts, 3);
    // The arena goes on from where it was.
    EXPECT_EQ(arena.Cursor(), cursor);
    EXPECT_EQ(Sizes(arena.UsedBlocks()), std::vector<size_t>{64});
    EXPECT_NE(arena.Alloc(16, 8), nullptr);
}
