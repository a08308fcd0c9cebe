// Processor identification through CPUID: vendor, a name chosen from the makers' family and model
// tables (or the brand text), the feature text, and the raw signature and feature words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvane_lib {

struct lPlatformCPUInfo {
    char m_szVendor[13];
    char m_szName[128];
    char m_szFeatures[128];
    uint32_t m_uSignature;   // CPUID 1 EAX
    uint32_t m_uFeatures;    // CPUID 1 EDX
    uint32_t m_uExtSignature; // CPUID 0x80000001 EAX, 0 when absent
    uint32_t m_uExtFeatures;  // CPUID 0x80000001 EDX, 0 when absent
};

// Clears the record, then fills it; it stays empty on a processor without CPUID.
void lPlatform_IdentifyCPU(lPlatformCPUInfo* info);

// The name for a vendor text, family (signature bits 8-11), model (bits 4-7) and brand text
// (empty when the processor has none).
void lPlatform_CPUNameFor(char* out, size_t size, const char* vendor, uint32_t family, uint32_t model,
                          const char* brand);
// The feature names whose bits are set, each followed by a blank.
void lPlatform_CPUFeatureText(char* out, size_t size, const char* vendor, uint32_t features, uint32_t extFeatures);

} // namespace Kelvane_lib
