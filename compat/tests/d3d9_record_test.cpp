// The device's Direct3D rules on the recording back end: no display needed.
#include "compat/d3d9.h"
#include "compat/d3d9hooks.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using compat::d3d9::Calls;


// Gives each test a windowed device on the recording back end, which logs the calls made to it
// instead of needing a display. The tests drive the device through its public interface, and
// through the hooks in compat::d3d9 for what an application cannot cause itself, such as a lost
// device. References a test takes must be released before TearDown, which expects the device's
// count to reach zero.
class RecordingDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        window = MakeTestWindow(WS_POPUP, 320, 240);
        params = WindowedParams(window, true);
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
        // Creating the device may log calls of its own; clearing here makes the log start with the
        // test's first call.
        Calls().Clear();
    }
    void TearDown() override
    {
        // Null when the test has already released the device itself. Otherwise a count of 0 shows
        // that the test and the device left no reference behind.
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        d3d->Release();
        DestroyWindow(window);
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    HWND window = nullptr;
    D3DPRESENT_PARAMETERS params;
};

TEST(D3D9Codes, FailuresAreNegative)
{
    // HRESULT is 32 bits: the Direct3D codes must read as failures.
    EXPECT_TRUE(FAILED(D3DERR_INVALIDCALL));
    EXPECT_TRUE(FAILED(D3DERR_DEVICELOST));
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(SUCCEEDED(D3D_OK));
    // The exact values matter to callers that compare numbers: 0x8876 is the Direct3D facility
    // with the failure bit, and 0x086C is code 2156.
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_INVALIDCALL), 0x8876086Cu);
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_DEVICENOTRESET), 0x88760869u);
}

// Reads states straight after creation, before anything has set them. The tables take samples from
// each group of states rather than the whole list.
TEST_F(RecordingDevice, DocumentedDefaults)
{
    // The state is a plain DWORD so that one struct serves both render and sampler states; the
    // cast to the right enumeration happens at the call.
    struct Case {
        DWORD state;
        DWORD value;
    };
    // Float states are passed as their bit patterns: 0x3F800000 is 1.0 and 0x42800000 is 64.0.
    // ZENABLE is on because the fixture's device has an automatic depth buffer.
    const Case render[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},       {D3DRS_FILLMODE, D3DFILL_SOLID},     {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},    {D3DRS_DESTBLEND, D3DBLEND_ZERO},    {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},   {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},    {D3DRS_LIGHTING, TRUE},
        {D3DRS_FOGEND, 0x3F800000},        {D3DRS_STENCILMASK, 0xFFFFFFFF},     {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_POINTSIZE_MAX, 0x42800000}, {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD}, {D3DRS_WRAP15, 0},
    };
    for (const Case& c : render) {
        // A value that none of the defaults has, so a getter that reports success without writing
        // is caught.
        DWORD v = 0xDEAD;
        EXPECT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(c.state), &v), D3D_OK) << c.state;
        EXPECT_EQ(v, c.value) << "render state " << c.state;
    }
    const Case sampler[] = {{D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
                            {D3DSAMP_MAGFILTER, D3DTEXF_POINT},   {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
                            {D3DSAMP_MAXANISOTROPY, 1},           {D3DSAMP_DMAPOFFSET, 0}};
    for (const Case& c : sampler) {
        DWORD v = 0xDEAD;
        EXPECT_EQ(device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(c.state), &v), D3D_OK);
        EXPECT_EQ(v, c.value) << "sampler state " << c.state;
    }
    struct StageCase {
        DWORD stage, state, value;
    };
    // The defaults differ by stage: stage 0 modulates and stage 1 is disabled, and the texture
    // coordinate index equals the stage's own number, hence 5 for stage 5.
    const StageCase stage[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_CURRENT}, {5, D3DTSS_TEXCOORDINDEX, 5}, {0, D3DTSS_CONSTANT, 0},
    };
    for (const StageCase& c : stage) {
        DWORD v = 0xDEAD;
        EXPECT_EQ(device->GetTextureStageState(c.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(c.state), &v), D3D_OK);
        EXPECT_EQ(v, c.value) << "stage " << c.stage << " state " << c.state;
    }

    // Numbers inside the ranges that name no state, and numbers past them, are refused with 0.
    const DWORD notRender[] = {0, 1, 6, 10, 30, 209 + 1};
    // The last entry, 210, is one past D3DRS_BLENDOPALPHA, the highest render state. The getter
    // has to overwrite 0xDEAD with 0 as well as return the error.
    for (DWORD s : notRender) {
        DWORD v = 0xDEAD;
        EXPECT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &v), D3DERR_INVALIDCALL) << s;
        EXPECT_EQ(v, 0u);
    }
    DWORD v = 0xDEAD;
    // Sampler states start at 1, 12 lies in the gap after D3DTSS_TEXCOORDINDEX (11), and stages
    // run from 0 to 7, so each of these three is just outside what is valid.
    EXPECT_EQ(device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(0), &v), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(12), &v), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetTextureStageState(8, D3DTSS_COLOROP, &v), D3DERR_INVALIDCALL);
}

