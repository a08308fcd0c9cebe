// Internal state of the dialog stand-in, shared by its sources and by the SDL dialog host: the running
// dialogs with their controls, the layout metrics, and the host that shows a dialog and feeds it input.
#pragma once

#include "compat/win32.h"

#include <memory>
#include <string>
#include <vector>

namespace compat {

// Dialog units become pixels through the base units of the built-in font (dialog_font.h), as Windows
// derives them from the dialog's font: x * kBaseX / 4, y * kBaseY / 8.
constexpr int kDialogBaseX = 6;
constexpr int kDialogBaseY = 13;
// List view rows and header, check box square, in pixels.
constexpr int kListHeaderHeight = 17;
constexpr int kListRowHeight = 13;
constexpr int kListBorder = 1;
constexpr int kCheckBoxSize = 13;

enum class ControlKind { PushButton, CheckBox, GroupBox, Static, ListView };

struct ListColumn {
    std::string text;
    int width = 0;
    int format = LVCFMT_LEFT;
    int subItem = 0; // the item text the column shows
};

struct ListItem {
    std::vector<std::string> texts; // by sub-item; missing ones read as empty
    UINT state = 0;
    LPARAM param = 0;
};

struct Control {
    HWND handle = nullptr;
    HWND dialog = nullptr;
    int id = 0;
    ControlKind kind = ControlKind::Static;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect = {0, 0, 0, 0}; // in the dialog's client pixels
    std::string text;
    bool isDefault = false; // BS_DEFPUSHBUTTON
    UINT check = BST_UNCHECKED;
    bool pushed = false; // drawn pressed: the space bar or the mouse holds it
    bool held = false;   // the mouse button went down on it and is not up yet

    // List view.
    DWORD listExStyle = 0;
    std::vector<ListColumn> columns;
    std::vector<ListItem> items;
    int topIndex = 0;
};

struct Dialog {
    HWND handle = nullptr;
    HWND parent = nullptr;
    DLGPROC proc = nullptr;
    std::string caption;
    LONG clientWidth = 0, clientHeight = 0;
    std::vector<std::unique_ptr<Control>> controls; // in tab order
    HWND focus = nullptr;
    HWND capture = nullptr; // the control that holds the mouse while a button is down
    bool ended = false;
    INT_PTR result = 0;
    unsigned revision = 0; // counts changes, so a host repaints only when something moved
};

Dialog* FindDialog(HWND dialog);
Control* FindControl(HWND control);

// The control procedures (dialog_controls.cpp): the kind a template's class and style make, false for a
// class this layer does not provide; and the window classes, registered once.
bool ControlKindOf(const char* className, DWORD style, ControlKind* kind);
void RegisterDialogWindowClass(const char* name, WNDPROC proc);
void RegisterControlClasses();
// The list view's visible rows below its header.
int ListRowsPerPage(const Control& list);

// What shows a modal dialog and feeds it input. Input arrives as messages posted to the dialog's own
// window, mouse positions in its client pixels: WM_KEYDOWN / WM_KEYUP with virtual keys (the dialog
// hands them to the focused control; VK_SHIFT keeps GetKeyState in step with the queue), WM_LBUTTONDOWN /
// WM_LBUTTONUP / WM_MOUSEMOVE and WM_MOUSEWHEEL.
struct DialogHost {
    virtual ~DialogHost() = default;
    // The dialog and its controls exist, before they are shown; false when it cannot be run.
    virtual bool Open(const Dialog& dialog) = 0;
    // Waits at most the given time for input and posts it.
    virtual void Wait(const Dialog& dialog, DWORD milliseconds) = 0;
    virtual void Paint(const Dialog& dialog) = 0;
    virtual void Close(const Dialog& dialog) = 0;
    virtual SIZE ScreenSize() { return {0, 0}; }
};

void SetDialogHost(DialogHost* host);
DialogHost* GetDialogHost();

} // namespace compat
