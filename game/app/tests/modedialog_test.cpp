// The video-mode dialog run headless on scripted keys, over the recording Direct3D device's display modes
// (640 x 480, 800 x 600 and 1024 x 768 at 24 colour bits, 800 x 600 at 15), and its settings files.
#include "modedialog.h"
#include "tempdir.h"

#include "kelvane/config/lconfigfile.h"
#include "kelvane/render/lrender.h"

#include "compat/d3d9hooks.h"
#include "scripted_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvane_lib;

namespace {

// Each of the four display modes gives two rows, 16 depth bits and then 24, in the order the
// device lists them. A row number is therefore twice the mode's index, plus one for 24 depth bits:
// 1024 x 768 is mode 2, so its 24-bit row is 5. The tests below use these numbers.
const std::vector<std::string> kRecordingRows = {
    "640 x 480|24 bit|16 bit|Yes|Yes",  "640 x 480|24 bit|24 bit|Yes|Yes",  "800 x 600|24 bit|16 bit|Yes|Yes",
    "800 x 600|24 bit|24 bit|Yes|Yes",  "1024 x 768|24 bit|16 bit|Yes|Yes", "1024 x 768|24 bit|24 bit|Yes|Yes",
    "800 x 600|15 bit|16 bit|Yes|Yes",  "800 x 600|15 bit|24 bit|Yes|Yes",
};

// What the controls show at one moment. The initial -2 means no snapshot was taken, which keeps it
// apart from the -1 that the list returns when no row is selected.
struct Snapshot {
    std::vector<std::string> rows;
    int selected = -2;
    bool fullScreen = false;
};

// The dialog as the player would see it, taken after the dialog's own handling of some messages.
class ProbedModeDlg : public CModeDlg {
public:
    using CModeDlg::CModeDlg;

    // Calls the dialog's handler first and looks at the controls afterwards, so atInit holds the
    // filled list with its preselected row. The controls can still be read after IDOK or IDCANCEL
    // was handled, so last shows the state in which the dialog closed.
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        const BOOL handled = CModeDlg::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, result);
        if (uMsg == WM_INITDIALOG)
            atInit = Take(hWnd);
        if (uMsg == WM_COMMAND) {
            // The low word of wParam is the control or command id; the high word carries a
            // notification code that is not wanted here.
            commands.push_back(LOWORD(wParam));
            last = Take(hWnd);
        }
        return handled;
    }

    // Reads everything back through window messages, not from the dialog's members, so the tests
    // check what is really in the controls.
    static Snapshot Take(HWND dialog)
    {
        Snapshot s;
        HWND list = ::GetDlgItem(dialog, kModeList);
        const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            std::string line;
            for (int column = 0; column < 5; ++column) {
                char text[32];
                LVITEMA item = {};
                item.iSubItem = column;
                item.pszText = text;
                item.cchTextMax = sizeof text;
                // The row travels in wParam and the column in iSubItem; the text is copied into
                // the local buffer, which must be set up afresh for each cell.
                SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
                line += (column ? "|" : "") + std::string(text);
            }
            s.rows.push_back(line);
        }
        // Starting from -1 searches from the first row on. The result is -1 if nothing is
        // selected.
        s.selected = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
        s.fullScreen = IsDlgButtonChecked(dialog, kFullScreenBox) == BST_CHECKED;
        return s;
    }

    Snapshot atInit, last;
    std::vector<int> commands;
};

// Turns key names into a script with a press and a release for each. Shift+Tab needs its own
// order: Shift goes down before Tab and comes up after it, otherwise the dialog would see a plain
// Tab and move the focus forwards.
std::string Keys(const std::vector<std::string>& keys)
{
    std::string script;
    for (const std::string& key : keys) {
        if (key == "Shift+Tab")
            script += "0 key down Left Shift\n0 key down Tab\n0 key up Tab\n0 key up Left Shift\n";
        else
            script += "0 key down " + key + "\n0 key up " + key + "\n";
    }
    return script;
}

