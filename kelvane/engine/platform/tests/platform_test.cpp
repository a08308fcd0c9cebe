/*
 * Checks the message pump and the registry lookup through the Win32-style interface. The pump test
 * posts to a real window and reads the results from two globals that the window procedure updates.
 * It drains the queue before and after itself, because a leftover message would be taken by the
 * next pump call and shift the counts.
 */
#include "kelvane/platform/lplatform.h"

#include "compat/win32.h"

#include <gtest/gtest.h>

using namespace Kelvane_lib;

namespace {

int g_dispatched = 0;
UINT g_lastMessage = 0;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_dispatched;
    g_lastMessage = message;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

TEST(Platform, PumpTakesOneMessageAndStopsAtQuit)
{
    lPlatform_Init();
    while (PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_TRUE(lPlatform_PumpMessages()); // empty queue

    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.lpszClassName = "PumpTestWindow";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "PumpTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Reset after the window exists, so messages handled during its creation do not count.
    g_dispatched = 0;

    PostMessageA(hwnd, WM_USER + 1, 0, 0);
    PostMessageA(hwnd, WM_USER + 2, 0, 0);
    PostQuitMessage(0);
    // Two messages and a quit are waiting, but one call may dispatch only the first.
    EXPECT_TRUE(lPlatform_PumpMessages());
    EXPECT_EQ(g_dispatched, 1);
    EXPECT_EQ(g_lastMessage, UINT{WM_USER + 1});
    EXPECT_TRUE(lPlatform_PumpMessages());
    EXPECT_EQ(g_dispatched, 2);
    EXPECT_FALSE(lPlatform_PumpMessages()); // the quit message comes last
    // The quit is reported once; after it has been taken, the empty queue counts as running again.
    EXPECT_TRUE(lPlatform_PumpMessages());

    DestroyWindow(hwnd);
    while (PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(Platform, RegistryReadsTheProcessorClockOnly)
{
    // Starts at zero so that a successful read which wrote nothing would fail the check below.
    uint32_t mhz = 0;
    // The table answers when the kernel reports a clock; either way a missing value is false.
    if (lPlatform_RegistryRead("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz", &mhz, sizeof mhz)) {
        EXPECT_GT(mhz, 0u);
    }
    uint32_t unused = 0;
    EXPECT_FALSE(lPlatform_RegistryRead("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "Missing", &unused,
                                        sizeof unused));
    EXPECT_FALSE(lPlatform_RegistryRead("SOFTWARE\\Nothing", "~MHz", &unused, sizeof unused));
    char small[4];
    // A value larger than the buffer is not read.
    EXPECT_FALSE(lPlatform_RegistryRead("SOFTWARE\\Microsoft\\DirectX", "Version", small, sizeof small));
}
