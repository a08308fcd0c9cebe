// Render surfaces: creation with their window and present parameters, the device that the first one
// makes, additional swap chains, destruction, mode changes and the reset that rebuilds them.
#include "lrenderpc_state.h"

#include "kelvane/render/lrdrawhelp.h"

#include "kelvane/platform/llog.h"

namespace Kelvane_lib {

namespace lRenderPC_Private {

namespace {

// The caption and sizing border lie outside the client area, so sizes meant for drawing go through
// AdjustWindowRect before they become window sizes.
constexpr DWORD kWindowedStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
constexpr DWORD kFullScreenStyle = WS_POPUP | WS_SYSMENU;

// Compares pointers, not contents, and gives the first match. Both destroy functions take -1 as
// "not registered" and then leave the object alone.
template <class T>
int IndexOf(const lArray<T*>& list, const T* item)
{
    for (int i = 0; i < list.Size(); ++i)
        if (list[i] == item)
            return i;
    return -1;
}

// The null test matters while there is no device: m_pImplicitSurface is null then, and a null
// surface would compare equal to it.
bool IsImplicit(const lrSurfaceInternal* surface) { return surface && surface == Module().m_pImplicitSurface; }

// Step of SurfaceInit and SurfaceReset: the shadows back to the defaults, the white texture bound.
void RestoreDeviceState(int stages)
{
    // Device states and constants are back at their defaults here, so the shadows must follow.
    // Marking every register makes the next flush upload all constants instead of only those
    // changed since. The texture records are dropped before the binding because SetTexture skips a
    // stage whose record already matches.
    lrRenderModule& m = Module();
    ResetStateShadows();
    m.m_VertexConstants.MarkAll();
    m.m_PixelConstants.MarkAll();
    DropStageTextures();
    BindDefaultTextures(stages);
}

// Any other code, success included, logs nothing, so callers that need a line in every case write
// their own first.
void LogDeviceError(const char* prefix, HRESULT hr)
{
    const char* what = nullptr;
    if (hr == D3DERR_DEVICELOST)
        what = "Device lost";
    else if (hr == D3DERR_INVALIDCALL)
        what = "Invalid call";
    else if (hr == D3DERR_NOTAVAILABLE)
        what = "Not available";
    else if (hr == D3DERR_OUTOFVIDEOMEMORY)
        what = "Out of memory";
    if (what)
        lPrintfChannel("DX9", "%s%s\n", prefix, what);
}

} // namespace

// Works out everything a surface needs before Direct3D is asked for it: formats, creation flags,
// window and present parameters. The three outputs are written only on success. Both failures come
// before a window is made, so after false the caller has no window to clean up.
bool PrepareSurface(const lrSurfaceDesc& desc, const char* logName, HWND reuseWindow, lrSurfaceDesc* chosen,
                    uint32_t* creationFlags, D3DPRESENT_PARAMETERS* params)
{
    lrRenderModule& m = Module();
    D3DFORMAT colourFormat, depthFormat;
    uint32_t colour, alpha, depth, stencil;
    if (!ChooseColourFormat(desc.m_uColourBits, desc.m_uAlphaBits, &colourFormat, &colour, &alpha)) {
        lPrintfChannel("DX9", "%s: Could not find colour format to match descriptor\n", logName);
        return false;
    }
    if (!ChooseDepthStencilFormat(desc.m_uDepthBits, desc.m_uStencilBits, &depthFormat, &depth, &stencil)) {
        lPrintfChannel("DX9", "%s: Could not find depth/stencil format to match descriptor\n", logName);
        return false;
    }
    lPrintfChannel("DX9",
                   "%s: %dx%d; %dbit colour, %dbit alpha, %dbit depth, %dbit stencil: Chosen %dbit colour, %dbit "
                   "alpha, %dbit depth, %dbit stencil\n",
                   logName, static_cast<int>(desc.m_uWidth), static_cast<int>(desc.m_uHeight),
                   static_cast<int>(desc.m_uColourBits), static_cast<int>(desc.m_uAlphaBits),
                   static_cast<int>(desc.m_uDepthBits), static_cast<int>(desc.m_uStencilBits), static_cast<int>(colour),
                   static_cast<int>(alpha), static_cast<int>(depth), static_cast<int>(stencil));

    uint32_t flags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    // The low word holds the major version in its high byte and the minor in its low byte. A 3.0
    // part gives 0x0300 and stays on hardware; no shader support gives 0x0000, below 0x0101, and
    // switches to software.
    if ((m.m_Caps.VertexShaderVersion & 0xFFFF) < 0x0101) {
        lPrintfChannel("DX9", "No Vertex Shader support, using software vertex processing\n");
        // Replaces both flags rather than adding one, since Direct3D does not accept a pure device
        // together with software vertex processing.
        flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    }

    const bool windowed = (desc.m_uFlags & lrSurfaceDesc::kWindowed) != 0;
    const DWORD style = windowed ? kWindowedStyle : kFullScreenStyle;
    HWND window = desc.m_hWindow;
    // The descriptor's window wins, then the one to reuse, and only then is a new one made.
    if (window) {
        lPrintfChannel("DX9", "%s: Using specified window handle\n", logName);
    } else {
        if (reuseWindow) {
            lPrintfChannel("DX9", "%s: Reusing window handle\n", logName);
            window = reuseWindow;
        } else {
            lPrintfChannel("DX9", "%s: Creating new window\n", logName);
            RECT r = {0, 0, static_cast<LONG>(desc.m_uWidth), static_cast<LONG>(desc.m_uHeight)};
            // Turns the wanted client size into the outer size. With borders of 8 on each side, a
            // width of 800 becomes left -8 and right 808, hence right - left = 816 below.
            AdjustWindowRect(&r, style, FALSE);
            window = CreateWindowExA(0, "lRenderDirectX9Window", desc.m_pTitle ? desc.m_pTitle : "DirectX 9", style,
                                     CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr,
                                     nullptr, GetModuleHandleA(nullptr), nullptr);
            if (desc.m_hBigIcon)
                SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(desc.m_hBigIcon));
            if (desc.m_hSmallIcon)
                SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(desc.m_hSmallIcon));
        }
        ShowWindow(window, SW_SHOWDEFAULT);
        UpdateWindow(window);
    }
    // A window given by the caller keeps its own style and visibility. One reused by SurfaceChange
    // may have been made for the other mode, so its style is set again here.
    if (window != desc.m_hWindow) {
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
        ShowWindow(window, windowed ? SW_SHOW : SW_HIDE);
    }

