// The SDL dialog host: the painter's picture of each control state, and a dialog in its own SDL window
// on the offscreen display, driven by scripted keys and by SDL's window and mouse events.
#include "dialog_font.h"
#include "dialog_table.h"
#include "scripted_input.h"
#include "sdl_dialog.h"
#include "sdl_dialog_paint.h"
#include "sdl_window.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

// Checks the dialog painter pixel by pixel in memory, then runs a real dialog in an SDL window.
// The painter tests change the control records of a PaintedDialog, paint it on a Canvas and read
// colours back. The window tests run template 600 through DialogBoxParamA, which returns only once
// Proc has ended the dialog, so their input is prepared beforehand: a key script loaded before the
// run, or SDL events pushed by g_seen.atInit during WM_INITDIALOG. Proc leaves what it saw in
// g_seen for the test to check afterwards.
constexpr Uint32 kFace = 0xF0F0F0, kBlack = 0x000000, kWhite = 0xFFFFFF, kBlue = 0x0078D7;

HWND FakeHandle(uintptr_t n) { return reinterpret_cast<HWND>(n); }

std::unique_ptr<compat::Control> MakeControl(compat::ControlKind kind, int id, RECT rect, const char* text,
                                             DWORD style = 0)
{
    auto c = std::make_unique<compat::Control>();
    // No window stands behind this value. The offset keeps it non-null and different for each id:
    // 5 gives 0x105.
    c->handle = FakeHandle(0x100 + id);
    c->id = id;
    c->kind = kind;
    c->rect = rect;
    c->text = text;
    c->style = style;
    return c;
}

// The surface must be declared before the renderer, which is built from it, and the destructor
// takes them down in the opposite order.
struct Canvas {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 300, 200, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Canvas()
    {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    Uint32 At(int x, int y) const
    {
        // The pitch is in bytes, so dividing by 4 turns it into pixels. The mask drops alpha,
        // which leaves 0xRRGGBB as in the colour constants.
        return static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x] & 0xFFFFFF;
    }
    // The right and bottom edges are not counted: {210, 172, 250, 188} covers 40 x 16 pixels.
    int Count(const RECT& r, Uint32 colour) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += At(x, y) == colour;
        return n;
    }
};

// A dialog record as the dialog manager keeps it, painted without any window.
struct PaintedDialog {
    compat::Dialog dialog;
    // These point at controls owned by the dialog's list and are valid only as long as that list
    // keeps them.
    compat::Control *ok, *check, *list;
    PaintedDialog()
    {
        dialog.clientWidth = 300;
        dialog.clientHeight = 200;
        using K = compat::ControlKind;
        dialog.controls.push_back(MakeControl(K::PushButton, IDOK, {200, 170, 260, 190}, "OK"));
        dialog.controls.push_back(MakeControl(K::CheckBox, 5, {10, 10, 100, 26}, "Box", BS_AUTOCHECKBOX));
        dialog.controls.push_back(MakeControl(K::ListView, 6, {10, 40, 290, 160}, "", LVS_REPORT | LVS_SINGLESEL));
        ok = dialog.controls[0].get();
        check = dialog.controls[1].get();
        list = dialog.controls[2].get();
        ok->isDefault = true;
        list->columns = {{"Name", 100, LVCFMT_LEFT, 0}, {"Value", 100, LVCFMT_LEFT, 1}};
        for (int i = 0; i < 4; ++i)
            list->items.push_back({{"row", "1234"}, 0, 0});
        // The second row is the selected one; SelectedRowByFocusAndStyle works out its position
        // from this.
        list->items[1].state = LVIS_SELECTED | LVIS_FOCUSED;
    }
    void Paint(Canvas& canvas) { compat::sdl::PaintDialog(canvas.renderer, dialog); }
};

TEST(DialogFont, EveryPrintableCharacterHasItsOwnGlyph)
{
    std::set<std::string> seen;
    // Starts after the space, whose glyph would fail the check for a blank one.
    for (int c = 33; c < 127; ++c) {
        const uint8_t* rows = compat::GlyphRows(static_cast<unsigned char>(c));
        // The length is given because a glyph row may be a zero byte, which would otherwise end
        // the string.
        std::string bits(reinterpret_cast<const char*>(rows), compat::kGlyphHeight);
        EXPECT_NE(bits, std::string(compat::kGlyphHeight, '\0')) << char(c);
        // insert reports false when an earlier character had the same bitmap.
        EXPECT_TRUE(seen.insert(bits).second) << char(c) << " looks like another character";
        for (int r = 0; r < compat::kGlyphHeight; ++r)
            EXPECT_EQ(rows[r] >> compat::kGlyphWidth, 0) << char(c);
    }
    // Codes outside printable ASCII fall back to the question mark's glyph.
    EXPECT_EQ(compat::GlyphRows(0x7F), compat::GlyphRows('?'));
    EXPECT_EQ(compat::GlyphRows(0xE9), compat::GlyphRows('?'));
    // 20 characters at 6 pixels each.
    EXPECT_EQ(compat::TextWidth("Video Mode Selection"), 120);
    EXPECT_EQ(compat::TextWidth(nullptr), 0);
}

