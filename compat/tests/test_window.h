// A window of a plain class for the device tests, and windowed present parameters for it.
#pragma once

#include "compat/d3d9.h"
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

// Windowed present parameters: the back buffer takes the client size unless one is given.
inline D3DPRESENT_PARAMETERS WindowedParams(HWND window, bool depth, UINT width = 0, UINT height = 0)
{
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = depth;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    return p;
}
