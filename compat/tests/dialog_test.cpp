// Modal dialogs: templates, the dialog manager's keyboard and mouse work, push buttons, check boxes and
// the list view, run on a host that plays a fixed list of input steps.
#include "dialog_table.h"
#include "window_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kCheck = 10, kList = 20, kStatic = 30;

// Pixels: x * 6 / 4, y * 13 / 8.
const compat::DialogItemTemplate kItems[] = {
    {WC_BUTTONA, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 10, 100, 40, 14},
    {WC_BUTTONA, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0, 60, 100, 40, 14},
    {WC_BUTTONA, "Group", -1, BS_GROUPBOX, 0, 2, 2, 196, 90},
    {WC_BUTTONA, "Check", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 0, 10, 10, 60, 10},
    {WC_LISTVIEWA, "", kList, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 10, 24, 180,
     60},
    {WC_STATICA, "Text", kStatic, 0, 0, 120, 10, 40, 10},
};
const compat::DialogTemplate kTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 120, "Test dialog", "MS Shell Dlg",
                                          8, kItems, sizeof kItems / sizeof kItems[0]};
constexpr WORD kTemplateId = 500;

POINT CentreOf(const compat::DialogItemTemplate& item)
{
    return {(item.x + item.cx / 2) * 6 / 4, (item.y + item.cy / 2) * 13 / 8};
}

struct Notification {
    int item;
    UINT newState, oldState;
    bool operator==(const Notification& o) const
    {
        return item == o.item && newState == o.newState && oldState == o.oldState;
    }
};

// What the dialog procedure saw.
struct Record {
    int items = 12; // list rows made at WM_INITDIALOG
    bool endAtInit = false;
    bool takeFocus = true;
    std::vector<std::pair<int, int>> commands; // id, notification code
    std::vector<Notification> notifications;
    HWND dialog = nullptr;
    bool destroyed = false;
    std::function<void(HWND)> atInit;
};
Record g_record;

void FillList(HWND list, int items)
{
    const char* titles[] = {"Name", "Value"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNA c = {LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<char*>(titles[i]), 0, 0};
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&c));
    }
    for (int i = 0; i < items; ++i) {
        std::string text = "item " + std::to_string(i);
        LVITEMA it = {};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = i;
        it.pszText = text.data();
        it.lParam = 100 + i;
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
        text = std::to_string(i * i);
        it.iSubItem = 1;
        SendMessageA(list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&it));
    }
}

INT_PTR CALLBACK TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_record.dialog = dialog;
        FillList(GetDlgItem(dialog, kList), g_record.items);
        if (g_record.atInit)
            g_record.atInit(dialog);
        if (g_record.endAtInit)
            EndDialog(dialog, 7);
        return g_record.takeFocus;
    case WM_COMMAND:
        g_record.commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if (nm->hdr.code == LVN_ITEMCHANGED && nm->hdr.idFrom == kList)
            g_record.notifications.push_back({nm->iItem, nm->uNewState, nm->uOldState});
        return TRUE;
    }
    case WM_DESTROY: g_record.destroyed = true; return TRUE;
    default: return FALSE;
    }
}

// A host that plays one step of input per wait; when the steps run out it closes the dialog.
class StepHost : public compat::DialogHost {
public:
    std::vector<std::function<void(HWND)>> steps;
    int opened = 0, closed = 0, painted = 0;
    bool ranOut = false;
    bool refuse = false;

    void Reset()
    {
        *this = StepHost();
    }
    bool Open(const compat::Dialog&) override { return ++opened, !refuse; }
    void Wait(const compat::Dialog& d, DWORD) override
    {
        if (m_next < steps.size()) {
            steps[m_next++](d.handle);
        } else if (!ranOut) {
            ranOut = true;
            PostMessageA(d.handle, WM_CLOSE, 0, 0);
        }
    }
    void Paint(const compat::Dialog&) override { ++painted; }
    void Close(const compat::Dialog&) override { ++closed; }
    SIZE ScreenSize() override { return {1280, 1024}; }

private:
    size_t m_next = 0;
};