// Writes the values without quotes, unlike SaveSettings, which puts them in quotes. The loader
// takes both forms.
std::string Settings(int x, int y, int colour, int depth, int fullscreen)
{
    return "[config]\nxRes=" + std::to_string(x) + "\nyRes=" + std::to_string(y) + "\ncolourBits=" +
           std::to_string(colour) + "\ndepthBits=" + std::to_string(depth) + "\nfullscreen=" +
           std::to_string(fullscreen) + "\n";
}

class ModeDialogTest : public testing::Test {
protected:
    // The recording backend must be chosen before lRender starts, as the display modes come from
    // it. Draining at the end keeps messages left by an earlier test out of this dialog.
    void SetUp() override
    {
        compat::d3d9::SetBackend(compat::d3d9::Backend::Recording);
        CapturedOutput([] { lRender::Init(); });
        RegisterModeDialog();
        Drain();
    }
    // The script is stopped before the queue is emptied, so it cannot add messages after the
    // drain.
    void TearDown() override
    {
        compat::sdl::StopScriptedInput();
        Drain();
        CapturedOutput([] { lRender::Release(); });
    }
    // Removes messages without dispatching them. A WM_QUIT left in the queue would end the next
    // dialog's message loop at once.
    static void Drain()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    std::string Local() const { return dir / "render.local"; }
    std::string Default() const { return dir / "config/render.ini"; }

    // Runs the dialog on the keys; its result.
    INT_PTR Run(ProbedModeDlg& dialog, const std::vector<std::string>& keys)
    {
        // The script loader takes a path, so the keys go through a file in the temporary folder.
        dir.Write("keys.txt", Keys(keys));
        EXPECT_TRUE(compat::sdl::LoadScriptedInput((dir / "keys.txt").c_str(), nullptr));
        INT_PTR result = 0;
        log = CapturedOutput([&] { result = dialog.DoModal(GetActiveWindow()); });
        return result;
    }

    // Loads the local file alone, with no fallback to the defaults, so a test that calls this also
    // proves that the dialog wrote the file.
    RenderSettings ReadLocal() const
    {
        lConfigFile config;
        RenderSettings s;
        EXPECT_TRUE(config.LoadFile(Local().c_str()));
        RenderSettingsSerialize(config, s, false);
        return s;
    }

    TempDir dir;
    std::string log;
};

TEST_F(ModeDialogTest, ListsEachUsableModeAtBothDepthsAndSelectsTheFirstRow)
{
    ProbedModeDlg dialog(Local().c_str(), Default().c_str());
    EXPECT_EQ(Run(dialog, {"Escape"}), IDCANCEL);
    EXPECT_EQ(dialog.atInit.rows, kRecordingRows);
    EXPECT_EQ(dialog.atInit.selected, 0);
    EXPECT_FALSE(dialog.atInit.fullScreen);
    EXPECT_NE(log.find("Got 4 descs\n0 : 640x480 24 colour bits 8 alpha bits\n  Used\n"), std::string::npos) << log;
    EXPECT_NE(log.find("3 : 800x600 15 colour bits 0 alpha bits\n  Used\n"), std::string::npos) << log;
    // Cancelling creates no settings file, even though a row was selected.
    EXPECT_FALSE(dir.Exists("render.local"));
}

TEST_F(ModeDialogTest, StartWritesTheChosenModeWithTheFullScreenBox)
{
    // Start has the focus: Tab twice reaches the box, once more the list.
    ProbedModeDlg dialog(Local().c_str(), Default().c_str());
    // Space checks the box, and the two Downs move the list from row 0 to row 2: 800 x 600 with 16
    // depth bits. Return starts from the list as well, as the focus need not be on the button.
    EXPECT_EQ(Run(dialog, {"Tab", "Tab", "Space", "Tab", "Down", "Down", "Return"}), IDOK);
    EXPECT_EQ(dialog.commands, (std::vector<int>{CModeDlg::kFullScreenBox, IDOK}));
    EXPECT_EQ(dialog.last.selected, 2);
    EXPECT_TRUE(dialog.last.fullScreen);

    // The choice is checked twice: in the file the dialog wrote and, below, in what GetMode
    // returns from the object after the window has closed.
    const RenderSettings saved = ReadLocal();
    EXPECT_EQ(saved.m_iXRes, 800);
    EXPECT_EQ(saved.m_iYRes, 600);
    EXPECT_EQ(saved.m_iColourBits, 24);
    EXPECT_EQ(saved.m_iDepthBits, 16);
    EXPECT_EQ(saved.m_iFullscreen, 1);

    RenderSettings mode;
    bool fullScreen = false;
    ASSERT_TRUE(dialog.GetMode(&mode, &fullScreen));
    EXPECT_EQ(mode.m_iXRes, 800);
    EXPECT_EQ(mode.m_iDepthBits, 16);
    EXPECT_EQ(mode.m_uFlags, 0x101u); // windowed and full screen allowed
    EXPECT_TRUE(fullScreen);
}

