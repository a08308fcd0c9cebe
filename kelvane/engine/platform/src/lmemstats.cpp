// The statistics dump, kept apart from the allocator so the allocator links without the log.
#include "kelvane/platform/llog.h"
#include "kelvane/platform/lmemory.h"

namespace Kelvane_lib {

namespace {

// Allocation-site records; nothing fills them, so the dump prints only its summary line.
struct SiteRecord {
    const char* file;
    const char* function;
    int32_t line;
    int32_t bytes;
    int32_t count;
};
SiteRecord g_siteRecords[4000];
int g_siteRecordCount;

} // namespace

void lPlatform_MemStatsDump()
{
    lMemStats stats;
    lPlatform_MemStatsGet(&stats);
    lPrintf("Memory stats dump %d allocations %d (%dk)\n", stats.liveAllocs, stats.totalBytes, stats.totalBytes / 1000);
    for (int i = 0; i < g_siteRecordCount; ++i) {
        const SiteRecord& r = g_siteRecords[i];
        if (r.bytes > 0)
            lPrintf("%s(%d) : %s : %d (%dk) (%d allocs)\n", r.file, r.line, r.function, r.bytes, r.bytes / 1000,
                    r.count);
    }
}

} // namespace Kelvane_lib
