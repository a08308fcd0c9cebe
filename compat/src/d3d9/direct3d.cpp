/*
 * Answers a Direct3D 9 program's questions about its display adapter and hands out devices, over
 * either OpenGL with SDL or a recording back end without a display. Direct3DCreate9 reads the
 * chosen back end and builds a Direct3D object, which keeps that choice for life, so SetBackend
 * has to run earlier to affect it. The mode queries share a list that LoadModes fills on first
 * use, while GetDeviceCaps returns fixed figures. CreateDevice checks its arguments, then gives a
 * new Device the Gpu that matches the back end.
 */
#include "direct3d.h"

#include "device.h"
#include "sdl_window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

extern "C" {
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// This id and those below differ only in their last byte, 0x01 to 0x0C, so a further one needs a
// last byte not yet used.
const IID IID_IDirect3D9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x01}};
const IID IID_IDirect3DDevice9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x02}};
const IID IID_IDirect3DSwapChain9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x03}};
const IID IID_IDirect3DResource9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x04}};
const IID IID_IDirect3DSurface9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x05}};
const IID IID_IDirect3DBaseTexture9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x06}};
const IID IID_IDirect3DTexture9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x07}};
const IID IID_IDirect3DVertexBuffer9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x08}};
const IID IID_IDirect3DIndexBuffer9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x09}};
const IID IID_IDirect3DVertexDeclaration9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x0A}};
const IID IID_IDirect3DVertexShader9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x0B}};
const IID IID_IDirect3DPixelShader9 = {0x4B2A0901, 0x5E17, 0x4C09, {0x9D, 0x01, 0, 0, 0, 0, 0, 0x0C}};
}

namespace compat::d3d9 {

namespace {

// Only the exact text "record" selects the recording back end; an unset variable or another
// spelling, such as "Record", gives GL.
Backend InitialBackend()
{
    const char* choice = std::getenv("COMPAT_D3D9");
    return choice && std::strcmp(choice, "record") == 0 ? Backend::Recording : Backend::GL;
}

// Set from the environment during static initialisation; a later SetBackend overrides it for
// objects created after that.
Backend g_backend = InitialBackend();

D3DFORMAT FormatOfSdl(Uint32 format)
{
    // Goes by colour depth alone, so channel order is ignored. Depths without a case, such as
    // 8-bit palettes, come out as unknown, and LoadModes leaves those modes out.
    switch (SDL_BITSPERPIXEL(format)) {
    case 24:
    case 32: return D3DFMT_X8R8G8B8;
    case 16: return D3DFMT_R5G6B5;
    case 15: return D3DFMT_X1R5G5B5;
    default: return D3DFMT_UNKNOWN;
    }
}

// The recording back end has no display: a desktop and modes that tests can rely on.
constexpr D3DDISPLAYMODE kRecordingModes[] = {
    {640, 480, 60, D3DFMT_X8R8G8B8},
    {800, 600, 60, D3DFMT_X8R8G8B8},
    {1024, 768, 60, D3DFMT_X8R8G8B8},
    {800, 600, 60, D3DFMT_R5G6B5},
};

} // namespace

void SetBackend(Backend backend) { g_backend = backend; }
Backend GetBackend() { return g_backend; }

Direct3D::Direct3D(Backend backend) : m_eBackend(backend) {}

HRESULT Direct3D::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3D9) {
        *object = static_cast<IDirect3D9*>(this);
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Direct3D::AddRef() { return ++m_uRefs; }

ULONG Direct3D::Release()
{
    // The count is copied first because m_uRefs no longer exists once the object has deleted
    // itself.
    const ULONG refs = --m_uRefs;
    if (refs == 0)
        delete this;
    return refs;
}

UINT Direct3D::GetAdapterCount() { return 1; }

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    if (adapter != 0 || !identifier)
        return D3DERR_INVALIDCALL;
    // Fields not filled in below, such as the vendor and device numbers, read as zero.
    std::memset(identifier, 0, sizeof *identifier);
    GLIdentity identity;
    // The recording back end never asks GL for its identity. If the GL query fails, the GL back
    // end reports the recording texts too.
    if (!recording() && QueryGLIdentity(&identity)) {
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s", identity.renderer.c_str());
        std::snprintf(identifier->Driver, sizeof identifier->Driver, "OpenGL %s", identity.version.c_str());
        // Product 9 (the Direct3D version this stands in for), then the GL version.
        identifier->DriverVersion.u.HighPart = (9 << 16) | identity.major;
        // For GL 3.3 the high part is 0x00090003 and the low part 0x00030000, which reads as
        // 9.3.3.0.
        identifier->DriverVersion.u.LowPart = static_cast<DWORD>(identity.minor) << 16;
    } else {
        std::snprintf(identifier->Description, sizeof identifier->Description, "Recording device");
        std::snprintf(identifier->Driver, sizeof identifier->Driver, "none");
        identifier->DriverVersion.u.HighPart = 9 << 16;
    }
    std::snprintf(identifier->DeviceName, sizeof identifier->DeviceName, "\\\\.\\DISPLAY1");
    identifier->DeviceIdentifier = {0x4B2A0900, 0x5E17, 0x4C09, {0x9D, 0x01, 0x53, 0x4B, 0x41, 0x52, 0x4E, 0x00}};
    identifier->WHQLLevel = 1;
    return D3D_OK;
}