TEST_F(ModeDialogTest, TogglingFullScreenKeepsTheSelectedMode)
{
    ProbedModeDlg dialog(Local().c_str(), Default().c_str());
    // Three Downs select row 3, then Shift+Tab goes back to the box. Three Spaces turn it on, off
    // and on again, so it ends checked, and each one sends its own command. Neither the rows nor
    // the selection may change on the way.
    EXPECT_EQ(Run(dialog, {"Tab", "Tab", "Tab", "Down", "Down", "Down", "Shift+Tab", "Space", "Space", "Space",
                           "Return"}),
              IDOK);
    EXPECT_EQ(dialog.commands, (std::vector<int>{CModeDlg::kFullScreenBox, CModeDlg::kFullScreenBox,
                                                 CModeDlg::kFullScreenBox, IDOK}));
    EXPECT_EQ(dialog.last.rows, kRecordingRows);
    EXPECT_EQ(dialog.last.selected, 3);
    const RenderSettings saved = ReadLocal();
    EXPECT_EQ(saved.m_iXRes, 800);
    EXPECT_EQ(saved.m_iDepthBits, 24);
    EXPECT_EQ(saved.m_iFullscreen, 1);
}

TEST_F(ModeDialogTest, ExitEscapeAndQuitCancelWithoutWriting)
{
    // One Tab from Start reaches Exit, where both Return and Space cancel. The arrow keys move
    // between the same two buttons, so an odd number of moves ends on Exit: Right alone, or Down,
    // Right and Left.
    const std::vector<std::vector<std::string>> cases = {
        {"Escape"}, {"Tab", "Return"}, {"Tab", "Space"}, {"Right", "Return"}, {"Down", "Right", "Left", "Return"}};
    for (const auto& keys : cases) {
        SCOPED_TRACE(keys.front() + "...");
        // The settings start at a width of 800, while the preselected row 0 is 640 wide. Had a
        // cancelled dialog copied its selection, the width would show it.
        DisplaySettings display;
        dir.Write("keys.txt", Keys(keys));
        ASSERT_TRUE(compat::sdl::LoadScriptedInput((dir / "keys.txt").c_str(), nullptr));
        ModeDialogResult result;
        CapturedOutput([&] { result = RunModeDialog(Local().c_str(), Default().c_str(), &display); });
        EXPECT_EQ(result, ModeDialogResult::Cancelled);
        EXPECT_EQ(display.m_uWidth, 800u); // untouched
        EXPECT_FALSE(dir.Exists("render.local"));
        Drain();
    }

    // The program asked to end.
    dir.Write("keys.txt", "0 quit\n");
    // Here the script holds a quit request and no keys. The dialog must end on it and report a
    // cancel, the same as for Exit.
    ASSERT_TRUE(compat::sdl::LoadScriptedInput((dir / "keys.txt").c_str(), nullptr));
    DisplaySettings display;
    ModeDialogResult result;
    CapturedOutput([&] { result = RunModeDialog(Local().c_str(), Default().c_str(), &display); });
    EXPECT_EQ(result, ModeDialogResult::Cancelled);
}

