/*
 * These tests call the Win32 functions of the compatibility layer and check results a program
 * relies on: message order, window records, key state, the registry, folders, processes, modules,
 * bitmaps, cursors and message boxes. The window tests share one recording window procedure, whose
 * list of messages is cleared before the part being measured. Several tests change state of the
 * whole process, such as environment variables, key state, registered modules or the window back
 * end. The message box test needs to start with no back end set and puts that back when it is
 * done.
 */
#include "compat/win32.h"
#include "window_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <sys/wait.h>

namespace {

std::vector<UINT> g_seen;

// Writes down each message it is given, then leaves it to the default procedure, except for
// WM_CLOSE. That one posts the quit message and returns, so the window is still there for the
// messages that follow and the test destroys it itself.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seen.push_back(message);
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeWindow(const char* className, DWORD style)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_CLASSDC;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = className;
    RegisterClassExA(&wc);
    RECT r = {0, 0, 640, 480};
    // Grows the rectangle from the wanted client size to the outer size, since CreateWindowExA
    // takes the outer one. This is why WindowRecords can expect a client area of exactly 640 by
    // 480.
    AdjustWindowRect(&r, style, FALSE);
    return CreateWindowExA(0, className, "test", style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

} // namespace

TEST(Win32, OneMessagePerPeekAndQuitLast)
{
    HWND hwnd = MakeWindow("QueueTest", 0x90CE0000u);
    ASSERT_NE(hwnd, nullptr);
    // Creating a window may already have sent messages to the procedure; they are dropped so that
    // the comparison at the end covers the posted ones alone.
    g_seen.clear();
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    PostMessageA(hwnd, WM_ACTIVATEAPP, TRUE, 0);

    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    // Dispatching WM_CLOSE calls PostQuitMessage while WM_ACTIVATEAPP is still queued, which sets
    // up the order the next two peeks check.
    DispatchMessageA(&msg);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_ACTIVATEAPP)) << "quit comes after what was already posted";
    DispatchMessageA(&msg);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // WM_QUIT is missing from the list because it is taken from the queue but belongs to no window
    // and is not dispatched.
    EXPECT_EQ(g_seen, (std::vector<UINT>{WM_CLOSE, WM_ACTIVATEAPP}));
    DestroyWindow(hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Win32, WindowRecords)
{
    const DWORD windowed = 0x90CE0000u;
    HWND hwnd = MakeWindow("RecordTest", windowed);
    RECT client;
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    // GetWindowLongA returns a signed LONG, so a style with its top bit set comes back negative;
    // the cast makes the comparison one of bits.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), windowed) << "style keeps its top bit";

    // A pointer-sized user word survives on 64-bit.
    int object = 0;
    // The address of a local is a true pointer-sized value, so a version that kept only 32 bits
    // could give back a different address.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)), &object);
    EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, 0), HTCLIENT);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    DestroyWindow(hwnd);
}

TEST(Win32, KeyStateEncoding)
{
    compat::SetKeyDown(VK_LMENU, true);
    // The mask leaves out bit 0, which is the toggle and may be set whether or not the key is
    // held.
    EXPECT_NE(GetKeyState(VK_LMENU) & 0xFE, 0) << "a held key sets bits 1 to 7";
    compat::SetKeyDown(VK_LMENU, false);
    EXPECT_EQ(GetKeyState(VK_LMENU) & 0xFE, 0);
    compat::SetKeyDown(VK_CAPITAL, true);
    compat::SetKeyDown(VK_CAPITAL, false);
    // The whole value is compared: toggle bit on, held bits off. It counts on Caps Lock not having
    // been toggled before in this process, since a second press would turn the bit off again.
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1) << "a press and release leaves the toggle";
    // -1 and 300 lie outside the 256 virtual keys and must read as a key that is up.
    EXPECT_EQ(GetKeyState(-1), 0);
    EXPECT_EQ(GetKeyState(300), 0);
}

TEST(Win32, RegistryTable)
{
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\DirectX", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    char version[1024];
    DWORD size = sizeof version;
    ASSERT_EQ(RegQueryValueExA(key, "Version", nullptr, nullptr, reinterpret_cast<LPBYTE>(version), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(version, "4.09.00.0904");
    char tiny[4];
    // The size is both input and output: the earlier call may have replaced it with the length of
    // the value, so it is set again to the room in this buffer. The version text needs 13 bytes
    // with its NUL and only 4 are offered.
    size = sizeof tiny;
    EXPECT_EQ(RegQueryValueExA(key, "Version", nullptr, nullptr, reinterpret_cast<LPBYTE>(tiny), &size),
              ERROR_MORE_DATA) << "a short buffer is never overrun";
    RegCloseKey(key);
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
}

TEST(Win32, DocumentsFolderFollowsXdg)
{
    char path[MAX_PATH];
    setenv("XDG_DATA_HOME", "/tmp/compat-xdg", 1);
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "/tmp/compat-xdg");
    // With the XDG variable gone the folder is derived from HOME, so the order of the two halves
    // matters: while XDG_DATA_HOME is set it wins.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/tmp/compat-home", 1);
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "/tmp/compat-home/.local/share");

    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/compat-mkdir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Two missing levels below the new directory, written with backslashes and with a space in one
    // name; both must be created as ordinary nested directories.
    const std::string nested = std::string(dir) + "\\Brindle\\Skarn Frenzy";
    EXPECT_EQ(SHCreateDirectoryExA(nullptr, nested.c_str(), nullptr), 0);
    EXPECT_EQ(access((std::string(dir) + "/Brindle/Skarn Frenzy").c_str(), F_OK), 0);
}

