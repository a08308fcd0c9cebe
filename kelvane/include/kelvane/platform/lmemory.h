// The counting allocator. Every allocation of the program (global new and delete included) passes
// through these three calls so the memory overlay and the post-race dump can report live blocks.
// The counts are kept wider than this record and never overflow; the record shows each one saturated
// at the limits of its 32 bits. Freeing a null pointer and a failed allocation leave the live count alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

struct lMemStats {
    int32_t totalBytes;      // never maintained: reads 0
    int32_t reserved;
    int32_t liveAllocs;      // made minus released
    int32_t peakLiveAllocs;  // highest live count seen by lPlatform_MemAlloc
    int32_t allocCalls;
    int32_t reallocCalls;
    int32_t freeCalls;
};

void* lPlatform_MemAlloc(size_t size);
void* lPlatform_MemRealloc(void* ptr, size_t size);
void lPlatform_MemFree(void* ptr);
// Aligned blocks for over-aligned new; counted like lPlatform_MemAlloc and released by lPlatform_MemFree.
void* lPlatform_MemAllocAligned(size_t size, size_t alignment);

void lPlatform_MemStatsGet(lMemStats* out);
void lPlatform_MemStatsDump();

} // namespace Kelvane_lib
