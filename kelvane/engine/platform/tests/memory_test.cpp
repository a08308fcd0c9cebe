/*
 * Checks the allocation counters by taking a snapshot before and after an operation and comparing
 * the differences, since the totals belong to the whole process and already include earlier work.
 * It covers the platform calls, the global new and delete that feed the same counters, exhaustion,
 * saturation and the printed summary. Tests that allocate must release what they took, and the
 * saturation test must put the real call counts back.
 */
#include "kelvane/platform/lmemory.h"

#include "lmemcounters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

using namespace Kelvane_lib;

namespace {

lMemStats Stats()
{
    lMemStats s;
    lPlatform_MemStatsGet(&s);
    return s;
}

struct CounterDelta {
    int live, peak, allocs, reallocs, frees;
};

// Keeps the compiler from eliding a new/delete pair.
template <class T>
T* Escape(T* p)
{
    // Handing the pointer to an opaque asm statement that may touch memory forces the allocation
    // to really happen; C++ otherwise lets a matching new and delete be removed, and the counts
    // would not move.
    asm volatile("" : : "g"(p) : "memory");
    return p;
}

CounterDelta Delta(const lMemStats& a, const lMemStats& b)
{
    return {b.liveAllocs - a.liveAllocs, b.peakLiveAllocs - a.peakLiveAllocs, b.allocCalls - a.allocCalls,
            b.reallocCalls - a.reallocCalls, b.freeCalls - a.freeCalls};
}

} // namespace