    D3DPRESENT_PARAMETERS p = {};
    if (windowed) {
        RECT client = {0, 0, 0, 0};
        // In a window the back buffer follows the client area, not the descriptor: a caller's
        // window with a 1024 x 768 client area gets that size even if the descriptor says 800 x
        // 600. A client rectangle starts at 0, 0, so right and bottom are the width and height.
        GetClientRect(window, &client);
        p.BackBufferWidth = static_cast<UINT>(client.right);
        p.BackBufferHeight = static_cast<UINT>(client.bottom);
        D3DDISPLAYMODE desktop = {};
        m.m_pD3D->GetAdapterDisplayMode(m.m_uAdapter, &desktop);
        // The desktop's format is used in a window; the colour format chosen above goes into the
        // parameters for full screen only.
        p.BackBufferFormat = desktop.Format;
    } else {
        p.BackBufferWidth = desc.m_uWidth;
        p.BackBufferHeight = desc.m_uHeight;
        p.BackBufferFormat = colourFormat;
        lPrintfChannel("DX9", "%s: Full screen\n", logName);
    }
    p.BackBufferCount = 1;
    p.MultiSampleType = D3DMULTISAMPLE_NONE;
    // The copy effect keeps the back buffer's contents after a present and allows just one back
    // buffer; with discard the contents are undefined afterwards.
    p.SwapEffect = windowed ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = windowed;
    // Direct3D makes the depth surface along with the device, and SurfaceGain fetches it from
    // there.
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = depthFormat;
    p.Flags = 0;
    p.FullScreen_RefreshRateInHz = 0;
    p.PresentationInterval =
        (desc.m_uFlags & lrSurfaceDesc::kImmediate) ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;

    *chosen = desc;
    // The copied m_hWindow stays as the caller gave it. Null therefore still means that the module
    // owns the window, which SurfaceDestroy and SurfaceChange rely on; the handle actually used
    // travels in hDeviceWindow.
    chosen->m_uColourBits = colour;
    chosen->m_uAlphaBits = alpha;
    chosen->m_uDepthBits = depth;
    chosen->m_uStencilBits = stencil;
    *creationFlags = flags;
    *params = p;
    return true;
}

