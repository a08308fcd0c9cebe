// Counting allocator over the C run-time heap.
#include "kelvane/platform/lmemory.h"

#include "lmemcounters.h"

#include <cstdlib>
#include <limits>

namespace Kelvane_lib {

namespace {

// Counted in 64 bits, which a program never fills, and saturating all the same so that no count can
// overflow; the 32-bit record handed out saturates at its own limits.
struct Counters {
    int64_t live, peak, allocCalls, reallocCalls, freeCalls;
};
Counters g_counters;

constexpr int64_t kMaxCount = std::numeric_limits<int64_t>::max();

void Bump(int64_t& count)
{
    if (count < kMaxCount)
        ++count;
}

// Only blocks that exist are live: a failed allocation counts its call and nothing else.
void* CountedNewBlock(void* block, bool updatePeak)
{
    if (!block)
        return nullptr;
    Bump(g_counters.live);
    if (updatePeak && g_counters.live >= g_counters.peak)
        g_counters.peak = g_counters.live;
    return block;
}

int32_t Clamp32(int64_t v)
{
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
}

} // namespace

void* lPlatform_MemAlloc(size_t size)
{
    Bump(g_counters.allocCalls);
    return CountedNewBlock(std::malloc(size), true);
}

void* lPlatform_MemAllocAligned(size_t size, size_t alignment)
{
    Bump(g_counters.allocCalls);
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size ? size : 1) != 0)
        return nullptr;
    return CountedNewBlock(block, true);
}

void* lPlatform_MemRealloc(void* ptr, size_t size)
{
    Bump(g_counters.reallocCalls);
    if (!ptr) {
        if (size == 0)
            return nullptr; // realloc(NULL, 0) would hand back a live block nobody frees
        return CountedNewBlock(std::malloc(size), false);
    }
    if (size == 0) {
        --g_counters.live;
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, size);
}

// Freeing nothing releases nothing, so it is not counted (delete of a null pointer comes here).
void lPlatform_MemFree(void* ptr)
{
    if (!ptr)
        return;
    --g_counters.live;
    Bump(g_counters.freeCalls);
    std::free(ptr);
}

void lPlatform_MemStatsGet(lMemStats* out)
{
    if (!out)
        return;
    *out = lMemStats{};
    out->liveAllocs = Clamp32(g_counters.live);
    out->peakLiveAllocs = Clamp32(g_counters.peak);
    out->allocCalls = Clamp32(g_counters.allocCalls);
    out->reallocCalls = Clamp32(g_counters.reallocCalls);
    out->freeCalls = Clamp32(g_counters.freeCalls);
}

lMemCallCounts lPlatform_MemCallCountsExchange(const lMemCallCounts& counts)
{
    const lMemCallCounts old = {g_counters.allocCalls, g_counters.reallocCalls, g_counters.freeCalls};
    g_counters.allocCalls = counts.allocCalls;
    g_counters.reallocCalls = counts.reallocCalls;
    g_counters.freeCalls = counts.freeCalls;
    return old;
}

} // namespace Kelvane_lib
