/*
 * Decides whether the game may be started and builds the command line it is started with.
 * CheckDirectXVersion reads the version text from the registry, turns old ones away by prefix,
 * creates a Direct3D 9 interface unless the text is the one known version, and last of all needs
 * the D3DX library to load. The probes load a library just long enough to try it and keep nothing.
 */
#include "directx_check.h"

#include "compat/command_line.h"
#include "compat/win32.h"

#include <cstring>

namespace Kelvane_lib {

using Direct3DCreate9Fn = LauncherUnknown* (*)(UINT sdkVersion);

bool GetDirectXVersion(lString& out)
{
    // Cleared first, so a failed read leaves no old text with the caller.
    out = "";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\DirectX", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    char buffer[1024];
    // Goes in as the buffer's capacity and comes back as the bytes stored, which place the
    // terminator below.
    DWORD size = sizeof buffer;
    bool ok = false;
    if (RegQueryValueExA(key, "Version", nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size) == ERROR_SUCCESS) {
        // A value without its terminator is cut at the buffer's end rather than read past it.
        buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
        out = buffer;
        ok = true;
    }
    RegCloseKey(key);
    return ok;
}

bool ProbeDirect3D9()
{
    HMODULE module = LoadLibraryA("d3d9.dll");
    if (!module)
        return false;
    bool ok = false;
    try {
        if (auto create = reinterpret_cast<Direct3DCreate9Fn>(GetProcAddress(module, "Direct3DCreate9"))) {
            if (LauncherUnknown* d3d = create(32)) {
                // Must come before FreeLibrary: the interface's code lives in the module.
                d3d->Release();
                ok = true;
            }
        }
    } catch (...) {
        // An exception counts as a failed probe and still reaches FreeLibrary.
        ok = false;
    }
    FreeLibrary(module);
    return ok;
}

bool ProbeD3DX9()
{
    HMODULE module = LoadLibraryA("d3dx9_29.dll");
    if (!module)
        return false;
    FreeLibrary(module);
    return true;
}

bool CheckDirectXVersion()
{
    lString version;
    if (!GetDirectXVersion(version))
        return false;
    // Four characters are compared: "4.08.01.0881" is refused before any library is loaded, while
    // "4" matches none of these and goes on to the probe.
    static const char* const kTooOld[] = {"4.02", "4.03", "4.04", "4.05", "4.06", "4.07", "4.08"};
    for (const char* prefix : kTooOld)
        if (std::strncmp(version.CStr(), prefix, 4) == 0)
            return false;
    const bool knownGood = std::strncmp(version.CStr(), "4.09", 4) == 0 && version == "4.09.00.0904";
    if (!knownGood && !ProbeDirect3D9())
        return false;
    return ProbeD3DX9();
}

lString BuildGameCommandLine(int argc, const char* const* argv)
{
    // The blank stays even without an argument; arguments after the first are dropped.
    lString line("skarngame.exe ");
    // Quoted by the rule the command line is split by, so the game gets the argument unchanged.
    if (argc > 1 && argv[1])
        line += lString(compat::QuoteCommandLineArgument(argv[1]).c_str());
    return line;
}

} // namespace Kelvane_lib
