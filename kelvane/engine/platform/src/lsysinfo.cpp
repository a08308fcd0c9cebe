// System information from Linux: uname, the host and user names, CPUID, sysinfo and the time-stamp
// counter. Gathered once and kept for the run.
#include "kelvane/platform/lplatform.h"

#include "kelvane/platform/lcpuid.h"
#include "lsysinfo.h"

#include <pwd.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#ifndef KELVANE_BUILD_CONFIG
// Used in the build string when the build does not define a configuration name.
#define KELVANE_BUILD_CONFIG "unknown"
#endif

namespace Kelvane_lib {

namespace {

struct SystemInfo {
    bool gathered;
    char osName[128];
    char computerName[256];
    char userName[256];
    lPlatformCPUInfo cpu;
    int32_t processorCount;
    double cpuSpeed;
    uint32_t physicalMemory;
    uint32_t pageFileSize;
    uint32_t virtualMemory;
};

// Static storage starts out zeroed, so gathered is false and any text whose query fails reads as
// an empty string.
SystemInfo g_info;

// Milliseconds of the monotonic clock, cut to 32 bits, so the value wraps after about 49.7 days.
// Changes to the wall clock do not affect it.
uint32_t TickCount()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// Spins until the millisecond count changes, so the return falls just after a tick edge. Testing
// for a difference rather than for a larger value keeps it correct across the wrap.
uint32_t WaitForTick()
{
    const uint32_t start = TickCount();
    uint32_t now;
    while ((now = TickCount()) == start) {
    }
    return now;
}

uint64_t ReadTimeStamp()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}

// Prefers the registry's figure, given in MHz, and times the processor only when that read fails.
// The result is in Hz.
double MeasureCPUSpeed()
{
    uint32_t value = 0;
    if (lPlatform_RegistryRead("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz", &value, sizeof value))
        return static_cast<double>(value) * 1000000.0;
    uint32_t mhz = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // The first wait lines up with a tick edge and the second spans one whole tick. Starting
        // in mid-tick would count too few cycles.
        WaitForTick();
        const uint64_t start = ReadTimeStamp();
        WaitForTick();
        mhz = lSysInfo_MHzFromTickCycles(ReadTimeStamp() - start);
        // A figure of 100 MHz or less is taken as a bad sample and measured again, up to four
        // times; after that the last one stands. Without a time-stamp counter the result is 0.
        if (mhz > 100)
            break;
    }
    return static_cast<double>(mhz) * 1000000.0;
}

void GatherOSName(char* out, size_t size)
{
    utsname name;
    if (uname(&name) != 0)
        return;
    unsigned major = 0, minor = 0, build = 0;
    // Parsing stops at the first mismatch and later numbers stay 0. A release of
    // "6.8.0-45-generic" gives 6.8 with build 0.
    std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build);
    std::snprintf(out, size, "%s %u.%u (Build: %u)", name.sysname, major, minor, build);
}

void GatherUserName(char* out, size_t size)
{
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    // The name is looked up for the effective user. The entry's strings live in the local buffer,
    // so the name must be copied out before returning.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
        std::snprintf(out, size, "%s", found->pw_name);
}

void GatherMemory(SystemInfo& info)
{
    struct sysinfo memory;
    if (sysinfo(&memory) == 0) {
        // The kernel counts in units of mem_unit bytes. Widening before the multiplication keeps
        // large totals from wrapping where the fields are 32 bits wide.
        info.physicalMemory = lSysInfo_Saturate32(static_cast<uint64_t>(memory.totalram) * memory.mem_unit);
        info.pageFileSize = lSysInfo_Saturate32(static_cast<uint64_t>(memory.totalswap) * memory.mem_unit);
    }
    // The address space a process may use: its limit, else the whole user half of the address space.
    rlimit limit;
    uint64_t space = sizeof(void*) >= 8 ? uint64_t{1} << 47 : uint64_t{1} << 31;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        space = limit.rlim_cur;
    // The 64-bit default of 2^47 bytes always saturates to 0xFFFFFFFF; the 32-bit default of 2^31
    // fits unchanged.
    info.virtualMemory = lSysInfo_Saturate32(space);
}

} // namespace