TEST(Win32, CreateProcessPassesArgumentsWithoutAShell)
{
    char dir[] = "/tmp/compat-spawn-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d(dir);
    // A shell would have split the quoted name and expanded the $ and the ;.
    std::string line = "/usr/bin/touch \"" + d + "/two words\" \"" + d + "/$HOME;x\"";
    PROCESS_INFORMATION pi = {};
    STARTUPINFOA si = {};
    si.cb = 68;
    // The program name is null, so it has to be taken from the first word of the command line,
    // which is passed as writable memory as CreateProcessA requires.
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    int status = 0;
    // The process id is used as a pid of a child of this process. Waiting for it comes before the
    // checks below, because the files need not exist until touch has finished.
    waitpid(static_cast<pid_t>(pi.dwProcessId), &status, 0);
    EXPECT_EQ(access((d + "/two words").c_str(), F_OK), 0);
    EXPECT_EQ(access((d + "/$HOME;x").c_str(), F_OK), 0);
    EXPECT_TRUE(WIFEXITED(status));
}

TEST(Win32, ModuleTable)
{
    // Static so that the lambda can reach it without a capture; only a lambda without captures
    // turns into the plain function pointer that the export table takes, which the unary plus
    // forces.
    static int called = 0;
    compat::RegisterModuleExport("xinput9_1_0.dll", "XInputGetState",
                                 reinterpret_cast<FARPROC>(+[]() { ++called; }));
    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, sizeof sys);
    // The module was registered by its bare file name but is loaded by a full path under the
    // system directory, so the lookup must go by the last part of the path.
    const std::string path = std::string(sys) + "\\xinput9_1_0.dll";
    HMODULE m = LoadLibraryA(path.c_str());
    ASSERT_NE(m, nullptr);
    FARPROC f = GetProcAddress(m, "XInputGetState");
    ASSERT_NE(f, nullptr);
    f();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(GetProcAddress(m, "Missing"), nullptr);
    // No module of this name has been registered, so loading fails with null.
    EXPECT_EQ(LoadLibraryA("d3dx9_29.dll"), nullptr);
}

namespace {

// Rows of a bitmap as GetDIBits gives them at 32 bits; height < 0 asks for the top row first.
std::vector<DWORD> Rows(HBITMAP bitmap, LONG width, LONG height)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // One DWORD a pixel needs no row padding at 32 bits, so width times the number of rows is the
    // whole size, whatever the sign of the height.
    std::vector<DWORD> rows(size_t(width) * size_t(height < 0 ? -height : height));
    const int got = GetDIBits(dc, bitmap, 0, UINT(height < 0 ? -height : height), rows.data(), &info, DIB_RGB_COLORS);
    // A refused or partial read is reported as an empty list, so a caller cannot mistake the zeros
    // the vector began with for black pixels.
    if (got != (height < 0 ? -height : height))
        rows.clear();
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return rows;
}

} // namespace