TEST_F(ModeDialogTest, WithoutInputToRunOnTheDialogDoesNotStart)
{
    // SetUp loads no script, and this makes sure that none is running. With neither a display nor
    // keys the dialog could never be closed, so it has to refuse to open and count as cancelled.
    compat::sdl::StopScriptedInput();
    DisplaySettings display;
    ModeDialogResult result;
    testing::internal::CaptureStderr();
    CapturedOutput([&] { result = RunModeDialog(Local().c_str(), Default().c_str(), &display); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, ModeDialogResult::Cancelled);
    EXPECT_NE(err.find("no display and no scripted input"), std::string::npos) << err;
}

TEST_F(ModeDialogTest, StartWithNothingSelectedAsksForAModeAndStaysOpen)
{
    // The renderer must be gone before the dialog is built up, since the list is filled from its
    // modes.
    lRender::Release(); // no display modes at all
    ProbedModeDlg dialog(Local().c_str(), Default().c_str());
    testing::internal::CaptureStderr();
    // The first Return presses Start and only brings up the message. Three Tabs then reach the
    // list, where Down has no row to select, so the second Return brings the same message again.
    // Escape finally closes the dialog.
    EXPECT_EQ(Run(dialog, {"Return", "Tab", "Tab", "Tab", "Down", "Return", "Escape"}), IDCANCEL);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dialog.atInit.rows.empty());
    EXPECT_EQ(dialog.commands, (std::vector<int>{IDOK, IDOK, IDCANCEL}));
    const std::string box = "[No mode selected] You must select a mode before you can launch the application\n";
    // Looking for the text twice in a row shows that each attempt gave one message, with nothing
    // printed between them.
    EXPECT_NE(err.find(box + box), std::string::npos) << err;
    RenderSettings mode;
    bool fullScreen;
    EXPECT_FALSE(dialog.GetMode(&mode, &fullScreen));
    EXPECT_FALSE(dir.Exists("render.local"));
}

struct PreselectCase {
    const char* name;
    std::string local, fallback; // file texts; empty: no file
    int selected;
    bool fullScreen;
};

// The choice falls back in steps. With 800 x 600 at 15 and 16 bits the exact row is 6; with 800 x
// 600 at 32 and 32 bits no row is exact, so the first row of that size, 2, is taken; 800 x 480
// matches in width only and gives row 0. The box follows the file even when the size is not found.
// A local file that exists hides the defaults, even if it lacks the section.
TEST_F(ModeDialogTest, PreselectsThePreviousChoiceElseItsSizeElseRowZero)
{
    const PreselectCase cases[] = {
        {"exact, full screen", Settings(1024, 768, 24, 24, 1), "", 5, true},
        {"exact, from the defaults", "", Settings(800, 600, 15, 16, 0), 6, false},
        {"the local file first", Settings(640, 480, 24, 24, 0), Settings(800, 600, 15, 16, 0), 1, false},
        {"same size at other bits", Settings(800, 600, 32, 32, 1), "", 2, true},
        {"size not on offer: row 0", Settings(1234, 567, 24, 16, 1), "", 0, true},
        {"width only: row 0", Settings(800, 480, 24, 16, 0), "", 0, false},
        {"negative values: row 0", Settings(-640, -480, -24, -16, 0), "", 0, false},
        {"full screen neither 0 nor 1 checks the box", Settings(800, 600, 24, 24, 7), "", 3, true},
        {"no keys", "[config]\n", "", 0, false},
        {"a local file without the section", "[other]\nxRes=640\nyRes=480\n", Settings(800, 600, 24, 16, 0), 0,
         false},
        {"no files", "", "", 0, false},
    };
    for (const PreselectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no file of the case before can be picked up.
        TempDir files;
        if (!c.local.empty())
            files.Write("render.local", c.local);
        if (!c.fallback.empty())
            files.Write("config/render.ini", c.fallback);
        ProbedModeDlg dialog((files / "render.local").c_str(), (files / "config/render.ini").c_str());
        EXPECT_EQ(Run(dialog, {"Escape"}), IDCANCEL);
        EXPECT_EQ(dialog.atInit.rows, kRecordingRows);
        EXPECT_EQ(dialog.atInit.selected, c.selected);
        EXPECT_EQ(dialog.atInit.fullScreen, c.fullScreen);
        RenderSettings mode;
        bool fullScreen;
        // GetMode succeeds even after Escape, because it depends on a row having been selected and
        // not on how the dialog ended.
        ASSERT_TRUE(dialog.GetMode(&mode, &fullScreen));
        EXPECT_EQ(fullScreen, c.fullScreen);
        // Reading a file that does not exist gives an empty text, so this also covers the cases
        // without a local file: none may have been created.
        EXPECT_EQ(files.Read("render.local"), c.local); // left as it was
        Drain();
    }
}

