// Processor names come from the makers' family and model tables; families the tables do not list keep
// the processor's own brand text.
#include "kelvane/platform/lcpuid.h"

#include <cstdio>
#include <iterator>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Kelvane_lib {

namespace {

struct ModelName {
    uint32_t model;
    const char* name;
};

// The models pointer may be null when count is 0; the lookup then goes straight to the other text.
struct FamilyNames {
    uint32_t family;
    const ModelName* models;
    size_t count;
    const char* other; // any model not listed
};

// The model numbers have gaps, here at 6, so rows are matched by value and not used as an index.
constexpr ModelName kIntel4[] = {
    {0, "Intel486(tm) DX Processor"},
    {1, "Intel486(tm) DX Processor"},
    {2, "Intel486(tm) SX Processor"},
    {3, "IntelDX2(tm) Processor"},
    {4, "Intel486(tm) SL Processor"},
    {5, "IntelSX2(tm) Processor"},
    {7, "IntelDX2(tm) Write-Back Enhanced Processor"},
    {8, "IntelDX4(tm) Write-Back Enhanced Processor"},
};
constexpr ModelName kIntel5[] = {
    {0, "Intel Pentium(r) Processor"},
    {1, "Intel Pentium(r) Processor"},
    {2, "Intel Pentium(r) Processor"},
    {3, "Intel486(tm) with Pentium OverDrive(r)"},
    {4, "Intel Pentium(r) Processor with MMX"},
    {7, "Mobile Pentium(r) Processor"},
    {8, "Mobile Pentium(r) Processor with MMX"},
};
constexpr ModelName kIntel6[] = {
    {0, "Intel Pentium(r) Pro Processor"},
    {1, "Intel Pentium(r) Pro Processor"},
    {3, "Intel Pentium(r) II Processor (Model 3)"},
    {5, "Intel Pentium(r) II Processor (Model 5 or Celeron)"},
    {6, "Intel Pentium(r) II Processor (Celeron)"},
    {7, "Intel Pentium(r) III Processor (Model 7 or Celeron)"},
    {8, "Intel Pentium(r) III Processor (Model 8 or Celeron)"},
    {9, "Intel Pentium(r) M Processor"},
    {10, "Intel Pentium(r) III Xeon Processor (Model A)"},
    {11, "Intel Pentium(r) III Processor (Model B)"},
};
constexpr ModelName kIntel15[] = {
    {0, "Intel Pentium(r) 4 Processor (or Xeon, 0.18micron)"},
    {1, "Intel Pentium(r) 4 Processor (or Xeon / Xeon MP, 0.18micron))"},
    {2, "Intel Pentium(r) 4 Processor (or Xeon, Mobile, M, 0.13micron)"},
    {3, "Intel Pentium(r) 4 Processor (or Xeon, 0.09micron)"},
};
constexpr FamilyNames kIntel[] = {
    {4, kIntel4, std::size(kIntel4), "Intel486(tm) Class Processor, Unknown model"},
    {5, kIntel5, std::size(kIntel5), "Intel Pentium(r) Class Processor, Unknown model"},
    {6, kIntel6, std::size(kIntel6), "Intel Pentium(r) Pro/II/III Class Processor, Unknown model"},
    {15, kIntel15, std::size(kIntel15), "Intel Pentium(r) 4 Class Processor, Unknown model"},
};

constexpr ModelName kAmd5[] = {
    {0, "AMD-K5(tm) Processor (Model 0)"},
    {1, "AMD-K5(tm) Processor (Model 1)"},
    {2, "AMD-K5(tm) Processor (Model 2)"},
    {3, "AMD-K5(tm) Processor (Model 3)"},
    {4, "AMD-K6(r) Processor (Model 4)"},
    {5, "AMD-K6(r) Processor (Model 5)"},
    {6, "AMD-K6(r) Processor (Model 6)"},
    {7, "AMD-K6(r) Processor (Model 7)"},
    {8, "AMD-K6-2(r) Processor (Model 8)"},
    {9, "AMD-K6-III(r) Processor (Model 9)"},
    {13, "AMD-K6-2+(r) or AMD-K6-III+(r) Processor (Model 9)"},
};
constexpr ModelName kAmd6[] = {
    {0, "AMD Athlon(tm) Processor (Model 1)"},
    {1, "AMD Athlon(tm) Processor (Model 1)"},
    {2, "AMD Athlon(tm) Processor (Model 2)"},
    {3, "AMD Duron(tm) Processor"},
    {4, "AMD Athlon(tm) Processor (Model 4)"},
    {6, "AMD Athlon(tm) XP Processor (Model 6 - Mobile Athlon 4 or Duron)"},
    {7, "AMD Duron Processor (Model 7 or Mobile Duron)"},
    {8, "AMD Athlon(tm) XP/MP Processor (Model 8)"},
    {10, "AMD Athlon(tm) XP/MP Processor (Model 10 or Mobile Athlon 8/10)"},
};
constexpr ModelName kAmd15[] = {
    {4, "AMD Athlon(tm) 64 Processor (Model 5)"},
    {5, "AMD Opteron(tm) or Athlon(tm) 64FX Processor (Model 5)"},
    {15, "AMD Athlon(tm) 64 Processor (Venice)"},
};
// Family 4 has no model rows, so its models all share one name.
constexpr FamilyNames kAmd[] = {
    {4, nullptr, 0, "Am486(r) or Am586(r) Processor"},
    {5, kAmd5, std::size(kAmd5), "AMD K5 or K6 Processor, Unknown model"},
    {6, kAmd6, std::size(kAmd6), "AMD Athlon(tm) (or Athlon XP/MP) or Duron(tm) Processor, Unknown model"},
    {15, kAmd15, std::size(kAmd15), "AMD Athlon(tm) or Opteron(tm) Processor, Unknown model"},
};

// The table name, or null for a family the table does not list.
template <size_t N>
const char* TableName(const FamilyNames (&table)[N], uint32_t family, uint32_t model)
{
    // Once the family matches, the answer is never null: Intel family 5, model 5 has no row and
    // gets the "Unknown model" text. Null is left for unlisted families, which tells the caller to
    // fall back on the brand text.
    for (const FamilyNames& f : table) {
        if (f.family != family)
            continue;
        for (size_t i = 0; i < f.count; ++i)
            if (f.models[i].model == model)
                return f.models[i].name;
        return f.other;
    }
    return nullptr;
}

// The extended flag picks the word to test: EDX of leaf 0x80000001 when set, EDX of leaf 1 when
// not. Names end in a space, which is the separator in the finished list.
struct FeatureBit {
    bool extended;
    int bit;
    const char* name;
};

// Table order is output order, which is why an extended bit sits between the standard ones.
constexpr FeatureBit kFeatures[] = {
    {false, 0, "FPU "},     {false, 4, "TSC "},     {false, 8, "CMPXCHG8B "}, {false, 15, "CMOV "},
    {false, 23, "MMX "},    {false, 24, "FXSAVE "}, {true, 31, "3DNOW! "},    {false, 25, "SSE "},
    {false, 26, "SSE2 "},   {false, 28, "HTT "},
};
constexpr FeatureBit kAmdFeatures[] = {{true, 22, "AMD-MMX "}, {true, 30, "AMD-3DNOW!-EXT "}};

// Needs out to be terminated already. Text that does not fit is cut: with size 8, "FPU " leaves
// room for "TSC" without its space, and after that nothing more is added.
void Append(char* out, size_t size, const char* text)
{
    const size_t used = std::strlen(out);
    if (used + 1 < size)
        std::snprintf(out + used, size - used, "%s", text);
}

} // namespace

