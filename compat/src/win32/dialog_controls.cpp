// The dialog controls' window procedures: push buttons, check boxes, group boxes, static texts and the
// report-style list view with its LVN_ITEMCHANGED notifications.
#include "dialog_font.h"
#include "dialog_table.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace compat {

namespace {

// ControlProc finds the Control record behind a window handle and hands the message to the handler
// for its kind, which works directly on that record. Buttons report a click to their dialog as
// WM_COMMAND, list views a change of item state as WM_NOTIFY. Both are sent, not posted, so the
// dialog's procedure runs, and may change the control, before the handler goes on. The functions
// at the end serve the dialog code: they turn class names into control kinds, register the window
// classes and count the rows a list can show.
bool Inside(const Control& c, LPARAM local)
{
    // The casts keep the sign: while the mouse is held it may lie left of or above the control,
    // and 0xFFFD must read as -3, not as 65533.
    const int x = static_cast<short>(LOWORD(local)), y = static_cast<short>(HIWORD(local));
    return x >= 0 && y >= 0 && x < c.rect.right - c.rect.left && y < c.rect.bottom - c.rect.top;
}

void Click(Control& c)
{
    // The toggle comes before the command, so the dialog's handler reads the new state. A plain
    // BS_CHECKBOX is not toggled here; changing it is left to the program.
    if (c.kind == ControlKind::CheckBox && (c.style & BS_TYPEMASK) == BS_AUTOCHECKBOX)
        c.check = c.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    SendMessageA(c.dialog, WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), reinterpret_cast<LPARAM>(c.handle));
}