TEST_F(ModeDialogTest, TheNextRunPreselectsTheSavedChoice)
{
    {
        ProbedModeDlg first(Local().c_str(), Default().c_str());
        // End goes to the last row, 7, and two Ups lead to row 5: 1024 x 768 with 24 depth bits.
        ASSERT_EQ(Run(first, {"Tab", "Tab", "Space", "Tab", "End", "Up", "Up", "Return"}), IDOK);
    }
    const RenderSettings saved = ReadLocal();
    EXPECT_EQ(saved.m_iXRes, 1024);
    EXPECT_EQ(saved.m_iYRes, 768);
    EXPECT_EQ(saved.m_iColourBits, 24); // as the renderer reports X8R8G8B8
    EXPECT_EQ(saved.m_iDepthBits, 24);
    EXPECT_EQ(saved.m_iFullscreen, 1);
    Drain();

    ProbedModeDlg second(Local().c_str(), Default().c_str());
    // Return alone, with no movement in the list, so the mode accepted here can only come from the
    // saved file.
    EXPECT_EQ(Run(second, {"Return"}), IDOK);
    EXPECT_EQ(second.atInit.selected, 5);
    EXPECT_TRUE(second.atInit.fullScreen);
    DisplaySettings display;
    RenderSettings mode;
    bool fullScreen = false;
    ASSERT_TRUE(second.GetMode(&mode, &fullScreen));
    EXPECT_EQ(mode.m_iXRes, 1024);
    EXPECT_EQ(mode.m_iDepthBits, 24);
    EXPECT_TRUE(fullScreen);
}

TEST_F(ModeDialogTest, RunModeDialogFillsTheDisplaySettings)
{
    // One Down from row 0 gives row 1, which is 640 x 480 with 24 depth bits. The box is passed
    // over without Space, so the result is windowed.
    dir.Write("keys.txt", Keys({"Tab", "Tab", "Tab", "Down", "Return"}));
    ASSERT_TRUE(compat::sdl::LoadScriptedInput((dir / "keys.txt").c_str(), nullptr));
    DisplaySettings display;
    ModeDialogResult result;
    CapturedOutput([&] { result = RunModeDialog(Local().c_str(), Default().c_str(), &display); });
    ASSERT_EQ(result, ModeDialogResult::Chosen);
    EXPECT_EQ(display.m_uWidth, 640u);
    EXPECT_EQ(display.m_uHeight, 480u);
    EXPECT_EQ(display.m_uColourBits, 24u);
    EXPECT_EQ(display.m_uDepthBits, 24u);
    EXPECT_FALSE(display.m_bFullScreen);
    EXPECT_TRUE(AppFrame::HasModeDialog());
}