// Opens a second device beside the fixture's, on the same window, because the fixture's own has a
// depth buffer.
TEST_F(RecordingDevice, NoAutomaticDepthMeansZBufferOff)
{
    IDirect3DDevice9* probe = nullptr;
    D3DPRESENT_PARAMETERS p = WindowedParams(window, false);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &probe), D3D_OK);
    // Not a value ZENABLE can have (they are 0 to 2), so the check below proves that the getter
    // wrote.
    DWORD v = 7;
    probe->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DZB_FALSE));
    IDirect3DSurface9* depth = nullptr;
    EXPECT_EQ(probe->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
    // Asking to clear a depth buffer that is not there fails the whole call, even though the
    // colour target exists.
    EXPECT_EQ(probe->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(probe->Release(), 0u);
}

TEST_F(RecordingDevice, WindowedBackBufferTakesClientSizeAndDesktopFormat)
{
    D3DPRESENT_PARAMETERS p = WindowedParams(window, false);
    p.BackBufferFormat = D3DFMT_UNKNOWN;
    // Reset writes what it chose back into the caller's structure, which is where the checks below
    // read it. The sizes are those the fixture's window was made with.
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(p.BackBufferWidth, 320u);
    EXPECT_EQ(p.BackBufferHeight, 240u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
}

TEST_F(RecordingDevice, ResetRefusedWhileDefaultPoolObjectsLive)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // One outstanding reference to the back buffer is enough for a refusal. The refused reset also
    // leaves the device in the not-reset state, as the next line checks, until a later one
    // succeeds.
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL) << "back buffer referenced";
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    back->Release();

    IDirect3DSurface9* extra = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &extra, nullptr),
              D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(extra), D3D_OK);
    extra->Release(); // still bound: it lives, and Reset must refuse
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL);
    // Unbinding drops the last reference, since the test gave up its own above. The surface is
    // gone after this and no longer stands in the way of a reset.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);

    // A managed-pool or system-memory object does not stop a reset; the bound back buffer does not either.
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &plain, nullptr), D3D_OK);
    // The default is TRUE, so a state that survived the reset would show up as FALSE below.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    DWORD v = 0;
    device->GetRenderState(D3DRS_ZWRITEENABLE, &v);
    EXPECT_EQ(v, static_cast<DWORD>(TRUE)) << "reset puts every state back to its default";
    plain->Release();
}

// Walks the device from lost to ready to be reset to working, with SimulateLoss standing in for
// the events that would cause it. The order matters: each step starts from the state the one
// before it left.
TEST_F(RecordingDevice, LostNotResetResetCycle)
{
    ASSERT_TRUE(compat::d3d9::SimulateLoss(device, compat::d3d9::Loss::Lost));
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // A lost device cannot be reset yet; that is allowed once it reports DEVICENOTRESET.
    EXPECT_EQ(device->Reset(&params), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK) << "drawing while lost succeeds";

    compat::d3d9::SimulateLoss(device, compat::d3d9::Loss::NotReset);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Present gives the same answer in both states, so TestCooperativeLevel is what tells a caller
    // that a reset is now possible.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The two refused presents above do not count.
    EXPECT_EQ(compat::d3d9::PresentCount(device), 1);

    // The failure applies to one reset. It leaves the device not reset, and the same call with the
    // same parameters then succeeds.
    compat::d3d9::FailNextReset(device, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->Reset(&params), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&params), D3D_OK);
}