// Cycles per millisecond divided by 1000 are MHz, and the added 500 rounds to nearest. For 2999600
// cycles, 3000100 * 1000 / 1000000 gives 3000.
uint32_t lSysInfo_MHzFromTickCycles(uint64_t cycles) { return static_cast<uint32_t>((cycles + 500) * 1000 / 1000000); }

uint32_t lSysInfo_Saturate32(uint64_t bytes) { return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes); }

void lPlatform_GatherSystemInfo()
{
    if (g_info.gathered)
        return;
    g_info.gathered = true;
    GatherOSName(g_info.osName, sizeof g_info.osName);
    if (gethostname(g_info.computerName, sizeof g_info.computerName - 1) != 0)
        g_info.computerName[0] = '\0';
    // A host name that fills the buffer may come back without a terminator, so the last byte is
    // always set.
    g_info.computerName[sizeof g_info.computerName - 1] = '\0';
    GatherUserName(g_info.userName, sizeof g_info.userName);
    lPlatform_IdentifyCPU(&g_info.cpu);
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, which is stored as 0 processors.
    g_info.processorCount = processors > 0 ? static_cast<int32_t>(processors) : 0;
    g_info.cpuSpeed = MeasureCPUSpeed();
    GatherMemory(g_info);
}

const char* lPlatform_GetBuildString()
{
#if defined(__x86_64__)
#define KELVANE_BUILD_PLATFORM "Linux x86-64"
#elif defined(__aarch64__)
#define KELVANE_BUILD_PLATFORM "Linux AArch64"
#else
#define KELVANE_BUILD_PLATFORM "Linux"
#endif
#if defined(__clang__)
#define KELVANE_BUILD_COMPILER "Clang " __clang_version__
#else
#define KELVANE_BUILD_COMPILER "GCC " __VERSION__
#endif
    // Adjacent literals and macros join into one constant string, so nothing is built at run time
    // and the pointer stays valid.
    return KELVANE_BUILD_PLATFORM ", static library, " KELVANE_BUILD_CONFIG ", " KELVANE_BUILD_COMPILER
                                  ", built " __DATE__ " " __TIME__;
}

// Like the getters below, it gathers on first use, so no set-up call is needed. The text returned
// lives in g_info and must not be freed.
const char* lPlatform_GetOSName()
{
    lPlatform_GatherSystemInfo();
    return g_info.osName;
}

const char* lPlatform_GetComputerName()
{
    lPlatform_GatherSystemInfo();
    return g_info.computerName;
}

const char* lPlatform_GetUserName()
{
    lPlatform_GatherSystemInfo();
    return g_info.userName;
}

const char* lPlatform_GetCPUName()
{
    lPlatform_GatherSystemInfo();
    return g_info.cpu.m_szName;
}

const char* lPlatform_GetCPUFeatures()
{
    lPlatform_GatherSystemInfo();
    return g_info.cpu.m_szFeatures;
}

double lPlatform_GetCPUSpeed()
{
    lPlatform_GatherSystemInfo();
    return g_info.cpuSpeed;
}

int32_t lPlatform_GetProcessorCount()
{
    lPlatform_GatherSystemInfo();
    return g_info.processorCount;
}

uint32_t lPlatform_GetPhysicalMemory()
{
    lPlatform_GatherSystemInfo();
    return g_info.physicalMemory;
}

uint32_t lPlatform_GetPageFileSize()
{
    lPlatform_GatherSystemInfo();
    return g_info.pageFileSize;
}

uint32_t lPlatform_GetVirtualMemory()
{
    lPlatform_GatherSystemInfo();
    return g_info.virtualMemory;
}

} // namespace Kelvane_lib
