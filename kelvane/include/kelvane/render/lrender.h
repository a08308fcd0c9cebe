// lRender: the renderer module, static functions over one module state. This header holds start-up and
// shutdown, render surfaces and the device they share, the lost-device cycle, present and clear, the
// window procedure of the render windows with its cursor and keyboard guard, and the draw path:
// matrices, vertex descriptions and streams, draw shaders and their constants, and texture bindings.
#pragma once

#include "kelvane/render/lrrendercontext.h"
#include "kelvane/render/lrshader.h"
#include "kelvane/render/lrsurface.h"
#include "kelvane/render/lrvertexdesc.h"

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

    // Matrices: kind 0 world, 1 view, 2 projection; GetMatrix also takes 3, the combined matrix.
    static void SetMatrix(int32_t kind, const lmMatrix4& matrix);
    static void GetMatrix(uint32_t kind, lmMatrix4& matrix);
    static bool UpdateMatrices();
    static void PushMatrix(const lmMatrix4& matrix);
    static void PushMatrixPost(const lmMatrix4& matrix);
    static void PushMatrixAbsolute(const lmMatrix4& matrix);
    static void PopMatrix();

    // Vertex layout and streams.
    static lrVertexDesc& GetStandardVertexDesc();
    static void SetVertexDesc(lrVertexDesc& desc);
    static void SetVertexStream(lrVertexStream stream);
    static void SetIndexStream(lrIndexStream stream);
    static void Draw(int32_t kind, uint32_t start, uint32_t count, const char* file, const char* function,
                     int32_t line);

    // Draw shaders and shader constants.
    static void SetShader(lrShader* shader);
    static lrShader* GetShader();
    static lrDefaultDrawShader* GetDefaultShader();
    static void SetDefaultShader();
    static void SetVertexShaderConstants(uint32_t first, const float* data, uint32_t count);
    static void SetPixelShaderConstants(int32_t first, const float* data, int32_t count);
    static void FlushShaderConstants();

    // Binds a texture on a stage below the texture-pipe count, making or refreshing its Direct3D
    // texture; null binds the white default texture.
    static void SetTexture(int32_t stage, const RcPtr<lrTextureResourcePC>& texture);

    // Pixels of the current surface as fractions of its width and height; 0 without a surface.
    static float PixelsToScreenX(float x);
    static float PixelsToScreenY(float y);

    // The module's render context, as draw shaders receive it.
    static lrRenderContext& GetContext();
};

} // namespace Kelvane_lib