LRESULT ButtonMessage(Control& c, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A group box is of the button class too, but takes no press or click.
    const bool pressable = c.kind != ControlKind::GroupBox;
    switch (message) {
    case WM_GETDLGCODE:
        if (!pressable)
            return DLGC_STATIC;
        // Without a push button code, Enter on a focused check box goes to the dialog's default
        // button instead of clicking the box.
        if (c.kind == ControlKind::CheckBox)
            return DLGC_BUTTON;
        return DLGC_BUTTON | (c.isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_GETCHECK: return c.kind == ControlKind::CheckBox ? c.check : BST_UNCHECKED;
    case BM_SETCHECK:
        if (c.kind == ControlKind::CheckBox)
            c.check = wParam ? BST_CHECKED : BST_UNCHECKED; // two states only
        return 0;
    case BM_GETSTATE: return c.check | (c.pushed ? BST_PUSHED : 0);
    case BM_CLICK:
        if (pressable)
            Click(c);
        return 0;
    case WM_KEYDOWN:
        // The click waits for the key to come up, so a repeating key does not click again.
        if (pressable && wParam == VK_SPACE)
            c.pushed = true;
        return 0;
    case WM_KEYUP:
        // The press must still stand: WM_KILLFOCUS clears pushed, so a key released after the
        // focus has come and gone does nothing. While the mouse holds the button, the space bar
        // does not click it.
        if (pressable && wParam == VK_SPACE && c.pushed && !c.held) {
            c.pushed = false;
            Click(c);
        }
        return 0;
    case WM_LBUTTONDOWN:
        c.held = c.pushed = pressable;
        return 0;
    case WM_MOUSEMOVE:
        // Dragging off the button shows it raised and dragging back shows it pressed again, while
        // held remembers that the press began here.
        if (c.held)
            c.pushed = Inside(c, lParam);
        return 0;
    case WM_LBUTTONUP:
        if (c.held) {
            // Cleared before Click, since the dialog's handler runs inside it and should find the
            // button up. A release outside the button gives no click.
            c.held = c.pushed = false;
            if (Inside(c, lParam))
                Click(c);
        }
        return 0;
    case WM_KILLFOCUS:
        // Losing the focus calls off a press under way, from the mouse or the space bar.
        c.held = c.pushed = false;
        return 0;
    default: return DefWindowProcA(c.handle, message, wParam, lParam);
    }
}

// List view.

int ItemCount(const Control& list) { return static_cast<int>(list.items.size()); }

// The dialog's handler runs before this returns, so callers must not rely on an item index or
// reference they held before the call. An item of -1 stands for the whole list and carries a param
// of 0.
void NotifyItemChanged(Control& list, int item, UINT newState, UINT oldState)
{
    NMLISTVIEW nm = {};
    nm.hdr.hwndFrom = list.handle;
    nm.hdr.idFrom = static_cast<UINT_PTR>(list.id);
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = item;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = LVIF_STATE;
    nm.lParam = item >= 0 && item < ItemCount(list) ? list.items[item].param : 0;
    SendMessageA(list.dialog, WM_NOTIFY, static_cast<WPARAM>(list.id), reinterpret_cast<LPARAM>(&nm));
}

void ChangeItemState(Control& list, int item, UINT state, UINT mask)
{
    // A notification may have changed the list: the index is checked again each time.
    if (item < 0 || item >= ItemCount(list))
        return;
    // Only the bits in mask change: a focused item (1) given state 2 with mask 2 becomes 3,
    // focused and selected. When nothing changes, no notification goes out.
    const UINT old = list.items[item].state;
    const UINT now = (old & ~mask) | (state & mask);
    if (now == old)
        return;
    // Stored before the notification, so a handler that asks for the item's state gets the new
    // one.
    list.items[item].state = now;
    NotifyItemChanged(list, item, now, old);
}

// Single selection and the one focused item: taking either from another item comes first, so the old
// item's notification comes before the new one's.
BOOL SetItemState(Control& list, int item, UINT state, UINT mask)
{
    // Items keep just these two state bits; others in the request are dropped.
    mask &= LVIS_FOCUSED | LVIS_SELECTED;
    if (item == -1) {
        bool changed = false;
        // Index -1 sets every item in one pass and sends a single notification for all of them,
        // with an old state of 0, instead of one for each item.
        for (ListItem& it : list.items) {
            const UINT now = (it.state & ~mask) | (state & mask);
            changed |= now != it.state;
            it.state = now;
        }
        if (changed)
            NotifyItemChanged(list, -1, state & mask, 0);
        return TRUE;
    }
    if (item < 0 || item >= ItemCount(list))
        return FALSE;
    // The bits being switched on that one item alone may hold: the focus in any list, the
    // selection only under LVS_SINGLESEL. A request that only clears bits takes nothing from the
    // other items.
    const UINT taken = state & mask & (LVIS_FOCUSED | ((list.style & LVS_SINGLESEL) ? LVIS_SELECTED : 0));
    if (taken)
        for (int other = 0; other < ItemCount(list); ++other)
            if (other != item && (list.items[other].state & taken))
                ChangeItemState(list, other, 0, taken);
    ChangeItemState(list, item, state, mask);
    return TRUE;
}

// The search begins after start, so -1 begins at the first item. An item must have all the flags
// asked for; with none asked for, the next item matches whatever its state.
int NextItem(const Control& list, int start, UINT flags)
{
    flags &= LVNI_FOCUSED | LVNI_SELECTED;
    for (int i = std::max(start + 1, 0); i < ItemCount(list); ++i)
        if ((list.items[i].state & flags) == flags)
            return i;
    return -1;
}

// The last page stays full: with 10 items and 4 rows the top goes no further than 6. With 3 items
// the inner limit is -1, and the outer max brings it back to 0.
void ClampTop(Control& list)
{
    const int page = std::max(1, ListRowsPerPage(list));
    list.topIndex = std::max(0, std::min(list.topIndex, ItemCount(list) - page));
}

// Scrolls no further than needed: with 4 rows and the top at 0, item 5 moves the top to 2 and
// shows as the last row.
void EnsureVisible(Control& list, int item)
{
    if (item < 0 || item >= ItemCount(list))
        return;
    const int page = std::max(1, ListRowsPerPage(list));
    if (item < list.topIndex)
        list.topIndex = item;
    else if (item >= list.topIndex + page)
        list.topIndex = item - page + 1;
    ClampTop(list);
}

// The notifications sent by SetItemState may shorten the list; EnsureVisible checks the index
// afresh.
void SelectAndFocus(Control& list, int item)
{
    SetItemState(list, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(list, item);
}

// The pointer leads into the item's own string and holds only until that text or the list changes.
const char* ItemText(const ListItem& item, int subItem)
{
    return subItem >= 0 && subItem < static_cast<int>(item.texts.size()) ? item.texts[subItem].c_str() : "";
}

// Sub-items beyond this are refused rather than grown into.
constexpr int kMaxSubItems = 64;

bool SetItemText(Control& list, int item, int subItem, const char* text)
{
    if (item < 0 || item >= ItemCount(list) || subItem < 0 || subItem >= kMaxSubItems)
        return false;
    std::vector<std::string>& texts = list.items[item].texts;
    // Skipped sub-items become empty strings: setting sub-item 3 of an item with one text makes
    // four.
    if (static_cast<int>(texts.size()) <= subItem)
        texts.resize(subItem + 1);
    texts[subItem] = text ? text : "";
    return true;
}

// Cuts the text to fit and always ends it with a zero: "Hello" into a buffer of 4 gives "Hel" and
// returns 3, the length without the zero.
int CopyText(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const int n = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return n;
}

// The caller must have checked the column index. The texts measured are those of the column's
// subItem, which need not equal its position.
int ColumnWidthOf(const Control& list, int column, int request)
{
    // LVSCW_AUTOSIZE (-1) fits the items, LVSCW_AUTOSIZE_USEHEADER (-2) the title as well.
    constexpr int kPadding = 12;
    if (request >= 0)
        return request;
    int width = request == -2 ? TextWidth(list.columns[column].text.c_str()) : 0;
    for (const ListItem& item : list.items)
        width = std::max(width, TextWidth(ItemText(item, list.columns[column].subItem)));
    return width + kPadding;
}

LRESULT InsertColumn(Control& list, int index, const LVCOLUMNA* column)
{
    if (!column || index < 0)
        return -1;
    // An index past the end appends; the caller gets back the position really used.
    index = std::min(index, static_cast<int>(list.columns.size()));
    ListColumn c;
    if ((column->mask & LVCF_TEXT) && column->pszText)
        c.text = column->pszText;
    if (column->mask & LVCF_WIDTH)
        c.width = std::max(0, column->cx);
    if (column->mask & LVCF_FMT)
        c.format = column->fmt;
    // Without LVCF_SUBITEM the column shows the sub-item numbered as its position now; columns
    // inserted before it later do not change that.
    c.subItem = (column->mask & LVCF_SUBITEM) ? column->iSubItem : index;
    list.columns.insert(list.columns.begin() + index, c);
    return index;
}

LRESULT InsertItem(Control& list, const LVITEMA* item)
{
    if (!item || item->iSubItem != 0)
        return -1;
    // The position is held within the list: 99 in a list of three items inserts at 3, the end.
    const int index = std::max(0, std::min(item->iItem, ItemCount(list)));
    ListItem it;
    if ((item->mask & LVIF_TEXT) && item->pszText)
        it.texts.push_back(item->pszText);
    if (item->mask & LVIF_STATE)
        it.state = item->state & item->stateMask & (LVIS_FOCUSED | LVIS_SELECTED);
    if (item->mask & LVIF_PARAM)
        it.param = item->lParam;
    list.items.insert(list.items.begin() + index, std::move(it));
    return index;
}

LRESULT ListKey(Control& list, WPARAM key)
{
    const int count = ItemCount(list);
    if (count == 0)
        return 0;
    // Movement starts from the focused item, else from the first selected one; -1 means there is
    // neither.
    int at = NextItem(list, -1, LVNI_FOCUSED);
    if (at < 0)
        at = NextItem(list, -1, LVNI_SELECTED);
    const int page = std::max(1, ListRowsPerPage(list));
    int to;
    switch (key) {
    case VK_UP: to = at < 0 ? 0 : at - 1; break;
    case VK_DOWN: to = at + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    // A page step is one row short of a page, so a row stays in view for reference: with 4 rows,
    // Page Up from item 5 goes to 2 and Page Down to 8. Results outside the list are brought back
    // in below.
    case VK_PRIOR: to = at - (page - 1); break;
    case VK_NEXT: to = std::max(at, 0) + page - 1; break;
    default: return 0;
    }
    SelectAndFocus(list, std::max(0, std::min(to, count - 1)));
    return 0;
}

void ListClick(Control& list, LPARAM local)
{
    // Measured from the top of the first row. At y = 44 this leaves 26, which is row 2 at 13
    // pixels a row; with topIndex 5 the click falls on item 7.
    const int y = static_cast<short>(HIWORD(local)) - kListBorder - kListHeaderHeight;
    if (y < 0)
        return; // the header
    const int row = list.topIndex + y / kListRowHeight;
    if (row < ItemCount(list))
        SelectAndFocus(list, row);
    else
        SetItemState(list, -1, 0, LVIS_SELECTED); // below the last row: nothing is selected
}

LRESULT ListMessage(Control& list, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both parameters are converted in advance for the cases that carry an item or an index; other
    // messages give them different meanings and must not use these.
    auto* item = reinterpret_cast<LVITEMA*>(lParam);
    const int index = static_cast<int>(static_cast<LONG_PTR>(wParam));
    const bool valid = index >= 0 && index < ItemCount(list);
    switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: return ListKey(list, wParam);
    case WM_LBUTTONDOWN: ListClick(list, lParam); return 0;
    case WM_MOUSEWHEEL:
        // One notch of the wheel is three rows, and turning it forward (positive) moves towards
        // the top.
        list.topIndex -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
        ClampTop(list);
        return 0;
    case LVM_GETITEMCOUNT: return ItemCount(list);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // A mask of 0 means that all the style bits are replaced.
        const DWORD old = list.listExStyle, mask = wParam ? static_cast<DWORD>(wParam) : ~DWORD(0);
        list.listExStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return list.listExStyle;
    case LVM_INSERTCOLUMNA: return InsertColumn(list, index, reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_GETCOLUMNA:
    case LVM_SETCOLUMNA: {
        auto* column = reinterpret_cast<LVCOLUMNA*>(lParam);
        if (!column || index < 0 || index >= static_cast<int>(list.columns.size()))
            return FALSE;
        ListColumn& c = list.columns[index];
        // Reading and writing share the checks below; the mask names the fields copied, in one
        // direction or the other.
        const bool set = message == LVM_SETCOLUMNA;
        if (column->mask & LVCF_TEXT) {
            if (set)
                c.text = column->pszText ? column->pszText : "";
            else
                CopyText(c.text, column->pszText, column->cchTextMax);
        }
        if (column->mask & LVCF_WIDTH)
            set ? void(c.width = std::max(0, column->cx)) : void(column->cx = c.width);
        if (column->mask & LVCF_FMT)
            set ? void(c.format = column->fmt) : void(column->fmt = c.format);
        if (column->mask & LVCF_SUBITEM)
            set ? void(c.subItem = column->iSubItem) : void(column->iSubItem = c.subItem);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        return index >= 0 && index < static_cast<int>(list.columns.size()) ? list.columns[index].width : 0;
    case LVM_SETCOLUMNWIDTH:
        if (index < 0 || index >= static_cast<int>(list.columns.size()))
            return FALSE;
        // The cast to short brings back the negative requests: 0xFFFF becomes -1, fit the items.
        list.columns[index].width = ColumnWidthOf(list, index, static_cast<short>(LOWORD(lParam)));
        return TRUE;
    case LVM_GETSTRINGWIDTHA: return TextWidth(reinterpret_cast<const char*>(lParam));
    case LVM_INSERTITEMA: return InsertItem(list, item);
    case LVM_DELETEITEM:
        if (!valid)
            return FALSE;
        list.items.erase(list.items.begin() + index);
        // With fewer items the old top could leave empty rows at the end.
        ClampTop(list);
        return TRUE;
    case LVM_DELETEALLITEMS:
        list.items.clear();
        list.topIndex = 0;
        return TRUE;
    case LVM_SETITEMTEXTA: return item && SetItemText(list, index, item->iSubItem, item->pszText);
    case LVM_GETITEMTEXTA:
        if (!item || !valid)
            return 0;
        return CopyText(ItemText(list.items[index], item->iSubItem), item->pszText, item->cchTextMax);
    case LVM_SETITEMA:
        if (!item || item->iItem < 0 || item->iItem >= ItemCount(list))
            return FALSE;
        // The text goes first because it alone can be refused; a bad sub-item then leaves param
        // and state untouched.
        if ((item->mask & LVIF_TEXT) && !SetItemText(list, item->iItem, item->iSubItem, item->pszText))
            return FALSE;
        if (item->mask & LVIF_PARAM)
            list.items[item->iItem].param = item->lParam;
        // State comes last: its notification carries the param just stored, and the handler may
        // change the list.
        if (item->mask & LVIF_STATE)
            SetItemState(list, item->iItem, item->state, item->stateMask);
        return TRUE;
    case LVM_GETITEMA: {
        if (!item || item->iItem < 0 || item->iItem >= ItemCount(list))
            return FALSE;
        const ListItem& it = list.items[item->iItem];
        if (item->mask & LVIF_TEXT)
            CopyText(ItemText(it, item->iSubItem), item->pszText, item->cchTextMax);
        if (item->mask & LVIF_STATE)
            item->state = it.state & item->stateMask;
        if (item->mask & LVIF_PARAM)
            item->lParam = it.param;
        return TRUE;
    }
    // The index is passed on unchecked, since -1 is a valid request for all items.
    case LVM_SETITEMSTATE: return item ? SetItemState(list, index, item->state, item->stateMask) : FALSE;
    case LVM_GETITEMSTATE: return valid ? list.items[index].state & static_cast<UINT>(lParam) : 0;
    case LVM_GETNEXTITEM: return NextItem(list, index, LOWORD(lParam));
    case LVM_ENSUREVISIBLE: EnsureVisible(list, index); return valid;
    case LVM_GETTOPINDEX: return list.topIndex;
    case LVM_GETCOUNTPERPAGE: return ListRowsPerPage(list);
    default: return DefWindowProcA(list.handle, message, wParam, lParam);
    }
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // CreateDialogWindow lists a control only after its window exists, so a message that arrives
    // during creation finds none and gets the default treatment.
    Control* c = FindControl(hwnd);
    if (!c)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (c->kind) {
    case ControlKind::ListView: return ListMessage(*c, message, wParam, lParam);
    case ControlKind::Static: return message == WM_GETDLGCODE ? DLGC_STATIC : DefWindowProcA(hwnd, message, wParam, lParam);
    default: return ButtonMessage(*c, message, wParam, lParam);
    }
}

} // namespace

// Serves as a check when a template is registered and gives the kind when its controls are made.
// Class names match in any case; on false, kind is left as it was.
bool ControlKindOf(const char* className, DWORD style, ControlKind* kind)
{
    if (!className)
        return false;
    if (strcasecmp(className, WC_LISTVIEWA) == 0) {
        *kind = ControlKind::ListView;
        return true;
    }
    if (strcasecmp(className, WC_STATICA) == 0) {
        *kind = ControlKind::Static;
        return true;
    }
    if (strcasecmp(className, WC_BUTTONA) != 0)
        return false;
    switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: *kind = ControlKind::PushButton; return true;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: *kind = ControlKind::CheckBox; return true;
    case BS_GROUPBOX: *kind = ControlKind::GroupBox; return true;
    default: return false; // radio buttons and the rest are not needed here
    }
}

void RegisterDialogWindowClass(const char* name, WNDPROC proc)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
}

// The three classes share one procedure, which tells them apart by the kind in the Control record.
void RegisterControlClasses()
{
    for (const char* name : {WC_BUTTONA, WC_STATICA, WC_LISTVIEWA})
        RegisterDialogWindowClass(name, ControlProc);
}

int ListRowsPerPage(const Control& list)
{
    // Only whole rows count: a height of 100 leaves 81 below border and header, which is 6 rows of
    // 13. A very low list gives 0, so callers that divide the list into pages use at least 1.
    const int rows = (list.rect.bottom - list.rect.top - 2 * kListBorder - kListHeaderHeight) / kListRowHeight;
    return std::max(0, rows);
}

} // namespace compat