// Lets go of what SurfaceGain and SurfaceInit obtained, but keeps the object, its descriptor and
// its parameters so that SurfaceInit can build it again. For the implicit surface the device goes
// too, so everything else made on the device has to be released before.
void SurfaceLose(lrSurfaceInternal* surface)
{
    lrRenderModule& m = Module();
    ReleaseAndClear(surface->m_pDepthStencil);
    ReleaseAndClear(surface->m_pBackBuffer);
    ReleaseAndClear(surface->m_pSwapChain);
    // Asked once and kept, because m_pImplicitSurface is cleared further down.
    const bool implicit = IsImplicit(surface);
    if (implicit)
        ReleaseBufferCache();
    surface->m_bActive = false;
    if (implicit) {
        m.m_pImplicitSurface = nullptr;
        ReleaseAndClear(m.m_pDevice);
        // The context holds its own copy of the pointer, and SetTexture returns early once it is
        // null.
        m.m_Context.m_pDevice = nullptr;
    }
}

void SurfaceTextureLose(lrSurfaceTexture* texture)
{
    // Each surface is a level of its texture and holds its own reference, so both must be released
    // for the memory to go. Null members are skipped, which lets SurfaceTextureInit call this on a
    // texture that has nothing yet.
    ReleaseAndClear(texture->m_Surface.m_pDepthStencil);
    ReleaseAndClear(texture->m_Surface.m_pBackBuffer);
    ReleaseAndClear(texture->m_pColourTexture);
    ReleaseAndClear(texture->m_pDepthTexture);
    texture->m_Surface.m_bActive = false;
}

} // namespace lRenderPC_Private

using namespace lRenderPC_Private;

