// The render module on the GL device: windowed and full-screen surfaces open, clear and present.
#include "lrenderpc_state.h"
#include "cursor_images.h"
#include "render_test_support.h"

#include "compat/d3d9hooks.h"
#include "router.h"
#include "sdl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Kelvane_lib;
using namespace Kelvane_lib::lRenderPC_Private;
using render_test::GameDesc;

namespace {

// Each message is looked at before it is removed, so the loop can stop at WM_QUIT and leave it in
// the queue for whoever tests for it.
void DispatchPending()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        DispatchMessageA(&msg);
    }
}

// Feeds an SDL event through the router and dispatches what it became, as the game's loop would. What the
// display sent on its own (an X server maps and sizes new windows) is handled first.
void Deliver(const SDL_Event& event)
{
    // The short wait lets the display's own events arrive, and the first dispatch uses them up.
    // Without both, a late map or resize could mix with the effects of the injected event.
    SDL_Delay(50);
    DispatchPending();
    compat::sdl::Inject(event);
    DispatchPending();
}

SDL_Event WindowEvent(HWND window, Uint8 what)
{
    // The event starts zeroed and carries the id of the SDL window behind the handle, which ties
    // it to that surface's window.
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = SDL_GetWindowID(compat::sdl::NativeWindow(window));
    return e;
}

// Builds one half of a key press; a test sends one event for the key going down and another for
// its release, both with left Alt held.
SDL_Event AltKey(HWND window, Uint32 type, SDL_Keycode key)
{
    SDL_Event e = {};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(compat::sdl::NativeWindow(window));
    e.key.keysym.sym = key;
    e.key.keysym.mod = KMOD_LALT;
    return e;
}

class RenderGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend is chosen before Init so that the device made for a surface later on is the
        // GL one.
        compat::d3d9::SetBackend(compat::d3d9::Backend::GL);
        lRender::Init();
    }
    void TearDown() override { lRender::Release(); }

    static D3DCOLOR BackBufferPixel(lrSurfaceInternal* s, UINT x, UINT y)
    {
        // If the read fails the expectation reports it and the caller gets 0, which matches none
        // of the opaque colours the tests clear to.
        D3DCOLOR c = 0;
        EXPECT_TRUE(compat::d3d9::ReadPixel(s->m_pBackBuffer, x, y, &c));
        return c;
    }
};

TEST_F(RenderGL, SurfacesClearToTheColourAsked)
{
    for (bool windowed : {true, false}) {
        lrSurfaceInternal* s = lRender::SurfaceCreate(GameDesc(windowed));
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(lRender::IsReady());
        SDL_Window* native = compat::sdl::NativeWindow(s->GetWindow());
        ASSERT_NE(native, nullptr);
        // SDL's desktop full-screen flag contains this bit too, so the test holds for either kind
        // of full screen.
        EXPECT_EQ((SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN) != 0, !windowed);
        // The first colour has a different value in each channel, which shows up any swap of
        // channels.
        const D3DCOLOR colours[] = {0xFF336699, 0xFFFF0000, 0xFF00FF00};
        // Counting starts from whatever the device reports, so presents made while the surface was
        // opened do not matter.
        int presents = compat::d3d9::PresentCount(lRender::GetDevice());
        for (D3DCOLOR c : colours) {
            lRender::BufferClear(c);
            // The pixels are read before the swap, while the back buffer still holds the clear.
            // The middle and the bottom left corner are both checked, so a clear of only part of
            // the surface is noticed. Each channel may be off by one for rounding.
            EXPECT_TRUE(Near(BackBufferPixel(s, 400, 300), c, 1)) << std::hex << c << " windowed " << windowed;
            EXPECT_TRUE(Near(BackBufferPixel(s, 0, 599), c, 1));
            lRender::BufferSwap();
            EXPECT_EQ(compat::d3d9::PresentCount(lRender::GetDevice()), ++presents);
        }
        // A minimised surface is inactive and not presented until it is restored.
        Deliver(WindowEvent(s->GetWindow(), SDL_WINDOWEVENT_MINIMIZED));
        EXPECT_FALSE(s->m_bActive);
        lRender::BufferSwap();
        // The swap asked for while minimised must not count: presents still holds the total after
        // the third colour.
        EXPECT_EQ(compat::d3d9::PresentCount(lRender::GetDevice()), presents);
        Deliver(WindowEvent(s->GetWindow(), SDL_WINDOWEVENT_RESTORED));
        EXPECT_TRUE(s->m_bActive);
        lRender::SurfaceDestroy(s);
        // The device goes with its surface, so the second pass of the loop opens its full-screen
        // surface on a new one.
        EXPECT_EQ(lRender::GetDevice(), nullptr);
    }
}

