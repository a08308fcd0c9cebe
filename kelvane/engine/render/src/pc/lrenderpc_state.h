// The one module state of lRender on the PC, and the module's internal steps. The layers built on the
// device (matrices and streams, draw shaders and state blocks, textures, buffer caches, 2-D batch) keep
// their parts of the module state beside this one and are reached through the calls at the end.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"
#include "kelvane/render/lrmemcachepc.h"
#include "kelvane/render/lrender.h"

#include "compat/win32.h"

#include <cstdint>

namespace Kelvane_lib {

namespace lRenderPC_Private {

constexpr int kRenderStateCount = 210;
constexpr int kSamplerStateCount = 14;
constexpr int kStageStateCount = 33;
constexpr int kTextureStages = 8;

// One float4 register file of shader constants with a changed byte per register, and the span of
// registers holding every changed one, so that a flush looks at no more than that.
struct lrConstantShadow {
    lArray<float> m_Values; // four per register
    lArray<uint8_t> m_Changed;
    int m_iFirstChanged = 0;
    int m_iEndChanged = 0; // none changed when not above m_iFirstChanged

    int Count() const { return m_Changed.Size(); }
    void Resize(int registers); // new registers are zero; every register is marked for upload
    void MarkAll();
    void Free();
};

struct lrRenderModule {
    IDirect3D9* m_pD3D = nullptr;
    uint32_t m_uAdapter = 0;
    D3DDEVTYPE m_eDeviceType = D3DDEVTYPE_HAL;
    D3DADAPTER_IDENTIFIER9 m_Identifier = {};
    D3DCAPS9 m_Caps = {};
    int32_t m_iTexturePipes = 0;
    int32_t m_iSamplerCount = 0;
    IDirect3DDevice9* m_pDevice = nullptr;
    HWND m_hMainWindow = nullptr;
    lArray<lrSurfaceInternal*> m_Surfaces;
    lrSurfaceInternal* m_pImplicitSurface = nullptr;
    lrSurfaceInternal* m_pCurrentSurface = nullptr;
    lArray<lrSurfaceTexture*> m_SurfaceTextures;
    lArray<lrSurfaceDesc> m_DisplayModes;
    bool m_bDisplayModesFilled = false;
    HHOOK m_hKeyboardHook = nullptr;
    STICKYKEYS m_StartupStickyKeys = {sizeof(STICKYKEYS), 0};
    TOGGLEKEYS m_StartupToggleKeys = {sizeof(TOGGLEKEYS), 0};
    FILTERKEYS m_StartupFilterKeys = {sizeof(FILTERKEYS), 0, 0, 0, 0, 0};

    // The device defaults read by Init, which the state tables restore.
    uint32_t m_RenderStateDefaults[kRenderStateCount] = {};
    uint32_t m_SamplerStateDefaults[kSamplerStateCount] = {};
    uint32_t m_StageStateDefaults[kStageStateCount] = {};

    lrConstantShadow m_VertexConstants;
    lrConstantShadow m_PixelConstants;
    lrRenderContext m_Context;

    // Matrices and streams.
    lArray<lmMatrix4> m_MatrixStack;
    lrVertexDesc* m_pStandardVertexDesc = nullptr;

    // Buffer caches and the dynamic buffers.
    lrMemCachePC* m_pVertexCache = nullptr;
    lrMemCachePC* m_pIndexCache = nullptr;
    lArray<IDirect3DVertexBuffer9*> m_VertexCacheBuffers;
    lArray<IDirect3DIndexBuffer9*> m_IndexCacheBuffers;
    IDirect3DVertexBuffer9* m_pDynamicVertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_pDynamicIndexBuffer = nullptr;
    uint32_t m_uDynamicVertexPosition = 0;
    uint32_t m_uDynamicIndexPosition = 0;
    bool m_bDynamicVertexDiscard = true;
    bool m_bDynamicIndexDiscard = true;

    // Textures: the white texture bound where a draw asks for none, and the Direct3D texture last set
    // on each stage.
    RcPtr<lrTextureResourcePC> m_DefaultTexture;
    IDirect3DTexture9* m_pStageTextures[kTextureStages] = {};
};

lrRenderModule& Module();

// Releases a Direct3D object the module holds and forgets it.
template <class T>
void ReleaseAndClear(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

bool PrepareSurface(const lrSurfaceDesc& desc, const char* logName, HWND reuseWindow, lrSurfaceDesc* chosen,
                    uint32_t* creationFlags, D3DPRESENT_PARAMETERS* params);
bool ChooseColourFormat(uint32_t colourBits, uint32_t alphaBits, D3DFORMAT* format, uint32_t* chosenColour,
                        uint32_t* chosenAlpha);
bool ChooseDepthStencilFormat(uint32_t depthBits, uint32_t stencilBits, D3DFORMAT* format, uint32_t* chosenDepth,
                              uint32_t* chosenStencil);
void SurfaceLose(lrSurfaceInternal* surface);
void SurfaceTextureLose(lrSurfaceTexture* texture);
// Logs the text on "DX9" and ends the program: the module cannot go on after one of these.
[[noreturn]] void FatalError(const char* text);
// Ends the program after a reset that failed; the log lines and the message box come first.
[[noreturn]] void ExitAfterFailedReset();

// Calls into the layers built on the device.
void ReleaseBufferCache();        // buffer caches and dynamic buffers
void MarkFrameEnd();              // dynamic buffers to discard, index then vertex cache aged
void ResetBindings();             // matrices to identity, and the bindings as after a device reset
void ResetStateShadows();         // applied states back to the device defaults, bindings forgotten
void ReleaseDrawObjects();        // the default programs; every program and declaration let go, at Release
void ForgetBindings();            // shader, description, index buffer and programs set again at next use
void DropStageTextures();         // the textures bound on the 8 stages
void BindDefaultTextures(int pipes); // the white texture on every stage below the pipe count
void CreateDefaultTexture();      // 4 x 4 white texture, pixel format 30
void ReleaseDefaultTexture();

// Buffer caches (lrmemcachepc.cpp): the data is in the cache at the item's offset.
bool CacheVertices(lrMemCachePC::Item& item, uint32_t stride, uint32_t size, const void* data);
bool CacheIndices(lrMemCachePC::Item& item, uint32_t indexSize, uint32_t size, const void* data);
// Frees the item where it is placed, or clears its loaded flag.
void ReleaseCacheItem(lrMemCachePC::Item& item);

} // namespace lRenderPC_Private

} // namespace Kelvane_lib
