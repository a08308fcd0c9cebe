// The render module on the recording device: surfaces, formats, the lost-device cycle, the frame and the
// window procedure, without a display.
#include "lrenderpc_state.h"
#include "cursor_images.h"
#include "render_test_support.h"

#include "compat/d3d9hooks.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace Kelvane_lib;
using namespace Kelvane_lib::lRenderPC_Private;
using compat::d3d9::Calls;
using render_test::GameDesc;
using render_test::LogCapture;

namespace {

// Drives the static lRender interface on the recording device and checks what it leaves behind:
// log lines, recorded device calls, and the fields of the surface and of Module(). Fixture tests
// start from a freshly initialised module with both records empty, act through lRender calls or
// messages sent to the surface's window, then compare. The call list, the module state and the
// backend choice are shared by the whole process, so a test clears the records just before the
// step whose calls it counts. The format table test needs no fixture, and the death tests run
// their failing step in a child process.
class RenderModule : public ::testing::Test {
protected:
    // The backend has to be chosen before Init, because Init already creates a probe device to
    // read defaults from. The two clears come last, so that what Init logs and records does not
    // count in the tests.
    void SetUp() override
    {
        compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
        lRender::Init();
        log.Clear();
        Calls().Clear();
    }
    // Pairs with the Init in SetUp. A test that calls Release itself must call Init again before
    // it ends.
    void TearDown() override { lRender::Release(); }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failure
    // the caller therefore still receives null. The tests never delete the surface;
    // lRender::Release destroys it.
    lrSurfaceInternal* Create(bool windowed)
    {
        lrSurfaceInternal* s = lRender::SurfaceCreate(GameDesc(windowed));
        EXPECT_NE(s, nullptr);
        return s;
    }

