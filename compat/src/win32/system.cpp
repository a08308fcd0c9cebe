// Version, error codes, debugger output, modules and the thin cursor, icon, hook and accessibility calls.
#include "window_table.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace compat {

namespace {

// Modules are simulated by two tables: a list of names and a list of exported functions tagged
// with their module's name. RegisterModuleExport fills both, LoadLibraryA turns a name's position
// into a handle, and GetProcAddress turns the handle back into the name and searches the exports.
// Positions in the name list must therefore never shift. The last error is kept per thread. The
// remaining calls return fixed answers or made-up handles with no resource behind them.
thread_local DWORD g_lastError = 0;

struct Export {
    std::string module;
    std::string name;
    FARPROC function;
};

// A static inside a function is built on first use, so code that registers exports during static
// initialisation finds a ready list.
std::vector<Export>& Exports()
{
    static std::vector<Export> exports;
    return exports;
}

std::vector<std::string>& ModuleNames()
{
    static std::vector<std::string> names;
    return names;
}

// "C:\Windows\System32\xinput9_1_0.dll" and "xinput9_1_0.dll" name the same module.
std::string BaseName(const char* path)
{
    std::string s = path ? path : "";
    const size_t slash = s.find_last_of("\\/");
    if (slash != std::string::npos)
        s = s.substr(slash + 1);
    // Lower case on both sides makes module lookup ignore case. The unsigned cast matters because
    // tolower is undefined for negative characters.
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

void SetLastErrorCode(DWORD error) { g_lastError = error; }

void RegisterModuleExport(const char* module, const char* name, FARPROC function)
{
    const std::string base = BaseName(module);
    // Exports are only appended; if a module registers the same name twice, GetProcAddress finds
    // the earlier one.
    Exports().push_back({base, name ? name : "", function});
    for (const std::string& m : ModuleNames())
        if (m == base)
            return;
    ModuleNames().push_back(base);
}

void UnregisterModule(const char* module)
{
    // Handles already given out stay in range but find no exports. Registering the module again
    // appends a new name, and so gives a new handle.
    const std::string base = BaseName(module);
    auto& exports = Exports();
    // Going backwards means an erase shifts only entries already visited.
    for (size_t i = exports.size(); i-- > 0;)
        if (exports[i].module == base)
            exports.erase(exports.begin() + static_cast<long>(i));
    // Module handles are indices, so the name stays in place with no exports behind it.
    for (std::string& m : ModuleNames())
        if (m == base)
            m = "\removed";
}

} // namespace compat

using namespace compat;

extern "C" {

DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD error) { g_lastError = error; }
void OutputDebugStringA(LPCSTR) {}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    // The caller must fill in the structure's size first, as on Windows.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA))
        return FALSE;
    // An NT-family system of the era the program expects.
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = '\0';
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    if (!moduleName)
        return reinterpret_cast<HMODULE>(uintptr_t(0x400000)); // the program itself
    return LoadLibraryA(moduleName);
}

HMODULE LoadLibraryA(LPCSTR fileName)
{
    const std::string base = BaseName(fileName);
    const std::vector<std::string>& names = ModuleNames();
    // A module registered without a suffix is also found with one: "sound" answers to "sound.dll".
    // The first name gets 0x7001000, the second 0x7002000. No reference count is kept.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == base || names[i] + ".dll" == base)
            return reinterpret_cast<HMODULE>(uintptr_t(0x7000000 + 0x1000 * (i + 1)));
    SetLastErrorCode(126); // module not found
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    // This reverses LoadLibraryA: 0x7003000 gives 3, which is names[2]. The program's own handle,
    // 0x400000, lies below the base, so the unsigned subtraction wraps to a huge index and the
    // range check rejects it.
    const uintptr_t index = (reinterpret_cast<uintptr_t>(module) - 0x7000000) / 0x1000;
    const std::vector<std::string>& names = ModuleNames();
    if (index == 0 || index > names.size() || !procName)
        return nullptr;
    // Unlike module names, function names must match in letter case.
    for (const Export& e : Exports())
        if (e.module == names[index - 1] && e.name == procName)
            return e.function;
    SetLastErrorCode(127); // procedure not found
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) { return module ? TRUE : FALSE; }

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    static const char kSystem[] = "C:\\Windows\\System32";
    // When the buffer is too small the result is 20, counting the closing null; on success it is
    // 19, without it. A result not below the buffer size thus means nothing was copied.
    if (!buffer || size < sizeof kSystem)
        return sizeof kSystem;
    std::memcpy(buffer, kSystem, sizeof kSystem);
    return sizeof kSystem - 1;
}

// The name pointer itself serves as the handle, so numeric resource ids passed as pointers survive
// unchanged.
HICON LoadIconA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HICON>(const_cast<char*>(name)); }
HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HCURSOR>(const_cast<char*>(name)); }
HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT, int, int, UINT) { return const_cast<char*>(name); }
// The offset keeps the handle non-null even for object 0.
HGDIOBJ GetStockObject(int object) { return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(0x100 + object)); }

HHOOK SetWindowsHookExA(int, HOOKPROC, HINSTANCE, DWORD)
{
    // No system-wide keyboard hooks on this platform; the Windows keys do nothing to a game window here.
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "compat: keyboard hooks and accessibility hot keys have no effect on this platform\n");
    }
    // A non-null handle tells the caller the hook was installed, and UnhookWindowsHookEx accepts
    // it later.
    return reinterpret_cast<HHOOK>(uintptr_t(0x2000));
}
BOOL UnhookWindowsHookEx(HHOOK hook) { return hook ? TRUE : FALSE; }
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

BOOL SystemParametersInfoA(UINT action, UINT, LPVOID pvParam, UINT)
{
    // The accessibility shortcuts do not exist here: report them off, accept any setting.
    switch (action) {
    case SPI_GETSTICKYKEYS:
    case SPI_GETTOGGLEKEYS:
    case SPI_GETFILTERKEYS: {
        if (!pvParam)
            return FALSE;
        // These structures begin with their own size, followed by the flags. The flags are cleared
        // only if the stated size reaches past them, which takes 8 bytes.
        UINT size = *static_cast<UINT*>(pvParam);
        if (size >= 8)
            static_cast<DWORD*>(pvParam)[1] = 0;
        return TRUE;
    }
    case SPI_SETSTICKYKEYS:
    case SPI_SETTOGGLEKEYS:
    case SPI_SETFILTERKEYS: return pvParam ? TRUE : FALSE;
    default: return FALSE;
    }
}

} // extern "C"