// Null comes back only when no format matches the descriptor. The surface belongs to the module's
// list until SurfaceDestroy, and it becomes the current render target at once.
lrSurfaceInternal* lRender::SurfaceCreate(const lrSurfaceDesc& desc)
{
    auto* surface = new lrSurfaceInternal;
    if (!PrepareSurface(desc, "SurfaceCreate", nullptr, &surface->m_Desc, &surface->m_uCreationFlags,
                        &surface->m_Params)) {
        delete surface;
        return nullptr;
    }
    SurfaceInit(surface); // a surface without a device stays inactive
    Module().m_Surfaces.Append(surface);
    SurfaceSelect(surface);
    // Links a window made by the module to its surface. A caller's window keeps its own user data.
    if (!desc.m_hWindow)
        SetWindowLongPtrA(surface->GetWindow(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(surface));
    return surface;
}

// Takes one of two paths: without a device it creates one and the surface becomes the implicit
// one; with a device it adds a swap chain. False means that CreateDevice failed; failures on the
// second path end the program. SurfaceDestroy and SurfaceReset call it again for surfaces they
// have lost.
bool lRender::SurfaceInit(lrSurfaceInternal* surface)
{
    lrRenderModule& m = Module();
    if (!m.m_pDevice) {
        // The first surface's window becomes the focus window of the device and stays so until
        // SurfaceDestroy removes that window's surface.
        if (!m.m_hMainWindow)
            m.m_hMainWindow = surface->GetWindow();
        surface->m_pSwapChain = nullptr;
        lPrintfChannel("DX9", "SurfaceInit: Implicit, ");
        static const struct {
            uint32_t bit;
            const char* name;
        } kFlagNames[] = {
            {D3DCREATE_FPU_PRESERVE, "FPU_RESERVE "},
            {D3DCREATE_HARDWARE_VERTEXPROCESSING, "HARDWARE_VERTEXPROCESSING "},
            {D3DCREATE_SOFTWARE_VERTEXPROCESSING, "SOFTWARE_VERTEXPROCESSING "},
            {D3DCREATE_MIXED_VERTEXPROCESSING, "MIXED_VERTEXPROCESSING "},
            {D3DCREATE_MULTITHREADED, "MULTITHREADED "},
            {D3DCREATE_PUREDEVICE, "PUREDEVICE "},
        };
        for (const auto& f : kFlagNames)
            if (surface->m_uCreationFlags & f.bit)
                lPrintf("%s", f.name);
        lPrintf("\n");
        const HRESULT hr = m.m_pD3D->CreateDevice(m.m_uAdapter, m.m_eDeviceType, m.m_hMainWindow,
                                                  surface->m_uCreationFlags, &surface->m_Params, &m.m_pDevice);
        if (FAILED(hr)) {
            // Keeps the pointer null so that the next SurfaceInit tries to create the device
            // again.
            m.m_pDevice = nullptr;
            lPrintfChannel("DX9", "SurfaceInit: CreateDevice failed\n");
            LogDeviceError("SurfaceInit: CreateDevice: ", hr);
            return false;
        }
        m.m_pDevice->GetDeviceCaps(&m.m_Caps);
        // The created device may report more constants than the adapter did, for instance with
        // software vertex processing. The shadow only grows here: 256 registers stay 256 when the
        // device reports fewer.
        if (static_cast<int>(m.m_Caps.MaxVertexShaderConst) > m.m_VertexConstants.Count())
            m.m_VertexConstants.Resize(static_cast<int>(m.m_Caps.MaxVertexShaderConst));
        // Must be set before RestoreDeviceState, since SetTexture ignores binds while the context
        // has no device.
        m.m_Context.m_pDevice = m.m_pDevice;
        m.m_Context.m_Caps = m.m_Caps;
        RestoreDeviceState(m.m_iTexturePipes);
        // Has to precede SurfaceGain, which fetches the device's own swap chain only for the
        // implicit surface.
        m.m_pImplicitSurface = surface;
        // Surface textures stay listed when the last surface is destroyed, and they get their
        // Direct3D objects back here with the next device.
        if (!m.m_SurfaceTextures.IsEmpty()) {
            lPrintfChannel("DX9", "lRender::SurfaceInit: Creating delayed surface textures\n");
            for (lrSurfaceTexture* t : m.m_SurfaceTextures)
                SurfaceTextureInit(t);
        }
    } else {
        lPrintfChannel("DX9", "SurfaceInit: Additional\n");
        if (FAILED(m.m_pDevice->CreateAdditionalSwapChain(&surface->m_Params, &surface->m_pSwapChain))) {
            surface->m_pSwapChain = nullptr;
            FatalError("lRender::SurfaceInit: CreateAdditioanlSwapChain: Failed\n");
        }
    }
    SurfaceGain(surface);
    return true;
}

// Fetches the back buffer and depth surface and marks the surface active. Each Get call adds a
// reference, which SurfaceLose or SurfaceReset must give back, because a device reset fails while
// they are held.
void lRender::SurfaceGain(lrSurfaceInternal* surface)
{
    lrRenderModule& m = Module();
    const bool implicit = IsImplicit(surface);
    // Swap chain 0 belongs to the device itself; an additional surface arrives with the chain made
    // in SurfaceInit.
    if (implicit && FAILED(m.m_pDevice->GetSwapChain(0, &surface->m_pSwapChain)))
        FatalError("lRender::SurfaceGain: GetSwapChain Failed\n");
    if (!surface->m_pSwapChain)
        FatalError("lRender::SurfaceGain: No Swap Chain\n");
    if (FAILED(surface->m_pSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface->m_pBackBuffer)))
        FatalError("lRender::SurfaceGain: GetBackBuffer failed\n");
    if (FAILED(m.m_pDevice->GetDepthStencilSurface(&surface->m_pDepthStencil)))
        FatalError("lRender::SurfaceGain: GetDepthStencil failed\n");
    // The buffer caches exist once per device, so they follow the implicit surface, as does their
    // release.
    if (implicit)
        InitBufferCache();
    if (surface->m_Desc.m_uFlags & lrSurfaceDesc::kWindowed) {
        ClipCursor(nullptr);
    } else {
        if (surface->m_Desc.m_uFlags & lrSurfaceDesc::kHardwareCursor) {
            // The device draws the cursor image of the window class; the Windows cursor is then
            // hidden so that only one shows.
            SetCursorImage(reinterpret_cast<HCURSOR>(GetClassLongPtrA(surface->GetWindow(), GCLP_HCURSOR)),
                           m.m_pDevice);
            SetCursor(nullptr);
            m.m_pDevice->ShowCursor(TRUE);
        } else {
            SetCursor(nullptr);
            m.m_pDevice->ShowCursor(FALSE);
        }
        RECT r;
        // Full screen confines the cursor to the main window, and the windowed branch lifts that
        // limit again.
        GetWindowRect(m.m_hMainWindow, &r);
        ClipCursor(&r);
    }
    surface->m_bActive = true;
}