std::function<void(HWND)> Key(WPARAM vk)
{
    return [vk](HWND d) {
        PostMessageA(d, WM_KEYDOWN, vk, 1);
        PostMessageA(d, WM_KEYUP, vk, 1);
    };
}

// A message as the host posts it; mouse positions in client pixels.
std::function<void(HWND)> Post(UINT message, POINT p, WPARAM wParam = 0)
{
    return [=](HWND d) { PostMessageA(d, message, wParam, MAKELPARAM(p.x, p.y)); };
}

std::function<void(HWND)> Click(POINT p)
{
    return [p](HWND d) {
        PostMessageA(d, WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
        PostMessageA(d, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    };
}

// Checks made while the dialog runs.
std::function<void(HWND)> Then(std::function<void(HWND)> check) { return check; }

HWND List(HWND d) { return GetDlgItem(d, kList); }
int Selected(HWND d) { return static_cast<int>(SendMessageA(List(d), LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }
int Focused(HWND d) { return static_cast<int>(SendMessageA(List(d), LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED)); }
HWND FocusOf(HWND d) { return compat::FindDialog(d)->focus; }

class DialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(compat::RegisterDialogTemplate(kTemplateId, kTemplate));
        g_record = Record();
        compat::SetDialogHost(&host);
        Drain();
    }
    void TearDown() override
    {
        compat::SetDialogHost(nullptr);
        compat::SetKeyDown(VK_SHIFT, false);
        Drain();
    }
    static void Drain()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    INT_PTR Run(std::vector<std::function<void(HWND)>> steps)
    {
        host.steps = std::move(steps);
        return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), nullptr, TestProc, 0);
    }
    StepHost host;
};

TEST_F(DialogTest, LaidOutFromDialogUnitsAndTornDownAfterwards)
{
    HWND list = nullptr, check = nullptr;
    const INT_PTR result = Run({Then([&](HWND d) {
        RECT r;
        ASSERT_TRUE(GetClientRect(d, &r));
        EXPECT_EQ(r.right, 300);
        EXPECT_EQ(r.bottom, 195);
        list = List(d);
        check = GetDlgItem(d, kCheck);
        const compat::Control* c = compat::FindControl(list);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->rect.left, 15);
        EXPECT_EQ(c->rect.top, 39);
        EXPECT_EQ(c->rect.right - c->rect.left, 270);
        EXPECT_EQ(c->rect.bottom - c->rect.top, 98);
        EXPECT_EQ(GetDlgCtrlID(check), kCheck);
        EXPECT_EQ(GetActiveWindow(), d);
        EXPECT_EQ(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0), 6);
        EXPECT_EQ(GetDlgItem(d, 999), nullptr);
    }), Key(VK_ESCAPE)});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(host.closed, 1);
    EXPECT_GT(host.painted, 0);
    EXPECT_TRUE(g_record.destroyed);
    EXPECT_FALSE(IsWindow(g_record.dialog));
    EXPECT_FALSE(IsWindow(list));
    EXPECT_FALSE(IsWindow(check));
}

TEST_F(DialogTest, RefusedWithoutTemplateProcedureOrHost)
{
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(501), nullptr, TestProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, "named", nullptr, TestProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), nullptr, nullptr, 0), -1);
    compat::SetDialogHost(nullptr);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), nullptr, TestProc, 0), -1);
    EXPECT_EQ(g_record.dialog, nullptr);

    compat::SetDialogHost(&host);
    host.refuse = true;
    EXPECT_EQ(Run({}), -1);
    EXPECT_EQ(host.closed, 0);
    EXPECT_FALSE(IsWindow(g_record.dialog));

    const compat::DialogItemTemplate unknown[] = {{"ComboBox", "", 5, 0, 0, 0, 0, 10, 10}};
    EXPECT_FALSE(compat::RegisterDialogTemplate(502, {0, 10, 10, "", "", 8, unknown, 1}));
    EXPECT_FALSE(compat::RegisterDialogTemplate(502, {0, 10, 10, "", "", 8, nullptr, 1}));
}

