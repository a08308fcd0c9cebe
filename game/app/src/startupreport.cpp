/*
 * Collects facts about the build and the machine in one record and writes them to the log as an
 * aligned block. GatherStartupReport fills the record and WriteStartupReport prints it. The record
 * holds plain pointers to its strings, which must stay valid until it is written.
 */
#include "startupreport.h"

#include "kelvane/platform/llog.h"
#include "kelvane/platform/lplatform.h"

#include <climits>
#include <cstdio>

namespace Kelvane_lib {

namespace {

constexpr uint32_t kMegabyte = 1024000; // as the report has always divided

// Drops the fraction, so 2400.9e6 Hz gives 2400. The negated comparison also turns NaN into 0, and
// large values stop at INT_MAX because converting an out-of-range double to int is undefined.
int SpeedMhz(double hertz)
{
    const double mhz = hertz * 1e-6;
    if (!(mhz > 0.0))
        return 0;
    return mhz < static_cast<double>(INT_MAX) ? static_cast<int>(mhz) : INT_MAX;
}

} // namespace

const char* GetGameBuildStamp()
{
    static char stamp[48];
    // The buffer is built on the first call and returned as it is by later ones.
    if (!stamp[0]) {
        // __DATE__ pads a one-digit day with a blank: "Mmm dd yyyy".
        char month[4] = {};
        int day = 0, year = 0;
        // %d skips the padding blank, so a one-digit day prints without it; %3s leaves room for
        // the terminator in month.
        std::sscanf(__DATE__, "%3s %d %d", month, &day, &year);
        std::snprintf(stamp, sizeof stamp, "Test, %s %s %d %d", __TIME__, month, day, year);
    }
    return stamp;
}

StartupReport GatherStartupReport()
{
    StartupReport r;
    r.m_pGameBuild = GetGameBuildStamp();
    r.m_pEngineBuild = lPlatform_GetBuildString();
    r.m_pOSName = lPlatform_GetOSName();
    r.m_iProcessorCount = lPlatform_GetProcessorCount();
    r.m_fCPUSpeed = lPlatform_GetCPUSpeed();
    r.m_pCPUName = lPlatform_GetCPUName();
    r.m_pCPUFeatures = lPlatform_GetCPUFeatures();
    r.m_uPhysicalMemory = lPlatform_GetPhysicalMemory();
    r.m_uPageFileSize = lPlatform_GetPageFileSize();
    r.m_uVirtualMemory = lPlatform_GetVirtualMemory();
    r.m_pComputerName = lPlatform_GetComputerName();
    r.m_pUserName = lPlatform_GetUserName();
    return r;
}

void WriteStartupReport(const StartupReport& r)
{
    lPrintSeparator();
    lPrintf("Game Build   : %s\n", r.m_pGameBuild);
    lPrintf("Engine Build : %s\n", r.m_pEngineBuild);
    lPrintSeparator();
    lPrintf("Platform     : %s\n", r.m_pOSName);
    lPrintf("Processor    : %d x %dMhz %s\n", static_cast<int>(r.m_iProcessorCount), SpeedMhz(r.m_fCPUSpeed),
            r.m_pCPUName);
    lPrintf("Features     : %s\n", r.m_pCPUFeatures);
    // Dividing first keeps the casts in range: the largest 32-bit value gives 4194. 536870912
    // bytes print as 524M.
    lPrintf("Memory       : Physical = %dM, Page File = %dM, Virtual = %dM\n",
            static_cast<int>(r.m_uPhysicalMemory / kMegabyte), static_cast<int>(r.m_uPageFileSize / kMegabyte),
            static_cast<int>(r.m_uVirtualMemory / kMegabyte));
    lPrintf("Computer     : %s\n", r.m_pComputerName);
    lPrintf("User         : %s\n", r.m_pUserName);
    lPrintSeparator();
}

} // namespace Kelvane_lib