bool lRender::SurfaceSelect(lrSurfaceInternal* surface)
{
    lrRenderModule& m = Module();
    // Flushed before the target changes, so pending drawing goes to the surface it was meant for.
    // This happens even for a null surface or the current one.
    lrDrawHelp::Flush();
    if (!surface)
        return false;
    if (surface == m.m_pCurrentSurface)
        return true;
    m.m_pCurrentSurface = surface;
    if (!surface->m_pBackBuffer)
        FatalError("lRender::SurfaceSelect: Surface is not initialised");
    // Setting render target 0 also resets the viewport to the whole new target.
    if (FAILED(m.m_pDevice->SetRenderTarget(0, surface->m_pBackBuffer))) {
        lPrintfChannel("DX9", "SurfaceSelect: Failed to set back buffer\n");
        return false;
    }
    if (FAILED(m.m_pDevice->SetDepthStencilSurface(surface->m_pDepthStencil))) {
        lPrintfChannel("DX9", "SurfaceSelect: Failed to set depth stencil\n");
        return false;
    }
    return true;
}

// Removes a surface and, if it was the implicit one, moves the rest to a new device. A surface
// that is not in the list is neither released nor deleted.
void lRender::SurfaceDestroy(lrSurfaceInternal* surface)
{
    lrRenderModule& m = Module();
    if (!surface)
        return;
    if (!surface->m_bDestroyable)
        FatalError("lRender::SurfaceDestroy: Surface is not normally destroyable using SurfaceDestroy");
    // Cleared before the delete so that no pointer to the dead surface remains; the last step
    // selects the implicit surface instead.
    if (m.m_pCurrentSurface == surface)
        m.m_pCurrentSurface = nullptr;
    const int index = IndexOf(m.m_Surfaces, surface);
    if (index < 0)
        return;
    // Taken out first, so the loops below deal only with the surfaces that remain.
    m.m_Surfaces.Remove(index);
    HWND window = surface->GetWindow();
    if (window == m.m_hMainWindow)
        m.m_hMainWindow = nullptr;
    HWND ownWindow = nullptr;
    // Only a window made by the module is destroyed, and only at the end, once nothing on the
    // device uses it. Its link to the surface is cut before the surface is deleted.
    if (!surface->m_Desc.m_hWindow) {
        ownWindow = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    }
    if (IsImplicit(surface)) {
        lPrintfChannel("DX9", m.m_Surfaces.IsEmpty() ? "SurfaceDestroy: Implicit (final surface)\n"
                                                     : "SurfaceDestroy: Implicit (recreating additional swap chains)\n");
        // All of these were made on the device, so they go before the implicit surface takes the
        // device with it.
        for (int i = m.m_SurfaceTextures.Size() - 1; i >= 0; --i)
            SurfaceTextureLose(m.m_SurfaceTextures[i]);
        for (int i = m.m_Surfaces.Size() - 1; i >= 0; --i)
            SurfaceLose(m.m_Surfaces[i]);
        SurfaceLose(surface); // releases the device
        delete surface;
        // With A implicit and B and C additional, destroying A lets B find no device, create one
        // and become implicit; C then gets a swap chain on it.
        for (lrSurfaceInternal* s : m.m_Surfaces)
            SurfaceInit(s); // the first makes the new device and becomes the implicit surface
        if (m.m_Surfaces.IsEmpty() && !m.m_SurfaceTextures.IsEmpty()) {
            lPrintfChannel("DX9", "lRender::SurfaceDestroy: Delaying recreating of surface textures\n");
        } else {
            // Those already built by SurfaceInit with the new device are released and built again.
            for (lrSurfaceTexture* t : m.m_SurfaceTextures)
                SurfaceTextureInit(t);
        }
    } else {
        lPrintfChannel("DX9", "SurfaceDestroy: Additional\n");
        SurfaceLose(surface);
        delete surface;
    }
    if (ownWindow)
        DestroyWindow(ownWindow);
    if (!m.m_pCurrentSurface && m.m_pImplicitSurface)
        SurfaceSelect(m.m_pImplicitSurface);
}