TEST_F(DialogTest, EndDialogDuringInitialisationEndsWithoutShowing)
{
    g_record.endAtInit = true;
    EXPECT_EQ(Run({}), 7);
    EXPECT_EQ(host.opened, 0);
    EXPECT_EQ(EndDialog(g_record.dialog, 1), FALSE); // gone
}

struct KeyCase {
    const char* name;
    std::vector<std::function<void(HWND)>> steps;
    INT_PTR result;
    std::vector<std::pair<int, int>> commands;
};

TEST_F(DialogTest, KeyboardEndsTheDialog)
{
    const KeyCase cases[] = {
        {"Enter on the focused default button", {Key(VK_RETURN)}, IDOK, {{IDOK, BN_CLICKED}}},
        {"Escape", {Key(VK_ESCAPE)}, IDCANCEL, {{IDCANCEL, BN_CLICKED}}},
        {"Tab to Cancel, Enter", {Key(VK_TAB), Key(VK_RETURN)}, IDCANCEL, {{IDCANCEL, BN_CLICKED}}},
        {"Right arrow to Cancel, space", {Key(VK_RIGHT), Key(VK_SPACE)}, IDCANCEL, {{IDCANCEL, BN_CLICKED}}},
        {"Enter in the list: the default button", {Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)}, IDOK,
         {{IDOK, BN_CLICKED}}},
        {"Space on the check box, then Escape",
         {Key(VK_TAB), Key(VK_TAB), Key(VK_SPACE), Key(VK_ESCAPE)},
         IDCANCEL,
         {{kCheck, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}},
        {"The window closed", {}, IDCANCEL, {{IDCANCEL, BN_CLICKED}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_record = Record();
        host.Reset();
        EXPECT_EQ(Run(c.steps), c.result);
        EXPECT_EQ(g_record.commands, c.commands);
        Drain();
    }
}

TEST_F(DialogTest, TabOrderWrapsAndSkipsGroupBoxes)
{
    HWND ok = nullptr, cancel = nullptr, check = nullptr, list = nullptr;
    const INT_PTR result = Run({
        Then([&](HWND d) {
            ok = GetDlgItem(d, IDOK);
            cancel = GetDlgItem(d, IDCANCEL);
            check = GetDlgItem(d, kCheck);
            list = List(d);
            EXPECT_EQ(FocusOf(d), ok); // the first tab stop
        }),
        Key(VK_TAB), Then([&](HWND d) { EXPECT_EQ(FocusOf(d), cancel); }),
        Key(VK_TAB), Then([&](HWND d) { EXPECT_EQ(FocusOf(d), check); }),
        Key(VK_TAB), Then([&](HWND d) { EXPECT_EQ(FocusOf(d), list); }),
        Key(VK_TAB), Then([&](HWND d) { EXPECT_EQ(FocusOf(d), ok); }),
        Post(WM_KEYDOWN, {}, VK_SHIFT), Key(VK_TAB),
        Then([&](HWND d) { EXPECT_EQ(FocusOf(d), list); }),
        Key(VK_TAB), Post(WM_KEYUP, {}, VK_SHIFT),
        Then([&](HWND d) { EXPECT_EQ(FocusOf(d), check); }),
        Key(VK_UP), Then([&](HWND d) { EXPECT_EQ(FocusOf(d), cancel); }), // arrows move between buttons
        Key(VK_ESCAPE)});
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogTest, NoDefaultFocusWhenInitialisationSaysSo)
{
    g_record.takeFocus = false;
    Run({Then([](HWND d) { EXPECT_EQ(FocusOf(d), nullptr); }), Key(VK_RETURN)});
    // Enter without a focused button goes to the default button.
    EXPECT_EQ(g_record.commands, (std::vector<std::pair<int, int>>{{IDOK, BN_CLICKED}}));
}

TEST_F(DialogTest, CheckBoxTogglesByKeyMouseAndMessage)
{
    const POINT box = CentreOf(kItems[3]);
    Run({Then([](HWND d) {
             EXPECT_EQ(IsDlgButtonChecked(d, kCheck), BST_UNCHECKED);
             EXPECT_TRUE(CheckDlgButton(d, kCheck, BST_CHECKED));
             EXPECT_EQ(IsDlgButtonChecked(d, kCheck), BST_CHECKED);
             EXPECT_TRUE(CheckDlgButton(d, kCheck, 5)); // any other value is checked: two states only
             EXPECT_EQ(IsDlgButtonChecked(d, kCheck), BST_CHECKED);
             EXPECT_FALSE(CheckDlgButton(d, 999, BST_CHECKED));
             EXPECT_EQ(IsDlgButtonChecked(d, IDOK), BST_UNCHECKED); // push buttons have no check
         }),
         Click(box), Then([](HWND d) { EXPECT_EQ(IsDlgButtonChecked(d, kCheck), BST_UNCHECKED); }),
         Then([](HWND d) { EXPECT_EQ(FocusOf(d), GetDlgItem(d, kCheck)); }), // a click takes the focus
         Key(VK_SPACE), Then([](HWND d) { EXPECT_EQ(IsDlgButtonChecked(d, kCheck), BST_CHECKED); }),
         Then([](HWND d) { SendMessageA(GetDlgItem(d, kCheck), BM_CLICK, 0, 0); }),
         Then([](HWND d) { EXPECT_EQ(IsDlgButtonChecked(d, kCheck), BST_UNCHECKED); }), Key(VK_ESCAPE)});
    EXPECT_EQ(g_record.commands, (std::vector<std::pair<int, int>>{{kCheck, BN_CLICKED},
                                                                    {kCheck, BN_CLICKED},
                                                                    {kCheck, BN_CLICKED},
                                                                    {IDCANCEL, BN_CLICKED}}));
}

TEST_F(DialogTest, ButtonClicksOnlyWhenReleasedOverIt)
{
    const POINT ok = CentreOf(kItems[0]), cancel = CentreOf(kItems[1]);
    const POINT label = CentreOf(kItems[5]);
    const INT_PTR result = Run({
        Post(WM_LBUTTONDOWN, ok), Then([](HWND d) { EXPECT_TRUE(compat::FindControl(GetDlgItem(d, IDOK))->pushed); }),
        Post(WM_MOUSEMOVE, {ok.x + 200, ok.y}),
        Then([](HWND d) { EXPECT_FALSE(compat::FindControl(GetDlgItem(d, IDOK))->pushed); }),
        Post(WM_LBUTTONUP, {ok.x + 200, ok.y}), // let go elsewhere: nothing
        Click(label),                            // static text: nothing
        Click(cancel)});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(g_record.commands, (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
}

TEST_F(DialogTest, ListViewItemsTextsAndColumns)
{
    Run({Then([](HWND d) {
             HWND list = List(d);
             EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 12);
             char text[8];
             LVITEMA it = {};
             it.iSubItem = 1;
             it.pszText = text;
             it.cchTextMax = sizeof text;
             EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 11, reinterpret_cast<LPARAM>(&it)), 3);
             EXPECT_STREQ(text, "121");
             it.cchTextMax = 3; // cut to fit, always terminated
             it.iSubItem = 0;
             EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 5, reinterpret_cast<LPARAM>(&it)), 2);
             EXPECT_STREQ(text, "it");
             it.iSubItem = 7; // no such sub-item: empty
             it.cchTextMax = sizeof text;
             EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 5, reinterpret_cast<LPARAM>(&it)), 0);
             EXPECT_STREQ(text, "");
             EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 12, reinterpret_cast<LPARAM>(&it)), 0);
             it.iSubItem = 1000;
             EXPECT_FALSE(SendMessageA(list, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&it)));

             LVITEMA get = {};
             get.mask = LVIF_PARAM;
             get.iItem = 3;
             EXPECT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
             EXPECT_EQ(get.lParam, 103);

             LVITEMA insert = {};
             insert.mask = LVIF_TEXT;
             insert.iItem = 1000; // past the end: appended
             insert.pszText = const_cast<char*>("last");
             EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)), 12);
             insert.iSubItem = 1; // items are inserted by their first column only
             EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)), -1);
             EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 12, 0));
             EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 12, 0));

             EXPECT_EQ(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>("Colour Bits")), 66);
             EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 80);
             EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(44, 0)));
             EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 44);
             EXPECT_TRUE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(-1, 0))); // fits "item 11"
             EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 42 + 12);
             EXPECT_FALSE(SendMessageA(list, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(10, 0)));
             EXPECT_EQ(SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), 0);
             EXPECT_EQ(SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, 0),
                       LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
             EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT);

             EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
             EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
         }),
         Key(VK_ESCAPE)});
    EXPECT_TRUE(g_record.notifications.empty()); // inserting and deleting change no item's state
}