// Picks the name in three steps: family and model tables, then the brand text, then a generic name
// for the maker. The vendor must be a terminated string, as it goes straight into strcmp, while
// brand may be null or empty.
void lPlatform_CPUNameFor(char* out, size_t size, const char* vendor, uint32_t family, uint32_t model,
                          const char* brand)
{
    if (!out || size == 0)
        return;
    const bool intel = std::strcmp(vendor, "GenuineIntel") == 0;
    const bool amd = std::strcmp(vendor, "AuthenticAMD") == 0;
    if (!intel && !amd) {
        std::snprintf(out, size, "Unknown Processor (vendor %s)", vendor);
        return;
    }
    const char* name = intel ? TableName(kIntel, family, model) : TableName(kAmd, family, model);
    if (!name)
        name = brand && brand[0] ? brand : intel ? "Unknown Intel Processor" : "Unknown AMD Processor";
    // The name goes through "%s" because the brand text comes from the processor and must not be
    // read as a format. Longer names are cut to size.
    std::snprintf(out, size, "%s", name);
}

// Turns set bits into names: features 0x11 has bits 0 and 4 set and gives "FPU TSC ".
void lPlatform_CPUFeatureText(char* out, size_t size, const char* vendor, uint32_t features, uint32_t extFeatures)
{
    if (!out || size == 0)
        return;
    // Append measures the text with strlen, so the buffer must start out as an empty string. It
    // also stays that way when no listed bit is set.
    out[0] = '\0';
    auto add = [&](const FeatureBit& f) {
        if (((f.extended ? extFeatures : features) >> f.bit) & 1)
            Append(out, size, f.name);
    };
    for (const FeatureBit& f : kFeatures)
        add(f);
    // These two extended bits are reported for AMD processors only.
    if (std::strcmp(vendor, "AuthenticAMD") == 0)
        for (const FeatureBit& f : kAmdFeatures)
            add(f);
}

