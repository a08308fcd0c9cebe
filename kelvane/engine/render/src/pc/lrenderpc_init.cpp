// Start-up and shutdown of the render module, the display-mode list and the module's getters.
#include "lrenderpc_state.h"

#include "kelvane/render/lrdrawhelp.h"

#include "kelvane/platform/llog.h"

#include <cstdlib>
#include <cstring>

namespace Kelvane_lib {

namespace lRenderPC_Private {

namespace {

lrRenderModule g_module;

const char kWindowClass[] = "lRenderDirectX9Window";

// Display formats enumerated for the mode list, with the bits each entry reports.
struct DisplayFormat {
    D3DFORMAT format;
    uint32_t colourBits, alphaBits;
};
constexpr DisplayFormat kDisplayFormats[] = {
    {D3DFMT_X8R8G8B8, 24, 8},
    {D3DFMT_X1R5G5B5, 15, 1},
    {D3DFMT_R5G6B5, 15, 0},
};

// The low word of the version holds major and minor, so 0xFFFF0104 is cut to 0x0104, version 1.4,
// and gives 6. Below 1.1 the fixed pipeline's blend stages are counted instead.
int32_t SamplerCount(const D3DCAPS9& caps)
{
    const uint32_t v = caps.PixelShaderVersion & 0xFFFF;
    if (v < 0x0101)
        return static_cast<int32_t>(caps.MaxTextureBlendStages);
    if (v <= 0x0103)
        return 4;
    if (v < 0x0200)
        return 6;
    return 16;
}

} // namespace

lrRenderModule& Module() { return g_module; }

// Works in registers: four values and one changed flag for each. It only grows, so a smaller count
// leaves the arrays as they are, and it marks all registers as changed either way.
void lrConstantShadow::Resize(int registers)
{
    const int old = Count();
    if (registers > old) {
        const float zero = 0.0f;
        const uint8_t changed = 1;
        m_Values.Append(&zero, 4 * (registers - old));
        m_Changed.Append(&changed, registers - old);
    }
    MarkAll();
}

void lrConstantShadow::MarkAll()
{
    for (uint8_t& c : m_Changed)
        c = 1;
    // The range is half open: with 96 registers it runs from 0 to 96, the end being one past the
    // last changed register.
    m_iFirstChanged = 0;
    m_iEndChanged = Count();
}

void lrConstantShadow::Free()
{
    m_Values.Clear();
    m_Changed.Clear();
    m_iFirstChanged = m_iEndChanged = 0;
}

// Does not return. Callers rely on that and go on to use the pointer they have just tested without
// a branch of their own.
void FatalError(const char* text)
{
    // A null or empty text gives 0, which keeps the look at the last character below from running;
    // a newline is added only where the text has none.
    const size_t n = text ? std::strlen(text) : 0;
    lPrintfChannel("DX9", "%s%s", text ? text : "", n && text[n - 1] == '\n' ? "" : "\n");
    std::exit(EXIT_FAILURE);
}

void ExitAfterFailedReset()
{
    lPrintfChannel("DX9", "Reset failed. Bailing\n");
    // MessageBoxA gives 0 when the box could not be shown. That is only logged, and the program
    // exits all the same.
    if (MessageBoxA(nullptr, "The DirectX 9 device could not be reset", "DirectX 9",
                    MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST) == 0)
        lPrintfChannel("DX9", "MessageBox Error = %x\n", static_cast<unsigned>(GetLastError()));
    lPrintfChannel("DX9", "Bye Bye\n");
    // The program cannot draw any more: a failure, whatever the old code said.
    std::exit(EXIT_FAILURE);
}

} // namespace lRenderPC_Private

using namespace lRenderPC_Private;

// Gets the module ready but leaves it without a device: the one created here serves only to read
// the default states and is released again. A non-null m_pD3D marks the module as initialised;
// Release sets it back to null, after which Init can run again.
void lRender::Init()
{
    lrRenderModule& m = Module();
    if (m.m_pD3D) {
        lPrintfChannel("DX9", "Init(): Already initialised\n");
        return;
    }
    // Windows wants the size of each structure in its first field before SystemParametersInfo will
    // fill it in.
    m.m_StartupStickyKeys = {sizeof(STICKYKEYS), 0};
    m.m_StartupToggleKeys = {sizeof(TOGGLEKEYS), 0};
    m.m_StartupFilterKeys = {sizeof(FILTERKEYS), 0, 0, 0, 0, 0};
    SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof(STICKYKEYS), &m.m_StartupStickyKeys, 0);
    SystemParametersInfoA(SPI_GETTOGGLEKEYS, sizeof(TOGGLEKEYS), &m.m_StartupToggleKeys, 0);
    SystemParametersInfoA(SPI_GETFILTERKEYS, sizeof(FILTERKEYS), &m.m_StartupFilterKeys, 0);