TEST_F(DialogTest, SingleSelectionNotifiesTheOldItemFirst)
{
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    Run({Then([](HWND d) {
             LVITEMA s = {};
             s.state = s.stateMask = LVIS_SELECTED;
             EXPECT_TRUE(SendMessageA(List(d), LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&s)));
             s.state = s.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
             SendMessageA(List(d), LVM_SETITEMSTATE, 5, reinterpret_cast<LPARAM>(&s));
             SendMessageA(List(d), LVM_SETITEMSTATE, 5, reinterpret_cast<LPARAM>(&s)); // no change: no message
             EXPECT_FALSE(SendMessageA(List(d), LVM_SETITEMSTATE, 40, reinterpret_cast<LPARAM>(&s)));
             EXPECT_EQ(Selected(d), 5);
             EXPECT_EQ(SendMessageA(List(d), LVM_GETNEXTITEM, 5, LVNI_SELECTED), -1);
             EXPECT_EQ(SendMessageA(List(d), LVM_GETITEMSTATE, 5, LVIS_SELECTED), LVIS_SELECTED);
             s.state = 0;
             s.stateMask = LVIS_SELECTED;
             SendMessageA(List(d), LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&s));
             EXPECT_EQ(Selected(d), -1);
             EXPECT_EQ(Focused(d), 5);
         }),
         Key(VK_ESCAPE)});
    const std::vector<Notification> expected = {
        {2, LVIS_SELECTED, 0}, {2, 0, LVIS_SELECTED}, {5, both, 0}, {-1, 0, 0}};
    EXPECT_EQ(g_record.notifications, expected);
}