TEST(Memory, CountersFollowEachCall)
{
    struct Case {
        const char* name;
        void (*op)();
        CounterDelta expected; // peak left out: checked separately
    };
    // Shared by the cases, which must run in the order listed: the first allocates it, the next
    // two grow and free it, a later realloc from null fills it again and the free case releases
    // that block. It is static so that captureless lambdas can reach it.
    static void* block;
    const Case cases[] = {
        {"alloc", [] { block = lPlatform_MemAlloc(16); }, {1, 0, 1, 0, 0}},
        {"realloc grows", [] { block = lPlatform_MemRealloc(block, 64); }, {0, 0, 0, 1, 0}},
        {"realloc to 0 frees", [] { EXPECT_EQ(lPlatform_MemRealloc(block, 0), nullptr); }, {-1, 0, 0, 1, 0}},
        {"realloc null, 0", [] { EXPECT_EQ(lPlatform_MemRealloc(nullptr, 0), nullptr); }, {0, 0, 0, 1, 0}},
        {"realloc null allocates", [] { block = lPlatform_MemRealloc(nullptr, 8); }, {1, 0, 0, 1, 0}},
        {"free", [] { lPlatform_MemFree(block); }, {-1, 0, 0, 0, 1}},
        {"free null counts nothing", [] { lPlatform_MemFree(nullptr); }, {0, 0, 0, 0, 0}},
        {"failed alloc is no live block",
         [] { EXPECT_EQ(lPlatform_MemAlloc(std::numeric_limits<size_t>::max() / 2), nullptr); }, {0, 0, 1, 0, 0}},
        {"failed realloc from null is no live block",
         [] { EXPECT_EQ(lPlatform_MemRealloc(nullptr, std::numeric_limits<size_t>::max() / 2), nullptr); },
         {0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        const lMemStats before = Stats();
        c.op();
        const CounterDelta d = Delta(before, Stats());
        EXPECT_EQ(d.live, c.expected.live) << c.name;
        EXPECT_EQ(d.allocs, c.expected.allocs) << c.name;
        EXPECT_EQ(d.reallocs, c.expected.reallocs) << c.name;
        EXPECT_EQ(d.frees, c.expected.frees) << c.name;
    }
}

TEST(Memory, PeakOnlyFollowsAlloc)
{
    const lMemStats start = Stats();
    void* viaRealloc[8];
    for (void*& p : viaRealloc)
        p = lPlatform_MemRealloc(nullptr, 32);
    const lMemStats afterRealloc = Stats();
    EXPECT_EQ(afterRealloc.liveAllocs, start.liveAllocs + 8);
    // Eight more blocks are live, yet the peak stays where it was, because realloc from null
    // raises only the live count.
    EXPECT_EQ(afterRealloc.peakLiveAllocs, start.peakLiveAllocs);

    void* viaAlloc = lPlatform_MemAlloc(32);
    const lMemStats afterAlloc = Stats();
    // The next plain alloc brings the peak up to date, so it now also covers the eight blocks that
    // came from realloc.
    EXPECT_GE(afterAlloc.peakLiveAllocs, afterAlloc.liveAllocs);
    lPlatform_MemFree(viaAlloc);
    for (void* p : viaRealloc)
        lPlatform_MemFree(p);
}

TEST(Memory, GlobalNewAndDeleteAreCounted)
{
    const lMemStats before = Stats();
    int* one = Escape(new int(3));
    int* many = Escape(new int[10]);
    // An alignment above what plain new guarantees selects the aligned form of operator new, so
    // that overload is shown to be counted as well.
    struct alignas(64) Wide {
        char bytes[64];
    };
    Wide* wide = Escape(new Wide);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    const lMemStats during = Stats();
    delete one;
    delete[] many;
    delete wide;
    const lMemStats after = Stats();
    EXPECT_EQ(during.allocCalls - before.allocCalls, 3);
    EXPECT_EQ(during.liveAllocs - before.liveAllocs, 3);
    EXPECT_EQ(after.liveAllocs, before.liveAllocs);
}

TEST(Memory, ExhaustedNewThrows)
{
    // The size is volatile so that the compiler cannot evaluate or reject the request in advance;
    // it must fail at run time.
    EXPECT_THROW(
        {
            volatile size_t huge = size_t(1) << 62;
            char* p = Escape(new char[huge]);
            delete[] p;
        },
        std::bad_alloc);
    // The nothrow form has to return null for the same request instead of throwing.
    char* q = Escape(new (std::nothrow) char[size_t(1) << 62]);
    EXPECT_EQ(q, nullptr);
}

TEST(Memory, CallCountersSaturateInsteadOfOverflowing)
{
    constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
    // Two rounds are needed: starting at one below the limit, the first reaches it and the second
    // tries to pass it. Each round frees its block, so the live count ends unchanged.
    const auto callEach = [] {
        for (int i = 0; i < 2; ++i)
            lPlatform_MemFree(lPlatform_MemRealloc(lPlatform_MemAlloc(8), 16));
    };
    // The exchange installs new counts and returns the old ones, kept here to be restored below.
    const lMemCallCounts saved = lPlatform_MemCallCountsExchange({kMax32 - 1, kMax32 - 1, kMax32 - 1});
    callEach();
    // The counts have passed the 32-bit limit by one, but the statistics are narrower and must
    // stay at that limit rather than turn negative.
    const lMemStats past32 = Stats();
    lPlatform_MemCallCountsExchange({kMax64 - 1, kMax64 - 1, kMax64 - 1});
    callEach();
    const lMemStats at64 = Stats();
    // Restores the real counts and, in the same step, fetches the 64-bit values, which must have
    // stopped at their own maximum.
    const lMemCallCounts inner = lPlatform_MemCallCountsExchange(saved);
    for (const lMemStats& s : {past32, at64}) {
        EXPECT_EQ(s.allocCalls, kMax32);
        EXPECT_EQ(s.reallocCalls, kMax32);
        EXPECT_EQ(s.freeCalls, kMax32);
    }
    EXPECT_EQ(inner.allocCalls, kMax64);
    EXPECT_EQ(inner.freeCalls, kMax64);
}

TEST(Memory, DumpPrintsSummaryOnly)
{
    testing::internal::CaptureStdout();
    // Read after the capture has started, because starting it may itself allocate through the
    // counted new.
    const int live = Stats().liveAllocs;
    lPlatform_MemStatsDump();
    const std::string out = testing::internal::GetCapturedStdout();
    char expected[128];
    std::snprintf(expected, sizeof expected, "Memory stats dump %d allocations 0 (0k)\n", live);
    EXPECT_EQ(out, expected);
}
