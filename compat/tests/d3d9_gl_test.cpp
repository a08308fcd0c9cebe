// The GL device on Mesa's software renderer: clears land in the back buffer, presents reach the window,
// full screen takes the desktop.
#include "compat/d3d9.h"
#include "compat/d3d9hooks.h"
#include "device_fixture.h"
#include "test_colour.h"
#include "sdl_window.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>

namespace {

// Opens devices on the GL back end and checks them by reading pixels back. SetUp creates just the
// Direct3D object; a test that draws calls Open first, since Open makes the window and the device
// with the size, format and mode that test needs. Near compares a read-back colour with the
// expected one, its last argument being the tolerance.
class GLDevice : public DeviceTest {
protected:
    void SetUp() override
    {
        compat::d3d9::SetBackend(compat::d3d9::Backend::GL);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr) << "no display for the GL back end";
    }

    // The window comes first because both the parameters and CreateDevice take it. The ASSERT
    // macros return from the function they stand in, which is why Open returns void; a failure
    // here is recorded and ends Open, not the calling test.
    void Open(bool windowed, UINT width, UINT height, D3DFORMAT format)
    {
        window = MakeTestWindow(windowed ? 0x90CE0000u : 0x80080000u, static_cast<int>(width), static_cast<int>(height));
        ASSERT_NE(window, nullptr);
        // Zeroed first, so that the fields not set below, such as the multisample type and the
        // flags, are 0.
        params = {};
        params.BackBufferWidth = width;
        params.BackBufferHeight = height;
        params.BackBufferFormat = format;
        params.BackBufferCount = 1;
        // The copy effect goes with exactly one back buffer, which matches the count set above.
        params.SwapEffect = windowed ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = window;
        params.Windowed = windowed;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
    }
};

TEST_F(GLDevice, WindowedClearReadsBackAndPresents)
{
    Open(true, 800, 600, D3DFMT_X8R8G8B8);
    // The last colour has alpha 0x80, so it tells an opaque read-back from one that keeps the
    // cleared alpha: 0x80FF8000 must come back as 0xFFFF8000.
    const D3DCOLOR colours[] = {0xFF0000FF, 0xFF20C040, 0x80FF8000};
    for (D3DCOLOR c : colours) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0), D3D_OK);
        EXPECT_TRUE(Near(Pixel(0, 0), c | 0xFF000000, 1)) << "an X8 back buffer reads opaque";
        EXPECT_TRUE(Near(Pixel(799, 599), c | 0xFF000000, 1));
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    // One present per colour in the loop, three in all.
    EXPECT_EQ(compat::d3d9::PresentCount(device), 3);
    SDL_Window* native = compat::sdl::NativeWindow(window);
    ASSERT_NE(native, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(native, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(GLDevice, ClearKeepsToRectanglesViewportAndRowOrder)
{
    Open(true, 64, 32, D3DFMT_A8R8G8B8);
    // A black ground first, so that a pixel the next clear must leave alone has a known value.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Row 0 is the top row, as in Direct3D.
    const D3DRECT top = {0, 0, 64, 4};
    // The right and bottom edges of a D3DRECT are exclusive: rows 0 to 3 turn red and row 4 stays
    // black. With the rows upside down the band would lie in rows 28 to 31 and the check of row 0
    // would fail.
    ASSERT_EQ(device->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    EXPECT_TRUE(Near(Pixel(10, 0), 0xFFFF0000, 0));
    EXPECT_TRUE(Near(Pixel(10, 3), 0xFFFF0000, 0));
    EXPECT_TRUE(Near(Pixel(10, 4), 0xFF000000, 0));

    // Covers x 32 to 63 and y 16 to 31. A clear without rectangles stops at the viewport, so (40,
    // 20) changes and (10, 20) keeps its black.
    const D3DVIEWPORT9 viewport = {32, 16, 32, 16, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x7F00FF00, 1.0f, 0);
    EXPECT_TRUE(Near(Pixel(40, 20), 0x7F00FF00, 0)) << "inside the viewport, alpha kept";
    EXPECT_TRUE(Near(Pixel(10, 20), 0xFF000000, 0)) << "outside the viewport";

    // Direct3D clears whatever the write masks are; GL would honour them, so the device must lift them.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Both masks are set straight in GL, without a Direct3D call that would tell the device about
    // them.
    glDepthMask(GL_FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    EXPECT_TRUE(Near(Pixel(40, 20), 0xFF0000FF, 0));
    // Starts as GL_TRUE, so that a query that writes nothing cannot pass for a restored mask.
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    EXPECT_EQ(colourMask[0], GL_FALSE) << "and put them back for the draws that follow";
}

TEST_F(GLDevice, SixteenBitBackBuffer)
{
    Open(true, 32, 32, D3DFMT_R5G6B5);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF8040C0, 1.0f, 0);
    // Five bits give steps of about 8 in 255: red 0x80 is stored as 16 of 31 and reads back near
    // 0x84, so the tolerance is one such step.
    EXPECT_TRUE(Near(Pixel(5, 5), 0xFF8040C0, 8));
}

TEST_F(GLDevice, FullScreenTakesTheDesktopAndBackToWindowed)
{
    Open(false, 800, 600, D3DFMT_X8R8G8B8);
    SDL_Window* native = compat::sdl::NativeWindow(window);
    ASSERT_NE(native, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_TRUE(IsWindow(window));
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 800) << "the window has the size of the mode, as Direct3D makes it";
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_TRUE(Near(Pixel(400, 300), 0xFF00FF00, 1));

    // A copy of the parameters the device was opened with, so the window and the format carry over
    // and just the mode and the size change.
    D3DPRESENT_PARAMETERS w = params;
    w.Windowed = TRUE;
    w.SwapEffect = D3DSWAPEFFECT_COPY;
    w.BackBufferWidth = 640;
    w.BackBufferHeight = 480;
    ASSERT_EQ(device->Reset(&w), D3D_OK);
    EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN, 0u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
    // The last pixel of the new 640 x 480 back buffer, which shows that the clear covers the new
    // size.
    EXPECT_TRUE(Near(Pixel(639, 479), 0xFFFF00FF, 1));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(GLDevice, AdapterDescribesTheGLDriver)
{
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_WHQL_LEVEL, &id), D3D_OK);
    EXPECT_NE(id.Description[0], '\0');
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix.
    EXPECT_EQ(std::string(id.Driver).rfind("OpenGL ", 0), 0u);
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_GT(desktop.Width, 0u);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
    EXPECT_GE(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 1u);
}

} // namespace
