// The registry is a fixed table: the processor clock and the installed DirectX version.
#include "window_table.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Queries are answered from overrides first and then from built-in values, for two known keys
// under HKEY_LOCAL_MACHINE. RegOpenKeyExA hands out the address of a static key record as the
// handle, and RegQueryValueExA recognises a handle by comparing it with those addresses. Every
// value that is found goes out through CopyValue, which keeps the size rules in one place. An
// override is matched by key path and value name without regard to case, and it lasts until it is
// replaced or all are cleared.
struct Override {
    std::string key, name;
    bool present;
    std::string text;
};
std::vector<Override> g_overrides;

const Override* FindOverride(const char* key, const char* name)
{
    for (const Override& o : g_overrides)
        if (strcasecmp(o.key.c_str(), key) == 0 && strcasecmp(o.name.c_str(), name) == 0)
            return &o;
    return nullptr;
}

struct OpenKey {
    const char* path;
};

const OpenKey kProcessorKey = {"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"};
const OpenKey kDirectXKey = {"SOFTWARE\\Microsoft\\DirectX"};

// The first processor's clock in MHz from /proc/cpuinfo; 0 when the kernel does not say.
DWORD ProcessorMhz()
{
    DWORD mhz = 0;
    if (FILE* f = std::fopen("/proc/cpuinfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            double value;
            // A blank in the format matches any run of white space, so tabs before the colon are
            // accepted.
            if (std::sscanf(line, "cpu MHz : %lf", &value) == 1) {
                // Adding 0.5 rounds to the nearest whole number: 2999.6 becomes 3000.
                mhz = static_cast<DWORD>(value + 0.5);
                break;
            }
        }
        std::fclose(f);
    }
    return mhz;
}

LONG CopyValue(const void* value, DWORD size, DWORD type, LPDWORD outType, LPBYTE data, LPDWORD dataSize)
{
    if (outType)
        *outType = type;
    // With nowhere to read or write a size, asking for data fails, while asking for the type alone
    // succeeds.
    if (!dataSize)
        return data ? ERROR_MORE_DATA : ERROR_SUCCESS;
    // The size is both input and output, so the caller's room is saved before it is overwritten.
    // For the 13-byte version text and room for 4, the caller gets 13 and ERROR_MORE_DATA, and the
    // data stays untouched.
    const DWORD room = *dataSize;
    *dataSize = size;
    if (!data)
        return ERROR_SUCCESS;
    if (room < size)
        return ERROR_MORE_DATA;
    std::memcpy(data, value, size);
    return ERROR_SUCCESS;
}

} // namespace

extern "C" {

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, DWORD, HKEY* result)
{
    if (!result || key != HKEY_LOCAL_MACHINE || !subKey)
        return ERROR_FILE_NOT_FOUND;
    for (const OpenKey* k : {&kProcessorKey, &kDirectXKey}) {
        if (strcasecmp(subKey, k->path) == 0) {
            *result = reinterpret_cast<HKEY>(const_cast<OpenKey*>(k));
            return ERROR_SUCCESS;
        }
    }
    *result = nullptr;
    return ERROR_FILE_NOT_FOUND;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    const OpenKey* k = reinterpret_cast<const OpenKey*>(key);
    if (!valueName)
        return ERROR_FILE_NOT_FOUND;
    // The handle must be checked before k->path is read below, because a foreign value may not
    // point at a key record.
    if (k != &kProcessorKey && k != &kDirectXKey)
        return ERROR_FILE_NOT_FOUND;
    // An override marked as not present hides the built-in value instead of falling through to it.
    if (const Override* o = FindOverride(k->path, valueName)) {
        if (!o->present)
            return ERROR_FILE_NOT_FOUND;
        // The size counts the closing null. The type is REG_SZ even when the override replaces the
        // numeric clock value.
        return CopyValue(o->text.c_str(), static_cast<DWORD>(o->text.size() + 1), REG_SZ, type, data, dataSize);
    }
    if (k == &kProcessorKey && strcasecmp(valueName, "~MHz") == 0) {
        const DWORD mhz = ProcessorMhz();
        // An unknown clock is reported as a missing value, not as 0 MHz.
        if (mhz == 0)
            return ERROR_FILE_NOT_FOUND;
        return CopyValue(&mhz, sizeof mhz, REG_DWORD, type, data, dataSize);
    }
    if (k == &kDirectXKey && strcasecmp(valueName, "Version") == 0) {
        static const char kVersion[] = "4.09.00.0904";
        return CopyValue(kVersion, sizeof kVersion, REG_SZ, type, data, dataSize);
    }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }

} // extern "C"

namespace compat {

void OverrideRegistryText(const char* key, const char* name, const char* text)
{
    // Updating in place keeps one entry per key and name, which FindOverride needs because it
    // returns the first match.
    for (Override& o : g_overrides) {
        if (strcasecmp(o.key.c_str(), key) == 0 && strcasecmp(o.name.c_str(), name) == 0) {
            o.present = text != nullptr;
            o.text = text ? text : "";
            return;
        }
    }
    g_overrides.push_back({key, name, text != nullptr, text ? text : ""});
}

void ClearRegistryOverrides() { g_overrides.clear(); }

} // namespace compat
