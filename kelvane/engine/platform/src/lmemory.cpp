// Counting allocator over the C run-time heap.
#include "kelvane/platform/lmemory.h"

#include <cstdlib>

namespace Kelvane_lib {

namespace {

lMemStats g_memStats;

void CountNewLive()
{
    ++g_memStats.liveAllocs;
    if (g_memStats.liveAllocs >= g_memStats.peakLiveAllocs)
        g_memStats.peakLiveAllocs = g_memStats.liveAllocs;
}

} // namespace

void* lPlatform_MemAlloc(size_t size)
{
    ++g_memStats.allocCalls;
    CountNewLive();
    return std::malloc(size);
}

void* lPlatform_MemAllocAligned(size_t size, size_t alignment)
{
    ++g_memStats.allocCalls;
    CountNewLive();
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size ? size : 1) != 0)
        return nullptr;
    return block;
}

void* lPlatform_MemRealloc(void* ptr, size_t size)
{
    ++g_memStats.reallocCalls;
    if (!ptr) {
        if (size == 0)
            return nullptr; // realloc(NULL, 0) would hand back a live block nobody frees
        ++g_memStats.liveAllocs;
        return std::malloc(size);
    }
    if (size == 0) {
        --g_memStats.liveAllocs;
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, size);
}

void lPlatform_MemFree(void* ptr)
{
    --g_memStats.liveAllocs;
    ++g_memStats.freeCalls;
    std::free(ptr);
}

void lPlatform_MemStatsGet(lMemStats* out)
{
    if (out)
        *out = g_memStats;
}

} // namespace Kelvane_lib