TEST_F(DialogTest, ListKeysMoveSelectionAndScroll)
{
    const int last = 11;
    Run({Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_DOWN), // nothing focused: the first row
         Then([](HWND d) {
             EXPECT_EQ(FocusOf(d), List(d));
             EXPECT_EQ(Selected(d), 0);
             EXPECT_EQ(Focused(d), 0);
         }),
         Key(VK_UP), Then([](HWND d) { EXPECT_EQ(Selected(d), 0); }), // stays at the top
         Key(VK_DOWN), Key(VK_DOWN), Then([](HWND d) { EXPECT_EQ(Selected(d), 2); }),
         Key(VK_NEXT), Then([](HWND d) { EXPECT_EQ(Selected(d), 7); }), // a page is 6 rows
         Then([](HWND d) { EXPECT_EQ(SendMessageA(List(d), LVM_GETTOPINDEX, 0, 0), 2); }),
         Key(VK_END), Then([&](HWND d) { EXPECT_EQ(Selected(d), last); }),
         Then([](HWND d) { EXPECT_EQ(SendMessageA(List(d), LVM_GETTOPINDEX, 0, 0), 6); }),
         Key(VK_PRIOR), Then([](HWND d) { EXPECT_EQ(Selected(d), 6); }),
         Key(VK_HOME), Then([](HWND d) { EXPECT_EQ(Selected(d), 0); }),
         Then([](HWND d) { EXPECT_EQ(SendMessageA(List(d), LVM_GETTOPINDEX, 0, 0), 0); }),
         Then([](HWND d) { EXPECT_TRUE(SendMessageA(List(d), LVM_ENSUREVISIBLE, 9, FALSE)); }),
         Then([](HWND d) { EXPECT_EQ(SendMessageA(List(d), LVM_GETTOPINDEX, 0, 0), 4); }),
         Key(VK_ESCAPE)});
    // Each move: the old row loses selection and focus, then the new row gains both.
    ASSERT_GE(g_record.notifications.size(), 3u);
    EXPECT_EQ(g_record.notifications[0], (Notification{0, LVIS_SELECTED | LVIS_FOCUSED, 0}));
    EXPECT_EQ(g_record.notifications[1], (Notification{0, 0, LVIS_SELECTED | LVIS_FOCUSED}));
    EXPECT_EQ(g_record.notifications[2], (Notification{1, LVIS_SELECTED | LVIS_FOCUSED, 0}));
}

