// The end of a frame: whether the device can be drawn to, the present and the clear.
#include "lrenderpc_state.h"

#include "kelvane/render/lrdrawhelp.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

using namespace lRenderPC_Private;

// More than a query: a device that is ready to be reset is reset here, through SurfaceReset. While
// the device is still lost it can only return false, and a later call has to try again.
bool lRender::IsReady()
{
    IDirect3DDevice9* device = Module().m_pDevice;
    if (!device)
        return false;
    const HRESULT level = device->TestCooperativeLevel();
    if (level == D3D_OK)
        return true;
    if (level == D3DERR_DEVICELOST)
        return false;
    if (level == D3DERR_DEVICENOTRESET) {
        lPrintfChannel("DX9", "IsReady: Device needs reset\n");
        if (SurfaceReset()) {
            lPrintfChannel("DX9", "IsReady: Device reset\n");
            return true;
        }
        lPrintfChannel("DX9", "IsReady: Device reset failed\n");
        return false;
    }
    lPrintfChannel("DX9", "IsReady: Device error\n");
    return false;
}

void lRender::BufferSwap()
{
    lrSurfaceInternal* surface = Module().m_pCurrentSurface;
    if (!surface || !surface->m_bActive)
        return; // minimised, moved, sized or deactivated in full screen
    // Quads still pending belong to this frame, so they must be drawn before the present.
    lrDrawHelp::Flush();
    if (!surface->m_pSwapChain)
        FatalError("lRender::BufferSwap: Current surface cannot be swapped");
    const HRESULT hr = surface->m_pSwapChain->Present(nullptr, nullptr, nullptr, nullptr, 0);
    // Marked before the result is looked at, so a failed present ends the frame too.
    MarkFrameEnd();
    if (FAILED(hr)) {
        lPrintfChannel("DX9", "BufferSwap: Device lost\n");
        // Called for the reset it may do; the answer is not needed here.
        IsReady();
    }
}

void lRender::BufferClear(uint32_t colour)
{
    lrRenderModule& m = Module();
    if (!m.m_pDevice || !m.m_pCurrentSurface)
        return;
    const lrSurfaceDesc& desc = m.m_pCurrentSurface->m_Desc;
    // Direct3D refuses a clear that names a depth or stencil buffer the target lacks, so each flag
    // is added only if the descriptor has bits for it. Depth is cleared to 1, the far end, and
    // stencil to 0.
    DWORD flags = D3DCLEAR_TARGET;
    if (desc.m_uDepthBits)
        flags |= D3DCLEAR_ZBUFFER;
    if (desc.m_uStencilBits)
        flags |= D3DCLEAR_STENCIL;
    if (FAILED(m.m_pDevice->Clear(0, nullptr, flags, colour, 1.0f, 0)))
        lPrintfChannel("DX9", "BufferClear: Failed\n");
}

} // namespace Kelvane_lib