TEST_F(RenderGL, AltEnterSwitchesTheWindow)
{
    lrSurfaceInternal* s = lRender::SurfaceCreate(GameDesc(false));
    ASSERT_NE(s, nullptr);
    SDL_Window* native = compat::sdl::NativeWindow(s->GetWindow());
    ASSERT_NE(native, nullptr);
    // Alt+Enter as SDL reports it: the key goes down and up with Alt held.
    Deliver(AltKey(s->GetWindow(), SDL_KEYDOWN, SDLK_RETURN));
    EXPECT_FALSE(s->GetDesc().m_uFlags & lrSurfaceDesc::kWindowed) << "the switch comes with the key's release";
    Deliver(AltKey(s->GetWindow(), SDL_KEYUP, SDLK_RETURN));
    EXPECT_TRUE(s->GetDesc().m_uFlags & lrSurfaceDesc::kWindowed);
    EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN, 0u);
    int w = 0, h = 0;
    // After the switch the window must have the size the surface was asked for, not that of the
    // screen it covered.
    SDL_GetWindowSize(native, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    lRender::BufferClear(0xFF0000FF);
    // The last pixel of an 800 x 600 buffer shows that the whole surface can be drawn to after the
    // switch.
    EXPECT_TRUE(Near(BackBufferPixel(s, 799, 599), 0xFF0000FF, 1));
    lRender::BufferSwap();
    // The way back is asked for by a message sent straight to the window procedure, without an SDL
    // event, so the switch is also tested apart from the router.
    SendMessageA(s->GetWindow(), WM_SYSKEYUP, VK_RETURN, 0xE0000001);
    EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN, 0u);
    lRender::BufferClear(0xFFFFFF00);
    EXPECT_TRUE(Near(BackBufferPixel(s, 10, 10), 0xFFFFFF00, 1));
}

TEST_F(RenderGL, ClosingTheWindowAsksToQuit)
{
    lrSurfaceInternal* s = lRender::SurfaceCreate(GameDesc(true));
    ASSERT_NE(s, nullptr);
    // The event is injected without Deliver because this test empties the queue itself.
    compat::sdl::Inject(WindowEvent(s->GetWindow(), SDL_WINDOWEVENT_CLOSE));
    MSG msg;
    bool quit = false;
    // Unlike DispatchPending, this loop removes WM_QUIT as well, notes it and goes on until the
    // queue is empty, so the quit message is found wherever it stands.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            quit = true;
        else
            DispatchMessageA(&msg);
    }
    EXPECT_TRUE(quit);
}

} // namespace

TEST_F(RenderGL, TheDeviceCursorGoesToTheWindowLayer)
{
    ASSERT_NE(lRender::SurfaceCreate(GameDesc(true)), nullptr);
    IDirect3DDevice9* device = lRender::GetDevice();
    render_test::TestCursors cursors;
    // Both cursors are compared with the same expected pixels, so a monochrome cursor has to be
    // turned into the same colours as the colour one.
    for (HCURSOR cursor : {cursors.monochrome, cursors.colour}) {
        ASSERT_EQ(lRender::SetCursorImage(cursor, device), D3D_OK);
        compat::d3d9::CursorImage image;
        ASSERT_TRUE(compat::d3d9::GetCursorImage(device, &image));
        // The image is checked twice, first as the device keeps it and then as the window layer
        // received it, which tells a bad conversion from a bad hand-over.
        EXPECT_EQ(image.pixels, cursors.expected);
        // What SDL is asked to make a colour cursor of.
        const compat::sdl::DeviceCursor& sdl = compat::sdl::GetDeviceCursor();
        EXPECT_EQ(sdl.width, 8);
        EXPECT_EQ(sdl.height, 8);
        EXPECT_EQ(sdl.hotX, 3);
        EXPECT_EQ(sdl.hotY, 2);
        EXPECT_EQ(std::vector<D3DCOLOR>(sdl.argb.begin(), sdl.argb.end()), cursors.expected);
    }
    device->ShowCursor(TRUE);
    // Showing and hiding is read from the window layer's record, which can be checked even when
    // the video driver makes no cursor.
    EXPECT_TRUE(compat::sdl::GetDeviceCursor().shown);
    // Only a video driver with cursors makes one; the offscreen driver has none.
    if (compat::sdl::GetDeviceCursor().made) {
        EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
    }
    device->ShowCursor(FALSE);
    EXPECT_FALSE(compat::sdl::GetDeviceCursor().shown);
}