TEST(DialogPainter, ButtonsBoxesAndText)
{
    PaintedDialog p;
    p.check->check = BST_CHECKED;
    Canvas canvas;
    p.Paint(canvas);
    EXPECT_EQ(canvas.At(1, 1), kFace);
    EXPECT_EQ(canvas.At(200, 180), kBlue); // the default button's border
    // The area lies inside the button's border. The low threshold asks for some text without
    // fixing its exact shape.
    EXPECT_GT(canvas.Count({210, 172, 250, 188}, kBlack), 10); // "OK"
    // The box is centred in the control's height of 16 pixels, from 10 to 26.
    const int boxTop = 10 + (16 - compat::kCheckBoxSize) / 2;
    EXPECT_EQ(canvas.At(14, boxTop + 7), kBlack); // the tick
    EXPECT_GT(canvas.Count({27, 10, 60, 26}, kBlack), 10); // "Box"

    p.check->check = BST_UNCHECKED;
    // Paints over the same canvas, so the white pixel also proves that the old tick is erased.
    p.Paint(canvas);
    EXPECT_EQ(canvas.At(14, boxTop + 7), kWhite);
}

struct ListCase {
    const char* name;
    bool focused;
    DWORD style, exStyle;
    Uint32 rowStart, rowEnd; // the selected row at the left and in its second column
};

TEST(DialogPainter, SelectedRowByFocusAndStyle)
{
    // Without focus the selection shows only under LVS_SHOWSELALWAYS, and then in grey.
    // LVS_EX_FULLROWSELECT decides whether the colour reaches the second column.
    const ListCase cases[] = {
        {"focused, full row", true, 0, LVS_EX_FULLROWSELECT, kBlue, kBlue},
        {"focused, first column only", true, 0, 0, kBlue, kWhite},
        {"not focused, selection always shown", false, LVS_SHOWSELALWAYS, LVS_EX_FULLROWSELECT, 0xD9D9D9, 0xD9D9D9},
        {"not focused", false, 0, LVS_EX_FULLROWSELECT, kWhite, kWhite},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        PaintedDialog p;
        p.list->style |= c.style;
        p.list->listExStyle = c.exStyle;
        // The focus is given as a handle, so it has to be the list's own.
        p.dialog.focus = c.focused ? p.list->handle : nullptr;
        Canvas canvas;
        p.Paint(canvas);
        // From the list's top at 40, past the border, the header and row 0, to the top of row 1.
        const int rowTop = 40 + compat::kListBorder + compat::kListHeaderHeight + compat::kListRowHeight;
        EXPECT_EQ(canvas.At(13, rowTop + 2), c.rowStart);
        // 150 pixels into the row is the middle of the second column, which runs from 100 to 200.
        EXPECT_EQ(canvas.At(11 + 150, rowTop + 2), c.rowEnd);
        EXPECT_EQ(canvas.At(13, rowTop - compat::kListRowHeight + 2), kWhite); // an unselected row
    }
}

TEST(DialogPainter, GridLinesAndAScrollBarForLongLists)
{
    PaintedDialog p;
    p.list->listExStyle = LVS_EX_GRIDLINES;
    Canvas canvas;
    p.Paint(canvas);
    const int rowsTop = 40 + compat::kListBorder + compat::kListHeaderHeight;
    // The grid line is the last pixel line of a row.
    EXPECT_EQ(canvas.At(30, rowsTop + compat::kListRowHeight - 1), 0xE5E5E5u);
    EXPECT_EQ(canvas.At(285, rowsTop + 4), kWhite); // everything fits: no scroll bar

    // Keeps the four rows and adds 36 empty ones, too many for a list 120 pixels high.
    p.list->items.resize(40);
    p.Paint(canvas);
    EXPECT_EQ(canvas.At(285, rowsTop + 4), 0xC2C2C2u); // the thumb at the top
}

