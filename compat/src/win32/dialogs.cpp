// Modal dialog boxes: templates registered in code, a dialog window with its controls in the window
// table, and the modal loop, which runs on the host's input and does the dialog manager's keyboard work
// (Tab, arrows, Enter, Escape) and sends mouse input to the control under the pointer.
#include "dialog_table.h"
#include "window_table.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace compat {

namespace {

// Templates are copied at registration and kept by id. DialogBoxParamA builds a Dialog from one,
// calls the program's procedure with WM_INITDIALOG and runs RunModalLoop until EndDialog marks the
// dialog as ended; the dialog is destroyed after the loop, not inside it. In the loop,
// DialogMessage handles keyboard input and mouse input sent to the dialog, and the rest is
// dispatched to the window procedures. Running dialogs stand in one shared list, searched by
// window handle, so a handler may open a further dialog on top of its own.
struct StoredItem {
    std::string className, text;
    int id;
    DWORD style, exStyle;
    short x, y, cx, cy;
};

// Holds its own copies of the strings and items, so the caller's arrays need not outlive the
// registration.
struct StoredTemplate {
    WORD id;
    DWORD style;
    short cx, cy;
    std::string caption;
    std::vector<StoredItem> items;
};

std::vector<StoredTemplate>& Templates()
{
    // Made at first use, so a template can be registered from another source's static initialiser.
    static std::vector<StoredTemplate> templates;
    return templates;
}

// The list holds pointers so that a Dialog stays at its address when a nested dialog makes the
// vector grow; the outer modal loop still holds a reference to its own.
std::vector<std::unique_ptr<Dialog>>& Dialogs()
{
    static std::vector<std::unique_ptr<Dialog>> dialogs;
    return dialogs;
}

// Not owned: the host must stay alive while a dialog runs.
DialogHost* g_host = nullptr;

const char kDialogClass[] = "#32770";

// Dialog units to pixels, rounded as MulDiv rounds.
LONG MulDiv(int value, int numerator, int denominator)
{
    // Halves round away from zero: 7 horizontal units are 42 / 4 = 10.5 and give 11, and -7 gives
    // -11.
    const int product = value * numerator;
    return (product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator;
}
LONG ToPixelsX(int units) { return MulDiv(units, kDialogBaseX, 4); }
LONG ToPixelsY(int units) { return MulDiv(units, kDialogBaseY, 8); }

// The pointer holds only until the next registration, which may move the templates.
const StoredTemplate* FindTemplate(WORD id)
{
    for (const StoredTemplate& t : Templates())
        if (t.id == id)
            return &t;
    return nullptr;
}

// The control may be null: Escape sends IDCANCEL even in a dialog without such a button.
void SendCommand(Dialog& d, int id, HWND control)
{
    SendMessageA(d.handle, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

void SetDialogFocus(Dialog& d, HWND control)
{
    if (d.focus == control)
        return;
    const HWND old = d.focus;
    // Set before the messages, so that the handlers they run already see the new focus.
    // WM_KILLFOCUS also makes a button drop a press under way.
    d.focus = control;
    ++d.revision;
    if (old)
        SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(control), 0);
    if (control)
        SendMessageA(control, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

bool IsTabStop(const Control& c) { return (c.style & WS_TABSTOP) && !(c.style & WS_DISABLED); }

HWND FirstTabStop(const Dialog& d)
{
    for (const auto& c : d.controls)
        if (IsTabStop(*c))
            return c->handle;
    return nullptr;
}

// The next (step 1) or previous (step -1) tab stop after the focus, wrapping round.
void MoveFocus(Dialog& d, int step)
{
    const int n = static_cast<int>(d.controls.size());
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (d.controls[i]->handle == d.focus)
            at = i;
    // With nothing focused, the start is chosen so that the first step lands on the first control
    // going forward or the last going back.
    if (at < 0)
        at = step > 0 ? n - 1 : 0;
    for (int k = 1; k <= n; ++k) {
        // Adding n keeps the index from going negative: with 3 controls, one step back from 0
        // gives -1, then 2. The last round returns to the starting control, so a lone tab stop
        // keeps the focus.
        const Control& c = *d.controls[((at + step * k) % n + n) % n];
        if (IsTabStop(c)) {
            SetDialogFocus(d, c.handle);
            return;
        }
    }
}

// Enter: the focused push button, else the default button, else IDOK.
void PressDefault(Dialog& d, LRESULT code)
{
    if (d.focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        SendMessageA(d.focus, BM_CLICK, 0, 0);
        return;
    }
    // Goes through the dialog's window, so the program's procedure may name a default of its own
    // before the default buttons are looked at.
    const LRESULT def = SendMessageA(d.handle, DM_GETDEFID, 0, 0);
    // The reply holds the id in the low word and DC_HASDEFID in the high one. The cast to short
    // keeps a negative id negative.
    const int id = HIWORD(def) == DC_HASDEFID ? static_cast<short>(LOWORD(def)) : IDOK;
    SendCommand(d, id, GetDlgItem(d.handle, id));
}

void KeyMessage(Dialog& d, const MSG& m)
{
    // Shift is read as of the message being handled, not as the keyboard is now.
    if (m.wParam == VK_SHIFT)
        SetKeyDown(VK_SHIFT, m.message == WM_KEYDOWN);
    const HWND target = d.focus;
    // The focused control says which keys it wants for itself; a list view keeps the arrows this
    // way. Without a focus the code is 0 and the dialog's own keys all work.
    const LRESULT code = target ? SendMessageA(target, WM_GETDLGCODE, m.wParam, reinterpret_cast<LPARAM>(&m)) : 0;
    // Only key presses move the focus or send commands; releases go on to the control, where a
    // button needs them to end a press of the space bar.
    if (m.message == WM_KEYDOWN && !(code & DLGC_WANTALLKEYS)) {
        const bool arrows = (code & DLGC_WANTARROWS) != 0;
        switch (m.wParam) {
        case VK_TAB:
            if (!(code & DLGC_WANTTAB)) {
                // GetKeyState is negative while the key is down, so Shift+Tab goes backwards.
                MoveFocus(d, GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
                return;
            }
            break;
        case VK_LEFT:
        case VK_UP:
            if (!arrows) {
                MoveFocus(d, -1);
                return;
            }
            break;
        case VK_RIGHT:
        case VK_DOWN:
            if (!arrows) {
                MoveFocus(d, 1);
                return;
            }
            break;
        case VK_RETURN: PressDefault(d, code); return;
        case VK_ESCAPE: SendCommand(d, IDCANCEL, GetDlgItem(d.handle, IDCANCEL)); return;
        default: break;
        }
    }
    if (target)
        SendMessageA(target, m.message, m.wParam, m.lParam);
}

// The right and bottom edges are outside, so two controls side by side never both claim a pixel.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Group boxes and static texts let the mouse through to what lies under them.
Control* ControlAt(Dialog& d, POINT p)
{
    // Searched from the end: where controls overlap, the later one in tab order gets the mouse.
    for (auto it = d.controls.rbegin(); it != d.controls.rend(); ++it) {
        Control& c = **it;
        if (c.kind != ControlKind::GroupBox && c.kind != ControlKind::Static && !(c.style & WS_DISABLED) &&
            Contains(c.rect, p))
            return &c;
    }
    return nullptr;
}

void MouseMessage(Dialog& d, const MSG& m)
{
    const POINT p = {static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
    // While a button is down its control gets the mouse wherever the pointer is; that is how it
    // learns of a release outside itself.
    Control* target = d.capture ? FindControl(d.capture) : ControlAt(d, p);
    // Over an empty spot the wheel turns the focused control.
    if (m.message == WM_MOUSEWHEEL && !target)
        target = FindControl(d.focus);
    if (!target)
        return;
    if (m.message == WM_LBUTTONDOWN) {
        // The focus moves before the press is passed on, so the old control has dealt with its
        // loss by then.
        SetDialogFocus(d, target->handle);
        d.capture = target->handle;
    }
    const HWND handle = target->handle;
    // Relative to the control's corner, and possibly negative during a capture; the control
    // procedures read the halves back as signed shorts.
    const LPARAM local = MAKELPARAM(p.x - target->rect.left, p.y - target->rect.top);
    // Let go before the message is sent, since the release may click a button whose handler opens
    // another dialog.
    if (m.message == WM_LBUTTONUP)
        d.capture = nullptr;
    SendMessageA(handle, m.message, m.wParam, local);
}

// The dialog manager's share of a message for the dialog or one of its controls; false for the rest.
bool DialogMessage(Dialog& d, const MSG& m)
{
    const Control* c = FindControl(m.hwnd);
    if (m.hwnd != d.handle && !(c && c->dialog == d.handle))
        return false;
    // Counted even for messages left to the window procedures, since they too may change what is
    // drawn.
    ++d.revision;
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_KEYUP: KeyMessage(d, m); return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSEWHEEL:
        // Positions are the dialog's only in messages to its own window. One addressed to a
        // control goes to that control's procedure unchanged.
        if (m.hwnd != d.handle)
            return false;
        MouseMessage(d, m);
        return true;
    default: return false;
    }
}

LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dialog joins the list only after its window is created, so messages during creation do
    // not reach the program's procedure.
    Dialog* d = FindDialog(hwnd);
    if (!d)
        return message == WM_CLOSE ? 0 : DefWindowProcA(hwnd, message, wParam, lParam);
    // The program's procedure comes first; a nonzero answer ends the handling and is itself the
    // result of the message.
    if (const INT_PTR handled = d->proc(hwnd, message, wParam, lParam))
        return handled;
    switch (message) {
    // Closing acts as Cancel and destroys nothing: the dialog ends only if the program's procedure
    // answers with EndDialog.
    case WM_CLOSE: SendCommand(*d, IDCANCEL, GetDlgItem(hwnd, IDCANCEL)); return 0;
    case DM_GETDEFID:
        for (const auto& c : d->controls)
            if (c->isDefault)
                return static_cast<LRESULT>(MAKELPARAM(c->id, DC_HASDEFID));
        // Without DC_HASDEFID in the reply, Enter falls back to IDOK.
        return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void RegisterDialogClass()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterDialogWindowClass(kDialogClass, DialogWindowProc);
    RegisterControlClasses();
}

Dialog* CreateDialogWindow(const StoredTemplate& t, HWND parent, DLGPROC proc)
{
    RegisterDialogClass();
    auto owned = std::make_unique<Dialog>();
    Dialog& d = *owned;
    d.parent = parent;
    d.proc = proc;
    d.caption = t.caption;
    d.clientWidth = ToPixelsX(t.cx);
    d.clientHeight = ToPixelsY(t.cy);
    // Shown once WM_INITDIALOG has set it up, as Windows does.
    const DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE | WS_CHILD);
    // The template gives the client area; the window must be larger by its frame.
    RECT frame = {0, 0, d.clientWidth, d.clientHeight};
    AdjustWindowRect(&frame, style, FALSE);
    d.handle = CreateWindowExA(0, kDialogClass, t.caption.c_str(), style, 0, 0, frame.right - frame.left,
                               frame.bottom - frame.top, parent, nullptr, nullptr, nullptr);
    if (!d.handle)
        return nullptr;
    // Listed before the controls are made, so the dialog's procedure can be found from here on.
    // The reference d stays good, as only the pointer moves.
    Dialogs().push_back(std::move(owned));
    for (const StoredItem& item : t.items) {
        auto c = std::make_unique<Control>();
        c->dialog = d.handle;
        c->id = item.id;
        c->style = item.style | WS_CHILD | WS_VISIBLE;
        c->exStyle = item.exStyle;
        c->text = item.text;
        // The result needs no check: registration refuses templates with an unknown class.
        ControlKindOf(item.className.c_str(), item.style, &c->kind);
        c->isDefault = c->kind == ControlKind::PushButton && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        const LONG x = ToPixelsX(item.x), y = ToPixelsY(item.y);
        c->rect = {x, y, x + ToPixelsX(item.cx), y + ToPixelsY(item.cy)};
        c->handle = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(), c->style, x, y,
                                    c->rect.right - x, c->rect.bottom - y, d.handle,
                                    reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), nullptr, nullptr);
        if (c->handle)
            d.controls.push_back(std::move(c));
    }
    return &d;
}

// The windows go first, while their records can still be found. Erasing the entry then frees the
// Dialog with its controls, so d must not be used afterwards.
void DestroyDialog(Dialog& d)
{
    const HWND handle = d.handle;
    DestroyWindow(handle);
    for (const auto& c : d.controls)
        DestroyWindow(c->handle);
    auto& dialogs = Dialogs();
    dialogs.erase(std::find_if(dialogs.begin(), dialogs.end(), [&](auto& p) { return p->handle == handle; }));
}

void RunModalLoop(Dialog& d, DialogHost& host)
{
    while (!d.ended) {
        MSG msg;
        // The flag is tested before each message is taken, so whatever follows the end of the
        // dialog stays queued for the loop outside.
        while (!d.ended && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The program is asked to end: the dialog is left, and the loop outside sees the quit too.
                PostQuitMessage(static_cast<int>(msg.wParam));
                EndDialog(d.handle, IDCANCEL);
                break;
            }
            if (!DialogMessage(d, msg))
                DispatchMessageA(&msg);
        }
        if (d.ended)
            break;
        // Painting waits until the queue is empty, so a burst of input costs one call. The short
        // wait then lets the host post more.
        host.Paint(d);
        host.Wait(d, 10);
    }
}

} // namespace

Dialog* FindDialog(HWND dialog)
{
    if (!dialog)
        return nullptr;
    for (const auto& d : Dialogs())
        if (d->handle == dialog)
            return d.get();
    return nullptr;
}

// Looks through all running dialogs, not just the innermost. The pointer holds until that dialog
// is destroyed.
Control* FindControl(HWND control)
{
    if (!control)
        return nullptr;
    for (const auto& d : Dialogs())
        for (const auto& c : d->controls)
            if (c->handle == control)
                return c.get();
    return nullptr;
}

void SetDialogHost(DialogHost* host) { g_host = host; }
DialogHost* GetDialogHost() { return g_host; }

bool RegisterDialogTemplate(WORD resourceId, const DialogTemplate& dialog)
{
    if (dialog.itemCount < 0 || (dialog.itemCount > 0 && !dialog.items))
        return false;
    // Built in full before the stored templates are touched: a bad item leaves an earlier template
    // of the same id in place, and a good one replaces it.
    StoredTemplate t = {resourceId, dialog.style, dialog.cx, dialog.cy, dialog.caption ? dialog.caption : "", {}};
    for (int i = 0; i < dialog.itemCount; ++i) {
        const DialogItemTemplate& item = dialog.items[i];
        ControlKind kind;
        if (!item.className || !ControlKindOf(item.className, item.style, &kind)) {
            std::fprintf(stderr, "RegisterDialogTemplate: dialog %u: control %d has an unknown class\n", resourceId,
                         item.id);
            return false;
        }
        t.items.push_back({item.className, item.text ? item.text : "", item.id, item.style, item.exStyle, item.x,
                           item.y, item.cx, item.cy});
    }
    auto& templates = Templates();
    templates.erase(std::remove_if(templates.begin(), templates.end(),
                                   [&](const StoredTemplate& s) { return s.id == resourceId; }),
                    templates.end());
    templates.push_back(std::move(t));
    return true;
}

} // namespace compat