// Gives a surface a new descriptor through a reset of the whole device, so the other surfaces are
// rebuilt too. False means a null surface or no matching format, and the surface is unchanged
// then.
bool lRender::SurfaceChange(lrSurfaceInternal* surface, const lrSurfaceDesc& desc)
{
    if (!surface)
        return false;
    // Read before the descriptor is replaced. Null for a caller's window, which must be neither
    // reused nor destroyed here.
    HWND reuse = surface->m_Desc.m_hWindow ? nullptr : surface->GetWindow();
    lrSurfaceDesc chosen;
    uint32_t flags;
    D3DPRESENT_PARAMETERS params;
    if (!PrepareSurface(desc, "SurfaceChange", reuse, &chosen, &flags, &params))
        return false;
    surface->m_Params = params;
    // Used when a device is next created from this surface; a reset keeps the flags of the
    // existing device.
    surface->m_uCreationFlags = flags;
    surface->m_Desc = chosen;
    const bool reset = SurfaceReset();
    HWND window = surface->GetWindow();
    // Reached when the new descriptor brings its own window. The old one goes only after the reset
    // has had its chance to move the device off it.
    if (reuse && reuse != window)
        DestroyWindow(reuse);
    if (window) {
        // Read back from the window because a caller's window has a style of its own, and the
        // border sizes depend on it.
        const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
        RECT r = {0, 0, static_cast<LONG>(surface->m_Params.BackBufferWidth),
                  static_cast<LONG>(surface->m_Params.BackBufferHeight)};
        AdjustWindowRect(&r, style, FALSE); // the render windows have no menu
        if (surface->m_Params.Windowed)
            SetWindowPos(window, HWND_NOTOPMOST, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE);
        else
            SetWindowPos(window, HWND_TOP, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    if (!reset)
        lPrintfChannel("DX9", "SurfaceChange failed\n");
    // True even when the reset could not run, for example on a lost device: the new parameters
    // stay in the surface for the next SurfaceReset.
    return true;
}

// Rebuilds every surface and surface texture while keeping the device object. False leaves
// everything as it was, so it can be called again until a lost device is ready.
bool lRender::SurfaceReset()
{
    lrRenderModule& m = Module();
    if (!m.m_pDevice || !m.m_pImplicitSurface)
        return false; // nothing to reset until a surface has made the device
    // "Not reset" means the device was lost and can be restored now, and OK means a reset by
    // choice, as from SurfaceChange. Anything else, such as still lost, has to wait.
    const HRESULT level = m.m_pDevice->TestCooperativeLevel();
    if (level == D3DERR_DEVICENOTRESET) {
        lPrintfChannel("DX9", "Restoring device.\n");
    } else if (level == D3D_OK) {
        lPrintfChannel("DX9", "Resetting device.\n");
    } else {
        lPrintfChannel("DX9", "Attemping to restore, but device is lost.\n");
        return false;
    }
    // Reset fails while objects in the default pool are alive, so surface textures, swap chains
    // and buffers are all released first.
    for (int i = m.m_SurfaceTextures.Size() - 1; i >= 0; --i)
        SurfaceTextureLose(m.m_SurfaceTextures[i]);
    for (int i = m.m_Surfaces.Size() - 1; i >= 0; --i)
        if (!IsImplicit(m.m_Surfaces[i]))
            SurfaceLose(m.m_Surfaces[i]);
    lrSurfaceInternal* implicit = m.m_pImplicitSurface;
    // Done by hand because SurfaceLose on the implicit surface would release the device as well.
    ReleaseAndClear(implicit->m_pDepthStencil);
    ReleaseAndClear(implicit->m_pBackBuffer);
    ReleaseAndClear(implicit->m_pSwapChain);
    ReleaseBufferCache();
    implicit->m_bActive = false;

    // The device holds a reference on whatever is bound, so a surface texture still on a stage
    // would outlive its release above and block the reset.
    for (int stage = 0; stage < m.m_iTexturePipes; ++stage)
        m.m_pDevice->SetTexture(static_cast<DWORD>(stage), nullptr);
    m.m_pDevice->SetVertexShader(nullptr);
    m.m_pDevice->SetPixelShader(nullptr);

    lPrintfChannel("DX9", "Performing reset\n");
    const HRESULT hr = m.m_pDevice->Reset(&implicit->m_Params);
    if (FAILED(hr)) {
        if (hr == D3DERR_OUTOFVIDEOMEMORY)
            lPrintfChannel("DX9", "Surface: Out of memory\n");
        else
            LogDeviceError("SurfaceReset: ", hr);
        ExitAfterFailedReset();
    }
    // Covers all 8 stages; SetTexture ignores those at or above the pipe count, so with 4 pipes
    // stages 4 to 7 are skipped.
    RestoreDeviceState(kTextureStages);
    // SurfaceInit would take the existing device as a sign to add a swap chain, so the implicit
    // surface goes straight to SurfaceGain.
    SurfaceGain(implicit);
    for (lrSurfaceInternal* s : m.m_Surfaces)
        if (!IsImplicit(s))
            SurfaceInit(s);
    for (lrSurfaceTexture* t : m.m_SurfaceTextures)
        SurfaceTextureInit(t);
    return true;
}

// Builds the colour and depth targets from the stored descriptor. Any failure ends the program, so
// on return the texture is complete. Depth is D24S8 whatever bit counts the descriptor asks for,
// and 0 alpha bits select the colour format without alpha.
void lRender::SurfaceTextureInit(lrSurfaceTexture* texture)
{
    lrRenderModule& m = Module();
    if (!m.m_pDevice)
        FatalError("lRender::SurfaceTextureInit: No default (implicit) surface to create from");
    SurfaceTextureLose(texture); // a second init must not leak the first one's textures
    lrSurfaceInternal& s = texture->m_Surface;
    const UINT width = s.m_Desc.m_uWidth, height = s.m_Desc.m_uHeight;
    if (FAILED(m.m_pDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET,
                                          s.m_Desc.m_uAlphaBits ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                          &texture->m_pColourTexture, nullptr)))
        FatalError("lRender::SurfaceTextureInit: CreateTexture failed for back buffer");
    // Level 0 is the render target view of the same memory, so what is drawn into the surface can
    // be sampled from the texture.
    if (FAILED(texture->m_pColourTexture->GetSurfaceLevel(0, &s.m_pBackBuffer)))
        FatalError("lRender::SurfaceTextureInit: GetSurfaceLevel failed for back buffer");
    // A depth texture can be sampled later; otherwise a plain depth surface is made and
    // m_pDepthTexture stays null.
    if (texture->m_bDepthAsTexture) {
        if (FAILED(m.m_pDevice->CreateTexture(width, height, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT,
                                              &texture->m_pDepthTexture, nullptr)))
            FatalError("lRender::SurfaceTextureInit: CreateTexture failed for depth stencil");
        if (FAILED(texture->m_pDepthTexture->GetSurfaceLevel(0, &s.m_pDepthStencil)))
            FatalError("lRender::SurfaceTextureInit: GetSurfaceLevel failed for depth stencil");
    } else if (FAILED(m.m_pDevice->CreateDepthStencilSurface(width, height, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                             FALSE, &s.m_pDepthStencil, nullptr))) {
        FatalError("lRender::SurfaceTextureInit: CreateDepthStencilSurface failed for depth stencil");
    }
    s.m_bActive = true;
}

void lRender::SurfaceTextureDestroy(lrSurfaceTexture* texture)
{
    lrRenderModule& m = Module();
    if (!texture)
        return;
    // The current surface may be the one embedded in this texture, and its address dies with the
    // texture.
    if (m.m_pCurrentSurface == &texture->m_Surface)
        m.m_pCurrentSurface = nullptr;
    lPrintfChannel("DX9", "SurfaceTextureDestroy\n");
    const int index = IndexOf(m.m_SurfaceTextures, texture);
    if (index >= 0) {
        m.m_SurfaceTextures.Remove(index);
        SurfaceTextureLose(texture);
        delete texture;
        // Selecting the implicit surface also makes the device drop its own reference to the
        // destroyed target. If another surface was current, it stays selected.
        if (!m.m_pCurrentSurface && m.m_pImplicitSurface)
            SurfaceSelect(m.m_pImplicitSurface);
    }
}

} // namespace Kelvane_lib
