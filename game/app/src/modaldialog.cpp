/*
 * Ties a C++ object to a dialog window. DoModal passes the object as the creation parameter,
 * WM_INITDIALOG stores it in the window's user data, and later messages fetch it from there and go
 * to ProcessWindowMessage. m_hWnd is set from WM_INITDIALOG until WM_DESTROY, so methods that use
 * the window work only between the two.
 */
#include "modaldialog.h"

#include <algorithm>

namespace Kelvane_lib {

DLGPROC ModalDialog::GetDialogProc() { return &DialogProc; }

void ModalDialog::OnFinalMessage(HWND) {}

INT_PTR ModalDialog::DoModal(HWND parent)
{
    m_hParent = parent;
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_iResourceId), parent, GetDialogProc(),
                           reinterpret_cast<LPARAM>(this));
}

BOOL ModalDialog::EndDialog(int result) { return ::EndDialog(m_hWnd, result); }

BOOL ModalDialog::CenterWindow(HWND centreOn)
{
    RECT self, area;
    if (!GetWindowRect(m_hWnd, &self))
        return FALSE;
    if (!centreOn)
        centreOn = m_hParent;
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!centreOn || !GetWindowRect(centreOn, &area))
        area = screen;
    const LONG width = self.right - self.left, height = self.bottom - self.top;
    // A dialog 300 wide over an area from 100 to 900 gets x = 100 + (800 - 300) / 2 = 350.
    LONG x = area.left + (area.right - area.left - width) / 2;
    LONG y = area.top + (area.bottom - area.top - height) / 2;
    // The outer max wins, so a dialog larger than the screen still shows its top left corner.
    x = std::max(screen.left, std::min(x, screen.right - width));
    y = std::max(screen.top, std::min(y, screen.bottom - height));
    return SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ModalDialog::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    ModalDialog* self;
    if (uMsg == WM_INITDIALOG) {
        self = reinterpret_cast<ModalDialog*>(lParam);
        self->m_hWnd = hWnd;
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, lParam);
    } else {
        self = reinterpret_cast<ModalDialog*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    }
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object yet and get the
    // default handling.
    if (!self)
        return FALSE;
    LRESULT result = 0;
    const BOOL handled = self->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, result);
    if (uMsg == WM_DESTROY) {
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        self->OnFinalMessage(hWnd);
    }
    return uMsg == WM_INITDIALOG ? static_cast<INT_PTR>(result) : handled;
}

} // namespace Kelvane_lib
