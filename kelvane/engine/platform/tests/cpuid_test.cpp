/*
 * Tests the processor naming, the feature text and the system information built on them. The
 * tables feed made-up identification values to the pure functions, so their results do not depend
 * on the processor running the tests. The last test queries the real machine and can therefore
 * check only loose facts, such as non-empty names and positive sizes.
 */
#include "kelvane/platform/lcpuid.h"
#include "kelvane/platform/lplatform.h"
#include "lsysinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/utsname.h>

using namespace Kelvane_lib;

// A known vendor and family decide the name even when a brand string is present. The brand is
// used, unchanged and with its spaces, only for families of the two known vendors that have no
// names of their own. Vendors are compared case-sensitively, and an unknown vendor is reported by
// name while its brand is ignored.
TEST(CPUName, ChosenByVendorFamilyModelAndBrand)
{
    struct Case {
        const char* vendor;
        uint32_t family, model;
        const char* brand;
        const char* name;
    };
    // The names are fixed texts, so the model number in one need not equal the model passed in:
    // AMD family 15, model 4 expects "(Model 5)".
    const Case cases[] = {
        {"AuthenticAMD", 15, 4, "AMD Ryzen 9 7950X", "AMD Athlon(tm) 64 Processor (Model 5)"},
        {"AuthenticAMD", 15, 9, "AMD Ryzen 9 7950X", "AMD Athlon(tm) or Opteron(tm) Processor, Unknown model"},
        {"AuthenticAMD", 4, 12, "", "Am486(r) or Am586(r) Processor"},
        {"AuthenticAMD", 5, 13, "", "AMD-K6-2+(r) or AMD-K6-III+(r) Processor (Model 9)"},
        {"AuthenticAMD", 6, 1, "", "AMD Athlon(tm) Processor (Model 1)"},
        {"AuthenticAMD", 6, 5, "", "AMD Athlon(tm) (or Athlon XP/MP) or Duron(tm) Processor, Unknown model"},
        {"AuthenticAMD", 7, 0, "Some AMD brand", "Some AMD brand"},
        {"AuthenticAMD", 7, 0, "", "Unknown AMD Processor"},
        {"GenuineIntel", 4, 6, "", "Intel486(tm) Class Processor, Unknown model"},
        {"GenuineIntel", 5, 4, "", "Intel Pentium(r) Processor with MMX"},
        {"GenuineIntel", 6, 10, "Intel(R) Core(TM) i7", "Intel Pentium(r) III Xeon Processor (Model A)"},
        {"GenuineIntel", 6, 14, "Intel(R) Core(TM) i7", "Intel Pentium(r) Pro/II/III Class Processor, Unknown model"},
        {"GenuineIntel", 15, 1, "", "Intel Pentium(r) 4 Processor (or Xeon / Xeon MP, 0.18micron))"},
        {"GenuineIntel", 3, 0, "  Intel brand  ", "  Intel brand  "},
        {"GenuineIntel", 3, 0, "", "Unknown Intel Processor"},
        {"CentaurHauls", 6, 9, "VIA Nehemiah", "Unknown Processor (vendor CentaurHauls)"},
        {"genuineintel", 6, 9, "", "Unknown Processor (vendor genuineintel)"},
    };
    for (const Case& c : cases) {
        char name[128];
        lPlatform_CPUNameFor(name, sizeof name, c.vendor, c.family, c.model, c.brand);
        EXPECT_STREQ(name, c.name) << c.vendor << " " << c.family << "/" << c.model;
    }
}

// Each name is followed by a space, the last one too. 3DNOW! comes from extended bit 31 for either
// vendor and stands before SSE, while extended bits 22 and 30 count only for AMD.
TEST(CPUName, FeatureTextInItsOrder)
{
    struct Case {
        const char* vendor;
        uint32_t features, extFeatures;
        const char* text;
    };
    const Case cases[] = {
        {"GenuineIntel", 0, 0, ""},
        {"GenuineIntel", (1u << 0) | (1u << 4) | (1u << 8) | (1u << 15) | (1u << 23) | (1u << 24) | (1u << 25) |
                             (1u << 26) | (1u << 28),
         0xFFFFFFFFu & ~(1u << 31), "FPU TSC CMPXCHG8B CMOV MMX FXSAVE SSE SSE2 HTT "},
        {"GenuineIntel", 1u << 25, 1u << 31, "3DNOW! SSE "},
        {"AuthenticAMD", 1u << 0, (1u << 22) | (1u << 30) | (1u << 31), "FPU 3DNOW! AMD-MMX AMD-3DNOW!-EXT "},
        {"GenuineIntel", 0, (1u << 22) | (1u << 30), ""},
    };
    for (const Case& c : cases) {
        char text[128];
        lPlatform_CPUFeatureText(text, sizeof text, c.vendor, c.features, c.extFeatures);
        EXPECT_STREQ(text, c.text) << c.vendor << " " << std::hex << c.features;
    }
}

TEST(SystemInfo, ClockArithmeticDoesNotWrap)
{
    struct Case {
        uint64_t cycles;
        uint32_t mhz;
    };
    // The cycles of one millisecond; 32-bit products would wrap from about 4.3 GHz up.
    const Case cases[] = {{0, 0}, {499, 0}, {500, 1}, {2999600, 3000}, {5000000, 5000}, {12345678, 12346}};
    for (const Case& c : cases)
        EXPECT_EQ(lSysInfo_MHzFromTickCycles(c.cycles), c.mhz) << c.cycles;
}

// Plain truncation would report 16 GB as 0 and 4 GB plus 5 bytes as 5. Sizes up to 0xFFFFFFFF must
// pass through unchanged.
TEST(SystemInfo, MemorySizesSaturate)
{
    EXPECT_EQ(lSysInfo_Saturate32(0), 0u);
    EXPECT_EQ(lSysInfo_Saturate32(0xFFFFFFFFull), 0xFFFFFFFFu);
    EXPECT_EQ(lSysInfo_Saturate32(16ull << 30), 0xFFFFFFFFu);
    EXPECT_EQ(lSysInfo_Saturate32((4ull << 30) + 5), 0xFFFFFFFFu);
    EXPECT_EQ(lSysInfo_Saturate32(3ull << 30), 3u << 30);
}

TEST(SystemInfo, GatheredFromThisMachine)
{
    utsname name;
    ASSERT_EQ(uname(&name), 0);
    // Only the start is compared, because the version and build numbers follow the system name.
    EXPECT_EQ(std::strncmp(lPlatform_GetOSName(), name.sysname, std::strlen(name.sysname)), 0) << lPlatform_GetOSName();
    EXPECT_NE(std::strstr(lPlatform_GetOSName(), " (Build: "), nullptr);
    EXPECT_GE(lPlatform_GetProcessorCount(), 1);
    EXPECT_GT(lPlatform_GetPhysicalMemory(), 0u);
    EXPECT_GT(lPlatform_GetVirtualMemory(), 0u);
    EXPECT_GT(lPlatform_GetCPUSpeed(), 0.0);
    EXPECT_NE(lPlatform_GetComputerName()[0], '\0');
#if defined(__x86_64__)
    EXPECT_NE(lPlatform_GetCPUName()[0], '\0');
    EXPECT_NE(std::strstr(lPlatform_GetCPUFeatures(), "SSE2 "), nullptr); // every x86-64 has it
#endif
    // Gathered once: the same storage every time.
    EXPECT_EQ(lPlatform_GetCPUName(), lPlatform_GetCPUName());
    EXPECT_NE(std::strstr(lPlatform_GetBuildString(), "static library"), nullptr);
}
