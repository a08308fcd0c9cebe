// Start-up hook, message pump and registry reads, over the Win32 stand-in.
#include "kelvane/platform/lplatform.h"

#include "compat/win32.h"

namespace Kelvane_lib {

void lPlatform_Init() {}

// Takes at most one message per call, so a full queue needs repeated calls. An empty queue still
// gives true; only a retrieved WM_QUIT gives false.
bool lPlatform_PumpMessages()
{
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return msg.message != WM_QUIT;
}

bool lPlatform_RegistryRead(const char* keyPath, const char* valueName, void* buffer, uint32_t size)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // The query overwrites this with the value's byte count, which is not passed on to the caller.
    DWORD length = size;
    const LONG result = RegQueryValueExA(key, valueName, nullptr, nullptr, static_cast<LPBYTE>(buffer), &length);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

} // namespace Kelvane_lib