void Direct3D::LoadModes()
{
    if (m_bModesLoaded)
        return;
    // Set before the work, so SDL is asked once per object and a failed query is not repeated.
    m_bModesLoaded = true;
    if (recording()) {
        m_desktop = kRecordingModes[2];
        m_modes.assign(std::begin(kRecordingModes), std::end(kRecordingModes));
        return;
    }
    // These values stand if SDL cannot describe the desktop; the format also stands if the
    // desktop's depth has no Direct3D match.
    m_desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        m_desktop.Width = static_cast<UINT>(desktop.w);
        m_desktop.Height = static_cast<UINT>(desktop.h);
        m_desktop.RefreshRate = static_cast<UINT>(desktop.refresh_rate);
        if (FormatOfSdl(desktop.format) != D3DFMT_UNKNOWN)
            m_desktop.Format = FormatOfSdl(desktop.format);
    }
    // SDL returns a negative count on failure, which skips the loop and leaves the list to the
    // fallback below.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            continue;
        const D3DFORMAT format = FormatOfSdl(mode.format);
        if (format != D3DFMT_UNKNOWN)
            m_modes.push_back({static_cast<UINT>(mode.w), static_cast<UINT>(mode.h),
                               static_cast<UINT>(mode.refresh_rate), format});
    }
    // Keeps the list from ever being empty, so the desktop's own format has at least one mode to
    // enumerate.
    if (m_modes.empty())
        m_modes.push_back(m_desktop);
}

// Counts exact format matches only: the recording modes give 3 for X8R8G8B8 and 1 for R5G6B5.
// EnumAdapterModes accepts mode numbers below this count.
UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    if (adapter != 0)
        return 0;
    LoadModes();
    UINT count = 0;
    for (const D3DDISPLAYMODE& m : m_modes)
        count += m.Format == format;
    return count;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode)
{
    if (adapter != 0 || !displayMode)
        return D3DERR_INVALIDCALL;
    LoadModes();
    for (const D3DDISPLAYMODE& m : m_modes) {
        if (m.Format != format)
            continue;
        // The number counts matching modes only. Asking the recording list for R5G6B5 mode 0
        // passes three X8R8G8B8 entries without counting down and returns the fourth, 800 by 600.
        if (mode-- == 0) {
            *displayMode = m;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode)
{
    if (adapter != 0 || !displayMode)
        return D3DERR_INVALIDCALL;
    LoadModes();
    *displayMode = m_desktop;
    return D3D_OK;
}

// Takes nothing from the GL driver, so a program sees the same capabilities on both back ends.
// Flags left at zero tell it that the feature is absent.
void Direct3D::FillCaps(D3DCAPS9* caps)
{
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps->MaxTextureWidth = caps->MaxTextureHeight = 4096;
    caps->MaxTextureRepeat = 8192;
    caps->MaxTextureAspectRatio = 4096;
    caps->MaxAnisotropy = 16;
    caps->MaxVertexW = 1e10f;
    caps->MaxTextureBlendStages = 8;
    caps->MaxSimultaneousTextures = 8;
    caps->MaxActiveLights = 8;
    caps->MaxUserClipPlanes = 6;
    caps->MaxPointSize = 64.0f;
    caps->MaxPrimitiveCount = 0xFFFFF;
    // A limit above 0xFFFF tells programs that 32-bit indices may be used.
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 16;
    caps->MaxStreamStride = 255;
    caps->VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps->MaxVertexShaderConst = 256;
    caps->PixelShaderVersion = D3DPS_VERSION(2, 0);
    caps->PixelShader1xMaxValue = 8.0f;
    caps->NumberOfAdaptersInGroup = 1;
    caps->NumSimultaneousRTs = 1;
    caps->VS20Caps.NumTemps = 12;
    caps->PS20Caps.NumTemps = 12;
    caps->PS20Caps.NumInstructionSlots = 96;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps)
        return D3DERR_INVALIDCALL;
    FillCaps(caps);
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device)
{
    // Cleared before the checks, so each failure below leaves the caller with a null device.
    if (device)
        *device = nullptr;
    // Recorded before the checks, so refused calls appear in the list as well.
    if (recording())
        Calls().lines.push_back("CreateDevice(" + std::to_string(adapter) + ", " + std::to_string(type) + ", " +
                                std::to_string(behaviourFlags) + ")");
    // Clearing the lowest set bit of the result must leave zero. Software (0x20) with hardware
    // (0x40) gives 0x60, and 0x60 & 0x5F is 0x40, so that pair is refused.
    const DWORD processing = behaviourFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                               D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one kind of vertex processing, as Direct3D demands.
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !params || !device || !processing ||
        (processing & (processing - 1)))
        return D3DERR_INVALIDCALL;
    if (!focusWindow && !params->hDeviceWindow)
        return D3DERR_INVALIDCALL;
    auto* created = new Device(this, recording() ? MakeNullGpu() : MakeGLGpu(), recording(), focusWindow,
                               behaviourFlags);
    const HRESULT hr = created->Create(*params);
    if (FAILED(hr)) {
        // The failed device is given up through its reference count, and the caller's pointer
        // stays null.
        created->Release();
        return hr;
    }
    *device = created;
    return D3D_OK;
}

} // namespace compat::d3d9

extern "C" IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    using namespace compat::d3d9;
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    // Only the GL back end needs SDL windows; if they cannot be set up, the program gets null, as
    // it does for a wrong SDK version.
    if (GetBackend() == Backend::GL && !compat::sdl::InstallWindowBackend())
        return nullptr;
    if (GetBackend() == Backend::Recording)
        Calls().lines.push_back("Direct3DCreate9(32)");
    return new Direct3D(GetBackend());
}