using namespace compat;

extern "C" {

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam)
{
    // Only numeric ids are accepted, as templates are registered by number; a name given as a
    // string returns -1.
    if (!proc || !IS_INTRESOURCE(templateName))
        return -1;
    const WORD id = LOWORD(reinterpret_cast<ULONG_PTR>(templateName));
    const StoredTemplate* t = FindTemplate(id);
    if (!t) {
        SetLastErrorCode(1814); // resource name not found
        std::fprintf(stderr, "DialogBoxParamA: no dialog %u\n", id);
        return -1;
    }
    // Kept for the whole run, so the host that opened the dialog also closes it, even if another
    // is set meanwhile.
    DialogHost* host = g_host;
    if (!host) {
        std::fprintf(stderr, "DialogBoxParamA: nothing can show dialog %u here\n", id);
        return -1;
    }
    Dialog* created = CreateDialogWindow(*t, parent, proc);
    if (!created)
        return -1;
    Dialog& d = *created;
    const HWND first = FirstTabStop(d);
    // A nonzero answer asks for the default focus, which is given only if none has been set yet.
    if (proc(d.handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && !d.focus)
        SetDialogFocus(d, first);
    bool ran = true;
    // A procedure may end the dialog during WM_INITDIALOG; it is then never shown, and its result
    // is returned as usual.
    if (!d.ended) {
        ShowWindow(d.handle, SW_SHOW);
        SetForeground(d.handle);
        ran = host->Open(d);
        if (ran) {
            RunModalLoop(d, *host);
            host->Close(d);
        }
    }
    // Read before DestroyDialog frees the Dialog. A host that refuses to open it makes the result
    // -1.
    const INT_PTR result = ran ? d.result : -1;
    DestroyDialog(d);
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    Dialog* d = FindDialog(dialog);
    if (!d)
        return FALSE;
    // Only marks the dialog, so the handler that calls this can go on using it and its controls
    // until it returns. A second call replaces the result.
    d->ended = true;
    d->result = result;
    return TRUE;
}

// Where several controls share an id, the first in tab order is found.
HWND GetDlgItem(HWND dialog, int id)
{
    if (const Dialog* d = FindDialog(dialog))
        for (const auto& c : d->controls)
            if (c->id == id)
                return c->handle;
    return nullptr;
}

int GetDlgCtrlID(HWND control)
{
    const Control* c = FindControl(control);
    return c ? c->id : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    const HWND button = GetDlgItem(dialog, id);
    if (!button)
        return FALSE;
    // TRUE means the control exists; one that is not a check box ignores the message.
    SendMessageA(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    const HWND button = GetDlgItem(dialog, id);
    return button ? static_cast<UINT>(SendMessageA(button, BM_GETCHECK, 0, 0)) : 0;
}

HWND GetActiveWindow()
{
    // A running modal dialog is the active window; otherwise the one with the focus.
    const auto& dialogs = Dialogs();
    // The newest comes first, so a nested dialog wins over the one that opened it. An ended dialog
    // is passed over even before it is destroyed.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (!(*it)->ended)
            return (*it)->handle;
    return GetForegroundWindow();
}

int GetSystemMetrics(int index)
{
    // Without a host the screen size reads as 0 by 0.
    const SIZE screen = g_host ? g_host->ScreenSize() : SIZE{0, 0};
    switch (index) {
    case SM_CXSCREEN: return screen.cx;
    case SM_CYSCREEN: return screen.cy;
    default: return 0;
    }
}

} // extern "C"