// Uses the dialog object without opening a window, as loading and saving need only the two paths.
TEST(RenderSettings, SavedAndLoadedWithTheLocalFileFirst)
{
    TempDir dir;
    CModeDlg dialog((dir / "render.local").c_str(), (dir / "render.ini").c_str());
    RenderSettings s;
    // With neither file present, loading fails and the settings stay marked as not valid.
    EXPECT_FALSE(dialog.LoadSettings(&s));
    EXPECT_FALSE(s.m_bValid);

    // Only the default file exists at this point, so this load goes through the fallback. One
    // value is quoted and one is not, and both are read as numbers.
    dir.Write("render.ini", "[config]\nxRes=\"640\"\nyRes=480\n# no bits\n");
    ASSERT_TRUE(dialog.LoadSettings(&s));
    EXPECT_TRUE(s.m_bValid);
    EXPECT_EQ(s.m_iXRes, 640);
    EXPECT_EQ(s.m_iYRes, 480);
    EXPECT_EQ(s.m_iColourBits, 0); // a missing key reads as 0
    EXPECT_EQ(s.m_iFullscreen, 0);

    const RenderSettings chosen = {0x101, 1280, 1024, 32, 24, 1, true};
    ASSERT_TRUE(dialog.SaveSettings(chosen));
    // The file holds five keys, with quoted values and CR LF line ends. The flags and the valid
    // mark are not written, which is why the flags come back as 0 below.
    EXPECT_EQ(dir.Read("render.local"), "[config]\r\nxRes=\"1280\"\r\nyRes=\"1024\"\r\ncolourBits=\"32\"\r\n"
                                        "depthBits=\"24\"\r\nfullscreen=\"1\"\r\n");
    RenderSettings back;
    // Both files exist now. Getting 1280 and not 640 shows that the local file wins.
    ASSERT_TRUE(dialog.LoadSettings(&back));
    EXPECT_EQ(back.m_iXRes, 1280);
    EXPECT_EQ(back.m_iYRes, 1024);
    EXPECT_EQ(back.m_iColourBits, 32);
    EXPECT_EQ(back.m_iDepthBits, 24);
    EXPECT_EQ(back.m_iFullscreen, 1);
    EXPECT_EQ(back.m_uFlags, 0u); // not a key of the file

    // Missing folders are not created for the file, so saving reports failure.
    CModeDlg unwritable((dir / "no/such/folder/render.local").c_str(), (dir / "render.ini").c_str());
    EXPECT_FALSE(unwritable.SaveSettings(chosen));
}

struct DescCase {
    const char* name;
    std::vector<lrSurfaceDesc> descs;
    std::vector<std::vector<int32_t>> modes; // width, height, colour bits, depth bits
};

lrSurfaceDesc Desc(uint32_t width, uint32_t height, uint32_t colour)
{
    lrSurfaceDesc d;
    d.m_uWidth = width;
    d.m_uHeight = height;
    d.m_uColourBits = colour;
    return d;
}

// The width limit is strict: 512 is dropped and 513 is kept. Entries with the same size and colour
// bits count once, so three equal 800 x 600 entries give two modes, one for each depth. The order
// of the first appearances is kept.
TEST(RenderModes, WiderThan512AndEachSizeAndColourDepthOnce)
{
    const DescCase cases[] = {
        {"512 wide is not offered", {Desc(640, 480, 32), Desc(512, 384, 32)}, {{640, 480, 32, 16}, {640, 480, 32, 24}}},
        {"refresh rates repeat a size",
         {Desc(800, 600, 24), Desc(800, 600, 24), Desc(800, 600, 24)},
         {{800, 600, 24, 16}, {800, 600, 24, 24}}},
        {"another colour depth is another mode",
         {Desc(800, 600, 24), Desc(800, 600, 15), Desc(513, 400, 15)},
         {{800, 600, 24, 16}, {800, 600, 24, 24}, {800, 600, 15, 16}, {800, 600, 15, 24}, {513, 400, 15, 16},
          {513, 400, 15, 24}}},
        {"none", {}, {}},
    };
    for (const DescCase& c : cases) {
        SCOPED_TRACE(c.name);
        lArray<CModeDlg::RenderMode> modes;
        // The last case passes a count of 0, for which the pointer may be null. The result must
        // then be an empty list.
        CapturedOutput([&] { CModeDlg::CollectModes(c.descs.data(), static_cast<int>(c.descs.size()), &modes); });
        std::vector<std::vector<int32_t>> got;
        for (const CModeDlg::RenderMode& m : modes) {
            EXPECT_TRUE(m.m_bWindowed && m.m_bFullScreen);
            // Flattened to plain numbers so that a whole list can be compared at once, order
            // included.
            got.push_back({m.m_iWidth, m.m_iHeight, m.m_iColourBits, m.m_iDepthBits});
        }
        EXPECT_EQ(got, c.modes);
    }
}

} // namespace
