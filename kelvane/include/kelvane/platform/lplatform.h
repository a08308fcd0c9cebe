// Platform services: the start-up hook, the one-message pump, registry reads, the build string and the
// system information printed at start-up (gathered once, on the first getter call).
#pragma once

#include <cstdint>

namespace Kelvane_lib {

void lPlatform_Init();
// Removes and dispatches at most one pending window message; false when it was the quit message.
bool lPlatform_PumpMessages();
// Reads a value below HKEY_LOCAL_MACHINE into the buffer (at most size bytes); true when it was read.
bool lPlatform_RegistryRead(const char* keyPath, const char* valueName, void* buffer, uint32_t size);

const char* lPlatform_GetBuildString();

void lPlatform_GatherSystemInfo();
const char* lPlatform_GetOSName();
const char* lPlatform_GetComputerName();
const char* lPlatform_GetUserName();
const char* lPlatform_GetCPUName();
const char* lPlatform_GetCPUFeatures();
double lPlatform_GetCPUSpeed(); // Hz
int32_t lPlatform_GetProcessorCount();
// Totals in bytes, saturated at 0xFFFFFFFF.
uint32_t lPlatform_GetPhysicalMemory();
uint32_t lPlatform_GetPageFileSize();
uint32_t lPlatform_GetVirtualMemory();

} // namespace Kelvane_lib
