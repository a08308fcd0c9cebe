// A window of a plain class for the device tests.
#pragma once

#include "compat/win32.h"

inline HWND MakeTestWindow(DWORD style, int clientWidth, int clientHeight)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DeviceTestWindow";
        RegisterClassExA(&wc);
        registered = true;
    }
    RECT r = {0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&r, style, FALSE);
    return CreateWindowExA(0, "DeviceTestWindow", "device test", style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
}