TEST_F(RecordingDevice, ClearChecksItsArguments)
{
    D3DRECT r = {0, 0, 4, 4};
    // The count and the pointer must agree: a count without rectangles is refused, and so are
    // rectangles with a count of 0.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, &r, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // Depth has to lie in the range 0 to 1.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.5f, 0), D3DERR_INVALIDCALL);
    // Clearing stencil as well works because the automatic depth buffer has stencil bits.
    EXPECT_EQ(device->Clear(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
    // Scenes do not nest, and Present is outside them.
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

// Checks the text of the log that other tests search: a call's name, then its arguments, with
// objects written as # and a number and null pointers as null.
TEST_F(RecordingDevice, CallLogNamesObjectsAndCountsCalls)
{
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->GetSwapChain(0, &chain), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderTarget(0, back);
    device->SetTexture(3, nullptr);
    chain->Present(nullptr, nullptr, nullptr, nullptr, 0);

    // States are logged by number: ZENABLE is 7 and CULLMODE is 22, where D3DCULL_NONE is 1. Find
    // gives a call's position in the log, so 0 is a hit and a missing call is negative.
    const auto& log = Calls();
    EXPECT_EQ(log.Count("SetRenderState"), 2);
    EXPECT_GE(log.Find("SetRenderState(7, 0)"), 0);
    EXPECT_GE(log.Find("SetRenderState(22, 1)"), 0);
    EXPECT_GE(log.Find("SetTexture(3, null)"), 0);
    const int set = log.Find("SetRenderTarget(0, #1)");
    EXPECT_GE(set, 0) << "the implicit back buffer is the device's first object";
    // A later position means a later call: the present has to follow the change of render target.
    EXPECT_GT(log.Find("SwapChain::Present(#3, 0)"), set);
    back->Release();
    chain->Release();
}

TEST_F(RecordingDevice, ObjectsOutliveTheDevice)
{
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
    // The count is 0 although the surface still lives: what a child object needs of the device is
    // not part of the count that Release returns.
    EXPECT_EQ(device->Release(), 0u);
    // Keeps TearDown from releasing the device a second time.
    device = nullptr;
    // The surface still works: locking gives rows of 4 pixels.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(plain->LockRect(&locked, nullptr, 0), D3D_OK);
    // Four pixels of 4 bytes each.
    EXPECT_EQ(locked.Pitch, 16);
    EXPECT_EQ(plain->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
    EXPECT_EQ(plain->UnlockRect(), D3D_OK);
    // The surface is 4 wide and the right edge is exclusive, so 5 reaches one column too far.
    const RECT outside = {0, 0, 5, 2};
    EXPECT_EQ(plain->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(plain->Release(), 0u); // the device goes with its last object (ASan sees any leak)
}

TEST_F(RecordingDevice, TheCursorIsACopyOfAPlainSurface)
{
    compat::d3d9::CursorImage image;
    EXPECT_FALSE(compat::d3d9::GetCursorImage(device, &image)) << "no cursor yet";
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &plain, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(plain->LockRect(&locked, nullptr, 0), D3D_OK);
    // Four different texels with differing alpha, so that swapped rows or a lost alpha would show
    // in the comparison.
    const D3DCOLOR pixels[4] = {0xFF112233, 0, 0x80FFFFFF, 0xFF000000};
    // Copied row by row, 8 bytes for two pixels, because the pitch may be larger than the row.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, pixels + 2 * y, 8);
    plain->UnlockRect();
    // On a surface 2 wide the hot spot's x may be 0 or 1.
    EXPECT_EQ(device->SetCursorProperties(2, 0, plain), D3DERR_INVALIDCALL) << "a hot spot outside";
    ASSERT_EQ(device->SetCursorProperties(1, 1, plain), D3D_OK);
    plain->LockRect(&locked, nullptr, 0);
    std::memset(locked.pBits, 0x55, 8); // later changes do not reach the cursor
    plain->UnlockRect();
    // Setting the image and showing it are separate steps; image.shown below depends on this call.
    device->ShowCursor(TRUE);
    ASSERT_TRUE(compat::d3d9::GetCursorImage(device, &image));
    // Equal to the texels from before the memset, which shows that the device took its copy in
    // SetCursorProperties.
    EXPECT_EQ(image.pixels, std::vector<D3DCOLOR>(pixels, pixels + 4));
    EXPECT_EQ(image.hotX, 1u);
    EXPECT_TRUE(image.shown);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* target = nullptr;
    // The format and the size would do for a cursor; what rules this surface out is its pool.
    ASSERT_EQ(texture->GetSurfaceLevel(0, &target), D3D_OK);
    EXPECT_EQ(device->SetCursorProperties(0, 0, target), D3DERR_INVALIDCALL) << "not in system memory";
    target->Release();
    texture->Release();
    plain->Release();
}

TEST_F(RecordingDevice, PresentParametersAreChecked)
{
    struct Case {
        const char* what;
        // A lambda without captures converts to a plain function pointer, so a case can carry its
        // change as code.
        void (*change)(D3DPRESENT_PARAMETERS&);
    };
    const Case cases[] = {
        {"depth format that is not one", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_A8R8G8B8; }},
        {"colour format no back buffer has", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_D16; }},
        {"copy with two back buffers", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 2; }},
        {"full screen without a size", [](D3DPRESENT_PARAMETERS& p) { p.Windowed = FALSE; p.BackBufferWidth = 0; }},
        {"no window", [](D3DPRESENT_PARAMETERS& p) { p.hDeviceWindow = reinterpret_cast<HWND>(1); }},
    };
    for (const Case& c : cases) {
        // Fresh parameters for each case, so that one case's change does not reach the next.
        D3DPRESENT_PARAMETERS p = WindowedParams(window, true);
        // An explicit size keeps the parameters valid but for the change, so the refusal can be
        // put down to it. The full-screen case sets the width back to 0.
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 64;
        c.change(p);
        IDirect3DDevice9* other = nullptr;
        // No focus window is passed, which leaves hDeviceWindow as the one window the call has.
        // The no-window case puts a handle there that names none.
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &other),
                  D3DERR_INVALIDCALL)
            << c.what;
        EXPECT_EQ(other, nullptr);
    }
    IDirect3DDevice9* other = nullptr;
    // The fixture's parameters were good enough in SetUp, so the flags are what gets refused here.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                &other),
              D3DERR_INVALIDCALL)
        << "one kind of vertex processing";
}