TEST(Win32, CursorsAreMadeOfBitmapsThatReadBackAsRows)
{
    // A 9 x 2 monochrome bitmap: rows of two bytes padded to 16 bits.
    const BYTE mono[] = {0x80, 0x80, 0x7F, 0x00};
    // The top row is 0x80 0x80, bits 10000000 1, giving white, seven black, white. The second is
    // 0x7F 0x00, bits 01111111 0, giving black, seven white, black. The last seven bits of each
    // row are padding.
    HBITMAP mask = CreateBitmap(9, 2, 1, 1, mono);
    ASSERT_NE(mask, nullptr);
    BITMAP b = {};
    ASSERT_EQ(GetObjectA(mask, sizeof b, &b), int(sizeof b));
    EXPECT_EQ(b.bmWidth, 9);
    EXPECT_EQ(b.bmHeight, 2);
    EXPECT_EQ(b.bmWidthBytes, 2);
    EXPECT_EQ(b.bmBitsPixel, 1);
    const DWORD W = 0x00FFFFFF;
    const std::vector<DWORD> topFirst = {W, 0, 0, 0, 0, 0, 0, 0, W, 0, W, W, W, W, W, W, W, 0};
    EXPECT_EQ(Rows(mask, 9, -2), topFirst);
    // The same two rows of nine pixels with the second one first: a positive height asks for the
    // bottom row first.
    std::vector<DWORD> bottomFirst(topFirst.begin() + 9, topFirst.end());
    bottomFirst.insert(bottomFirst.end(), topFirst.begin(), topFirst.begin() + 9);
    EXPECT_EQ(Rows(mask, 9, 2), bottomFirst);
    EXPECT_TRUE(Rows(mask, 8, 2).empty()) << "another width is refused";

    const DWORD colourBits[] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
    HBITMAP colour = CreateBitmap(2, 2, 1, 32, colourBits);
    EXPECT_EQ(Rows(colour, 2, -2), std::vector<DWORD>(colourBits, colourBits + 4));
    // Eight bits a pixel and a zero width are both refused with null.
    EXPECT_EQ(CreateBitmap(2, 2, 1, 8, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(0, 2, 1, 1, nullptr), nullptr);

    // A cursor keeps copies of its bitmaps, and GetIconInfo hands out further copies.
    HBITMAP square = CreateBitmap(2, 2, 1, 1, nullptr);
    ICONINFO made = {FALSE, 1, 0, square, colour};
    HCURSOR cursor = CreateIconIndirect(&made);
    ASSERT_NE(cursor, nullptr);
    // Both sources are deleted before the cursor is queried, so the pixels read back below can
    // only come from the cursor's own copies.
    EXPECT_TRUE(DeleteObject(square));
    EXPECT_TRUE(DeleteObject(colour));
    EXPECT_FALSE(DeleteObject(colour)) << "a bitmap is deleted once";
    ICONINFO got = {};
    ASSERT_TRUE(GetIconInfo(cursor, &got));
    EXPECT_EQ(got.fIcon, FALSE);
    EXPECT_EQ(got.xHotspot, 1u);
    EXPECT_EQ(got.yHotspot, 0u);
    EXPECT_EQ(Rows(got.hbmColor, 2, -2), std::vector<DWORD>(colourBits, colourBits + 4));
    // The bitmaps GetIconInfo hands out belong to the caller, who has to delete them; the cursor
    // is not affected.
    EXPECT_TRUE(DeleteObject(got.hbmMask));
    EXPECT_TRUE(DeleteObject(got.hbmColor));
    // The mask here is still the 9 by 2 bitmap, set against a 3 by 3 colour one.
    ICONINFO mismatched = {FALSE, 0, 0, mask, nullptr};
    mismatched.hbmColor = CreateBitmap(3, 3, 1, 32, nullptr);
    EXPECT_EQ(CreateIconIndirect(&mismatched), nullptr) << "colour and mask of different sizes";
    DeleteObject(mismatched.hbmColor);
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_FALSE(GetIconInfo(cursor, &got));
    DeleteObject(mask);

    // The stock arrow is monochrome: a mask of twice its height, clear at the far corner, its tip at 0, 0.
    ASSERT_TRUE(GetIconInfo(LoadCursorA(nullptr, IDC_ARROW), &got));
    EXPECT_EQ(got.hbmColor, nullptr);
    EXPECT_EQ(got.xHotspot, 0u);
    ASSERT_EQ(GetObjectA(got.hbmMask, sizeof b, &b), int(sizeof b));
    EXPECT_EQ(b.bmHeight, 2 * b.bmWidth);
    // Without a colour bitmap the mask holds two stacked halves, the AND mask above the XOR mask.
    // Reading top row first puts the AND mask at the start, where 0 means the cursor covers the
    // pixel and white leaves the screen showing.
    const std::vector<DWORD> arrow = Rows(got.hbmMask, b.bmWidth, -b.bmHeight);
    ASSERT_FALSE(arrow.empty());
    EXPECT_EQ(arrow[0], 0u) << "the tip is drawn";
    EXPECT_EQ(arrow[size_t(b.bmWidth) - 1], W) << "the far corner is clear";
    DeleteObject(got.hbmMask);
}

namespace {

// A back end that only shows message boxes, as the SDL one does on a desktop.
struct MessageBoxBackend final : compat::WindowBackend {
    void Created(compat::Window&) override {}
    void Destroyed(compat::Window&) override {}
    void Shown(compat::Window&, bool) override {}
    void Moved(compat::Window&) override {}
    void TitleChanged(compat::Window&) override {}
    int MessageBox(HWND, const char* text, const char* caption, UINT) override
    {
        shown.push_back(std::string(caption) + ": " + text);
        return IDOK;
    }
    std::vector<std::string> shown;
};

// At namespace scope so that the fallback, a lambda without captures, can install it.
MessageBoxBackend g_boxes;

} // namespace

TEST(Win32, AMessageBoxWithoutAWindowBringsItsBackEndFirst)
{
    ASSERT_EQ(compat::GetWindowBackend(), nullptr);
    // The fallback is to be called when a box is wanted and no back end is set; it installs one
    // and returns true, after which the same box must be shown through it.
    compat::SetMessageBoxFallback([] {
        compat::SetWindowBackend(&g_boxes);
        return true;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "cannot start", "Launcher", MB_OK), IDOK);
    compat::SetMessageBoxFallback(nullptr);
    compat::SetWindowBackend(nullptr);
    ASSERT_EQ(g_boxes.shown.size(), 1u) << "shown on the desktop, not only logged";
    EXPECT_EQ(g_boxes.shown[0], "Launcher: cannot start");
}