    m.m_hKeyboardHook = nullptr;
    m.m_eDeviceType = D3DDEVTYPE_HAL;
    m.m_hMainWindow = nullptr;
    m.m_pDevice = nullptr;
    m.m_Context.m_pDevice = nullptr;
    m.m_pImplicitSurface = nullptr;
    m.m_pCurrentSurface = nullptr;
    m.m_DisplayModes.Clear();
    m.m_bDisplayModesFilled = false;
    ResetBindings();

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_CLASSDC;
    wc.lpfnWndProc = lRender::WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kWindowClass;
    // Has to come before the probe window below, which is created from this class.
    RegisterClassA(&wc);

    m.m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m.m_pD3D)
        FatalError("DX9: Cannot create D3D9 interface");

    m.m_pD3D->GetAdapterIdentifier(m.m_uAdapter, D3DENUM_WHQL_LEVEL, &m.m_Identifier);
    const D3DADAPTER_IDENTIFIER9& id = m.m_Identifier;
    // The driver version is four 16-bit numbers packed into two words, taken apart with HIWORD and
    // LOWORD for the log.
    const DWORD high = static_cast<DWORD>(id.DriverVersion.u.HighPart), low = id.DriverVersion.u.LowPart;
    lPrintfChannel("DX9", "Device  : %s, %s, %d, v%d.%d (build %d)\n", id.Description, id.Driver, HIWORD(high),
                   LOWORD(high), HIWORD(low), LOWORD(low));
    const GUID& g = id.DeviceIdentifier;
    lPrintfChannel("DX9", "GUID    : {%08X,%04X,%04X,%02X,%02X,%02X,%02X,%02X,%02X,%02X,%02X}\n", g.Data1, g.Data2,
                   g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                   g.Data4[7]);

    if (m.m_uAdapter >= m.m_pD3D->GetAdapterCount())
        FatalError("DX9: Adapter index out of range");

    m.m_pD3D->GetDeviceCaps(m.m_uAdapter, D3DDEVTYPE_HAL, &m.m_Caps);
    m.m_Context.m_Caps = m.m_Caps;
    const D3DCAPS9& caps = m.m_Caps;
    lPrintfChannel("DX9", "Texture pipes  : %d\n", static_cast<int>(caps.MaxSimultaneousTextures));
    lPrintfChannel("DX9", "Texture stages : %d\n", static_cast<int>(caps.MaxTextureBlendStages));
    m.m_iTexturePipes = static_cast<int32_t>(caps.MaxSimultaneousTextures);
    m.m_iSamplerCount = SamplerCount(caps);
    lPrintfChannel("DX9", "Sampler count  : %d\n", m.m_iSamplerCount);
    lPrintfChannel("DX9", "Vertex streams : %d\n", static_cast<int>(caps.MaxStreams));
    lPrintfChannel("DX9", "Vertex Shader  : %d.%d\n", static_cast<int>((caps.VertexShaderVersion >> 8) & 0xFF),
                   static_cast<int>(caps.VertexShaderVersion & 0xFF));
    lPrintfChannel("DX9", "Pixel Shader   : %d.%d\n", static_cast<int>((caps.PixelShaderVersion >> 8) & 0xFF),
                   static_cast<int>(caps.PixelShaderVersion & 0xFF));
    lPrintfChannel("DX9", "Vshader Consts : %d\n", static_cast<int>(caps.MaxVertexShaderConst));

    // Resize never shrinks, so the shadows are emptied first to make their sizes fit the
    // capabilities just read.
    m.m_VertexConstants.Free();
    m.m_PixelConstants.Free();
    m.m_VertexConstants.Resize(static_cast<int>(caps.MaxVertexShaderConst));
    // The count is worked out from m_Caps, so this must stay after GetDeviceCaps.
    m.m_PixelConstants.Resize(lRender::GetPixelShaderConstantCount());

    lPrintfChannel("DX9", "Getting default device states\n");
    // A popup that is never shown, since it lacks WS_VISIBLE. It exists because the device needs a
    // window, and it goes as soon as the defaults are read.
    HWND probe = CreateWindowExA(0, kWindowClass, "DirectX9Init", WS_POPUP, 0, 0, 256, 256, GetDesktopWindow(),
                                 nullptr, instance, nullptr);
    RECT client = {0, 0, 0, 0};
    GetClientRect(probe, &client);
    D3DPRESENT_PARAMETERS params = {};
    // The client rectangle starts at 0, 0, so its right and bottom are the width and height of the
    // back buffer.
    params.BackBufferWidth = static_cast<UINT>(client.right);
    params.BackBufferHeight = static_cast<UINT>(client.bottom);
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.MultiSampleType = D3DMULTISAMPLE_NONE;
    params.SwapEffect = D3DSWAPEFFECT_COPY;
    params.hDeviceWindow = probe;
    params.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    if (FAILED(m.m_pD3D->CreateDevice(m.m_uAdapter, D3DDEVTYPE_HAL, probe, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                      &params, &device)))
        FatalError("lRender::Init: CreateDevice Failed\n");
    // The loop runs over all numbers below the count, whether or not Direct3D has a state for
    // each. Clearing v every time keeps a failed read from storing the previous state's value.
    for (int s = 0; s < kRenderStateCount; ++s) {
        DWORD v = 0;
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &v);
        m.m_RenderStateDefaults[s] = v;
    }
    // Only sampler 0 is read, and its values are kept as the one set of sampler defaults; the
    // stage states below are read from stage 0 in the same way.
    for (int s = 0; s < kSamplerStateCount; ++s) {
        DWORD v = 0;
        device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(s), &v);
        m.m_SamplerStateDefaults[s] = v;
    }
    for (int s = 0; s < kStageStateCount; ++s) {
        DWORD v = 0;
        device->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(s), &v);
        m.m_StageStateDefaults[s] = v;
    }
    // The device goes before the window it was created on.
    device->Release();
    DestroyWindow(probe);

    CreateDefaultTexture();
    lPrintfChannel("DX9", "Init complete\n");
}