void lPlatform_IdentifyCPU(lPlatformCPUInfo* info)
{
    if (!info)
        return;
    // On other architectures, or when CPUID is not available, the zeroed struct is the result.
    std::memset(info, 0, sizeof *info);
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return;
    // The vendor text comes in the order EBX, EDX, ECX, for example "Genu", "ineI", "ntel". The
    // twelve bytes carry no terminator, so the later strcmp depends on the zeroing above.
    std::memcpy(info->m_szVendor + 0, &b, 4);
    std::memcpy(info->m_szVendor + 4, &d, 4);
    std::memcpy(info->m_szVendor + 8, &c, 4);
    // Here a still holds the highest basic leaf from the first query; the next call overwrites it
    // with the signature.
    if (a >= 1) {
        __cpuid(1, a, b, c, d);
        info->m_uSignature = a;
        info->m_uFeatures = d;
    }
    // Three leaves of 16 bytes fill 48; the last byte stays zero as the terminator.
    char brand[49] = {};
    const unsigned maxExtended = __get_cpuid_max(0x80000000u, nullptr);
    if (maxExtended > 0x80000000u) {
        __cpuid(0x80000001u, a, b, c, d);
        info->m_uExtSignature = a;
        info->m_uExtFeatures = d;
    }
    // The brand text spans leaves 0x80000002 to 0x80000004, so it is read only if the last of them
    // exists. Otherwise brand stays empty and the generic name is used.
    if (maxExtended >= 0x80000004u) {
        for (unsigned i = 0; i < 3; ++i) {
            __cpuid(0x80000002u + i, a, b, c, d);
            const unsigned regs[4] = {a, b, c, d};
            std::memcpy(brand + 16 * i, regs, 16);
        }
    }
    // The family is in bits 8 to 11 and the model in bits 4 to 7. Signature 0x686 gives family 6,
    // model 8, which the Intel table names as a Pentium III (Model 8).
    const uint32_t family = (info->m_uSignature >> 8) & 0xF;
    const uint32_t model = (info->m_uSignature >> 4) & 0xF;
    lPlatform_CPUNameFor(info->m_szName, sizeof info->m_szName, info->m_szVendor, family, model, brand);
    lPlatform_CPUFeatureText(info->m_szFeatures, sizeof info->m_szFeatures, info->m_szVendor, info->m_uFeatures,
                             info->m_uExtFeatures);
#endif
}

} // namespace Kelvane_lib
