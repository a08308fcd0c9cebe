// lRender: the renderer module, static functions over one module state. This header holds start-up and
// shutdown, render surfaces and the device they share, the lost-device cycle, present and clear, and
// the window procedure of the render windows with its cursor and keyboard guard.
#pragma once

#include "kelvane/render/lrsurface.h"

namespace Kelvane_lib {

class lRender {
public:
    static void Init();
    static void Release();

    static lRenderPC_Private::lrSurfaceInternal* SurfaceCreate(const lrSurfaceDesc& desc);
    static void SurfaceDestroy(lRenderPC_Private::lrSurfaceInternal* surface);
    static bool SurfaceSelect(lRenderPC_Private::lrSurfaceInternal* surface);
    static lRenderPC_Private::lrSurfaceInternal* GetCurrentSurface();
    static bool SurfaceChange(lRenderPC_Private::lrSurfaceInternal* surface, const lrSurfaceDesc& desc);

    static bool IsReady();
    static void BufferSwap();
    static void BufferClear(uint32_t colour);

    static lrSurfaceDesc* GetDisplayModes(int32_t* count);
    static HWND GetWindow();
    static IDirect3DDevice9* GetDevice();
    static uint32_t GetPixelShaderVersion();
    static int32_t GetPixelShaderConstantCount();

    // The device's own steps, used by the functions above and the window procedure.
    static bool SurfaceInit(lRenderPC_Private::lrSurfaceInternal* surface);
    static void SurfaceGain(lRenderPC_Private::lrSurfaceInternal* surface);
    static bool SurfaceReset();
    static void SurfaceTextureInit(lRenderPC_Private::lrSurfaceTexture* texture);
    static void SurfaceTextureDestroy(lRenderPC_Private::lrSurfaceTexture* texture);

    // Render windows.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void SetAccessibilityKeys(bool allow);
    static LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam);
    static HRESULT SetCursorImage(HCURSOR cursor, IDirect3DDevice9* device);

    // Creates the cache buffers and the dynamic buffers of the buffer-cache layer.
    static void InitBufferCache();
};

} // namespace Kelvane_lib