// Needs neither a window nor a device, so it does without the fixture and picks the back end
// itself, before creating the object.
TEST(RecordingAdapter, ModesAndCaps)
{
    compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // D3D_SDK_VERSION is 32; a caller built for another version gets null.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 3u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X1R5G5B5), 0u);
    D3DDISPLAYMODE mode;
    // The three modes have the indices 0 to 2, so 1 is the middle one and 3, tried below, is the
    // first past the end.
    ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 800u);
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 3, &mode), D3DERR_INVALIDCALL);
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The low word of a shader version is major and minor, so 0x0200 means 2.0; the high word
    // marks the kind of shader and is masked off.
    EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0x0200u);
    EXPECT_GE(caps.VertexShaderVersion & 0xFFFF, 0x0101u);
    EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
    EXPECT_EQ(d3d->Release(), 0u);
}

} // namespace

namespace {

// Takes the route of a program that does not link to Direct3D but loads the module and looks up
// its entry point by name.
TEST(D3D9Module, FoundByNameAtRunTime)
{
    HMODULE module = LoadLibraryA("d3d9.dll");
    ASSERT_NE(module, nullptr);
    using Create = IDirect3D9* (*)(UINT);
    // GetProcAddress returns an untyped function pointer; the cast has to match the real signature
    // for the call below to work.
    auto create = reinterpret_cast<Create>(GetProcAddress(module, "Direct3DCreate9"));
    ASSERT_NE(create, nullptr);
    compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
    IDirect3D9* d3d = create(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // The object goes before the module does, since its code may not be called once the library is
    // unloaded.
    EXPECT_EQ(d3d->Release(), 0u);
    FreeLibrary(module);
}

} // namespace