// The offscreen display: a dialog template, a procedure that records and ends on IDOK or IDCANCEL.
const compat::DialogItemTemplate kItems[] = {
    {WC_BUTTONA, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 100, 40, 14},
    {WC_BUTTONA, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 60, 100, 40, 14},
};
// The size is in dialog units, not pixels. The final 2 must match the number of entries in kItems.
const compat::DialogTemplate kTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 120, "Test dialog", "MS Shell Dlg",
                                          8, kItems, 2};

struct Seen {
    SDL_Window* window = nullptr;
    std::string title;
    int width = 0, height = 0;
    // Starts at a value that is not the face colour, so the check fails if Proc never reads the
    // pixel.
    Uint32 corner = 1;
    void (*atInit)(SDL_Window*) = nullptr;
};
// A global that Proc and the test share; SetUp resets it, so nothing carries over from the test
// before.
Seen g_seen;

INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        g_seen.window = compat::sdl::NativeWindow(dialog);
        if (g_seen.window) {
            g_seen.title = SDL_GetWindowTitle(g_seen.window);
            SDL_GetWindowSize(g_seen.window, &g_seen.width, &g_seen.height);
            if (g_seen.atInit)
                g_seen.atInit(g_seen.window);
        }
        // TRUE lets the dialog manager set the default focus, here on OK, the first control with
        // WS_TABSTOP.
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // The pixel has to be read before EndDialog, while the window is still there.
        if (SDL_Surface* surface = g_seen.window ? SDL_GetWindowSurface(g_seen.window) : nullptr) {
            Uint8 r, g, b;
            SDL_GetRGB(static_cast<const Uint32*>(surface->pixels)[0], surface->format, &r, &g, &b);
            g_seen.corner = (Uint32(r) << 16) | (Uint32(g) << 8) | b;
        }
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

class SdlDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(compat::sdl::InstallWindowBackend());
        compat::sdl::InstallDialogHost();
        ASSERT_TRUE(compat::RegisterDialogTemplate(600, kTemplate));
        g_seen = Seen();
    }
    void TearDown() override
    {
        // Ends the script and then empties the message queue, so leftover input cannot reach the
        // next test's dialog.
        compat::sdl::StopScriptedInput();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    static INT_PTR Run() { return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(600), nullptr, Proc, 0); }
};

TEST_F(SdlDialogTest, ShownInItsOwnWindowAndDrivenByScriptedKeys)
{
    TempDir dir;
    // Late enough that the dialog has drawn itself once.
    dir.Write("keys.txt", "300 key down Tab\n300 key up Tab\n300 key down Return\n300 key up Return\n");
    ASSERT_TRUE(compat::sdl::LoadScriptedInput((dir / "keys.txt").c_str(), nullptr));
    // Focus starts on OK, Tab moves it to Cancel and Return presses that, so IDCANCEL shows that
    // both keys arrived.
    EXPECT_EQ(Run(), IDCANCEL);
    ASSERT_NE(g_seen.window, nullptr);
    EXPECT_EQ(g_seen.title, "Test dialog");
    // 200 units * 6 / 4 = 300 pixels across, and 120 * 13 / 8 = 195 down.
    EXPECT_EQ(g_seen.width, 300);
    EXPECT_EQ(g_seen.height, 195);
    EXPECT_EQ(g_seen.corner, kFace);
}

TEST_F(SdlDialogTest, ClosingTheWindowCancels)
{
    g_seen.atInit = [](SDL_Window* window) {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = SDL_GetWindowID(window);
        SDL_PushEvent(&e);
    };
    // Proc ends the dialog only on WM_COMMAND, so this result means the close event was turned
    // into the Cancel command.
    EXPECT_EQ(Run(), IDCANCEL);
}

TEST_F(SdlDialogTest, ClickedWithTheMouse)
{
    g_seen.atInit = [](SDL_Window* window) {
        // A click takes both the press and the release over the button.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e = {};
            e.type = type;
            e.button.windowID = SDL_GetWindowID(window);
            e.button.button = SDL_BUTTON_LEFT;
            // OK spans 10 to 50 across and 100 to 114 down in dialog units, so its centre is (30,
            // 107), which the integer arithmetic turns into pixel (45, 173).
            e.button.x = 30 * 6 / 4; // the OK button's centre
            e.button.y = 107 * 13 / 8;
            SDL_PushEvent(&e);
        }
    };
    EXPECT_EQ(Run(), IDOK);
}

} // namespace