    // Constructed with the fixture, so it is already listening while SetUp runs.
    LogCapture log;
};

TEST(RenderFormats, ChoiceTable)
{
    // One row: the two bit counts asked for, then the expected answer. The pair means colour and
    // alpha bits in one table, depth and stencil bits in the other. When found is false the
    // remaining fields are not compared.
    struct Case {
        uint32_t first, second;
        bool found;
        D3DFORMAT format;
        uint32_t chosenFirst, chosenSecond;
    };
    // Both counts granted are at least those asked for. 0/0 gets the 16-bit format, while 32/0 is
    // more than the 24-bit entries hold and lands on 48/16. 97 colour bits or 33 alpha bits exceed
    // the largest entry, 96/32, and are refused.
    const Case colour[] = {
        {24, 0, true, D3DFMT_X8R8G8B8, 24, 0},      {24, 8, true, D3DFMT_A8R8G8B8, 24, 8},
        {16, 0, true, D3DFMT_R5G6B5, 16, 0},        {0, 0, true, D3DFMT_R5G6B5, 16, 0},
        {15, 1, true, D3DFMT_A1R5G5B5, 15, 1},      {12, 4, true, D3DFMT_A4R4G4B4, 12, 4},
        {32, 0, true, D3DFMT_A16B16G16R16F, 48, 16}, {96, 32, true, D3DFMT_A32B32G32R32F, 96, 32},
        {97, 0, false, D3DFMT_UNKNOWN, 0, 0},       {0, 33, false, D3DFMT_UNKNOWN, 0, 0},
    };
    // 16/1 cannot use D16, which has no stencil, nor D15S1, which is a depth bit short, so it
    // becomes 24/8. 24/0 gives D32 although D24S8 would also satisfy it, so the choice depends on
    // more than having enough bits. 33 depth or 9 stencil bits are refused.
    const Case depth[] = {
        {0, 0, true, D3DFMT_D16, 16, 0},    {16, 0, true, D3DFMT_D16, 16, 0},   {16, 1, true, D3DFMT_D24S8, 24, 8},
        {24, 8, true, D3DFMT_D24S8, 24, 8}, {24, 0, true, D3DFMT_D32, 32, 0}, {15, 1, true, D3DFMT_D15S1, 15, 1},
        {32, 0, true, D3DFMT_D32, 32, 0},   {24, 4, true, D3DFMT_D24S8, 24, 8}, {33, 0, false, D3DFMT_UNKNOWN, 0, 0},
        {0, 9, false, D3DFMT_UNKNOWN, 0, 0},
    };
    using Chooser = bool (*)(uint32_t, uint32_t, D3DFORMAT*, uint32_t*, uint32_t*);
    // The two choosers share one signature, so a single loop can run both tables; the name only
    // labels failure messages.
    const struct {
        const char* table;
        Chooser choose;
        const Case* cases;
        size_t count;
    } tables[] = {{"colour", ChooseColourFormat, colour, std::size(colour)},
                  {"depth", ChooseDepthStencilFormat, depth, std::size(depth)}};
    for (const auto& t : tables) {
        for (size_t i = 0; i < t.count; ++i) {
            const Case& c = t.cases[i];
            // Reset for each row, so a chooser that wrote nothing could not pass on the values of
            // the row before.
            D3DFORMAT f = D3DFMT_UNKNOWN;
            uint32_t a = 0, b = 0;
            ASSERT_EQ(t.choose(c.first, c.second, &f, &a, &b), c.found) << t.table << " " << c.first << "/" << c.second;
            if (c.found) {
                EXPECT_EQ(f, c.format) << t.table << " " << c.first << "/" << c.second;
                EXPECT_EQ(a, c.chosenFirst);
                EXPECT_EQ(b, c.chosenSecond);
            }
        }
    }
}

TEST_F(RenderModule, InitReadsTheProbeDefaultsOnce)
{
    // A reference to the live module state, so later checks see whatever lRender changes.
    const lrRenderModule& m = Module();
    EXPECT_EQ(m.m_RenderStateDefaults[D3DRS_ZENABLE], static_cast<uint32_t>(D3DZB_FALSE)) << "probe has no depth";
    EXPECT_EQ(m.m_RenderStateDefaults[D3DRS_CULLMODE], static_cast<uint32_t>(D3DCULL_CCW));
    EXPECT_EQ(m.m_SamplerStateDefaults[D3DSAMP_ADDRESSU], static_cast<uint32_t>(D3DTADDRESS_WRAP));
    EXPECT_EQ(m.m_StageStateDefaults[D3DTSS_COLOROP], static_cast<uint32_t>(D3DTOP_MODULATE));
    EXPECT_EQ(m.m_VertexConstants.Count(), 256);
    EXPECT_EQ(m.m_PixelConstants.Count(), 32);
    EXPECT_EQ(m.m_iSamplerCount, 16);
    // The device that supplied the defaults is not kept: the getter stays null until a surface is
    // created.
    EXPECT_EQ(lRender::GetDevice(), nullptr) << "no device before the first surface";

    lRender::Init();
    EXPECT_TRUE(log.Has("DX9: Init(): Already initialised"));
    // SetUp cleared the log after the first Init, so the single line is the one from the repeated
    // call.
    EXPECT_EQ(log.lines().size(), 1u) << "a second Init does nothing else";
}

TEST_F(RenderModule, OverLargeRequestsGiveNoSurface)
{
    lrSurfaceDesc d = GameDesc(true);
    // One more than the largest colour entry, 96 bits. The stencil request below likewise goes one
    // past the largest, 8.
    d.m_uColourBits = 97;
    EXPECT_EQ(lRender::SurfaceCreate(d), nullptr);
    EXPECT_TRUE(log.Has("DX9: SurfaceCreate: Could not find colour format to match descriptor"));
    d = GameDesc(true);
    d.m_uStencilBits = 9;
    EXPECT_EQ(lRender::SurfaceCreate(d), nullptr);
    EXPECT_TRUE(log.Has("DX9: SurfaceCreate: Could not find depth/stencil format to match descriptor"));
    EXPECT_EQ(lRender::GetCurrentSurface(), nullptr);
    // Covers both attempts, since the call list is not cleared between them: the formats are
    // settled before a device is made.
    EXPECT_EQ(Calls().Count("CreateDevice"), 0);
}

TEST_F(RenderModule, WindowedSurfaceMakesTheDevice)
{
    lrSurfaceInternal* s = Create(true);
    // The request comes from GameDesc. Its 16/1 depth and stencil pair is raised to 24/8, as in
    // the depth table above.
    EXPECT_TRUE(log.Has("DX9: SurfaceCreate: 800x600; 24bit colour, 0bit alpha, 16bit depth, 1bit stencil: Chosen "
                        "24bit colour, 0bit alpha, 24bit depth, 8bit stencil"));
    EXPECT_TRUE(log.Has("DX9: SurfaceCreate: Creating new window"));
    EXPECT_TRUE(log.Has("DX9: SurfaceInit: Implicit, HARDWARE_VERTEXPROCESSING PUREDEVICE "));
    ASSERT_NE(lRender::GetDevice(), nullptr);
    EXPECT_EQ(lRender::GetCurrentSurface(), s);
    EXPECT_TRUE(s->m_bActive);
    HWND window = lRender::GetWindow();
    EXPECT_EQ(window, s->GetWindow());
    // The window carries a pointer to its surface, so the surface can be reached from the handle
    // alone.
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(s));
    // GetWindowLongA returns a signed value and this style has its top bit set, hence the cast
    // before comparing with an unsigned constant.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x90CE0000u);
    RECT client;
    // The requested size applies to the client area, with the frame outside it. A client rectangle
    // starts at 0,0, so right and bottom are its width and height.
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_EQ(s->m_Params.BackBufferWidth, 800u);
    EXPECT_EQ(s->m_Params.BackBufferFormat, D3DFMT_X8R8G8B8) << "the desktop's format";
    EXPECT_EQ(s->m_Params.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(s->m_Params.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(s->GetDesc().m_uDepthBits, 24u);
    EXPECT_FLOAT_EQ(s->GetDesc().GetAspect(), 800.0f / 600.0f);
    // The white texture goes on every texture pipe.
    EXPECT_EQ(Calls().Count("SetTexture"), 8);

    // Selecting the current surface touches no device.
    Calls().Clear();
    EXPECT_TRUE(lRender::SurfaceSelect(s));
    EXPECT_TRUE(Calls().lines.empty());
}

TEST_F(RenderModule, WindowedTakesTheDesktopFormatWhateverWasAsked)
{
    lrSurfaceDesc d = GameDesc(true, 320, 200);
    d.m_uColourBits = 16;
    lrSurfaceInternal* s = lRender::SurfaceCreate(d);
    ASSERT_NE(s, nullptr);
    // 16 colour bits select R5G6B5 in the table, yet the back buffer follows the desktop. In a
    // window the descriptor and the present parameters can therefore disagree, and only the latter
    // tell the real format.
    EXPECT_EQ(s->m_Params.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(s->m_Params.BackBufferWidth, 320u);
    EXPECT_EQ(s->GetDesc().m_uColourBits, 16u) << "the descriptor keeps the chosen table entry";
}

TEST_F(RenderModule, FullScreenSurface)
{
    lrSurfaceInternal* s = Create(false);
    EXPECT_TRUE(log.Has("DX9: SurfaceCreate: Full screen"));
    EXPECT_EQ(s->m_Params.Windowed, FALSE);
    EXPECT_EQ(s->m_Params.BackBufferWidth, 800u);
    EXPECT_EQ(s->m_Params.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_GE(Calls().Find("ShowCursor(0)"), 0) << "no device cursor in full screen without the flag";
    EXPECT_TRUE(IsWindow(s->GetWindow()));
}

TEST_F(RenderModule, LostNotResetResetCycle)
{
    lrSurfaceInternal* s = Create(true);
    IDirect3DDevice9* device = lRender::GetDevice();
    // Kept only to compare addresses later; it must not be dereferenced once the reset has
    // released the surface.
    IDirect3DSurface9* before = s->m_pBackBuffer;
    log.Clear();

    compat::d3d9::SimulateLoss(device, compat::d3d9::Loss::Lost);
    // A lost device cannot be reset yet, so IsReady just answers false and leaves the logging to
    // BufferSwap.
    EXPECT_FALSE(lRender::IsReady());
    EXPECT_TRUE(log.lines().empty()) << "merely lost is silent";
    lRender::BufferSwap();
    EXPECT_TRUE(log.Has("DX9: BufferSwap: Device lost"));

    compat::d3d9::SimulateLoss(device, compat::d3d9::Loss::NotReset);
    log.Clear();
    Calls().Clear();
    // IsReady does the recovery itself: once the device can be reset, this one call resets it,
    // rebuilds the resources and answers true.
    EXPECT_TRUE(lRender::IsReady());
    // The caches are made again after the reset, with their buffers.
    const std::vector<std::string> expected = {"DX9: IsReady: Device needs reset", "DX9: Restoring device.",
                                               "DX9: Performing reset",
                                               "DX9: Vertex cache   : 16.0mb, 2 buffers @ 8192k (requested 2)",
                                               "DX9: Index cache    : 8.0mb, 2 buffers @ 4096k (requested 2)",
                                               "DX9: IsReady: Device reset"};
    // Compares the whole log, so an extra, missing or reordered line fails. The totals follow from
    // the buffers: 2 x 8192k is 16.0mb and 2 x 4096k is 8.0mb.
    EXPECT_EQ(log.lines(), expected);
    // The module let go of every default-pool object first, so the device accepted the reset, and took the
    // rebuilt ones back.
    EXPECT_EQ(Calls().Count("Reset"), 1);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_NE(s->m_pBackBuffer, nullptr);
    EXPECT_NE(s->m_pBackBuffer, before);
    EXPECT_NE(s->m_pSwapChain, nullptr);
    EXPECT_NE(s->m_pDepthStencil, nullptr);
    EXPECT_TRUE(s->m_bActive);
    Calls().Clear();
    lRender::BufferSwap();
    EXPECT_EQ(Calls().Count("SwapChain::Present"), 1);
}

TEST_F(RenderModule, SwapAndClear)
{
    lrSurfaceInternal* s = Create(true);
    Calls().Clear();
    lRender::BufferClear(0xFF102030);
    // The call log prints the colour in decimal: 0xFF102030 is 4279246896. Depth is cleared to 1
    // and stencil to 0.
    EXPECT_GE(Calls().Find("Clear(0, null, 7, 4279246896, 1, 0)"), 0) << "target, depth and stencil";
    lRender::BufferSwap();
    EXPECT_EQ(Calls().Count("SwapChain::Present"), 1);

    // An inactive surface is not presented.
    s->m_bActive = false;
    lRender::BufferSwap();
    // The calls were not cleared after the first swap, so a count still at one means the second
    // swap presented nothing.
    EXPECT_EQ(Calls().Count("SwapChain::Present"), 1);
}

TEST_F(RenderModule, WindowMessagesKeepTheFlags)
{
    // Full screen is needed here: the deactivation, keyboard guard and refused command checks
    // below depend on it.
    lrSurfaceInternal* s = Create(false);
    HWND w = s->GetWindow();
    SendMessageA(w, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(s->m_bMinimised);
    EXPECT_FALSE(s->m_bActive);
    SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    EXPECT_FALSE(s->m_bMinimised);
    EXPECT_TRUE(s->m_bActive);

    SendMessageA(w, WM_ENTERSIZEMOVE, 0, 0);
    EXPECT_TRUE(s->m_bInSizeMove);
    EXPECT_FALSE(s->m_bActive);
    SendMessageA(w, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_TRUE(s->m_bActive);
    SendMessageA(w, WM_ENTERMENULOOP, 0, 0);
    EXPECT_FALSE(s->m_bActive);
    SendMessageA(w, WM_EXITMENULOOP, 0, 0);
    EXPECT_TRUE(s->m_bActive);

    // Full-screen deactivation stops presenting until the application comes back; repeats do nothing.
    SendMessageA(w, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(s->m_bDeactivatedFullScreen);
    EXPECT_FALSE(s->m_bActive);
    EXPECT_FALSE(s->m_bAppActive);
    // Cleared by hand so that a repeated deactivation would show itself by setting it again. It is
    // put back afterwards, so that the activation has a flag to clear.
    s->m_bDeactivatedFullScreen = false;
    SendMessageA(w, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(s->m_bDeactivatedFullScreen) << "a second deactivation is ignored";
    s->m_bDeactivatedFullScreen = true;
    SendMessageA(w, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(s->m_bActive);
    EXPECT_FALSE(s->m_bDeactivatedFullScreen);
    EXPECT_NE(Module().m_hKeyboardHook, nullptr) << "full screen with the activation guards the keyboard";
    SendMessageA(w, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(Module().m_hKeyboardHook, nullptr);

    // Full screen refuses the frame operations and reports its client area everywhere.
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, 0), HTCLIENT);
    // A result of 0 tells Windows the command was dealt with, so its default action does not
    // happen.
    const WPARAM refused[] = {SC_SIZE, SC_MOVE, SC_MAXIMIZE, SC_KEYMENU, SC_MONITORPOWER};
    for (WPARAM command : refused)
        EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, command, 0), 0);
    EXPECT_EQ(SendMessageA(w, WM_SYSKEYUP, 'F', 0x20000001), 0) << "Alt with another key is consumed";

    // Zeroed first, so the 200s can only have been written by handling the message.
    MINMAXINFO info = {};
    SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 200);
    EXPECT_EQ(info.ptMinTrackSize.y, 200);

    SendMessageA(w, WM_CLOSE, 0, 0);
    MSG msg;
    bool quit = false;
    // WM_QUIT belongs to the thread and not to a window, so the filter must be null to find it.
    // Draining the queue also keeps it from reaching a later test.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        quit = quit || msg.message == WM_QUIT;
    EXPECT_TRUE(quit);
    EXPECT_TRUE(IsWindow(w)) << "closing asks the program to end; the window stays until it does";
}

TEST_F(RenderModule, AltEnterTogglesThroughReset)
{
    lrSurfaceInternal* s = Create(false);
    HWND w = s->GetWindow();
    // The second round starts from a surface that has already been switched both ways, so a size
    // that drifted with each toggle, for example by the frame's width, would show.
    for (int round = 0; round < 2; ++round) {
        Calls().Clear();
        // The toggle happens when Enter is released with Alt held. The calls are cleared once a
        // round, so the Reset count reads 1 here and 2 after the switch back.
        SendMessageA(w, WM_SYSKEYUP, VK_RETURN, 0xE0000001);
        EXPECT_TRUE(s->GetDesc().m_uFlags & lrSurfaceDesc::kWindowed);
        EXPECT_EQ(s->m_Params.Windowed, TRUE);
        EXPECT_EQ(Calls().Count("Reset"), 1);
        EXPECT_EQ(s->m_Params.BackBufferWidth, 800u) << "round " << round;
        EXPECT_EQ(s->m_Params.BackBufferHeight, 600u) << "round " << round;
        RECT client;
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, 800);
        EXPECT_EQ(client.bottom, 600);

        SendMessageA(w, WM_SYSKEYUP, VK_RETURN, 0xE0000001);
        EXPECT_FALSE(s->GetDesc().m_uFlags & lrSurfaceDesc::kWindowed);
        EXPECT_EQ(s->m_Params.Windowed, FALSE);
        EXPECT_EQ(Calls().Count("Reset"), 2);
        EXPECT_EQ(lRender::GetCurrentSurface(), s) << "the surface and its window are kept";
        EXPECT_EQ(lRender::GetWindow(), w);
        EXPECT_TRUE(s->m_bActive);
    }
    EXPECT_TRUE(log.Has("DX9: SurfaceChange: Reusing window handle"));
    EXPECT_FALSE(log.Has("DX9: SurfaceChange failed"));
}

TEST_F(RenderModule, KeyboardGuardAndAccessibilityKeys)
{
    KBDLLHOOKSTRUCT windowsKey = {VK_LWIN, 0x5B, 0, 0, 0};
    KBDLLHOOKSTRUCT letter = {'A', 0x1E, 0, 0, 0};
    // The hook is called directly, without being installed. A result of 1 swallows the key; the
    // letter gets 0.
    EXPECT_EQ(lRender::KeyboardHook(HC_ACTION, WM_KEYDOWN, reinterpret_cast<LPARAM>(&windowsKey)), 1);
    windowsKey.vkCode = VK_RWIN;
    EXPECT_EQ(lRender::KeyboardHook(HC_ACTION, WM_KEYUP, reinterpret_cast<LPARAM>(&windowsKey)), 1);
    EXPECT_EQ(lRender::KeyboardHook(HC_ACTION, WM_KEYDOWN, reinterpret_cast<LPARAM>(&letter)), 0);
    // The structure still holds VK_RWIN, so the 0 comes from the message: as a system key press
    // the same key is not swallowed.
    EXPECT_EQ(lRender::KeyboardHook(HC_ACTION, WM_SYSKEYDOWN, reinterpret_cast<LPARAM>(&windowsKey)), 0);

    // Disallowing the accessibility keys installs the hook and allowing them removes it.
    lRender::SetAccessibilityKeys(false);
    EXPECT_NE(Module().m_hKeyboardHook, nullptr);
    lRender::SetAccessibilityKeys(true);
    EXPECT_EQ(Module().m_hKeyboardHook, nullptr);
}

TEST_F(RenderModule, DisplayModesAreKept)
{
    int32_t count = 0;
    const lrSurfaceDesc* modes = lRender::GetDisplayModes(&count);
    // Must be an ASSERT, because the checks below index up to modes[3].
    ASSERT_EQ(count, 4);
    EXPECT_EQ(modes[1].m_uWidth, 800u);
    EXPECT_EQ(modes[1].m_uColourBits, 24u);
    EXPECT_EQ(modes[1].m_uAlphaBits, 8u);
    EXPECT_EQ(modes[3].m_uColourBits, 15u) << "16-bit modes report 15 colour bits";
    EXPECT_EQ(modes[3].m_uAlphaBits, 0u);
    EXPECT_EQ(modes[3].m_uDepthBits, 0u);
    int32_t again = 0;
    // The same address comes back, so the module owns the list and callers must not free it.
    EXPECT_EQ(lRender::GetDisplayModes(&again), modes);
    EXPECT_EQ(again, count);
}

TEST_F(RenderModule, ReleaseDestroysSurfacesAndDevice)
{
    lrSurfaceInternal* s = Create(true);
    // Taken before Release, which destroys the surface; s must not be used after that.
    HWND w = s->GetWindow();
    lRender::Release();
    EXPECT_TRUE(log.Has("DX9: SurfaceDestroy: Implicit (final surface)"));
    EXPECT_TRUE(log.Has("DX9: Releasing D3D"));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(lRender::GetDevice(), nullptr);
    EXPECT_EQ(lRender::GetWindow(), nullptr);
    EXPECT_EQ(lRender::GetCurrentSurface(), nullptr);
    lRender::Init(); // for TearDown
}

using RenderModuleDeath = RenderModule;

TEST_F(RenderModuleDeath, FailedResetEndsTheProgramWithAFailure)
{
    // In this style the child process runs the test again from its start, SetUp included. The exit
    // happens there, so the parent's module stays intact for TearDown.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture echo(true);
            compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
            Create(true);
            compat::d3d9::FailNextReset(lRender::GetDevice(), D3DERR_INVALIDCALL);
            lRender::SurfaceReset();
        },
        ::testing::ExitedWithCode(1), "DX9: SurfaceReset: Invalid call\nDX9: Reset failed. Bailing\n.*DX9: Bye Bye");
}

TEST_F(RenderModuleDeath, FatalErrorLogsItsText)
{
    // Set again because gtest restores its flags after each test. The "DX9: " in the expected text
    // is the log channel, which LogCapture puts before the message.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture echo(true);
            FatalError("lRender::BufferSwap: Current surface cannot be swapped");
        },
        ::testing::ExitedWithCode(1), "DX9: lRender::BufferSwap: Current surface cannot be swapped\n");
}

} // namespace

