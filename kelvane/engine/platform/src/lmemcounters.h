// For tests only: the allocator's call counters set directly, so that their limits can be reached
// without 2^31 calls.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

struct lMemCallCounts {
    int64_t allocCalls, reallocCalls, freeCalls;
};

// Sets the three call counters and returns what they held.
lMemCallCounts lPlatform_MemCallCountsExchange(const lMemCallCounts& counts);

} // namespace Kelvane_lib