TEST_F(DialogTest, MouseSelectsRowsAndScrollsTheList)
{
    const compat::DialogItemTemplate& list = kItems[4];
    const int left = list.x * 6 / 4 + 10, top = list.y * 13 / 8 + 1 + 17;
    const auto row = [&](int n) { return POINT{left, top + n * 13 + 6}; };
    Run({Click(row(3)),
         Then([](HWND d) {
             EXPECT_EQ(Selected(d), 3);
             EXPECT_EQ(Focused(d), 3);
             EXPECT_EQ(FocusOf(d), List(d));
         }),
         Click({left, top - 8}), Then([](HWND d) { EXPECT_EQ(Selected(d), 3); }), // the header
         Post(WM_MOUSEWHEEL, row(0), MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA))),
         Then([](HWND d) { EXPECT_EQ(SendMessageA(List(d), LVM_GETTOPINDEX, 0, 0), 3); }),
         Click(row(1)), Then([](HWND d) { EXPECT_EQ(Selected(d), 4); }),
         Post(WM_MOUSEWHEEL, row(0), MAKEWPARAM(0, static_cast<WORD>(-3 * WHEEL_DELTA))),
         Then([](HWND d) { EXPECT_EQ(SendMessageA(List(d), LVM_GETTOPINDEX, 0, 0), 6); }), // no further
         Post(WM_MOUSEWHEEL, row(0), MAKEWPARAM(0, 9 * WHEEL_DELTA)),
         Then([](HWND d) { EXPECT_EQ(SendMessageA(List(d), LVM_GETTOPINDEX, 0, 0), 0); }),
         [](HWND d) {
             for (int i = 0; i < 9; ++i)
                 SendMessageA(List(d), LVM_DELETEITEM, 0, 0);
         },
         Click(row(1)), Then([](HWND d) { EXPECT_EQ(Selected(d), 1); }),
         Click(row(5)), // below the last row: nothing is selected
         Then([](HWND d) { EXPECT_EQ(Selected(d), -1); }), Key(VK_ESCAPE)});
}

TEST_F(DialogTest, QuitMessageLeavesTheDialogAndStaysForTheProgram)
{
    EXPECT_EQ(Run({[](HWND) { PostQuitMessage(3); }}), IDCANCEL);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(DialogTest, ScreenSizeComesFromTheHost)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    compat::SetDialogHost(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
}

} // namespace