TEST_F(RenderModule, MonochromeAndColourCursorsGiveTheSameDeviceCursor)
{
    Create(true);
    IDirect3DDevice9* device = lRender::GetDevice();
    render_test::TestCursors cursors;
    // Both kinds of cursor are held to one set of expected pixels, so the two conversions must
    // agree exactly.
    for (HCURSOR cursor : {cursors.monochrome, cursors.colour}) {
        ASSERT_NE(cursor, nullptr);
        Calls().Clear();
        ASSERT_EQ(lRender::SetCursorImage(cursor, device), D3D_OK);
        compat::d3d9::CursorImage image;
        ASSERT_TRUE(compat::d3d9::GetCursorImage(device, &image));
        EXPECT_EQ(image.width, 8u);
        EXPECT_EQ(image.height, 8u);
        EXPECT_EQ(image.hotX, 3u);
        EXPECT_EQ(image.hotY, 2u);
        EXPECT_EQ(image.pixels, cursors.expected);
        // A scratch surface of the cursor's size, filled, then handed to the device.
        const auto first = [](const std::string& prefix) {
            // Finds the first recorded call that begins with the prefix; rfind from position 0
            // matches only at the start of the line.
            for (size_t i = 0; i < Calls().lines.size(); ++i)
                if (Calls().lines[i].rfind(prefix, 0) == 0)
                    return int(i);
            return -1;
        };
        const int created = first("CreateOffscreenPlainSurface(8, 8, 21, 3)");
        // With this index known to be at least 0, the strict comparisons that follow also prove
        // each call was made, since a missing one gives -1.
        EXPECT_GE(created, 0);
        EXPECT_GT(first("Surface::LockRect("), created);
        EXPECT_GT(first("Surface::UnlockRect("), first("Surface::LockRect("));
        EXPECT_GT(first("SetCursorProperties(3, 2, "), first("Surface::UnlockRect("));
    }
    // A cursor without bitmaps makes no surface.
    Calls().Clear();
    EXPECT_EQ(lRender::SetCursorImage(nullptr, device), E_FAIL);
    EXPECT_EQ(Calls().Count("CreateOffscreenPlainSurface"), 0);
}

TEST_F(RenderModule, TheHardwareCursorFlagPutsTheClassCursorOnTheDeviceInFullScreen)
{
    lrSurfaceDesc d = GameDesc(false);
    // Added with OR to keep the other flags. Without this bit the full-screen test above expects
    // the device cursor to be hidden.
    d.m_uFlags |= lrSurfaceDesc::kHardwareCursor;
    ASSERT_NE(lRender::SurfaceCreate(d), nullptr);
    compat::d3d9::CursorImage image;
    ASSERT_TRUE(compat::d3d9::GetCursorImage(lRender::GetDevice(), &image));
    EXPECT_TRUE(image.shown);
    // The stock arrow: its tip is the hot spot, drawn opaque; its far corner is clear.
    EXPECT_EQ(image.hotX, 0u);
    EXPECT_EQ(image.hotY, 0u);
    // Checked with ASSERT before the pixels are indexed. They are stored row by row, so width - 1
    // is the right end of the top row.
    ASSERT_EQ(image.pixels.size(), size_t(image.width) * image.height);
    EXPECT_EQ(image.pixels[0], 0xFF000000u);
    EXPECT_EQ(image.pixels[image.width - 1], 0u);
}