// Takes things down in order of dependence: pending quads, textures and draw objects, then the
// surfaces, and the Direct3D interface last.
void lRender::Release()
{
    lrRenderModule& m = Module();
    // Quads still pending would keep their texture, and its Direct3D texture, until exit.
    lrDrawHelp::Flush();
    m.m_DisplayModes.Clear();
    m.m_bDisplayModesFilled = false;
    DropStageTextures();
    ReleaseDefaultTexture();
    ReleaseDrawObjects();
    m.m_VertexConstants.Free();
    m.m_PixelConstants.Free();
    // Runs from the end, so the indices still to come stay valid even if a destroyed texture takes
    // itself off the list.
    for (int i = m.m_SurfaceTextures.Size() - 1; i >= 0; --i)
        SurfaceTextureDestroy(m.m_SurfaceTextures[i]);
    m.m_SurfaceTextures.Clear();
    // Destroying the implicit surface may move the device to another one, so always take the last.
    while (!m.m_Surfaces.IsEmpty()) {
        // Comparing the size before and after shows whether SurfaceDestroy took the surface off
        // the list. If it did not, the entry is removed here, so each pass shortens the list and
        // the loop ends.
        const int before = m.m_Surfaces.Size();
        lrSurfaceInternal* last = m.m_Surfaces[before - 1];
        SurfaceDestroy(last);
        if (m.m_Surfaces.Size() == before)
            m.m_Surfaces.Remove(before - 1); // not in a state SurfaceDestroy accepts: dropped from the list
    }
    m.m_Surfaces.Clear();
    lPrintfChannel("DX9", "Releasing D3D\n");
    // The test makes a second Release, or one without Init, pass over this part. The window class
    // can be unregistered only when no window uses it any more, hence after the surfaces.
    if (m.m_pD3D) {
        m.m_pD3D->Release();
        m.m_pD3D = nullptr;
        UnregisterClassA(kWindowClass, GetModuleHandleA(nullptr));
    }
}

// Enumerates at the first call and answers from the stored list afterwards. The array belongs to
// the module, so the pointer must not be freed or kept past Release, which clears the list.
lrSurfaceDesc* lRender::GetDisplayModes(int32_t* count)
{
    lrRenderModule& m = Module();
    if (!m.m_bDisplayModesFilled && m.m_pD3D) {
        for (const DisplayFormat& f : kDisplayFormats) {
            const UINT modes = m.m_pD3D->GetAdapterModeCount(0, f.format);
            for (UINT i = 0; i < modes; ++i) {
                D3DDISPLAYMODE mode;
                if (FAILED(m.m_pD3D->EnumAdapterModes(0, f.format, i, &mode)))
                    continue;
                lrSurfaceDesc entry;
                entry.m_uWidth = mode.Width;
                entry.m_uHeight = mode.Height;
                entry.m_uColourBits = f.colourBits;
                entry.m_uAlphaBits = f.alphaBits;
                m.m_DisplayModes.Append(entry);
            }
        }
        // Set even if no mode was found, so the adapter is not asked again. Before Init the block
        // is skipped and the flag stays false, which lets a later call fill the list.
        m.m_bDisplayModesFilled = true;
    }
    if (count)
        *count = m.m_DisplayModes.Size();
    return m.m_DisplayModes.Data();
}

HWND lRender::GetWindow() { return Module().m_hMainWindow; }

IDirect3DDevice9* lRender::GetDevice() { return Module().m_pDevice; }

lRenderPC_Private::lrSurfaceInternal* lRender::GetCurrentSurface() { return Module().m_pCurrentSurface; }

// The mask leaves major and minor, 0x0200 for 2.0. The result is 0 on a device without pixel
// shaders, and PrimDrawShader::Select tests for that.
uint32_t lRender::GetPixelShaderVersion() { return Module().m_Caps.PixelShaderVersion & 0xFFFF; }

int32_t lRender::GetPixelShaderConstantCount()
{
    // Only the major version counts, so 1.1 and 1.4 both give 8. Without pixel shaders the answer
    // is 0, and Init then adds no pixel constant registers.
    switch ((GetPixelShaderVersion() >> 8) & 0xFF) {
    case 1: return 8;
    case 2: return 32;
    case 3: return 224;
    default: return 0;
    }
}

} // namespace Kelvane_lib
