// The block of lines the game program writes to the log at start: its build, the engine's build and
// what it runs on.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

struct StartupReport {
    const char* m_pGameBuild;   // "Test, hh:mm:ss Mon d yyyy"
    const char* m_pEngineBuild;
    const char* m_pOSName;
    int32_t m_iProcessorCount;
    double m_fCPUSpeed; // Hz
    const char* m_pCPUName;
    const char* m_pCPUFeatures;
    uint32_t m_uPhysicalMemory; // bytes
    uint32_t m_uPageFileSize;
    uint32_t m_uVirtualMemory;
    const char* m_pComputerName;
    const char* m_pUserName;
};

// The build label with the time and date this program was built.
const char* GetGameBuildStamp();
// This program and machine, from the platform layer.
StartupReport GatherStartupReport();
void WriteStartupReport(const StartupReport& report);

} // namespace Kelvane_lib
